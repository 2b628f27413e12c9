// The main window's scan against the whole batch audit of the same folder.
//
//   bench_window_scan [count ...]      (default 10,000 and 50,000 ZIPs)
//
// For each count a collection of about eight files per ZIP is made once by
// gen_collection.py (kept under $TMPDIR/tarvolend-bench/coll-COUNT, as
// audit-ratio keeps it). Then, alternating, BENCH_ROUNDS (default 3) runs of:
//   - the whole "tarvolend -audit DAT FOLDER" process, output to /dev/null;
//   - this program as a child that opens the real main window (offscreen
//     unless QT_QPA_PLATFORM says otherwise) with the DAT loaded at start-up,
//     "Auto scan" ticked, and answers Browse with FOLDER: the time from that
//     answer until the command returns (the progress window gone), and until
//     the ZIP list first paints a scored row.
// Each run is a process of its own, so its peak RSS is its own. The table
// gives medians (and the largest peak), and the ratios the targets are set in.

#include "app/CTarvolendApp.h"
#include "audit/AuditTypes.h"
#include "audit/ZipRows.h"
#include "base/LocalZone.h"
#include "base/Settings.h"
#include "core/CurationSession.h"
#include "ui/CSortListCtrl.h"
#include "ui/CTarvolendDlg.h"
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The window's own measurements, written by the child as one line.
struct WindowFigures
{
    double scanSeconds = -1;
    double firstRowsSeconds = -1;
    int scoredRows = 0;
};

struct ProcessRun
{
    double seconds = -1;
    long peakKib = 0;
    std::string output; // what the child wrote to standard output
};

// A prompter that answers the folder chooser with the collection and notes
// the moment: that is when the user's Enter starts the scan. Message boxes
// would wait for a click nobody gives: they are written out instead.
class BenchPrompter : public QtPrompter
{
public:
    explicit BenchPrompter(QString folder) : m_folder(std::move(folder)) {}

    void information(const QString &text) override { say(text); }
    void warning(const QString &text) override { say(text); }
    bool question(const QString &text) override
    {
        say(text);
        return false;
    }
    QString chooseFolder(const QString &, const QString &) override
    {
        answered.start();
        return m_folder;
    }

    QElapsedTimer answered;

private:
    static void say(const QString &text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); }
    QString m_folder;
};

// Notes when the ZIP list first paints a row the scan has scored.
class FirstScoredPaint : public QObject
{
public:
    FirstScoredPaint(CSortListCtrl &list, const ZipRows &rows, const QElapsedTimer &since)
        : m_list(list), m_rows(rows), m_since(since)
    {
        list.viewport()->installEventFilter(this);
    }
    double seconds = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || seconds >= 0 || !m_since.isValid())
            return false;
        // Only rows the view was told of are painted.
        const int top = m_list.rowAt(0);
        if (top < 0 || top >= m_list.verticalHeader()->count())
            return false;
        const ZipRow *row = m_rows.at(top);
        if (row && row->scanned())
            seconds = double(m_since.nsecsElapsed()) / 1e9;
        return false;
    }

private:
    CSortListCtrl &m_list;
    const ZipRows &m_rows;
    const QElapsedTimer &m_since;
};

// The child: the window's scan of folder against dat, as a user starts it.
int runWindow(int argc, char **argv, const QString &programFolder, const QString &dat, const QString &folder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    storeSetting(QStringLiteral("datFolders"), dat);
    storeSetting(QStringLiteral("autoLoadDAT"), QStringLiteral("1"));
    // The window opens on no folder, as on a first run.
    storeSetting(QStringLiteral("zipFolders"), QString());

    BenchPrompter prompter(folder);
    CTarvolendApp app(programFolder, prompter);
    app.session.prepare();
    CTarvolendDlg window(app.session, prompter);
    prompter.setParent(&window);
    window.show();
    QApplication::processEvents();

    // As -audit does: the ignore list on, every ZIP scanned.
    app.session.ignoreList().ignoreEnabled = true;
    app.session.scan().autoScan = true;
    FirstScoredPaint firstPaint(*window.zipListCtrl(), app.session.scan().zipRows(), prompter.answered);
    window.run(CommandId::BrowseZipFolder);
    WindowFigures figures;
    figures.scanSeconds = double(prompter.answered.nsecsElapsed()) / 1e9;
    // A scan quicker than one batch of notices paints its rows now.
    QApplication::processEvents();
    figures.firstRowsSeconds = firstPaint.seconds >= 0 ? firstPaint.seconds
                                                       : double(prompter.answered.nsecsElapsed()) / 1e9;
    const ZipRows &rows = app.session.scan().zipRows();
    for (int row = 0; row < rows.rowCount(); ++row)
        figures.scoredRows += rows.at(row) && rows.at(row)->scanned() ? 1 : 0;
    std::printf("%.6f %.6f %d\n", figures.scanSeconds, figures.firstRowsSeconds, figures.scoredRows);
    std::fflush(stdout);
    // The layout the window would save is of no interest; leave at once.
    std::_Exit(0);
}

