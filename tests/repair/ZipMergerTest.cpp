/*
 * Tests merging the selected ZIPs of a listed folder into one new archive, named from the first
 * and last selected rows plus "_merged.zip". Each test writes source ZIPs with the AuditFixture
 * helpers and selects their rows through selectZips. It then calls merge, which runs
 * MergeSelectedZips against the fixture's scan and ScriptedPrompter. Results are checked on the
 * merged archive's entry rows, the folder's file list, the refreshed zip list, and the questions,
 * warnings and progress steps the prompter recorded. Answers to collision questions are queued
 * with answerQuestion before merge runs.
 */
#include "repair/ZipMerger.h"
#include "archive/ZipEditor.h"
#include "audit/AuditFixture.h"
#include "common/ZipChecks.h"
#include "repair/EntryRows.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPrompter::Kind;

constexpr quint32 k1995 = 0x1E6772C5u; // 1995-03-07 14:22:10

// Builds the exact question text expected when two sources hold entries the merger treats as one;
// the CRLF before Continue is part of the expected string.
QString collision(const QString &name)
{
    return QStringLiteral("Filename/crc collision in zip files! ") + name + QStringLiteral("\r\nContinue?");
}

class ZipMergerTest : public ::testing::Test, protected AuditFixture
{
protected:
    // Absolute path of a file in the fixture's folder, used both to write sources and to read the
    // merged result.
    QString zip(const QString &name) const { return folder() + u'/' + name; }
    // Lists the folder and selects the rows of these ZIPs.
    void selectZips(const QStringList &names)
    {
        // The folder must be listed first so the newly written ZIPs have rows; rows are matched on
        // the filename column, so a name not in the folder selects nothing.
        scan.listZips();
        for (int r = 0; r < zipList.rowCount(); ++r)
            if (names.contains(zipList.cell(r, ZipColumn::filename)))
                zipList.select(r);
    }
    // Reports only whether a value came back; the tests read every other effect from the disk and
    // the prompter.
    bool merge() { return MergeSelectedZips(scan, prompter, false).has_value(); }
    // Files only, sorted by name, so expected lists are alphabetical, e.g. A.zip, A_B_merged.zip,
    // B.zip.
    QStringList folderFiles() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(ZipMergerTest, SharedFilesAreTakenOnceAndEntriesKeepTheirBytesAndTimes)
{
    writeZip(QStringLiteral("A.zip"),
             {{QStringLiteral("README.TXT"), content(1), k1995}, {QStringLiteral("GAME.EXE"), content(2)}});
    // B's DATA.DAT is deflated and given the high and low halves of k1995 as its DOS date and
    // time, so its merged row can be compared with k1995 while its bytes must survive
    // decompression.
    ZipBuilder::Entry deflated;
    deflated.rawName = "DATA.DAT";
    deflated.data = QByteArray(5000, 'd');
    deflated.deflate = true;
    deflated.dosDate = 0x1E67;
    deflated.dosTime = 0x72C5;
    ASSERT_TRUE(ZipBuilder()
                    .add(QStringLiteral("README.TXT"), content(1), k1995)
                    .add(deflated)
                    .write(zip(QStringLiteral("B.zip"))));
    // README.TXT has the same name and content in both sources, so it must be taken once with no
    // question and no warning.
    selectZips({QStringLiteral("A.zip"), QStringLiteral("B.zip")});

    EXPECT_TRUE(merge());
    EXPECT_TRUE(prompter.texts(Kind::Question).isEmpty());
    EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
    // The first source's entries by upper-cased name, then the second's.
    EXPECT_EQ(testutil::entryRows(zip(QStringLiteral("A_B_merged.zip"))),
              (QStringList{testutil::entryRow(QStringLiteral("GAME.EXE"), content(2)),
                           testutil::entryRow(QStringLiteral("README.TXT"), content(1), k1995),
                           testutil::entryRow(QStringLiteral("DATA.DAT"), deflated.data, k1995)}));
    EXPECT_TRUE(testutil::unzipAccepts(zip(QStringLiteral("A_B_merged.zip"))));
    EXPECT_EQ(folderFiles(),
              (QStringList{QStringLiteral("A.zip"), QStringLiteral("A_B_merged.zip"), QStringLiteral("B.zip")}));
    // The merged ZIP is appended as a third row with only the first two columns filled, and
    // zipCount rises to match.
    ASSERT_EQ(zipList.rowCount(), 3);
    EXPECT_EQ(zipList.rowCells(2), (QStringList{QStringLiteral("0x000000"), QStringLiteral("A_B_merged.zip"), QString(),
                                                QString(), QString(), QString(), QString()}));
    EXPECT_EQ(scan.zipCount, 3);
    // Four progress steps in this order: the collision check opens the window, unzipping and
    // verifying are shown, then it closes.
    EXPECT_EQ(prompter.progressLog,
              (QStringList{QStringLiteral("open|Checking for CRC/Filename collisions...|"),
                           QStringLiteral("show|Unzipping files...|"), QStringLiteral("show|Verifying new zip...|"),
                           QStringLiteral("close")}));
}

// One variant of B's first entry; label names the generated test, and secondName with secondData
// form the entry that clashes with A's README.TXT.
struct CollisionCase
{
    const char *label;
    QString secondName;
    QByteArray secondData;
};

class MergeCollision : public ZipMergerTest, public ::testing::WithParamInterface<CollisionCase>
{
};

// Both variants count as a collision: a different CRC under the same name, and the same content
// under a name that differs only in case. Yes keeps A's README.TXT and still adds B's X.DAT.
TEST_P(MergeCollision, AskedAboutTheLaterNameAndYesKeepsTheFirstSourcesEntry)
{
    writeZip(QStringLiteral("A.zip"), {{QStringLiteral("README.TXT"), content(1)}});
    writeZip(QStringLiteral("B.zip"),
             {{GetParam().secondName, GetParam().secondData}, {QStringLiteral("X.DAT"), content(3)}});
    selectZips({QStringLiteral("A.zip"), QStringLiteral("B.zip")});
    prompter.answerQuestion(true);
    EXPECT_TRUE(merge());
    EXPECT_EQ(prompter.texts(Kind::Question), QStringList{collision(GetParam().secondName)});
    EXPECT_EQ(testutil::entryRows(zip(QStringLiteral("A_B_merged.zip"))),
              (QStringList{testutil::entryRow(QStringLiteral("README.TXT"), content(1)),
                           testutil::entryRow(QStringLiteral("X.DAT"), content(3))}));
    EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCollision,
    ::testing::Values(CollisionCase{"same_name_other_crc", QStringLiteral("README.TXT"), content(2)},
                      CollisionCase{"same_content_other_case", QStringLiteral("readme.txt"), content(1)}),
    [](const auto &info) { return std::string(info.param.label); });

// Answering no makes merge fail before any progress window opens; no merged file is written and
// the list keeps its two rows.
TEST_F(ZipMergerTest, NoAtACollisionLeavesTheFolderAsItWas)
{
    writeZip(QStringLiteral("A.zip"), {{QStringLiteral("README.TXT"), content(1)}});
    writeZip(QStringLiteral("B.zip"), {{QStringLiteral("README.TXT"), content(2)}});
    selectZips({QStringLiteral("A.zip"), QStringLiteral("B.zip")});
    prompter.answerQuestion(false);
    EXPECT_FALSE(merge());
    EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("A.zip"), QStringLiteral("B.zip")}));
    EXPECT_EQ(zipList.rowCount(), 2);
    EXPECT_EQ(prompter.openProgressWindows, 0);
}

