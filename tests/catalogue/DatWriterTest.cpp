/*
 * Builds a small ZIP collection on disk, writes DATs from it through `makeDatFile`, `DatWriter`
 * and `appendGameToDat`, and checks the output byte for byte. The fixture's `SetUp` makes the
 * ZIPs, and `datBlocks` gives the game blocks they must produce. Each test answers the prompts in
 * advance through `ScriptedPrompter`, then inspects the file plus the messages and progress calls
 * that prompter recorded. Further checks cover the `.pat` companion and name handling, along with
 * a full disk, an unreadable ZIP and completeness of a cut file. A seeded random round trip
 * through `readDatBytes` proves that every name the writer emits reads back unchanged.
 */
#include "catalogue/DatWriter.h"
#include "archive/ZipListing.h"
#include "base/Settings.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatReader.h"

#include "common/FileFaults.h"
#include "common/ScriptedPrompter.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

using Kind = ScriptedPrompter::Kind;

// The mark the writer puts at the start of a new DAT or PAT. Each whole-file comparison below
// expects it first.
const QByteArray kBom = "\xEF\xBB\xBF";

// A small collection that shows every formatting rule:
//   A.zip      ONE.TXT dated 2001-02-03 04:05:07 (DOS keeps 04:05:06)
//   b.zip      Readme.txt and README.TXT (deflated), a folder entry GAME/
//              claiming 4096 bytes, an empty file, and an entry whose
//              stored CRC 00ab12cd does not match its content
//   c.ZIP      no entries at all
//   sub/D.ZIP  X.TXT (only with recursion)
class DatWriterTest : public ::testing::Test
{
protected:
    // Four archives are needed: three at the top of `zips` and one in `sub/`, which only a
    // recursive build reaches.
    void SetUp() override
    {
        zips = dir.path() + u"/zips"_s;
        // DOS packing traced: the date half 0x2A43 is (2001-1980)<<9 | 2<<5 | 3. The time half
        // 0x20A3 is 4<<11 | 5<<5 | 7/2. Halving the seconds drops the odd one, so the expected
        // block reads 04:05:06.
        const quint32 oddSecond = 0x2A4320A3u; // packed from 04:05:07
        ASSERT_TRUE(ZipBuilder().add(u"ONE.TXT"_s, "one\r\n", oddSecond).write(zips + u"/A.zip"_s));

        // `b.zip` holds two names differing only in case, so both must survive as separate file
        // lines, sorted with `README.TXT` before `Readme.txt`.
        ZipBuilder b;
        b.add(u"Readme.txt"_s, "lower\r\n");
        ZipBuilder::Entry upper;
        upper.rawName = "README.TXT";
        upper.data = "UPPER\r\n";
        upper.deflate = true;
        upper.dosDate = 0x2A43;
        // 0xBF7D is 23<<11 | 59<<5 | 29, and 29 doubled is 58 seconds. The date 0x2A43 is
        // 2001-02-03, as for `A.zip`.
        upper.dosTime = 0xBF7D; // 23:59:58
        b.add(upper);
        ZipBuilder::Entry folder;
        folder.rawName = "GAME/";
        // The folder entry's stored size is forced to 4096, yet the expected block lists `GAME\`
        // with size 0.
        folder.overrideSize = true;
        folder.size = 4096;
        b.add(folder);
        b.add(u"GAME/EMPTY.DAT"_s, QByteArray());
        ZipBuilder::Entry bad;
        bad.rawName = "GAME/BAD.BIN";
        bad.data = "bad";
        // The stored CRC is forced rather than computed, and the expected blocks carry 00AB12CD as
        // stored, not the CRC of "bad".
        bad.overrideCrc = true;
        bad.crc = 0x00ab12cd;
        b.add(bad);
        ASSERT_TRUE(b.write(zips + u"/b.zip"_s));

        // An archive with no entries still gets an empty game block and draws the "File has no
        // files in it!" warning.
        ASSERT_TRUE(ZipBuilder().write(zips + u"/c.ZIP"_s));
        ASSERT_TRUE(ZipBuilder().add(u"X.TXT"_s, "x").write(zips + u"/sub/D.ZIP"_s));
    }

