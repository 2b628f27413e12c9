/*
 * Tests the zip-up repair, which removes one shared top folder from every file entry of a ZIP and
 * rewrites the archive in place, and its batch form, which walks a folder and logs each result.
 * Single-ZIP tests call ZipUp::zipUpZip through zipUpWithReason and check the result and reason,
 * the rewritten central records, and that no work or unpacked files remain. Refusals are checked
 * both directly and through MoveFilesUp, which reports them as prompter warnings on the ZIP shown
 * in the file list. Small entry factories build ZipBuilder entries with chosen methods, CRCs,
 * flags and extra fields. A FileFaultScope swaps the ZIP on disk partway through a run.
 */
#include "repair/ZipUp.h"
#include "archive/ZipDirectoryParser.h"
#include "archive/ZipEditRoutines.h"
#include "archive/ZipEditor.h"
#include "archive/ZipReader.h"
#include "audit/AuditFixture.h"
#include "common/FileFaults.h"
#include "common/ZipChecks.h"
#include "repair/EntryRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

using Kind = ScriptedPrompter::Kind;

constexpr quint32 k1995 = 0x1E6772C5u; // 1995-03-07 14:22:10
constexpr quint32 k1993 = 0x1A2E5C21u; // 1993-01-14 11:33:02

class ZipUpTest : public ::testing::Test, protected AuditFixture
{
protected:
    // The workspace under the temporary directory is created before each test; the batch tests
    // pass it to ZipUpBatch, and the first test checks that no unpack folder is left in it.
    void SetUp() override { QDir().mkpath(workspace()); }

    // Defaults to GAME.ZIP, the archive most tests build.
    QString zip(const QString &name = QStringLiteral("GAME.ZIP")) const { return folder() + u'/' + name; }
    QString workspace() const { return m_work.path() + QStringLiteral("/Tarvolend"); }
    // A new ZipUp is built for the scanned folder on every call, so a second run, as in the
    // two-level test, starts with no state from the first.
    ZipUpOutcome zipUpWithReason(const QString &relative = QStringLiteral("GAME.ZIP"))
    {
        return ZipUp(scan.zipFolder, prompter, false).zipUpZip(relative);
    }
    ZipUpResult zipUp(const QString &relative = QStringLiteral("GAME.ZIP")) { return zipUpWithReason(relative).result; }
    // Work files too: they are dot files.
    QStringList folderFiles() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // GAME/ with A.EXE (deflated), DOC/B.TXT, an empty folder and DOC/ itself.
    void writeBuried()
    {
        // Every entry sits under GAME/, so the archive counts as buried; the three folder entries
        // carry no data and are expected to vanish, which leaves two file rows.
        ZipBuilder builder;
        builder.addFolder(QStringLiteral("GAME/"))
            .add(ZipBuilder::deflated("GAME/A.EXE", QByteArray(4000, 'x') + content(1), k1995))
            .addFolder(QStringLiteral("GAME/DOC/"))
            .add(QStringLiteral("GAME/DOC/B.TXT"), content(2), k1993)
            .addFolder(QStringLiteral("GAME/EMPTY/"));
        ASSERT_TRUE(builder.write(zip()));
    }

    QTemporaryDir m_work;
};

// Entry rows compare name, data and time, so a deflated A.EXE that still shows its bytes and k1995
// proves the entry was carried over intact; the nested file's row shows a backslash separator.
TEST_F(ZipUpTest, ABuriedZipLosesItsTopFolderAndKeepsEveryCrcSizeAndTime)
{
    writeBuried();
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    // Files in their old order; folder entries, empty ones included, stay behind.
    EXPECT_EQ(testutil::entryRows(zip()),
              (QStringList{testutil::entryRow(QStringLiteral("A.EXE"), QByteArray(4000, 'x') + content(1), k1995),
                           testutil::entryRow(QStringLiteral("DOC\\B.TXT"), content(2), k1993)}));
    EXPECT_TRUE(testutil::unzipAccepts(zip()));
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("GAME.ZIP")});
    // Nothing is unpacked any more.
    EXPECT_FALSE(QFileInfo::exists(workspace() + QStringLiteral("/TarvolendUz")));
    EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
    // The progress text names WIPGAME.ZIP as the new zip, while the file actually written is the
    // dot file from ZipUp::workPath, so a user's own WIPGAME.ZIP is never touched.
    EXPECT_EQ(prompter.progressLog, (QStringList{QStringLiteral("open|Unzipping file...|"),
                                                 QStringLiteral("show|Creating new zip:|WIPGAME.ZIP"),
                                                 QStringLiteral("show|Cleaning up...|"), QStringLiteral("close")}));
}

