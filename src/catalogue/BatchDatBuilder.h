#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Prompter;
struct AppSettings;

// The two batch DAT modes driven by a tagged configuration file: "-makedat"
// builds one DAT per job from a folder of ZIPs; "-maked@ts" mirrors a tree of
// ZIPs as one-entry DATs with ".pat" companions and keeps a log.
class BatchDatBuilder
{
public:
    struct Job
    {
        QString target; // as written
        QString folder;
    };
    // "-makedat": header, temporary DAT folder, then target/paths pairs.
    struct MakeDatConfig
    {
        std::optional<QString> header;  // trimmed; absent when the section is
        std::optional<QString> tempDat; // ends in a separator
        std::vector<Job> jobs;          // pairs missing a half are dropped
    };
    // "-maked@ts": header and three paths, folders ending in a separator.
    struct MakeDatsConfig
    {
        std::optional<QString> header;
        QString datPath;
        QString sourcePath;
        QString logFile; // empty: no log
    };

    explicit BatchDatBuilder(Prompter &prompter);
    ~BatchDatBuilder();

    // Exit statuses of a run.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;  // something could not be read or written; the rest was done
    static constexpr int kRefused = 2; // nothing was built or deleted (said why)

    bool quietMode = false;
    // Removed from ZIP paths to name ".pat" entries (the "collectionPath" setting).
    QString collectionRoot;
    // The clock for "__DATE__" and log stamps.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Both return the exit status. A configuration that is empty or cannot
    // be read does nothing.
    int runMakeDat(const QString &configPath);
    int runMakeDats(const QString &configPath);

    // The two steps of "-maked@ts"; folders end in a separator, logFile may
    // be empty. Before anything is written or deleted the source folder must
    // exist, be readable and hold a ZIP, the DAT folder must neither be nor
    // hold nor lie inside it, and no other run may be working on the DAT
    // folder. Neither step writes or deletes outside the DAT folder, nor
    // follows a link out of it. False when the step was refused or hit an
    // error (each said once).
    bool buildPerZipDats(const QString &sourcePath, const QString &datPath, const QString &logFile);
    bool cleanupOrphanDats(const QString &sourcePath, const QString &datPath, const QString &logFile);
    // Counts of the last steps: ZIPs looked at, DATs checked, DATs deleted.
    qint32 zipsLookedAt = 0;
    qint32 datsChecked = 0;
    qint32 datsDeleted = 0;

    // The configuration file as one LF-separated text with "__DATE__"
    // replaced; empty when it cannot be read.
    QString readConfiguration(const QString &configPath) const;
    static MakeDatConfig parseMakeDatConfig(const QString &text);
    static MakeDatsConfig parseMakeDatsConfig(const QString &text);

    // The configuration argument: absolute as given, else below programFolder.
    static QString resolveConfigPath(const QString &argument, const QString &programFolder);
    // A file's last-modified time in DOS form (local time); 0 when it does not exist.
    static quint32 fileAge(const QString &path);

private:
    struct Mirror;
    class RunLog;
    enum class StepResult { Done, Failed, Stopped };

    std::unique_ptr<Mirror> openMirror(const QString &sourcePath, const QString &datPath);
    StepResult build(const Mirror &mirror, RunLog &log);
    bool cleanup(const Mirror &mirror, RunLog &log);
    bool writeHeaderFile(const QString &folder, const std::optional<QString> &header);
    QString stamp() const;

    Prompter &m_prompter;
};

// Entry points for the command line: configArgument is the file argument. A
// configuration that cannot be found or read is reported (kRefused).
int runMakeDat(const QString &configArgument, const QString &programFolder, Prompter &prompter, bool quietMode);
int runMakeDats(const QString &configArgument, const QString &programFolder, const AppSettings &settings,
                Prompter &prompter, bool quietMode);
