/*
 * Tests how CollectionScan lists a ZIP folder, scans the selected rows and follows the ZIP whose
 * files are shown, and how ListTable sorts its cells. Each test builds an AuditFixture and writes
 * ZIPs into its temporary folder. It calls listZips before any scan or showRow, because rows and
 * their indices come from that listing. The listing's case-insensitive order by relative path
 * decides which row index each ZIP has in later assertions.
 */
#include "AuditFixture.h"

#include "archive/ZipEditor.h"
#include "common/TempSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Three distinct contents of 107, 114 and 121 bytes.
const std::vector<FileSpec> gameFiles = {{QStringLiteral("A.EXE"), content(1)},
                                         {QStringLiteral("B.DAT"), content(2)},
                                         {QStringLiteral("C.DAT"), content(3)}};

// Collects the filename cell of every row, top to bottom.
QStringList filenames(const ListTable &list)
{
    QStringList names;
    for (int r = 0; r < list.rowCount(); ++r)
        names << list.cell(r, ZipColumn::filename);
    return names;
}

class Listing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names differ in letter case to test the sort, and DEMOS/GAME.ZIP shows up only when
        // the listing recurses.
        for (const char *name : {"Zed.Zip", "ABD.ZIP", "abc.zip", "DEMOS/GAME.ZIP"})
            f.writeZip(QString::fromLatin1(name), gameFiles);
        // Has no .zip extension, so neither listing counts it: 3 flat, 4 recursive.
        testutil::writeFile(f.folder() + QStringLiteral("/notes.txt"), "x");
    }
    AuditFixture f;
};

TEST_F(Listing, FlatListingSortsCaseInsensitivelyAndSkipsSubFolders)
{
    f.scan.listZips();
    EXPECT_EQ(filenames(f.zipList),
              (QStringList{QStringLiteral("abc.zip"), QStringLiteral("ABD.ZIP"), QStringLiteral("Zed.Zip")}));
    EXPECT_EQ(f.scan.zipCount, 3);
    // Before a scan, a row holds only the default colour and the name; the other five cells are
    // empty.
    EXPECT_EQ(f.zipList.rowCells(0), (QStringList{QStringLiteral("0x000000"), QStringLiteral("abc.zip"), QString(),
                                                  QString(), QString(), QString(), QString()}));
}

TEST_F(Listing, RecursiveListingNamesSubFolderRelativeToTheFolder)
{
    f.scan.recursive = true;
    f.scan.listZips();
    EXPECT_EQ(filenames(f.zipList), (QStringList{QStringLiteral("abc.zip"), QStringLiteral("ABD.ZIP"),
                                                 QStringLiteral("DEMOS/GAME.ZIP"), QStringLiteral("Zed.Zip")}));
    EXPECT_EQ(f.scan.zipCount, 4);
}

TEST_F(Listing, RelistingDiscardsEarlierRows)
{
    f.scan.listZips();
    // Marks a row so the second listing can be seen to replace the rows rather than keep them.
    f.zipList.setCell(0, ZipColumn::newFilename, QStringLiteral("perfect!"));
    f.scan.listZips();
    EXPECT_EQ(f.zipList.rowCount(), 3);
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), QString());
}

// On this platform the folder's own path can reappear below it; only the
// leading folder is cut off the name.
TEST(ListZips, SubFolderRepeatingTheFolderPathKeepsItsName)
{
    AuditFixture f;
    // mid(1) drops the first character of the absolute temp path, so that path is rebuilt as
    // sub-folders below the folder. The whole rebuilt path must come back as the row name.
    const QString nested = f.folder().mid(1) + QStringLiteral("/A.ZIP");
    f.writeZip(nested, gameFiles);
    f.scan.recursive = true;
    f.scan.listZips();
    EXPECT_EQ(filenames(f.zipList), QStringList{nested});
}