// Three sources share seven names with different contents, and only seven yes answers are queued.
// The output joins the first and last selected rows, A and C, so B's name does not appear in it.
TEST_F(ZipMergerTest, EveryAcceptedCollisionIsRememberedAndTheNameComesFromTheFirstAndLastRows)
{
    std::vector<FileSpec> a, b, c;
    for (int i = 0; i < 7; ++i) {
        const QString name = QStringLiteral("F%1.DAT").arg(i);
        a.push_back({name, content(i)});
        b.push_back({name, content(i + 10)});
        c.push_back({name, content(i + 20)});
    }
    writeZip(QStringLiteral("A.zip"), a);
    writeZip(QStringLiteral("B.zip"), b);
    writeZip(QStringLiteral("C.zip"), c);
    selectZips({QStringLiteral("A.zip"), QStringLiteral("B.zip"), QStringLiteral("C.zip")});
    for (int i = 0; i < 7; ++i)
        prompter.answerQuestion(true);
    EXPECT_TRUE(merge());
    // Seven questions for B; C repeats names already accepted and asks nothing.
    EXPECT_EQ(prompter.texts(Kind::Question).size(), 7);
    QStringList expected;
    for (int i = 0; i < 7; ++i)
        expected << testutil::entryRow(QStringLiteral("F%1.DAT").arg(i), content(i));
    EXPECT_EQ(testutil::entryRows(zip(QStringLiteral("A_C_merged.zip"))), expected);
}

// A file already at the merged path makes merge fail with a warning that names the full path; its
// bytes stay as they were, and the folder still holds three files.
TEST_F(ZipMergerTest, AFileAlreadyCarryingTheMergedNameIsNeverReplaced)
{
    writeZip(QStringLiteral("A.zip"), {{QStringLiteral("A.TXT"), content(1)}});
    writeZip(QStringLiteral("B.zip"), {{QStringLiteral("B.TXT"), content(2)}});
    testutil::writeFile(zip(QStringLiteral("A_B_merged.zip")), "mine");
    selectZips({QStringLiteral("A.zip"), QStringLiteral("B.zip")});
    EXPECT_FALSE(merge());
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("A_B_merged.zip"))), "mine");
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{QStringLiteral("Error! ") + zip(QStringLiteral("A_B_merged.zip"))
                          + QStringLiteral(" already exists.")});
    EXPECT_EQ(folderFiles().size(), 3);
}

} // namespace