    // The blocks of the whole collection, names only, upper-case CRCs.
    static QByteArray datBlocks(bool withSub)
    {
        // Entries added without a date appear as 2000/01/01 12:00:00. Slashes become backslashes
        // and CRCs are upper-case. Each block opens with a blank CRLF line and closes with ")" and
        // CRLF.
        QByteArray text = "\r\ngame (\r\n\tname \"A.zip\"\r\n"
                          "\tfile ( name ONE.TXT size 5 date 2001/02/03 04:05:06 crc 1DDE0929 )\r\n"
                          ")\r\n"
                          "\r\ngame (\r\n\tname \"b.zip\"\r\n"
                          "\tfile ( name GAME\\ size 0 date 2000/01/01 12:00:00 crc 00000000 )\r\n"
                          "\tfile ( name GAME\\BAD.BIN size 3 date 2000/01/01 12:00:00 crc 00AB12CD )\r\n"
                          "\tfile ( name GAME\\EMPTY.DAT size 0 date 2000/01/01 12:00:00 crc 00000000 )\r\n"
                          "\tfile ( name README.TXT size 7 date 2001/02/03 23:59:58 crc 4E951BD0 )\r\n"
                          "\tfile ( name Readme.txt size 7 date 2000/01/01 12:00:00 crc 6DDC54E3 )\r\n"
                          ")\r\n"
                          "\r\ngame (\r\n\tname \"c.ZIP\"\r\n"
                          ")\r\n";
        // Only a recursive build reaches `D.ZIP`. Its game name is the bare file name, without
        // `sub`.
        if (withSub)
            text += "\r\ngame (\r\n\tname \"D.ZIP\"\r\n"
                    "\tfile ( name X.TXT size 1 date 2000/01/01 12:00:00 crc 8CDC1683 )\r\n"
                    ")\r\n";
        return text;
    }

    // `dir` is removed with everything in it when the fixture is destroyed. `listing` and
    // `prompter` are shared by every writer a test creates.
    QTemporaryDir dir;
    QString zips;
    ZipListing listing;
    ScriptedPrompter prompter;
};

TEST_F(DatWriterTest, MakeDatFileWritesHeaderAndEveryZipInPathOrder)
{
    TempSettings store;
    const QString dat = dir.path() + u"/out.dat"_s;
    // The chooser answers are consumed in order: first the collection folder, then the DAT to
    // create. This matches the first two messages checked below.
    prompter.answerChooser(u"/collection"_s);
    prompter.answerChooser(dat);
    Catalogue catalogue;
    AppSettings settings;
    QString offeredDate;
    // `ask` stands in for the options dialog. It records the date offered by default, then
    // replaces the header and turns recursion on, so `D.ZIP` is included.
    auto ask = [&](MakeDatChoices &choices) {
        offeredDate = choices.header.date;
        choices.header = {u"Test set"_s, u"All ZIPs"_s, u"1"_s, u"today"_s, u"Curator"_s, u"example.org"_s, u"none"_s};
        choices.recursiveBuild = true;
        return true;
    };

    // The folder is passed with a trailing slash, and the expected warning path shows no doubled
    // separator. The fixed `QDateTime` makes the offered date predictable.
    ASSERT_TRUE(makeDatFile(zips + u'/', catalogue, listing, settings, prompter, ask,
                            QDateTime(QDate(2026, 12, 14), QTime(14, 55))));

    // Each header field goes on its own tab-indented CRLF line. Only `Name` has no space after its
    // colon.
    const QByteArray header = "Tarvolend (\r\n\tName:Test set\r\n\tDescription: All ZIPs\r\n\tVersion: 1\r\n"
                              "\tDate: today\r\n\tAuthor: Curator\r\n\tHomepage: example.org\r\n\tComment: none\r\n";
    EXPECT_TRUE(testutil::sameBytes(kBom + header + datBlocks(true), testutil::readFile(dat)));
    // The date offered is formatted from the `QDateTime` passed in, not from the clock.
    EXPECT_EQ(offeredDate, u"Monday, December 14, 2026@14:55"_s);
    EXPECT_EQ(catalogue.datPath, dat);
    EXPECT_EQ(settings.collectionPath, u"/collection/"_s);
    // The chosen collection folder gains a trailing slash and is saved both in `AppSettings` and
    // under the `masterCollectionFolder` key.
    EXPECT_EQ(TempSettings::raw()->value(u"masterCollectionFolder"_s).toString(), u"/collection/"_s);

    ASSERT_EQ(prompter.messages.size(), 4u);
    EXPECT_EQ(prompter.messages[0].text, u"Where's the master DOS collection?"_s);
    EXPECT_EQ(prompter.messages[1].text, u"Name of file to create..."_s);
    EXPECT_EQ(prompter.messages[2].kind, Kind::Warning);
    EXPECT_EQ(prompter.messages[2].text, u"File has no files in it!\r\n"_s + zips + u"/c.ZIP"_s);
    EXPECT_EQ(prompter.messages[3].kind, Kind::Information);
    // Totals traced: four ZIPs, holding 1 + 5 + 0 + 1 = 7 files.
    EXPECT_EQ(prompter.messages[3].text,
              u"Finished!\r\n"_s + dat + u" created.\r\n.DAT contains 4 zip files with 7 files (roms)"_s);
    EXPECT_EQ(prompter.progressLog.first(), u"open|Scanning files, hang on...|"_s);
    EXPECT_EQ(prompter.progressLog.last(), u"close"_s);
}

