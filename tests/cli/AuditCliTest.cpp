/*
 * Runs the program's -audit mode as a child process and compares its exit code, standard output,
 * standard error and report file byte for byte with what the auditcollection helpers expect.
 * Before each test the fixture rebuilds the executable copy, the ignore list, the ZIP folder and
 * the DAT in fresh temporary folders. Each run also gets its own settings folder through runCli.
 * Usage errors, a missing DAT and a missing folder must all exit with 2 and print nothing on
 * standard output.
 */
#include "audit/AuditCollection.h"
#include "common/CliRunner.h"
#include "common/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace auditcollection;

// The audit reads TLignore.ini beside the program, so each test runs its own
// copy of the executable with an ignore list next to it.
class AuditCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exe = program.path() + QStringLiteral("/tarvolend");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLEND_EXE), exe));
        // The copy is given owner read, write and execute bits explicitly, so the child can be
        // started from the temporary folder.
        QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        testutil::writeFile(program.path() + QStringLiteral("/TLignore.ini"), ignoreFile());
        ASSERT_TRUE(writeCollection(data.path() + QStringLiteral("/zips")));
        testutil::writeFile(data.path() + QStringLiteral("/test.dat"), dat());
    }

    // program holds the executable copy and its ignore list, data holds the DAT, ZIPs and report,
    // and config is the settings folder passed to every run.
    QTemporaryDir program;
    QTemporaryDir data;
    QTemporaryDir config;
    QString exe;
};

TEST_F(AuditCli, PrintsRowsAndFilesAndWritesTheReport)
{
    const QString report = data.path() + QStringLiteral("/report.txt");
    const CliResult r = runCli(exe,
                               {QStringLiteral("-audit"), data.path() + QStringLiteral("/test.dat"),
                                data.path() + QStringLiteral("/zips"), QStringLiteral("-recurse"),
                                QStringLiteral("-files"), QStringLiteral("-report"), report},
                               config.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(testutil::sameBytes(expectedOutput(true), r.out));
    // The "-- bad zip file --" row's reason, on standard error.
    EXPECT_EQ(r.err, "Cannot read ZIP file: " + QFile::encodeName(data.path())
                         + "/zips/BAD.ZIP (not a ZIP archive, or a damaged one)\n");

    const QByteArray bytes = testutil::readFile(report);
    // The report begins with a UTF-8 byte order mark and a generation stamp that differs on every
    // run. Only the bytes after the first CRLF are compared.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBFReport generated on: "));
    EXPECT_TRUE(testutil::sameBytes(expectedReportAfterStamp(), bytes.mid(bytes.indexOf("\r\n") + 2)));
}

TEST_F(AuditCli, UnopenableDatExitsWithTwo)
{
    const QString dat = data.path() + QStringLiteral("/absent.dat");
    const CliResult r =
        runCli(exe, {QStringLiteral("-audit"), dat, data.path() + QStringLiteral("/zips")}, config.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, "Failed to open dat file:" + dat.toUtf8() + "\r\nCheck the DAT path given on the command line.\n");
}

TEST_F(AuditCli, MissingFolderIsAUsageError)
{
    const CliResult r =
        runCli(exe, {QStringLiteral("-audit"), data.path() + QStringLiteral("/test.dat")}, config.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QByteArray());
}

TEST_F(AuditCli, AFolderThatIsNotThereOrIsAFileIsReported)
{
    // Two cases must give the same message: a path that does not exist, and a path that is a
    // regular file (here the DAT itself).
    for (const QString &folder :
         {data.path() + QStringLiteral("/unmounted"), data.path() + QStringLiteral("/test.dat")}) {
        const CliResult r =
            runCli(exe, {QStringLiteral("-audit"), data.path() + QStringLiteral("/test.dat"), folder}, config.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_EQ(r.err, "Zip folder not found: " + folder.toUtf8() + "\n");
    }
}

// A path is a path: a folder whose name holds "-recurse" and "-files" is
// neither walked below nor listed file by file.
TEST_F(AuditCli, AFolderNamedLikeOptionsSwitchesNothingOn)
{
    const QString folder = data.path() + QStringLiteral("/x-recurse dos-files a-verify");
    ASSERT_TRUE(writeCollection(folder));
    const CliResult r =
        runCli(exe, {QStringLiteral("-audit"), data.path() + QStringLiteral("/test.dat"), folder}, config.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Without -recurse the DEMOS subfolder is not walked, so the row for its renamed ZIP is
    // dropped from the output expected without -files.
    QByteArray expected = expectedOutput(false);
    expected.replace("zip\t0x006699|0\tDEMOS/RENAMED.ZIP\tGAME.ZIP\t100\t3\t0\t0\n", "");
    EXPECT_TRUE(testutil::sameBytes(expected, r.out));
}

} // namespace