TEST(ChooseZipFolder, ListsScansStoresAndLabelsTheFolder)
{
    TempSettings settings;
    AuditFixture f;
    // The '%' in the name must pass unchanged into the folder, the label and the stored setting.
    const QString chosen = f.folder() + QStringLiteral("/100%done");
    QDir().mkpath(chosen);
    f.addGame(QStringLiteral("GAME.ZIP"), gameFiles);
    f.writeZip(QStringLiteral("100%done/GAME.ZIP"), gameFiles);
    f.writeZip(QStringLiteral("100%done/OTHER.ZIP"), gameFiles);
    f.scan.autoScan = true;
    f.prompter.answerChooser(chosen); // typed without a trailing separator

    f.scan.chooseZipFolder();
    EXPECT_EQ(f.prompter.chooserTitles, QStringList{QStringLiteral("Where's your ZIP collection?")});
    EXPECT_EQ(f.scan.zipFolder, chosen + u'/');
    // With autoScan, chooseZipFolder scans after listing. GAME.ZIP matches its own game, and
    // OTHER.ZIP, which holds the same files, is named for GAME.ZIP.
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), QStringLiteral("perfect!"));
    EXPECT_EQ(f.zipList.cell(1, ZipColumn::newFilename), QStringLiteral("GAME.ZIP"));
    EXPECT_EQ(f.zipList.selectedRows(), std::vector<int>{0});
    // This label has no space after the colon and ends with the file count; the startup label has
    // a space and no count.
    EXPECT_EQ(f.scan.zipFolderLabel, QStringLiteral("Zip folder:") + chosen + QStringLiteral("/,2 files"));
    EXPECT_EQ(TempSettings::raw()->value(QStringLiteral("zipFolders")).toString(), chosen + u'/');
    EXPECT_EQ(CollectionScan::startupFolderLabel(chosen), QStringLiteral("Zip folder: ") + chosen);
}

TEST(ChooseZipFolder, CancelChangesNothing)
{
    TempSettings settings;
    AuditFixture f;
    f.writeZip(QStringLiteral("GAME.ZIP"), gameFiles);
    f.scan.listZips();
    const QString before = f.scan.zipFolder;
    // An empty answer stands for a cancelled chooser.
    f.prompter.answerChooser(QString());
    f.scan.chooseZipFolder();
    EXPECT_EQ(f.scan.zipFolder, before);
    EXPECT_EQ(f.zipList.rowCount(), 1);
    EXPECT_TRUE(f.scan.zipFolderLabel.isEmpty());
    EXPECT_FALSE(TempSettings::raw()->contains(QStringLiteral("zipFolders")));
}

TEST(ScanSelectedZips, ShowsProgressPerRowAndScansOnlySelectedRows)
{
    AuditFixture f;
    f.addGame(QStringLiteral("GAME.ZIP"), gameFiles);
    f.writeZip(QStringLiteral("A.ZIP"), gameFiles);
    f.writeZip(QStringLiteral("GAME.ZIP"), gameFiles);
    f.scan.listZips();

    // Nothing is selected yet, so the progress box opens and closes without showing any row.
    f.scan.scanSelectedZips();
    EXPECT_EQ(f.prompter.progressLog,
              (QStringList{QStringLiteral("open|Scanning files, hang on...|"), QStringLiteral("close")}));

    f.prompter.progressLog.clear();
    // Row 1 is GAME.ZIP, because A.ZIP sorts first; only the selected row gets a verdict.
    f.zipList.select(1);
    f.scan.scanSelectedZips();
    EXPECT_EQ(f.prompter.progressLog,
              (QStringList{QStringLiteral("open|Scanning files, hang on...|"),
                           QStringLiteral("show|Scanning files...|GAME.ZIP"), QStringLiteral("close")}));
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), QString());
    EXPECT_EQ(f.zipList.cell(1, ZipColumn::newFilename), QStringLiteral("perfect!"));

    f.prompter.progressLog.clear();
    // In quiet mode no progress box is opened at all.
    f.flags.quietMode = true;
    f.scan.scanSelectedZips();
    EXPECT_TRUE(f.prompter.progressLog.isEmpty());
}

