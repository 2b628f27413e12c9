/*
 * Starts the built executable directly with various switches and checks what happens at startup,
 * before any mode's own work. The tests cover help handling and how the workspace folder,
 * Tarvolend under the stored workingFolder, is emptied, replaced or chosen. storeWorkingFolder and
 * HomeScope set up the configuration and HOME that a run reads. Each test passes its own config
 * folder to runCli, so the stored values come from there.
 */
#include "common/CliRunner.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString kExe = QStringLiteral(TARVOLEND_EXE);

// Writes workingFolder into Tarvolend.conf under configHome. The QSettings object is destroyed on
// return, so the value is on disk before the run starts.
void storeWorkingFolder(const QString &configHome, const QString &workingFolder)
{
    QSettings store(configHome + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat);
    store.setValue(QStringLiteral("workingFolder"), workingFolder);
}

// HOME for the programs started in one test.
class HomeScope
{
public:
    // Sets HOME for this process at construction and puts the earlier value back on destruction.
    explicit HomeScope(const QString &home) : m_old(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(home)); }
    ~HomeScope() { qputenv("HOME", m_old); }
    // Not copyable, so only one object restores the saved value.
    HomeScope(const HomeScope &) = delete;
    HomeScope &operator=(const HomeScope &) = delete;

private:
    QByteArray m_old;
};

TEST(Startup, HelpWinsOverOtherSwitchesAndNeedsNoDisplay)
{
    QTemporaryDir config;
    // A -? after -audit still gives the help text and exit code 0 instead of starting an audit.
    const CliResult r = runCli(kExe, {QStringLiteral("-audit"), QStringLiteral("-?")}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              QByteArray("\r\nTarvolend command line arguments:\r\n\r\n-zipup\r\n-recursive\r\n"
                         "-makelists\r\n-makedat\r\n-fix DAT FOLDER [-recurse] [-dryrun]\r\n-undo [-list]\r\n\r\n"));
}

TEST(Startup, EveryModeEmptiesTheWorkspaceUnderTheStoredBase)
{
    QTemporaryDir config;
    QTemporaryDir base;
    {
        QSettings store(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat);
        store.setValue(QStringLiteral("workingFolder"), base.path());
    }
    // A leftover file in the workspace from an earlier run.
    testutil::writeFile(base.path() + QStringLiteral("/Tarvolend/left/over.tmp"), "x");
    const CliResult r = runCli(kExe, {QStringLiteral("-help")}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    // The workspace folder stays but is emptied, even by -help.
    EXPECT_TRUE(QDir(base.path() + QStringLiteral("/Tarvolend")).exists());
    EXPECT_FALSE(QFile::exists(base.path() + QStringLiteral("/Tarvolend/left/over.tmp")));
    // Batch modes do not write settings.
    QSettings store(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat);
    EXPECT_EQ(store.value(QStringLiteral("workingFolder")).toString(), base.path());
}

TEST(Startup, AWorkspaceThatIsALinkIsReplacedAndItsTargetKept)
{
    QTemporaryDir config;
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    testutil::writeFile(elsewhere.path() + QStringLiteral("/precious.txt"), "keep");
    const QString ws = base.path() + QStringLiteral("/Tarvolend");
    // The workspace path is a symbolic link to another folder, whose file must survive.
    ASSERT_TRUE(QFile::link(elsewhere.path(), ws));
    storeWorkingFolder(config.path(), base.path());
    // Even a mode that never uses the workspace prepares it.
    const CliResult r = runCli(kExe, {QStringLiteral("-checkname"), QStringLiteral("Game.zip")}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    // The link is removed, not followed: precious.txt is still there, and ws is now a real folder.
    EXPECT_EQ(testutil::readFile(elsewhere.path() + QStringLiteral("/precious.txt")), "keep");
    EXPECT_TRUE(QFileInfo(ws).isDir());
    EXPECT_FALSE(QFileInfo(ws).isSymLink());
}

TEST(Startup, ARelativeWorkingFolderIsTakenFromTheHomeFolder)
{
    QTemporaryDir config;
    QTemporaryDir home;
    QTemporaryDir current;
    testutil::writeFile(current.path() + QStringLiteral("/Tarvolend/mine.txt"), "keep");
    // A relative working folder, resolved against HOME rather than the run's current folder.
    storeWorkingFolder(config.path(), QStringLiteral("."));
    const HomeScope homeScope(home.path());
    // current.path() is passed to runCli as well, and its Tarvolend folder must be left alone.
    const CliResult r = runCli(kExe, {QStringLiteral("-help")}, config.path(), current.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(testutil::readFile(current.path() + QStringLiteral("/Tarvolend/mine.txt")), "keep");
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/Tarvolend")).isDir());
}

TEST(Startup, ASecondInstanceLeavesTheFirstOnesWorkspaceAlone)
{
    QTemporaryDir config;
    QTemporaryDir base;
    const QString first = base.path() + QStringLiteral("/Tarvolend");
    testutil::writeFile(first + QStringLiteral("/unpacked/GAME.EXE"), "in use");
    // Stands in for a window or an -audit run that is still working.
    QLockFile running(first + QStringLiteral("/.tarvolend.lock"));
    // tryLock(0) takes the lock without waiting, so the run finds the workspace held.
    ASSERT_TRUE(running.tryLock(0));
    storeWorkingFolder(config.path(), base.path());
    const CliResult r = runCli(kExe, {QStringLiteral("-help")}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(testutil::readFile(first + QStringLiteral("/unpacked/GAME.EXE")), "in use");
    // The run uses Tarvolend-2 beside it instead, and the first workspace's file keeps its
    // content.
    EXPECT_TRUE(QFileInfo(base.path() + QStringLiteral("/Tarvolend-2")).isDir());
}

TEST(Startup, ANameHoldingAModeSwitchIsOnlyChecked)
{
    QTemporaryDir config;
    // Names containing -makedat and -? after -checkname are treated as names: the output holds a
    // result row and no help text.
    for (const QString &name : {QStringLiteral("Game -makedat.zip"), QStringLiteral("Game -? (1990).zip")}) {
        const CliResult r = runCli(kExe, {QStringLiteral("-checkname"), name}, config.path());
        EXPECT_EQ(r.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(r.out.contains("\nresult\t")) << name.toStdString() << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("command line arguments")) << name.toStdString();
    }
}

} // namespace
