#pragma once

#include <QByteArray>
#include <QString>

// The user's text settings, read once at start-up and written at exit.
struct AppSettings
{
    QString zipFolders;
    QString datFolders;
    QString collectionPath;
    QString workingFolder; // during the run: the base + "/Tarvolend" (the workspace)
    QString defaultMovePath;
    QString DOSBoxPath;
    bool autoLoadDAT = false;
    // 100 also on a first run: a lower threshold renames half-complete ZIPs
    // after full titles before the user ever chose one.
    qint32 autoRenameMinScore = 100;
    bool recursiveZipScan = false;
    bool detailedReport = false;
    bool perfectList = false; // "Include list of perfect files"; not stored
    // The advert detector's token files and sample folders; by default in the
    // per-user data folder.
    QString spamTokenFile;
    QString hamTokenFile;
    QString spamSampleFolder;
    QString hamSampleFolder;
    // The folder the detector scanned last; written when the user picks it.
    QString adScanFolder;
    // The collection database: the "dbConnection" value when it is set (a
    // database file or a whole ODBC connection string), otherwise the
    // built-in SQLite file in the per-user data folder. Never written back.
    QString dbPath;
    // The most the undo store of the repair journal keeps, in MiB (2 GiB by
    // default); the oldest runs go first. Set by hand, never written back.
    qint32 undoStoreLimitMiB = 2048;
};

// Reads "Software\Tarvolend" with every default and first-run rule applied.
AppSettings loadSettings();
// Writes the exit values in their fixed order, then the advert detector's
// paths; workingFolder loses the workspace suffix first. Failures are ignored.
void saveSettings(const AppSettings &settings);
// Writes one text value at once (the store opened with create), as the
// folder and file choosers do for "zipFolders", "datFolders", "MDBFolders".
void storeSetting(const QString &key, const QString &value);

// The per-user data folder that holds the advert detector's files by default.
QString defaultAdvertFolder();
// The per-user data folder: the default collection database and the commits' log.
// The same for the window and the batch modes, whatever the executable is called.
QString perUserDataFolder();
// The built-in collection database: an SQLite file in that folder.
QString defaultDatabasePath();
// The default "DOSBoxPath": a "DOSBox" folder in that folder, never the home
// folder itself (unpacking a ZIP there replaced the user's dotfiles). Made on use.
QString defaultDosBoxFolder();
// Makes the DOSBox folder when it is the default one; a folder the user chose
// and that is gone (an unplugged drive) is reported by the write, not made anew.
void makeDefaultDosBoxFolder(const QString &dosBoxPath);

// Window-layout records (raw bytes): section/entry such as "TarvolendMAIN"/"WP".
QByteArray loadLayoutRecord(const QString &section, const QString &entry);
void saveLayoutRecord(const QString &section, const QString &entry, const QByteArray &bytes);