TEST_F(DatWriterTest, SkipDupeFilesBuildsQuietlyAndRestoresQuietMode)
{
    TempSettings store;
    // The chooser answer lacks an extension, so ".dat" is appended to form the written path.
    const QString dat = dir.path() + u"/out"_s; // the default extension is added
    prompter.answerChooser(dat);
    Catalogue catalogue;
    AppSettings settings;
    settings.collectionPath = u"/collection/"_s;
    auto ask = [](MakeDatChoices &choices) {
        choices.skipDupeFiles = true;
        return true;
    };

    // With `collectionPath` already set, only the DAT chooser is asked.
    ASSERT_TRUE(makeDatFile(zips, catalogue, listing, settings, prompter, ask));

    // Skipping duplicates runs quietly: no progress dialog and no empty-ZIP warning, only the
    // final summary.
    EXPECT_TRUE(prompter.progressLog.isEmpty());
    EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
    // Without recursion, `D.ZIP` is left out, giving 3 ZIPs and 1 + 5 + 0 = 6 files.
    EXPECT_EQ(prompter.texts(Kind::Information),
              QStringList{u"Finished!\r\n"_s + dat
                          + u".dat created.\r\n.DAT contains 3 zip files with 6 files (roms)"_s});
    const QByteArray bytes = testutil::readFile(dat + u".dat"_s);
    // Only the tail is compared, because the default header sits in front of the blocks.
    EXPECT_TRUE(bytes.endsWith(datBlocks(false)));
}

TEST_F(DatWriterTest, CancelledDialogWritesNothing)
{
    prompter.answerChooser(dir.path() + u"/out.dat"_s);
    Catalogue catalogue;
    AppSettings settings;
    settings.collectionPath = u"/collection/"_s;
    // When the dialog returns false, the call fails before anything is written.
    EXPECT_FALSE(makeDatFile(zips, catalogue, listing, settings, prompter, [](MakeDatChoices &) { return false; }));
    EXPECT_FALSE(QFile::exists(dir.path() + u"/out.dat"_s));
}