TEST_F(ZipUpTest, TheResultEqualsAnUnpackAndRepackOfTheTopFolder)
{
    // A three-level deflated path, a file in a subfolder and a zero-length Z.BAT cover depth,
    // compression and empty data at once.
    ZipBuilder builder;
    builder.add(ZipBuilder::deflated("GAME/SUB/DEEP/X.DAT", content(3), k1993))
        .add(QStringLiteral("GAME/README.TXT"), content(4), k1995)
        .add(QStringLiteral("GAME/SUB/Y.DAT"), content(5), k1993)
        .add(QStringLiteral("GAME/Z.BAT"), QByteArray(), k1995);
    ASSERT_TRUE(builder.write(zip()));
    QTemporaryDir reference;
    // The reference result is built without the zip-up: UnzipAll unpacks the archive and ZipFolder
    // repacks only the GAME folder, so its rows are what removing the top folder should give.
    ASSERT_TRUE(UnzipAll(zip(), reference.path()));
    ASSERT_TRUE(ZipFolder(reference.filePath(QStringLiteral("repacked.zip")),
                          reference.filePath(QStringLiteral("GAME"))));

    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    QStringList ours = testutil::entryRows(zip());
    QStringList theirs = testutil::entryRows(reference.filePath(QStringLiteral("repacked.zip")));
    // A repack orders by folder, the zip-up keeps the directory's order.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
}

// GAME.ZIP's files are shown, then the selection moves to OTHER.ZIP without showing it.
// MoveFilesUp must act on GAME.ZIP, so OTHER.ZIP keeps its bytes and GAME.ZIP loses its top
// folder.
TEST_F(ZipUpTest, MoveFilesUpActsOnTheZipShownNotTheOneSelectedSince)
{
    writeBuried();
    ASSERT_TRUE(ZipBuilder().add(QStringLiteral("OTHER/A.TXT"), content(3)).write(zip(QStringLiteral("OTHER.ZIP"))));
    const QByteArray other = testutil::readFile(zip(QStringLiteral("OTHER.ZIP")));
    scan.listZips();
    // Returns the row whose filename cell matches, or -1 when none does.
    const auto rowOf = [this](const QString &name) {
        for (int r = 0; r < zipList.rowCount(); ++r)
            if (zipList.cell(r, ZipColumn::filename) == name)
                return r;
        return -1;
    };
    ASSERT_GE(rowOf(QStringLiteral("OTHER.ZIP")), 0);
    zipList.select(rowOf(QStringLiteral("GAME.ZIP")));
    scan.showZipFiles();
    // A click on another row does not show its files.
    zipList.deselectAll();
    zipList.select(rowOf(QStringLiteral("OTHER.ZIP")));

    MoveFilesUp(scan, prompter, false);
    EXPECT_TRUE(prompter.texts(Kind::Warning).isEmpty());
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("OTHER.ZIP"))), other);
    EXPECT_EQ(testutil::entryRows(zip()).size(), 2);
    EXPECT_TRUE(testutil::entryRows(zip()).front().startsWith(QStringLiteral("A.EXE ")));
}

// Only one level goes per run: GAME\DATA\A.DAT becomes DATA\A.DAT, after which DATA is the shared
// top folder for the second run. Backslash names are treated as folder paths here.
TEST_F(ZipUpTest, TwoLevelsDeepLosesOneLevelPerRun)
{
    writeZip(QStringLiteral("GAME.ZIP"),
             {{QStringLiteral("GAME\\DATA\\A.DAT"), content(1)}, {QStringLiteral("GAME\\DATA\\B.DAT"), content(2)}});
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    EXPECT_EQ(testutil::zipEntryNames(zip()),
              (QStringList{QStringLiteral("DATA\\A.DAT"), QStringLiteral("DATA\\B.DAT")}));
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("A.DAT"), QStringLiteral("B.DAT")}));
}

