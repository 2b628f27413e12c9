#include "common/CliRunner.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString kExe = QStringLiteral(TARVOLEND_EXE);

TEST(Startup, HelpWinsOverOtherSwitchesAndNeedsNoDisplay)
{
    QTemporaryDir config;
    const CliResult r = runCli(kExe, {QStringLiteral("-audit"), QStringLiteral("-?")}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("\r\nTarvolend command line arguments:\r\n\r\n-zipup\r\n-recursive\r\n"
                                "-makelists\r\n-makedat\r\n\r\n"));
}

TEST(Startup, EveryModeEmptiesTheWorkspaceUnderTheStoredBase)
{
    QTemporaryDir config;
    QTemporaryDir base;
    {
        QSettings store(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat);
        store.setValue(QStringLiteral("workingFolder"), base.path());
    }
    testutil::writeFile(base.path() + QStringLiteral("/Tarvolend/left/over.tmp"), "x");
    const CliResult r = runCli(kExe, {QStringLiteral("-help")}, config.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QDir(base.path() + QStringLiteral("/Tarvolend")).exists());
    EXPECT_FALSE(QFile::exists(base.path() + QStringLiteral("/Tarvolend/left/over.tmp")));
    // Batch modes do not write settings.
    QSettings store(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat);
    EXPECT_EQ(store.value(QStringLiteral("workingFolder")).toString(), base.path());
}

} // namespace