TEST_F(DatWriterTest, PatCompanionCarriesSha1AndCollectionRelativeNames)
{
    // Driving `DatWriter` directly skips the dialogs. `batch` suppresses progress and the summary.
    DatWriter writer(listing, prompter);
    writer.datPath = dir.path() + u"/set.dat"_s;
    // `collectionRoot` is what the `.pat` game names are made relative to. Here it yields
    // `zips/...`.
    writer.collectionRoot = dir.path() + u'/';
    writer.recursive = true;
    writer.batch = true;
    // With the second argument true, a `.pat` is written beside the DAT, while the DAT itself
    // stays identical to the one `makeDatFile` writes.
    writer.buildDatFromFolder(zips, true);

    EXPECT_TRUE(testutil::sameBytes(kBom + datBlocks(true), testutil::readFile(writer.datPath)));
    // The PAT keeps the folder path in game names, writes CRCs in lower case and adds a SHA-1 to
    // every file. The folder entry and the empty file share one digest, and the file with a forced
    // CRC gets all f's.
    const QByteArray pat = "\r\ngame (\r\n\tname \"zips/A.zip\"\r\n"
                           "\tfile ( name ONE.TXT size 5 date 2001/02/03 04:05:06 crc 1dde0929"
                           " sha1 67725c09bc145e469ec5a11876aac1dc69f66ef6 )\r\n"
                           ")\r\n"
                           "\r\ngame (\r\n\tname \"zips/b.zip\"\r\n"
                           "\tfile ( name GAME\\ size 0 date 2000/01/01 12:00:00 crc 00000000"
                           " sha1 da39a3ee5e6b4b0d3255bfef95601890afd80709 )\r\n"
                           "\tfile ( name GAME\\BAD.BIN size 3 date 2000/01/01 12:00:00 crc 00ab12cd"
                           " sha1 ffffffffffffffffffffffffffffffffffffffff )\r\n"
                           "\tfile ( name GAME\\EMPTY.DAT size 0 date 2000/01/01 12:00:00 crc 00000000"
                           " sha1 da39a3ee5e6b4b0d3255bfef95601890afd80709 )\r\n"
                           "\tfile ( name README.TXT size 7 date 2001/02/03 23:59:58 crc 4e951bd0"
                           " sha1 6cc5c2e17e880bda956070f92a9dcea10bac4cd9 )\r\n"
                           "\tfile ( name Readme.txt size 7 date 2000/01/01 12:00:00 crc 6ddc54e3"
                           " sha1 b98622d81ee3a920a8dcd844ab9dbe38e8cee582 )\r\n"
                           ")\r\n"
                           "\r\ngame (\r\n\tname \"zips/c.ZIP\"\r\n"
                           ")\r\n"
                           "\r\ngame (\r\n\tname \"zips/sub/D.ZIP\"\r\n"
                           "\tfile ( name X.TXT size 1 date 2000/01/01 12:00:00 crc 8cdc1683"
                           " sha1 11f6ad8ec52a2984abaafd7c3b516503785c2072 )\r\n"
                           ")\r\n";
    EXPECT_TRUE(testutil::sameBytes(kBom + pat, testutil::readFile(dir.path() + u"/set.pat"_s)));
    // Batch: no progress and no summary, but the empty ZIP is still reported.
    EXPECT_TRUE(prompter.progressLog.isEmpty());
    EXPECT_EQ(prompter.texts(Kind::Information), QStringList());
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{u"File has no files in it!\r\n"_s + zips + u"/c.ZIP"_s});
    // The counters stay readable after the build and match the `makeDatFile` summary: 4 ZIPs, 7
    // files.
    EXPECT_EQ(writer.zipCount, 4);
    EXPECT_EQ(writer.fileTotal, 7);
}

TEST_F(DatWriterTest, EntryNameIsTheFileNameOrThePathWithoutTheRoot)
{
    struct Row
    {
        const char *name;
        QString zipPath;
        bool nameOnly;
        QString root;
        QString expected;
    };
    // Names are cut after the last slash or backslash. The root is removed only when the path
    // starts with it, and an empty root leaves the path whole.
    const std::vector<Row> rows = {
        {"name after the last slash", u"/z/a/b.zip"_s, true, QString(), u"b.zip"_s},
        {"name after the last backslash", u"D:\\zips\\a\\b.zip"_s, true, QString(), u"b.zip"_s},
        {"root removed", u"D:\\zips\\a\\b.zip"_s, false, u"D:\\zips\\"_s, u"a\\b.zip"_s},
        {"root absent keeps the path", u"/other/b.zip"_s, false, u"/z/"_s, u"/other/b.zip"_s},
        {"no root keeps the path", u"/z/b.zip"_s, false, QString(), u"/z/b.zip"_s},
    };
    for (const Row &row : rows) {
        DatWriter writer(listing, prompter);
        writer.collectionRoot = row.root;
        // No listing is loaded, so the block has no file lines. It comes back with LF line ends;
        // CRLF is applied when the text is written.
        EXPECT_EQ(writer.formatGameBlock(row.zipPath, false, row.nameOnly),
                  u"\ngame (\n\tname \""_s + row.expected + u"\"\n)\n"_s)
            << row.name;
    }
}