// One archive the zip-up must leave unchanged: entries are written in order, result is what
// zipUpZip must return, and warning is the exact text MoveFilesUp must emit for the same archive.
struct UntouchedCase
{
    const char *label;
    std::vector<ZipBuilder::Entry> entries;
    ZipUpResult result;
    QString warning; // what "Move Files Up" says
};

// Sets only the raw name bytes and the data, with no conversion, so bytes such as 0xFF reach the
// archive as given; every other field keeps the Entry defaults.
ZipBuilder::Entry stored(const QByteArray &name, const QByteArray &data)
{
    ZipBuilder::Entry e;
    e.rawName = name;
    e.data = data;
    return e;
}

// Changes the method number written for the entry but not its data, so method 6, implode, labels
// plain bytes the unpacker cannot expand.
ZipBuilder::Entry withMethod(ZipBuilder::Entry e, int method)
{
    e.method = method;
    return e;
}

// Writes a CRC that need not match the data, so the unpack step fails its check.
ZipBuilder::Entry withCrc(ZipBuilder::Entry e, quint32 crc)
{
    e.overrideCrc = true;
    e.crc = crc;
    return e;
}

// Replaces the whole general-purpose flag field; 0x0800 is the bit that marks the name as UTF-8.
ZipBuilder::Entry withFlags(ZipBuilder::Entry e, quint16 flags)
{
    e.flags = flags;
    return e;
}

// A Unicode path field (version 1) naming rawName as unicodeName.
ZipBuilder::Entry withUnicodePath(ZipBuilder::Entry e, const QString &unicodeName)
{
    const QByteArray utf8 = unicodeName.toUtf8();
    // The CRC is taken over the raw header name, which lets a reader tell that the Unicode name
    // belongs to that name.
    const quint32 crc = ZipBuilder::crc32(e.rawName);
    // The data length counts the version byte, the four CRC bytes and the UTF-8 name;
    // GAME/ÜBER.TXT is 14 bytes in UTF-8, giving 19.
    const quint16 length = quint16(5 + utf8.size());
    e.extra = QByteArray("\x75\x70", 2);
    // The length is written low byte first, as every ZIP field is little-endian, and so is the CRC
    // below.
    e.extra += char(length & 0xFF);
    e.extra += char(length >> 8);
    e.extra += char(1);
    for (int i = 0; i < 4; ++i)
        e.extra += char((crc >> (8 * i)) & 0xFF);
    e.extra += utf8;
    return e;
}

// Returns only the permission bits, or mode_t(-1) when stat fails, so a missing file never equals
// an expected mode.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

QString refused(const QString &reason) { return QStringLiteral("Cannot move the files of GAME.ZIP up: ") + reason; }

class ZipUpLeavesAlone : public ZipUpTest, public ::testing::WithParamInterface<UntouchedCase>
{
};

// Each case is checked twice: zipUpZip must return the case's result and leave the bytes and
// folder unchanged, then MoveFilesUp on the shown ZIP must emit only the case's warning with the
// same files intact and the listing shown again.
TEST_P(ZipUpLeavesAlone, TheZipAndSaysWhy)
{
    ZipBuilder builder;
    for (const ZipBuilder::Entry &e : GetParam().entries)
        builder.add(e);
    ASSERT_TRUE(builder.write(zip()));
    const QByteArray before = testutil::readFile(zip());
    EXPECT_EQ(zipUp(), GetParam().result);
    EXPECT_EQ(testutil::readFile(zip()), before);
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("GAME.ZIP")});

    scan.listZips();
    zipList.select(0);
    scan.showZipFiles();
    MoveFilesUp(scan, prompter, false);
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{GetParam().warning});
    EXPECT_EQ(testutil::readFile(zip()), before);
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("GAME.ZIP")});
    // The ZIP's files are shown again.
    EXPECT_GT(fileList.rowCount(), 0);
}

