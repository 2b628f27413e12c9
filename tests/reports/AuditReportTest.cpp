/*
 * Tests for the audit report, which composes count lines, optional detailed sections and a
 * scan-results list from a Catalogue and a ZipRows table, encodes the text to bytes, and writes it
 * to a file. Each fixture test starts from the same eight games and six rows, so the expected
 * counts and lists below can be traced by hand. The byte-exact tests compare against text built
 * with plain newlines and passed through file(), which mirrors what encodeAuditReport must
 * produce. The file-writing tests check the success and warning messages through a scripted
 * prompter, injected disk faults and paths that are not regular files.
 */
#include "reports/AuditReport.h"

#include "audit/AuditTypes.h"
#include "audit/DescribedRow.h"
#include "base/ListTable.h"
#include "catalogue/Catalogue.h"
#include "common/FileFaults.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A Monday with a one-digit day: the stamp pads it.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 5, 41));

class AuditReport : public ::testing::Test
{
protected:
    // Each game's status bits pick the lists it lands in: status 0 counts as missing, so two of
    // the eight games are missing, and PERFECT and BOTH give the two perfect zips in kCounts.
    void SetUp() override
    {
        addGame("PERFECT.ZIP", GameStatus::perfect);
        addGame("MISSINGZIP.ZIP", 0);
        // Scanned perfect, later matched by a ZIP with extra files: in both lists.
        addGame("BOTH.ZIP", GameStatus::perfect | GameStatus::extraFiles);
        addGame("COLLIDE.ZIP", GameStatus::crcCollision | GameStatus::renameNeeded);
        addGame("SHORT.ZIP", GameStatus::missingFiles);
        addGame("MARKER.ZIP", kMarkerStatusBit); // marker only: no list
        addGame("RENAME.ZIP", GameStatus::renameNeeded);
        addGame("ALSO MISSING.ZIP", 0);

        // Rows are kept in this order on purpose: scan results stop at UNSCANNED, whose new
        // filename is empty, so LATER never appears even though it reads perfect.
        addRow("PERFECT.ZIP", "perfect!");
        addRow("DEMOS/X.ZIP", "BOTH.ZIP");
        addRow("BAD.ZIP", "-- bad zip file --");
        addRow("N.ZIP", "no good matches");
        addRow("UNSCANNED.ZIP", "");
        addRow("LATER.ZIP", "perfect!");
    }

    void addGame(const char *name, quint32 status)
    {
        // gameCount is post-incremented, so the new game goes in the slot at the old count and the
        // count then includes it.
        GameRecord &g = catalogue.game(qint32(catalogue.gameCount++));
        g.name = QString::fromLatin1(name);
        g.statusBits = status;
    }
    void addRow(const char *filename, const char *newFilename)
    {
        appendDescribedRow(rows, describedRow(QString::fromLatin1(filename), QString::fromLatin1(newFilename)));
    }

    // Builds an expected report: each LF becomes CRLF and the three-byte prefix every encoded
    // report starts with is added, so expected texts can be written with plain newlines.
    static QByteArray file(const char *text)
    {
        QByteArray crlf(text);
        crlf.replace("\n", "\r\n");
        return QByteArrayLiteral("\xEF\xBB\xBF") + crlf;
    }

    // zipList must be declared before rows, because rows is built on top of it and members are
    // constructed in declaration order.
    Catalogue catalogue;
    ListTable zipList{zipListHeading()};
    ZipRows rows{zipList};
};

// Shared counts block: 8 known games, MISSINGZIP and ALSO MISSING missing, one CRC collision from
// COLLIDE, one extra-files game from BOTH, one short game from SHORT. The stamp keeps hours and
// minutes zero-padded and drops the seconds of kNow. The incorrect-filename count is 0 here even
// though two games carry renameNeeded.
const char *const kCounts = "Report generated on: Monday, March 02 2026 at 09:05\n"
                            "You are missing 2 of 8 known files.\n"
                            "You have 2 perfect zips out of 8 known files.\n"
                            ".zip filename is incorrect: 0\n"
                            "CRC collisions: 1\n"
                            ".zip has extra files: 1\n"
                            ".zip is missing files: 1\n";

// Row filenames show only their last path part, so DEMOS/X.ZIP is listed as X.ZIP.
const char *const kScanResults = "-----------------------------------\n"
                                 "--        Scan Results           --\n"
                                 "-----------------------------------\n"
                                 "PERFECT.ZIP| perfect!\n"
                                 "X.ZIP| BOTH.ZIP\n"
                                 "BAD.ZIP| -- bad zip file --\n"
                                 "N.ZIP| no good matches\n";