TEST_F(DatWriterTest, NameWithLineBreakCannotForgeABlock)
{
    ZipBuilder::Entry entry;
    // This raw name embeds a line break and a whole forged header for a second game.
    entry.rawName = "A.TXT size 1 date 2000/01/01 00:00:00 crc 00000000 )\ngame (\n\tname \"FAKE.ZIP\"";
    entry.data = "a";
    // 0x800 is the ZIP flag marking the name as UTF-8.
    entry.flags = 0x800;
    ASSERT_TRUE(ZipBuilder().add(entry).write(dir.path() + u"/evil.zip"_s));
    DatWriter writer(listing, prompter);
    ASSERT_TRUE(writer.loadZipListing(dir.path() + u"/evil.zip"_s));
    const QString block = writer.formatGameBlock(dir.path() + u"/evil.zip"_s, true, true);
    // The reader starts a block at "game (" followed by LF.
    EXPECT_EQ(block.count(u"game (\n"_s), 1);
    // A block with one file line has exactly five LFs: before "game (", after it, after the name,
    // after the file line and after ")". The name contributes none.
    EXPECT_EQ(block.count(u'\n'), 5);
}

TEST_F(DatWriterTest, UnreadableZipIsReportedAndGetsNoBlock)
{
    // A file with a `.zip` name but no archive inside, placed among the good ones.
    testutil::writeFile(zips + u"/B2.zip"_s, "not a zip at all");
    DatWriter writer(listing, prompter);
    writer.datPath = dir.path() + u"/set.dat"_s;
    writer.batch = true;
    writer.quietMode = true;
    // By default an unreadable ZIP does not stop the build. It is left out and the DAT is still
    // written.
    EXPECT_EQ(writer.buildDatFromFolder(zips, false), DatWriter::BuildResult::Written);
    const QByteArray bytes = testutil::readFile(writer.datPath);
    EXPECT_FALSE(bytes.contains("B2.zip"));
    EXPECT_TRUE(bytes.contains(")\r\n\r\ngame (\r\n\tname \"c.ZIP\""));
    // Three ZIPs counted: `A`, `b` and `c`. `B2` is excluded, and so is `D` without recursion.
    EXPECT_EQ(writer.zipCount, 3);
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Cannot read ZIP file: "_s + zips + u"/B2.zip (not a ZIP archive, or a damaged one)\r\n"_s
                          + u"It has no game block in "_s + writer.datPath + u'.'});
}

TEST_F(DatWriterTest, AppendToDatAddsBomOnlyToANewFileAndKeepsTheOldOneOnFailure)
{
    DatWriter writer(listing, prompter);
    writer.datPath = dir.path() + u"/add.dat"_s;
    EXPECT_TRUE(writer.appendToDat(u"one\n"_s));
    EXPECT_TRUE(writer.appendToDat(u"two\r\nthree\n"_s));
    // Only a new file receives the mark. LF becomes CRLF, and an existing CRLF is not doubled.
    EXPECT_EQ(testutil::readFile(writer.datPath), kBom + "one\r\ntwo\r\nthree\r\n");

    testutil::writeFile(writer.datPath, "old");
    EXPECT_TRUE(writer.appendToDat(u"\xe9"_s));
    // An existing file without the mark is appended to as is, with the text encoded as UTF-8.
    EXPECT_EQ(testutil::readFile(writer.datPath), "old\xC3\xA9");
    EXPECT_TRUE(prompter.messages.empty());

    {
        // A full disk used to leave half a block at the end of the DAT.
        const FileFaultScope full(diskFullAfter(2));
        // A write failure in the middle of an append leaves the file exactly as before, with
        // nothing partial, and returns false.
        EXPECT_FALSE(writer.appendToDat(u"a block that does not fit\n"_s));
    }
    EXPECT_EQ(testutil::readFile(writer.datPath), "old\xC3\xA9");
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Failed to write dat file:"_s + writer.datPath + u" (No space left on device)"_s});

    prompter.messages.clear();
    // The folder does not exist, so opening fails. The warning starts with the path, and no file
    // is created.
    writer.datPath = dir.path() + u"/no/such/folder/x.dat"_s;
    EXPECT_FALSE(writer.appendToDat(u"x"_s));
    ASSERT_EQ(prompter.texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(
        prompter.texts(Kind::Warning).first().startsWith(u"Failed to open dat file:"_s + writer.datPath + u" ("_s));
    EXPECT_FALSE(QFile::exists(writer.datPath));
}

TEST_F(DatWriterTest, AFullDiskLeavesTheOldDatWholeAndIsReportedOnce)
{
    const QString dat = dir.path() + u"/set.dat"_s;
    testutil::writeFile(dat, "the DAT of an earlier build");
    DatWriter writer(listing, prompter);
    writer.datPath = dat;
    writer.batch = true;
    writer.quietMode = true;
    writer.recursive = true;
    {
        // The fault hits partway through the recursive build. The earlier DAT must still be intact
        // afterwards.
        const FileFaultScope full(diskFullAfter(200));
        EXPECT_EQ(writer.buildDatFromFolder(zips, false), DatWriter::BuildResult::WriteFailed);
    }
    EXPECT_EQ(testutil::readFile(dat), "the DAT of an earlier build");
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Failed to write dat file:"_s + dat + u" (No space left on device)"_s});
    // `QDir::Hidden` is included so a leftover temporary file would show up. Only `set.dat` may
    // remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"set.dat"_s});
}

TEST_F(DatWriterTest, UnreadableZipCanKeepTheOldDat)
{
    const QString dat = dir.path() + u"/set.dat"_s;
    testutil::writeFile(dat, "the DAT of an earlier build");
    testutil::writeFile(zips + u"/B2.zip"_s, "not a zip at all");
    DatWriter writer(listing, prompter);
    writer.datPath = dat;
    writer.batch = true;
    writer.quietMode = true;
    // `KeepOldDat` turns an unreadable ZIP into a failure of the whole build. `set.dat` is not
    // touched, and the warning says so.
    writer.onUnreadable = DatWriter::Unreadable::KeepOldDat;
    EXPECT_EQ(writer.buildDatFromFolder(zips, false), DatWriter::BuildResult::UnreadableZip);
    EXPECT_EQ(testutil::readFile(dat), "the DAT of an earlier build");
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{u"Cannot read ZIP file: "_s + zips + u"/B2.zip (not a ZIP archive, or a damaged one)\r\n"_s
                          + dat + u" was left as it was."_s});
}