// In the refused cases a slash and a backslash are the same separator, invalid UTF-8 under the
// flag decodes to U+FFFD for both names, and case alone does not make names distinct, so each pair
// would unpack to one file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipUpLeavesAlone,
    ::testing::Values(
        UntouchedCase{"first_entry_at_the_root",
                      {stored("README.TXT", "r"), stored("GAME/A.EXE", "a")},
                      ZipUpResult::NotBuried,
                      QStringLiteral("Not all files are buried")},
        UntouchedCase{"two_top_folders",
                      {stored("GAME/A.EXE", "a"), stored("DATA/B.DAT", "b")},
                      ZipUpResult::NotBuried,
                      QStringLiteral("Not all files are buried")},
        UntouchedCase{"an_imploded_entry",
                      {stored("GAME/A.EXE", "a"), withMethod(stored("GAME/B.DAT", "imploded bytes"), 6)},
                      ZipUpResult::UnpackFailed,
                      QStringLiteral("Error unzipping file! GAME.ZIP")},
        UntouchedCase{"data_that_fails_its_crc",
                      {withCrc(stored("GAME/A.EXE", "a"), 0x12345678u), stored("GAME/B.DAT", "b")},
                      ZipUpResult::UnpackFailed,
                      QStringLiteral("Error unzipping file! GAME.ZIP")},
        // Names that collapse into one file: the later entry would be lost to an unpacker.
        UntouchedCase{"the_same_name_twice_with_different_crcs",
                      {stored("GAME/A.TXT", "one"), stored("GAME/A.TXT", "two")},
                      ZipUpResult::Refused,
                      refused(QStringLiteral("GAME\\A.TXT and GAME\\A.TXT would be one file"))},
        UntouchedCase{"a_backslash_beside_a_slash",
                      {stored("GAME/SUB\\B.TXT", "one"), stored("GAME/SUB/B.TXT", "two")},
                      ZipUpResult::Refused,
                      refused(QStringLiteral("GAME\\SUB\\B.TXT and GAME\\SUB\\B.TXT would be one file"))},
        UntouchedCase{"two_names_that_are_no_utf8_under_the_utf8_flag",
                      {withFlags(stored("GAME/\xFF.TXT", "one"), 0x0800),
                       withFlags(stored("GAME/\xFE.TXT", "two"), 0x0800)},
                      ZipUpResult::Refused,
                      refused(QStringLiteral("GAME\\\uFFFD.TXT and GAME\\\uFFFD.TXT would be one file"))},
        UntouchedCase{"names_that_differ_in_case_only",
                      {stored("GAME/readme.txt", "one"), stored("GAME/README.TXT", "two")},
                      ZipUpResult::Refused,
                      refused(QStringLiteral("GAME\\readme.txt and GAME\\README.TXT would be one file"))},
        UntouchedCase{"a_folder_entry_holding_data",
                      {stored("GAME/A.TXT", "one"), stored("GAME/DIR/", "hidden")},
                      ZipUpResult::Refused,
                      refused(QStringLiteral("the folder entry GAME\\DIR\\ holds data"))},
        UntouchedCase{"a_name_read_from_its_unicode_path_field",
                      {withUnicodePath(stored("GAME/UBER.TXT", "one"), QStringLiteral("GAME/\u00DCBER.TXT"))},
                      ZipUpResult::Refused,
                      refused(QStringLiteral("the name GAME\\\u00DCBER.TXT would change with its folder"))}),
    [](const auto &info) { return std::string(info.param.label); });

// A user's WIPGAME.ZIP is not the work file and must survive unchanged, while the stale dot file
// at ZipUp::workPath must be gone after the run, leaving only the two ZIPs.
TEST_F(ZipUpTest, AUsersWipFileStaysAndAWorkFileLeftByAKilledRunGoes)
{
    writeBuried();
    testutil::writeFile(zip(QStringLiteral("WIPGAME.ZIP")), "mine");
    // What a kill leaves: a dot file no "*.zip" walk lists.
    const QString stale = ZipUp::workPath(zip());
    EXPECT_TRUE(QFileInfo(stale).fileName().startsWith(u'.'));
    EXPECT_FALSE(stale.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive));
    testutil::writeFile(stale, "half an archive");
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("WIPGAME.ZIP"))), "mine");
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("A.EXE"), QStringLiteral("DOC\\B.TXT")}));
    EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("GAME.ZIP"), QStringLiteral("WIPGAME.ZIP")}));
}

