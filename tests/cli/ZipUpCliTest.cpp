/*
 * Runs the built executable's -zipup command against folders of generated ZIPs and checks its exit
 * code, its standard output, the log.txt it writes into the scanned folder, and the ZIPs it leaves
 * behind. Each test gets its own settings folder. The run's working directory is the ZIP folder,
 * so the "*.zip" pattern is matched there. The first test covers one ZIP of each outcome, the
 * second a log path that is a symbolic link, and the third a missing file pattern.
 */
#include "archive/ZipEditor.h"
#include "common/CliRunner.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "repair/EntryRows.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The executable's path comes from the TARVOLEND_EXE compile definition.
const QString kExe = QStringLiteral(TARVOLEND_EXE);

TEST(ZipUpCli, RunsOverTheCurrentFolderAndLogsEveryZip)
{
    QTemporaryDir config;
    QTemporaryDir work;
    QTemporaryDir zips;
    {
        // The store sits in its own block so that its destructor writes Tarvolend.conf to disk
        // before the program is started with this settings folder.
        QSettings store(config.path() + QStringLiteral("/Tarvolend.conf"), QSettings::IniFormat);
        store.setValue(QStringLiteral("workingFolder"), work.path());
    }
    const QString folder = zips.path() + u'/';
    ZipBuilder::Entry imploded;
    imploded.rawName = "GAME/B.DAT";
    imploded.data = "imploded bytes";
    imploded.method = 6;
    // BURIED.ZIP holds everything under one top folder, GAME/. FLAT.ZIP has nothing above its
    // file. IMPLODED.ZIP carries an entry labelled method 6 whose stored data is just a plain
    // string.
    ASSERT_TRUE(ZipBuilder()
                    .addFolder(QStringLiteral("GAME/"))
                    .add(QStringLiteral("GAME/A.EXE"), "program", 0x1E6772C5u)
                    .add(QStringLiteral("GAME/DOC/B.TXT"), "manual", 0x1A2E5C21u)
                    .write(folder + QStringLiteral("BURIED.ZIP")));
    ASSERT_TRUE(ZipBuilder().add(QStringLiteral("A.EXE"), "flat").write(folder + QStringLiteral("FLAT.ZIP")));
    ASSERT_TRUE(ZipBuilder()
                    .add(QStringLiteral("GAME/A.EXE"), "a")
                    .add(imploded)
                    .write(folder + QStringLiteral("IMPLODED.ZIP")));
    // Both are kept so the test can show they are left byte for byte unchanged.
    const QByteArray flat = testutil::readFile(folder + QStringLiteral("FLAT.ZIP"));
    const QByteArray implodedBytes = testutil::readFile(folder + QStringLiteral("IMPLODED.ZIP"));

    // Exit code 1 is expected alongside one ZIP logged as an error, and nothing may reach standard
    // output.
    const CliResult r = runCli(kExe, {QStringLiteral("-zipup"), QStringLiteral("*.zip")}, config.path(), zips.path());
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray());

    const QByteArray log = testutil::readFile(folder + QStringLiteral("log.txt"));
    QList<QByteArray> lines = log.split('\n');
    // The six pieces are the dated heading, "Zipup:", one line per ZIP, and the empty piece after
    // the final newline. Every line ends in \r, so the log is written with CRLF line ends.
    ASSERT_EQ(lines.size(), 6) << log.toStdString();
    ASSERT_TRUE(lines[0].startsWith("\xEF\xBB\xBF"));
    // The check skips the three-byte BOM. The heading must be a weekday name, a month name, a
    // two-digit day, a four-digit year, then @ and a 24-hour time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]+day, [A-Z][a-z]+ \\d\\d, \\d{4}@\\d\\d:\\d\\d\r$"))
                    .match(QString::fromUtf8(lines[0].mid(3)))
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Zipup:\r");
    // The folder's files come in the file system's order.
    QList<QByteArray> zipLines = lines.mid(2);
    // Sorting makes the check independent of that order, and the empty trailing piece sorts first.
    std::sort(zipLines.begin(), zipLines.end());
    EXPECT_EQ(zipLines, (QList<QByteArray>{"", "/BURIED.ZIP - successful.\r", "/FLAT.ZIP - did not need zipUp.\r",
                                           "/IMPLODED.ZIP - error with zipfile.\r"}));

    // The GAME/ prefix is gone and the remaining separator becomes a backslash. Each row is the
    // name, the CRC as eight hex digits, the size (7 for "program", 6 for "manual") and the DOS
    // date-time given when building.
    EXPECT_EQ(
        testutil::entryRows(folder + QStringLiteral("BURIED.ZIP")),
        (QStringList{QStringLiteral("A.EXE %1 7 1e6772c5").arg(ZipBuilder::crc32("program"), 8, 16, QChar(u'0')),
                     QStringLiteral("DOC\\B.TXT %1 6 1a2e5c21").arg(ZipBuilder::crc32("manual"), 8, 16, QChar(u'0'))}));
    EXPECT_EQ(testutil::readFile(folder + QStringLiteral("FLAT.ZIP")), flat);
    EXPECT_EQ(testutil::readFile(folder + QStringLiteral("IMPLODED.ZIP")), implodedBytes);
    // No other file is left in the folder besides the three ZIPs and the log.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("BURIED.ZIP"), QStringLiteral("FLAT.ZIP"), QStringLiteral("IMPLODED.ZIP"),
                           QStringLiteral("log.txt")}));
}

TEST(ZipUpCli, ALogThatIsASymbolicLinkIsRefusedWithAFailingExit)
{
    QTemporaryDir config;
    QTemporaryDir zips;
    QTemporaryDir elsewhere;
    // The link points to a file outside the scanned folder whose contents are known in advance.
    const QString target = elsewhere.filePath(QStringLiteral("authorized_keys"));
    testutil::writeFile(target, "ssh-ed25519 AAAA\n");
    ASSERT_TRUE(QFile::link(target, zips.filePath(QStringLiteral("log.txt"))));
    ASSERT_TRUE(ZipBuilder().add(QStringLiteral("A.EXE"), "flat").write(zips.filePath(QStringLiteral("FLAT.ZIP"))));

    const CliResult r = runCli(kExe, {QStringLiteral("-zipup"), QStringLiteral("*.zip")}, config.path(), zips.path());
    // The run must fail, give the reason on standard error, and leave the linked file's contents
    // untouched.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("log.txt: it is a symbolic link")) << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(target), "ssh-ed25519 AAAA\n");
}

TEST(ZipUpCli, WithoutAFileSpecificationSaysSo)
{
    QTemporaryDir config;
    QTemporaryDir zips;
    // With no pattern the command exits with 2, prints a CRLF-wrapped hint on standard output, and
    // creates no log.
    const CliResult r = runCli(kExe, {QStringLiteral("-zipup")}, config.path(), zips.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QByteArray("\r\nNo filename specified. (*.zip or *.* works)\r\n"));
    EXPECT_TRUE(QDir(zips.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