TEST(AutoAdd, LowScoringRowJoinsTheCatalogueUnderItsRelativeName)
{
    AuditFixture f;
    f.addGame(QStringLiteral("GAME.ZIP"), gameFiles);
    f.writeZip(QStringLiteral("GAME.ZIP"), gameFiles);
    const std::vector<FileSpec> unknown = {{QStringLiteral("NEW/X.BIN"), content(40)},
                                           {QStringLiteral("NEW/EMPTY.TXT"), QByteArray()}};
    f.writeZip(QStringLiteral("NEW/UNKNOWN.ZIP"), unknown);
    f.scan.recursive = true;
    f.scan.autoAddUnknown = true;
    // UNKNOWN.ZIP matches nothing and so scores below 50, which makes autoAddUnknown append it as
    // a new game.
    f.settings.autoRenameMinScore = 50;
    f.listAndScanAll();

    ASSERT_EQ(f.catalogue.gameCount, 2u);
    const GameRecord &added = f.catalogue.game(1);
    EXPECT_EQ(added.name, QStringLiteral("NEW/UNKNOWN.ZIP"));
    EXPECT_EQ(added.fileCount, 2);
    EXPECT_EQ(added.statusBits, 0u);
    // The empty file counts in fileCount but adds nothing to the size: 380 + 0.
    EXPECT_EQ(added.totalSize, quint32(content(40).size()));
    // The shown listing is the stripped one: names lose the common folder.
    ASSERT_EQ(added.files.size(), 2u);
    // The files come in name order, although X.BIN was written to the ZIP first.
    EXPECT_EQ(added.files[0].name, QStringLiteral("EMPTY.TXT"));
    EXPECT_EQ(added.files[1].name, QStringLiteral("X.BIN"));
    EXPECT_EQ(added.files[1].crc, ZipBuilder::crc32(content(40)));
    EXPECT_EQ(f.zipList.cell(1, ZipColumn::newFilename), QStringLiteral("no good matches"));
    EXPECT_EQ(f.scan.shownZip(), QStringLiteral("NEW/UNKNOWN.ZIP"));

    // Adding the same name again is refused.
    EXPECT_FALSE(f.scan.appendGameFromListing());
    EXPECT_EQ(f.prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{QStringLiteral("This entry is already in the database! ")});
    EXPECT_EQ(f.catalogue.gameCount, 2u);
}

TEST(ShownZip, FollowsWhatTheFileListShowsNotTheSelection)
{
    AuditFixture f;
    f.writeZip(QStringLiteral("A.ZIP"), gameFiles);
    f.writeZip(QStringLiteral("B.ZIP"), gameFiles);
    // Listed because of its .ZIP name, although it cannot be read.
    testutil::writeFile(f.folder() + QStringLiteral("/C.ZIP"), "not a zip");
    f.scan.listZips();
    EXPECT_TRUE(f.scan.shownZip().isEmpty());
    f.showRow(0);
    EXPECT_EQ(f.scan.shownZip(), QStringLiteral("A.ZIP"));
    EXPECT_EQ(f.scan.shownZipPath(), f.folder() + QStringLiteral("/A.ZIP"));

    // A click on another row does not show its files.
    f.zipList.deselectAll();
    f.zipList.select(1);
    EXPECT_EQ(f.scan.shownZip(), QStringLiteral("A.ZIP"));
    // Refreshing the same folder keeps what is shown.
    f.scan.listZips();
    EXPECT_EQ(f.scan.shownZip(), QStringLiteral("A.ZIP"));

    f.scan.clearFileList();
    EXPECT_TRUE(f.scan.shownZip().isEmpty());
    EXPECT_EQ(f.fileList.rowCount(), 0);
    EXPECT_EQ(f.scan.shownEntry(0), nullptr);

    f.showRow(1);
    EXPECT_EQ(f.scan.shownZip(), QStringLiteral("B.ZIP"));
    f.showRow(2); // unreadable: the list stays empty and shows no ZIP
    EXPECT_TRUE(f.scan.shownZip().isEmpty());
    EXPECT_EQ(f.fileList.rowCount(), 0);

    f.showRow(0);
    QTemporaryDir another;
    f.scan.zipFolder = another.path() + u'/';
    // Listing a different folder drops the shown ZIP and its rows.
    f.scan.listZips();
    EXPECT_TRUE(f.scan.shownZip().isEmpty());
    EXPECT_EQ(f.fileList.rowCount(), 0);
}