// The stub before the first header, the archive comment, and each entry's raw name bytes, flags
// and comment must come through the rewrite; only the GAME/ prefix is dropped.
TEST_F(ZipUpTest, EveryEntryKeepsItsNameBytesFlagsAndCommentAndTheArchiveItsCommentAndStub)
{
    // A CP437 name (0x9A is U with diaeresis), a UTF-8 flagged one, an entry comment.
    ZipBuilder::Entry cp437 = ZipBuilder::deflated("GAME/\x9A"
                                                   "BER.TXT",
                                                   content(1), k1995);
    cp437.comment = "entry note";
    ZipBuilder::Entry utf8 = withFlags(stored("GAME/DOC/\xC3\x84RGER.TXT", content(2)), 0x0800);
    const QByteArray stub = "MZ a self-extractor stub";
    const QByteArray comment = "Archive comment\r\nsecond line";
    ASSERT_TRUE(ZipBuilder()
                    .setStub(stub)
                    .setComment(comment)
                    .addFolder(QStringLiteral("GAME/"))
                    .add(cp437)
                    .add(utf8)
                    .write(zip()));
    ZipDirectoryParser before;
    ASSERT_TRUE(before.parse(testutil::readFile(zip())));

    ASSERT_EQ(zipUp(), ZipUpResult::Done);
    const QByteArray bytes = testutil::readFile(zip());
    ZipDirectoryParser after;
    ASSERT_TRUE(after.parse(bytes));
    // The stub is kept in front, and startOffset equals its length, so the rewritten records begin
    // right after it.
    EXPECT_TRUE(bytes.startsWith(stub));
    EXPECT_EQ(after.startOffset(), quint64(stub.size()));
    EXPECT_EQ(after.archiveComment(), comment);
    ASSERT_EQ(after.records().size(), 2u);
    const QByteArray names[] = {"\x9A"
                                "BER.TXT",
                                "DOC/\xC3\x84RGER.TXT"};
    // Before the run the GAME/ folder entry is record 0, so record i+1 before is matched with
    // record i after.
    for (size_t i = 0; i < 2; ++i) {
        const CentralRecord &was = before.records()[i + 1];
        const CentralRecord &now = after.records()[i];
        EXPECT_EQ(now.rawName, names[i]);
        EXPECT_EQ(now.flags, was.flags);
        EXPECT_EQ(now.comment, was.comment);
        EXPECT_EQ(now.method, was.method);
        EXPECT_EQ(now.crc, was.crc);
        EXPECT_EQ(now.compressedSize, was.compressedSize);
        EXPECT_EQ(now.uncompressedSize, was.uncompressedSize);
        EXPECT_EQ(now.dosDateTime, was.dosDateTime);
    }
    // The unflagged name is decoded as CP437 and the flagged one as UTF-8, while the raw bytes
    // checked above stay as written.
    EXPECT_EQ(after.records()[0].name, QStringLiteral("\u00DCBER.TXT"));
    EXPECT_EQ(after.records()[1].name, QStringLiteral("DOC/\u00C4RGER.TXT"));
    EXPECT_TRUE(testutil::unzipAccepts(zip()));
}

// Mode 0640 survives the rewrite; a ZIP at 0444 is refused with a reason before anything is
// written, so its bytes, mode and the folder stay unchanged.
TEST_F(ZipUpTest, TheZipKeepsItsPermissionsAndAReadOnlyOneIsLeftAlone)
{
    writeBuried();
    ASSERT_EQ(::chmod(QFile::encodeName(zip()).constData(), 0640), 0);
    EXPECT_EQ(zipUp(), ZipUpResult::Done);
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("A.EXE"), QStringLiteral("DOC\\B.TXT")}));
    EXPECT_EQ(modeOf(zip()), mode_t(0640));

    // Read-only for its owner: even root leaves it alone.
    writeZip(QStringLiteral("LOCKED.ZIP"), {{QStringLiteral("GAME\\A.DAT"), content(1)}});
    ASSERT_EQ(::chmod(QFile::encodeName(zip(QStringLiteral("LOCKED.ZIP"))).constData(), 0444), 0);
    const QByteArray before = testutil::readFile(zip(QStringLiteral("LOCKED.ZIP")));
    const ZipUpOutcome outcome = zipUpWithReason(QStringLiteral("LOCKED.ZIP"));
    EXPECT_EQ(outcome.result, ZipUpResult::Refused);
    EXPECT_EQ(outcome.reason, QStringLiteral("it is read-only"));
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("LOCKED.ZIP"))), before);
    EXPECT_EQ(modeOf(zip(QStringLiteral("LOCKED.ZIP"))), mode_t(0444));
    EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("GAME.ZIP"), QStringLiteral("LOCKED.ZIP")}));
}