TEST_F(AuditReport, DetailedWithPerfectListIsByteExact)
{
    const QByteArray expected = file((QByteArray(kCounts)
                                      + "Detailed Report\n"
                                        "-----------------------------------\n"
                                        "--        Missing ZIP Files      --\n"
                                        "-----------------------------------\n"
                                        "MISSINGZIP.ZIP\n"
                                        "ALSO MISSING.ZIP\n"
                                        "-----------------------------------\n"
                                        "--        Rename these           --\n"
                                        "-----------------------------------\n"
                                        "use Tarvolend to rename zips that display as BROWN in the left hand window\n"
                                        "-----------------------------------\n"
                                        "--        CRC collisions         --\n"
                                        "-----------------------------------\n"
                                        "COLLIDE.ZIP\n"
                                        "-----------------------------------\n"
                                        "--        ZIP has extra files    --\n"
                                        "use Tarvolend to examine these zips to know which files are extra\n"
                                        "-----------------------------------\n"
                                        "BOTH.ZIP\n"
                                        "-----------------------------------\n"
                                        "--        ZIP is missing files   --\n"
                                        "use Tarvolend to examine these zips to know which files are missing\n"
                                        "-----------------------------------\n"
                                        "SHORT.ZIP\n"
                                        "-----------------------------------\n"
                                        "--        Perfect Files          --\n"
                                        "-----------------------------------\n"
                                        "PERFECT.ZIP\n"
                                        "BOTH.ZIP\n"
                                      + kScanResults)
                                         .constData());
    // The first option turns on the detailed sections and the second adds the perfect list; with
    // both on, BOTH.ZIP shows in both the extra-files and perfect lists.
    const QByteArray actual = encodeAuditReport(composeAuditReport(catalogue, rows, {true, true}, kNow));
    EXPECT_TRUE(testutil::sameBytes(expected, actual));
}

TEST_F(AuditReport, PlainReportHoldsCountsAndScanResultsOnly)
{
    // With the detailed flag off, everything between the counts and the scan results is left out,
    // the perfect list included.
    const QByteArray expected = file((QByteArray(kCounts) + kScanResults).constData());
    // The perfect list needs the detailed report.
    EXPECT_TRUE(testutil::sameBytes(expected,
                                    encodeAuditReport(composeAuditReport(catalogue, rows, {false, true}, kNow))));
}

TEST_F(AuditReport, UnscannedFirstRowEmptiesScanResults)
{
    // Replaces row 0 with a rebuilt copy of itself that the report treats as unscanned; since scan
    // results stop at the first such row, only the section heading remains.
    rows.store(0, renamedRow(*rows.at(0), rows.relativePath(0)));
    // composeAuditReport returns text with plain newlines; CRLF and the prefix come only from
    // encoding.
    const QString text = composeAuditReport(catalogue, rows, {}, kNow);
    EXPECT_TRUE(text.endsWith(QStringLiteral("--        Scan Results           --\n"
                                             "-----------------------------------\n")));
}

TEST(AuditReportEmpty, NoCatalogueCountsZero)
{
    Catalogue catalogue;
    ListTable zipList(zipListHeading());
    const ZipRows rows(zipList);
    // With an empty catalogue the counts fall to zero, yet the detailed sections keep their
    // headings with no names between them.
    const QString text = composeAuditReport(catalogue, rows, {true, false}, kNow);
    EXPECT_TRUE(text.contains(QStringLiteral("\nYou are missing 0 of 0 known files.\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("--        Missing ZIP Files      --\n"
                                             "-----------------------------------\n"
                                             "-----------------------------------\n"
                                             "--        Rename these")));
}

TEST_F(AuditReport, CommandWritesTLreportIntoTheFolderAndSaysSo)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // The clock is passed as a function, so the stamp in the written file is fixed by the test.
    writeAuditReport(catalogue, rows, {}, dir.path(), prompter, [] { return kNow; });
    const QString path = dir.path() + QStringLiteral("/TLreport.txt");
    EXPECT_TRUE(
        testutil::readFile(path).startsWith("\xEF\xBB\xBFReport generated on: Monday, March 02 2026 at 09:05\r\n"));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Information),
              QStringList{QStringLiteral("File ") + path + QStringLiteral(" created.")});

    // A folder that does not exist must give exactly one warning and no further information
    // message.
    writeAuditReport(catalogue, rows, {}, dir.path() + QStringLiteral("/no/such/folder"), prompter,
                     [] { return kNow; });
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning).size(), 1);
}

TEST_F(AuditReport, AReportThatDoesNotFitKeepsTheEarlierOneAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/TLreport.txt");
    testutil::writeFile(path, "the earlier report");
    ScriptedPrompter prompter;
    {
        // The fault scope is limited to this block, so the file is read back afterwards without
        // the injected disk-full fault.
        const FileFaultScope full(diskFullAfter(10));
        writeAuditReport(catalogue, rows, {}, dir.path(), prompter, [] { return kNow; });
    }
    // A failed write must leave the earlier file whole rather than cutting it short, and the
    // warning carries the system's own reason text.
    EXPECT_EQ(testutil::readFile(path), "the earlier report");
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QStringLiteral("Failed to create ") + path + QStringLiteral(" (No space left on device)")});
}

TEST_F(AuditReport, OnlyARegularFileIsWritten)
{
    // "-report" pointed at a FIFO or a device once replaced it with a plain file.
    QTemporaryDir dir;
    const QString fifo = dir.path() + QStringLiteral("/report.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {fifo, QStringLiteral("/dev/full"), dir.path()}) {
        // A FIFO, a device and a directory are each refused before writing, and the result
        // converts to false while giving the same reason.
        const ReportFileResult written = writeAuditReportFile(path, catalogue, rows, {}, kNow);
        EXPECT_FALSE(written) << path.toStdString();
        EXPECT_EQ(written.reason, QStringLiteral("not a regular file"));
    }
    // Neither special path may be replaced with a regular file by a refused write.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());

    const QString report = dir.path() + QStringLiteral("/new.txt");
    // Writing the same path twice must succeed both times, and the listing (hidden files included)
    // must show no leftover file beside new.txt.
    EXPECT_TRUE(writeAuditReportFile(report, catalogue, rows, {}, kNow));
    EXPECT_TRUE(writeAuditReportFile(report, catalogue, rows, {}, kNow));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("new.txt")});
}

} // namespace