TEST_F(DatWriterTest, CompletenessTellsAWholeDatFromACutOne)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        DatWriter::Completeness expected;
    };
    // A zero-byte file counts as Cut, but the mark alone counts as Empty. A whole file needs both
    // the mark and a closing ")" and CRLF; losing either makes it Cut.
    const std::vector<Row> rows = {
        {"zero bytes, as a full disk left it", QByteArray(), DatWriter::Completeness::Cut},
        {"the mark alone", kBom, DatWriter::Completeness::Empty},
        {"cut mid-line", kBom + "\r\ngame (\r\n\tname \"A.zip\"\r\n\tfile ( name ONE", DatWriter::Completeness::Cut},
        {"whole", kBom + "\r\ngame (\r\n\tname \"A.zip\"\r\n)\r\n", DatWriter::Completeness::Whole},
        {"no mark", "\r\ngame (\r\n\tname \"A.zip\"\r\n)\r\n", DatWriter::Completeness::Cut},
    };
    const QString path = dir.path() + u"/x.dat"_s;
    for (const Row &row : rows) {
        testutil::writeFile(path, row.bytes);
        EXPECT_EQ(DatWriter::completeness(path), row.expected) << row.name;
    }
    // A path with no file behind it gives `Missing` rather than `Cut`.
    EXPECT_EQ(DatWriter::completeness(dir.path() + u"/none.dat"_s), DatWriter::Completeness::Missing);
}

TEST_F(DatWriterTest, PatPathReplacesEveryDat)
{
    // Every lower-case ".dat" in the path becomes ".pat", including one in a folder name.
    EXPECT_EQ(DatWriter::patPathFor(u"D:\\x.dat\\a.dat"_s), u"D:\\x.pat\\a.pat"_s);
    // The replacement is case-sensitive, so ".DAT" is returned unchanged.
    EXPECT_EQ(DatWriter::patPathFor(u"/d/set.DAT"_s), u"/d/set.DAT"_s);
}

TEST_F(DatWriterTest, AddToDatAppendsTheZipsBlockToTheLoadedDat)
{
    Catalogue catalogue;
    catalogue.datPath = dir.path() + u"/loaded.dat"_s;
    testutil::writeFile(catalogue.datPath, kBom + "Tarvolend (\r\n");
    ASSERT_TRUE(appendGameToDat(catalogue, zips + u"/A.zip"_s, listing, prompter));
    // The slice keeps `A.zip`'s block through its closing CRLF. The search finds that CRLF
    // followed by the next block's blank line, and +2 stops just after it.
    EXPECT_TRUE(testutil::sameBytes(kBom + "Tarvolend (\r\n"
                                        + datBlocks(false).left(datBlocks(false).indexOf("\r\n\r\ngame (") + 2),
                                    testutil::readFile(catalogue.datPath)));
    // A ZIP that cannot be opened makes the call return false.
    EXPECT_FALSE(appendGameToDat(catalogue, zips + u"/missing.zip"_s, listing, prompter));
}