// Puts another ZIP in the old one's place as soon as the zip-up starts
// writing its work file (at the system call, as another program would).
FileFault replacedWhileWriting(const QString &zipPath, const QByteArray &newer)
{
    auto done = std::make_shared<bool>(false);
    return [zipPath, newer, done](const QString &path, FileStep step, qint64 &) {
        // Fires once, at the first open of a path in the ZIP's folder other than the ZIP itself,
        // which the test takes to be the work file; the shared flag stops later opens from
        // swapping the file again.
        if (step == FileStep::Open && !*done && path != zipPath
            && path.startsWith(zipPath.left(zipPath.lastIndexOf(u'/')))) {
            *done = true;
            // The newer bytes are written under a .new name and renamed onto the ZIP's path, so a
            // different file stands there when the zip-up finishes.
            testutil::writeFile(zipPath + QStringLiteral(".new"), newer);
            QFile::remove(zipPath);
            QFile::rename(zipPath + QStringLiteral(".new"), zipPath);
        }
        return 0;
    };
}

// The zip-up must notice the swap and refuse with the reason text, keep the newer ZIP byte for
// byte and leave no work file behind.
TEST_F(ZipUpTest, AZipReplacedDuringTheZipUpIsKept)
{
    writeBuried();
    const QByteArray newer = ZipBuilder().add(QStringLiteral("NEWER.TXT"), "saved meanwhile").build();
    ZipUpOutcome outcome;
    {
        const FileFaultScope replace(replacedWhileWriting(zip(), newer));
        outcome = zipUpWithReason();
    }
    EXPECT_EQ(outcome.result, ZipUpResult::Refused);
    EXPECT_EQ(outcome.reason, QStringLiteral("it changed on disk during the zip-up; the newer file was kept"));
    EXPECT_EQ(testutil::readFile(zip()), newer);
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("GAME.ZIP")});
}

// A ZIP whose listing reads but whose second entry claims the first one's
// bytes: the editor refuses it.
QByteArray overlappingZip()
{
    QByteArray bytes =
        ZipBuilder().add(QStringLiteral("GAME/A.EXE"), "aaaa").add(QStringLiteral("GAME/B.EXE"), "aaaa").build();
    ZipDirectoryParser parser;
    if (!parser.parse(bytes) || parser.records().size() != 2)
        return {};
    // Offset 42 of a central directory header holds the entry's local header offset; zeroing it
    // points the second entry at the first entry's local header while the listing still parses.
    const qsizetype at = qsizetype(parser.records()[1].centralHeaderOffset) + 42;
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = 0;
    return bytes;
}