// The tag of each file row is the entry's place in the directory, which is
// the editor's entry index: the commands address entries by it.
TEST(ShownZip, FileRowsKeepTheEditorsEntryIndicesThroughSorting)
{
    AuditFixture f;
    ZipBuilder zip;
    // Directory indices 0 to 6 are: folder GAME/, readme.txt, first A.TXT, README.TXT, folder
    // DOC/, DOC/B.TXT, second A.TXT. Both readme names are kept, because they differ only in case.
    zip.addFolder(QStringLiteral("GAME/"))
        .add(QStringLiteral("GAME/readme.txt"), "lower")
        .add(QStringLiteral("GAME/A.TXT"), "first of two")
        .add(QStringLiteral("GAME/README.TXT"), "upper")
        .addFolder(QStringLiteral("GAME/DOC/"))
        .add(QStringLiteral("GAME/DOC/B.TXT"), "b")
        .add(QStringLiteral("GAME/A.TXT"), "second of two");
    ASSERT_TRUE(zip.write(f.folder() + QStringLiteral("/GAME.ZIP")));
    f.scan.listZips();
    f.showRow(0);
    // Every entry lies under GAME/, which is given here in catalogue form with a backslash.
    ASSERT_EQ(f.scan.shownCommonFolder(), QStringLiteral("GAME\\"));

    ZipEditor editor;
    editor.openForUpdate(f.scan.shownZipPath());
    auto check = [&] {
        QList<qint32> tags;
        for (int row = 0; row < f.fileList.rowCount(); ++row) {
            const qint32 tag = f.scan.entryIndexOfRow(row);
            const CollectionScan::ShownEntry *entry = f.scan.shownEntry(tag);
            // A negative tag marks a row that is not an entry, and such a row has no ShownEntry.
            if (tag < 0) {
                EXPECT_EQ(entry, nullptr);
                continue;
            }
            tags << tag;
            ASSERT_NE(entry, nullptr);
            QString shown = f.fileList.cell(row, FileColumn::name);
            if (!f.fileList.cell(row, FileColumn::type).isEmpty())
                shown += u'.' + f.fileList.cell(row, FileColumn::type);
            EXPECT_EQ(editor.entryInfo(tag).name, entry->name);
            EXPECT_EQ(entry->name, f.scan.shownCommonFolder() + shown);
            EXPECT_EQ(entry->dosDateTime, editor.entryInfo(tag).dosDateTime());
        }
        std::sort(tags.begin(), tags.end());
        // The folder's own entry has no row; a repeated name shows its later entry.
        EXPECT_EQ(tags, (QList<qint32>{1, 3, 4, 5, 6}));
    };
    check();
    // Each row's tag must move with its row, so the check runs again after sorting by CRC
    // ascending and by name descending.
    f.fileList.sortByColumn(FileColumn::crc, true);
    check();
    f.fileList.sortByColumn(FileColumn::name, false);
    check();
}

TEST(ListTable, NumbersSortNumericallyAndTextByLocale)
{
    ListTable t(zipListHeading());
    ASSERT_EQ(t.columnCount(), 7);
    EXPECT_EQ(t.columns()[2].caption, QStringLiteral("New Filename"));
    EXPECT_EQ(t.columns()[2].width, 200);
    // Each score goes into cell 1, which filenames() reads back, and into cell 3, the column being
    // sorted.
    for (const char *score : {"10", "9", "100", ""})
        t.appendRow({QString(), QString::fromLatin1(score), QString(), QString::fromLatin1(score)});
    t.select(0); // "10"
    // Empty sorts before every number, and 9 comes before 10 because cells compare as numbers, not
    // as text.
    t.sortByColumn(3, true);
    EXPECT_EQ(filenames(t), (QStringList{QString(), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}));
    EXPECT_EQ(t.selectedRows(), std::vector<int>{2}); // the selection moves with its row
    t.sortByColumn(3, false);
    EXPECT_EQ(filenames(t), (QStringList{QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9"), QString()}));

    EXPECT_LT(ListTable::compareCells(QStringLiteral("abc"), QStringLiteral("abd")), 0);
    // A cell that starts with a number compares by that number alone, so "7 files" equals "7".
    EXPECT_EQ(ListTable::compareCells(QStringLiteral("7"), QStringLiteral("7 files")), 0);
    // Reading past the last row gives an empty string.
    EXPECT_EQ(t.cell(99, 0), QString());
}

} // namespace