TEST(DatRoundTrip, EveryNameTheWriterWritesReadsBackWhole)
{
    // Names built from the pieces that can fool a reader looking for the
    // fields from the name on; a name that held " size " used to stop the
    // whole load at its game.
    const QStringList pieces = {u" size "_s,   u" date "_s,
                                u" crc "_s,    u" )"_s,
                                u"("_s,        u")"_s,
                                u"\""_s,       u"size"_s,
                                u"crc"_s,      u"file ( name "_s,
                                u"game ("_s,   u"\t"_s,
                                u"\r"_s,       u" "_s,
                                u"12345678"_s, u"1994/01/01 00:00:00"_s,
                                u"\u00e9"_s,   u"\u65e5\u672c"_s,
                                u"READ"_s,     u"ME"_s,
                                u".TXT"_s,     u"\\"_s,
                                u"sha1 "_s};
    // A fixed seed makes every run build the same 300 games.
    std::mt19937 random(20261214);
    auto randomName = [&](bool gameName) {
        QString name;
        // Each name joins one to six pieces, so any two of them can meet inside a single name.
        const int count = 1 + int(random() % 6);
        for (int i = 0; i < count; ++i)
            name += pieces[qsizetype(random() % quint32(pieces.size()))];
        // A ZIP's file name holds no folder separator.
        if (gameName)
            name.replace(u'\\', u'_').replace(u'/', u'_');
        return name;
    };

    ScriptedPrompter prompter;
    ZipListing listing;
    DatWriter writer(listing, prompter);
    QString text = u"Tarvolend (\n\tName:Round trip\n"_s;
    std::vector<std::pair<QString, std::vector<FileRecord>>> written;
    for (int game = 0; game < 300; ++game) {
        listing.reset(QString());
        const int files = int(random() % 4);
        for (int i = 0; i < files; ++i) {
            FileRecord file;
            file.name = randomName(false);
            file.size = random();
            file.crc = random();
            // The date half 0x2821 is (2000-1980)<<9 | 1<<5 | 1, i.e. 2000/01/01. Seconds are kept
            // below 30 so that, doubled, they stay valid.
            file.dosDateTime = 0x28210000u | quint32(random() % 24) << 11 | quint32(random() % 60) << 5
                               | quint32(random() % 30);
            // The listing is keyed by name, so a repeated random name replaces the earlier file
            // instead of adding a second one.
            listing.entries.insert_or_assign(file.name, file);
        }
        const QString gameName = randomName(true) + u".zip"_s;
        text += writer.formatGameBlock(u"/zips/"_s + gameName, false, true);
        std::vector<FileRecord> expected;
        // The expected files follow the listing's own order, which is the order the writer emits
        // and the reader must keep.
        for (const auto &[name, file] : listing.entries)
            expected.push_back(file);
        written.emplace_back(gameName, expected);
    }
    // The text is assembled with LF, then converted to CRLF and given the mark, matching what
    // `appendToDat` writes.
    const QByteArray bytes = DatWriter::kBom + DatWriter::toCrLf(text).toUtf8();

    Catalogue catalogue;
    readDatBytes(catalogue, bytes, bytes.size(), prompter, true);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    // Any game the reader misparsed or merged would change the game count.
    ASSERT_EQ(catalogue.gameCount, quint32(written.size()));
    for (qint32 id = 0; id < qint32(written.size()); ++id) {
        const GameRecord &game = catalogue.game(id);
        EXPECT_EQ(game.name, written[size_t(id)].first);
        const std::vector<FileRecord> &expected = written[size_t(id)].second;
        ASSERT_EQ(game.files.size(), expected.size()) << game.name.toStdString();
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(game.files[i].name, expected[i].name);
            EXPECT_EQ(game.files[i].size, expected[i].size);
            EXPECT_EQ(game.files[i].crc, expected[i].crc);
            EXPECT_EQ(game.files[i].dosDateTime, expected[i].dosDateTime);
        }
    }
}

} // namespace