TEST_F(ZipUpTest, ABatchRunLogsEveryZipAndGoesOnPastABrokenOne)
{
    writeBuried();
    writeZip(QStringLiteral("FLAT.ZIP"), {{QStringLiteral("A.EXE"), content(1)}});
    writeZip(QStringLiteral("sub/DEEP.ZIP"), {{QStringLiteral("X\\Y.DAT"), content(2)}});
    const QByteArray broken = overlappingZip();
    ASSERT_FALSE(broken.isEmpty());
    testutil::writeFile(zip(QStringLiteral("BROKEN.ZIP")), broken);
    // BROKEN.ZIP's listing must still load, so its failure comes from the zip-up itself and not
    // from reading its directory.
    ZipListing listing;
    ASSERT_TRUE(LoadZipListing(listing, zip(QStringLiteral("BROKEN.ZIP")), true, true, {}));
    testutil::writeFile(zip(QStringLiteral("notes.txt")), "notes");
    const QDateTime now(QDate(2026, 12, 14), QTime(14, 55));

    const ZipUpBatchOutcome outcome = ZipUpBatch(QStringLiteral("*.zip"), true, folder(), workspace(), prompter, now);
    // Four files match *.zip and notes.txt does not; only BROKEN.ZIP counts as an error, and it
    // keeps every byte while the other buried ZIPs lose their top folder.
    EXPECT_EQ(outcome.zips, 4);
    EXPECT_EQ(outcome.errors, 1);
    ASSERT_TRUE(outcome.logWritten);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("BROKEN.ZIP"))), broken);
    EXPECT_EQ(testutil::zipEntryNames(zip(QStringLiteral("sub/DEEP.ZIP"))), QStringList{QStringLiteral("Y.DAT")});
    EXPECT_EQ(testutil::zipEntryNames(zip()), (QStringList{QStringLiteral("A.EXE"), QStringLiteral("DOC\\B.TXT")}));
    // Why the broken one failed goes to the prompter; the log line stays as it was.
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{QStringLiteral("/BROKEN.ZIP: GAME\\B.EXE: its data overlap those of another entry")});

    // Folders below come first; within a folder the file system's order holds.
    const QByteArray log = testutil::readFile(zip(QStringLiteral("log.txt")));
    // The log starts with a UTF-8 byte-order mark, the date line and Zipup:, and sub/DEEP.ZIP
    // comes first; paths are relative to the folder with a leading slash, and every line ends in
    // CRLF.
    ASSERT_TRUE(
        log.startsWith("\xEF\xBB\xBFMonday, December 14, 2026@14:55\r\nZipup:\r\n/sub/DEEP.ZIP - successful.\r\n"));
    // Splitting on LF leaves a CR at each line's end and an empty last piece after the final CRLF,
    // hence the empty string among the sorted lines.
    QList<QByteArray> lines = log.split('\n').mid(3);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QList<QByteArray>{"", "/BROKEN.ZIP - error with zipfile.\r", "/FLAT.ZIP - did not need zipUp.\r",
                                        "/GAME.ZIP - successful.\r"}));

    // A second run appends, without a second byte-order mark.
    ZipUpBatch(QStringLiteral("FLAT.ZIP"), false, folder(), workspace(), prompter, now);
    EXPECT_TRUE(testutil::readFile(zip(QStringLiteral("log.txt")))
                    .endsWith("\r\nMonday, December 14, 2026@14:55\r\nZipup:\r\n/FLAT.ZIP - did not need zipUp.\r\n"));
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("log.txt"))).count("\xEF\xBB\xBF"), 1);
}

TEST_F(ZipUpTest, ABatchLogHoldsOneLinePerZipWhateverItsName)
{
    writeZip(QStringLiteral("A\nforged - successful.\r\tB\\\x01.zip"), {{QStringLiteral("A.EXE"), content(1)}});
    const QDateTime now(QDate(2026, 12, 14), QTime(14, 55));
    const ZipUpBatchOutcome outcome = ZipUpBatch(QStringLiteral("*.zip"), false, folder(), workspace(), prompter, now);
    ASSERT_TRUE(outcome.logWritten);
    EXPECT_EQ(testutil::readFile(zip(QStringLiteral("log.txt"))),
              QByteArray("\xEF\xBB\xBFMonday, December 14, 2026@14:55\r\nZipup:\r\n"
                         "/A\\nforged - successful.\\r\\tB\\\\\\x01.zip - did not need zipUp.\r\n"));
}

// targetExists chooses between a link to an existing file and a dangling link.
struct LinkedLogCase
{
    const char *label;
    bool targetExists;
};

class ZipUpLinkedLog : public ZipUpTest, public ::testing::WithParamInterface<LinkedLogCase>
{
};

// In both cases the batch must report logWritten false with the reason, leave the target unchanged
// or absent, and keep log.txt a symbolic link.
TEST_P(ZipUpLinkedLog, IsNeverWrittenThrough)
{
    writeBuried();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("profile"));
    if (GetParam().targetExists)
        testutil::writeFile(target, "keep me");
    ASSERT_TRUE(QFile::link(target, zip(QStringLiteral("log.txt"))));

    const ZipUpBatchOutcome outcome =
        ZipUpBatch(QStringLiteral("*.zip"), false, folder(), workspace(), prompter, QDateTime::currentDateTime());
    EXPECT_FALSE(outcome.logWritten);
    EXPECT_EQ(outcome.logFailure, QStringLiteral("it is a symbolic link"));
    if (GetParam().targetExists)
        EXPECT_EQ(testutil::readFile(target), "keep me");
    else
        EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(zip(QStringLiteral("log.txt"))).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipUpLinkedLog,
                         ::testing::Values(LinkedLogCase{"to_a_file", true}, LinkedLogCase{"dangling", false}),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