// Runs a program to its end: wall time, peak RSS and what it printed.
ProcessRun runProcess(const std::vector<std::string> &arguments)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(out[0]);
        std::vector<char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    ProcessRun run;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        // The audit's rows are of no interest; the window's one line is.
        if (run.output.size() < 4096)
            run.output.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The collection of count ZIPs, made once and kept for later runs.
QString collection(int count)
{
    const QString work = QDir::tempPath() + QStringLiteral("/tarvolend-bench");
    const QString folder = work + QStringLiteral("/coll-") + QString::number(count);
    if (QFileInfo::exists(folder + QStringLiteral("/zips")))
        return folder;
    QDir().mkpath(work);
    const int status = QProcess::execute(QStringLiteral("python3"),
                                         {QStringLiteral(TARVOLEND_BENCH_DIR "/gen_collection.py"),
                                          QStringLiteral("-G"), QString::number(count), QStringLiteral("-F"),
                                          QStringLiteral("8"), QStringLiteral("-o"), folder});
    return status == 0 ? folder : QString();
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at start-up.
    pinLocalZoneFile();
    if (argc == 5 && std::strcmp(argv[1], "--run-window") == 0) {
        int qtArgc = 1;
        return runWindow(qtArgc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    }
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10000, 50000};
    const int rounds =
        qEnvironmentVariableIsSet("BENCH_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("BENCH_ROUNDS")) : 3;
    QCoreApplication parent(argc, argv);

    // The program runs from a folder of its own, with the ignore list the
    // window reads too, and every setting in there.
    QTemporaryDir sandbox;
    const QString program = sandbox.path() + QStringLiteral("/tarvolend");
    if (!QFile::copy(QStringLiteral(TARVOLEND_PROGRAM), program)) {
        std::fprintf(stderr, "cannot copy %s\n", TARVOLEND_PROGRAM);
        return 1;
    }
    QFile ignore(sandbox.path() + QStringLiteral("/TLignore.ini"));
    if (!ignore.open(QIODevice::WriteOnly) || ignore.write("min_filesize = -1\r\n") < 0)
        return 1;
    ignore.close();
    qputenv("HOME", QFile::encodeName(sandbox.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.path() + QStringLiteral("/config")));
    const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    const std::string sandboxPath = QFile::encodeName(sandbox.path()).toStdString();

    std::printf("| ZIPs | -audit s | window s | ratio | first rows s | -audit peak MiB | window peak MiB | ratio |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const int count : counts) {
        const QString folder = collection(count);
        if (folder.isEmpty()) {
            std::fprintf(stderr, "could not make the collection of %d ZIPs\n", count);
            return 1;
        }
        const std::string dat = QFile::encodeName(folder + QStringLiteral("/collection.tarvolend.dat")).toStdString();
        const std::string zips = QFile::encodeName(folder + QStringLiteral("/zips")).toStdString();
        const std::vector<std::string> audit{QFile::encodeName(program).toStdString(), "-audit", dat, zips};
        const std::vector<std::string> window{self, "--run-window", sandboxPath, dat, zips};
        runProcess(audit); // the page cache warm for both alike

        std::vector<double> auditSeconds, windowSeconds, firstRows;
        long auditPeak = 0, windowPeak = 0;
        int scored = 0;
        for (int round = 0; round < rounds; ++round) {
            const ProcessRun a = runProcess(audit);
            const ProcessRun w = runProcess(window);
            WindowFigures f;
            if (a.seconds < 0 || w.seconds < 0
                || std::sscanf(w.output.c_str(), "%lf %lf %d", &f.scanSeconds, &f.firstRowsSeconds, &f.scoredRows)
                       != 3) {
                std::fprintf(stderr, "a run failed\n");
                return 1;
            }
            auditSeconds.push_back(a.seconds);
            windowSeconds.push_back(f.scanSeconds);
            firstRows.push_back(f.firstRowsSeconds);
            auditPeak = std::max(auditPeak, a.peakKib);
            windowPeak = std::max(windowPeak, w.peakKib);
            scored = f.scoredRows;
        }
        const double a = median(auditSeconds), w = median(windowSeconds);
        std::printf("| %d (%d scored) | %.2f | %.2f | %.2fx | %.2f | %.0f | %.0f | %.2fx |\n", count, scored, a, w,
                    w / a, median(firstRows), auditPeak / 1024.0, windowPeak / 1024.0, double(windowPeak) / auditPeak);
        std::fflush(stdout);
    }
    return 0;
}
