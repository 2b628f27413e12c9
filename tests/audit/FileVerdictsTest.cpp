/*
 * Checks the verdict shown for each file of a scanned ZIP: the colour of its file-list row, the
 * File Info text, the offer to switch a ZIP to another game, and the rows of a ZIP buried in a
 * folder. It also checks the colour and cell-format helpers. Most tests add games to the
 * catalogue, write GAME.ZIP, scan every row and then call showRow, because file rows and their
 * flags exist only after a ZIP is shown. The scripted prompter records each message box, so tests
 * assert both the kind of box and its exact text, CR and LF included.
 */
#include "AuditFixture.h"

#include "audit/FileVerdicts.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPrompter::Kind;

struct GameSpec
{
    QString name;
    std::vector<FileSpec> files;
};

// One parameterised case: the catalogue games, the ZIP contents, an optional ignore list, and the
// row whose colour and info text are checked.
struct VerdictCase
{
    const char *name;
    std::vector<GameSpec> games;
    std::vector<FileSpec> zipFiles; // written as GAME.ZIP
    QString ignoreText;
    QString base, type; // the file-list row to inspect
    QString colour;
    QString info; // the File Info box
};

// Lets gtest print each case by its name.
void PrintTo(const VerdictCase &c, std::ostream *os) { *os << c.name; }

class VerdictRow : public ::testing::TestWithParam<VerdictCase>
{
};

// Games are added in order, so the first gets id 0. GAME.ZIP is the only ZIP, so it is row 0.
TEST_P(VerdictRow, ColoursTheRowAndExplainsIt)
{
    const VerdictCase &c = GetParam();
    AuditFixture f;
    for (const GameSpec &g : c.games)
        f.addGame(g.name, g.files);
    if (!c.ignoreText.isEmpty())
        f.setIgnoreText(c.ignoreText);
    f.writeZip(QStringLiteral("GAME.ZIP"), c.zipFiles);
    f.listAndScanAll();
    f.showRow(0);

    const int row = f.fileRow(c.base, c.type);
    ASSERT_GE(row, 0) << "no row " << c.base.toStdString();
    EXPECT_EQ(f.fileList.cell(row, FileColumn::colour), c.colour);

    f.fileList.select(row);
    f.scan.showFileVerdict();
    // A single selected file gives exactly one box, of Information kind.
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0].kind, Kind::Information);
    EXPECT_EQ(f.prompter.messages[0].text, c.info);
}

// Sizes 107, 114 and 121 bytes.
const FileSpec A{QStringLiteral("A.EXE"), content(1)};
const FileSpec B{QStringLiteral("B.DAT"), content(2)};
const FileSpec C{QStringLiteral("C.DAT"), content(3)};
// Opening shared by the info text of files the DAT does not know. It ends with a lone CR, and the
// text that follows comes right after it.
const QString unknownText =
    QStringLiteral("Unknown file.\r\nThe CRC32 of this file does not exist in the entire .dat\r");

// Each case changes one thing against the catalogue. A name that differs only in case and a new
// name with the same content both give 0x0040c0, and a renamed file with a new time gives
// 0x00c0c0. Same name and size with new content gives 0xA0522D. A missing file is 0x0000ff, or
// 6600CC when another game holds it. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, VerdictRow,
    ::testing::Values(
        VerdictCase{"IdenticalFileIsPerfect",
                    {{QStringLiteral("GAME.ZIP"), {A, B}}},
                    {A, B},
                    {},
                    QStringLiteral("A"),
                    QStringLiteral("EXE"),
                    QStringLiteral("0x009900"),
                    QStringLiteral("This file is a perfect match!")},
        // Found by the case-insensitive walk: no nameMatch, so low bits 11.
        VerdictCase{"CaseOnlyNameIsARename",
                    {{QStringLiteral("GAME.ZIP"), {A, {QStringLiteral("ReadMe.txt"), content(4)}}}},
                    {A, {QStringLiteral("README.TXT"), content(4)}},
                    {},
                    QStringLiteral("README"),
                    QStringLiteral("TXT"),
                    QStringLiteral("0x0040c0"),
                    QStringLiteral("File has likely been renamed.\rShould be:ReadMe.txt")},
        VerdictCase{"SameContentOtherNameIsFoundByCrc",
                    {{QStringLiteral("GAME.ZIP"), {A, {QStringLiteral("ORIG.TXT"), content(4)}}}},
                    {A, {QStringLiteral("NEW.TXT"), content(4)}},
                    {},
                    QStringLiteral("NEW"),
                    QStringLiteral("TXT"),
                    QStringLiteral("0x0040c0"),
                    QStringLiteral("File has likely been renamed.\rShould be:ORIG.TXT")},
        VerdictCase{"RenamedAndRedatedFile",
                    {{QStringLiteral("GAME.ZIP"), {A, {QStringLiteral("ORIG.TXT"), content(4)}}}},
                    {A, {QStringLiteral("NEW.TXT"), content(4), 0x21896000u}},
                    {},
                    QStringLiteral("NEW"),
                    QStringLiteral("TXT"),
                    QStringLiteral("0x00c0c0"),
                    QStringLiteral(
                        "This file has a CRC+size match, but filename+timestamp are wrong.\rShould be:ORIG.TXT")},
        VerdictCase{"ModifiedFileKeepsNameAndSize",
                    {{QStringLiteral("GAME.ZIP"), {A, B}}},
                    {A, {QStringLiteral("B.DAT"), QByteArray(content(2).size(), 'z'), 0x21896000u}},
                    {},
                    QStringLiteral("B"),
                    QStringLiteral("DAT"),
                    QStringLiteral("0xA0522D"),
                    unknownText
                        + QStringLiteral("CRC mismatch for this file.\rFilename and size are correct.\r"
                                         "File has likely been modified.\r")},
        VerdictCase{"MissingFileNoOtherGameHolds",
                    {{QStringLiteral("GAME.ZIP"), {A, B, C}}},
                    {A, B},
                    {},
                    QStringLiteral("C"),
                    QStringLiteral("DAT"),
                    QStringLiteral("0x0000ff"),
                    QStringLiteral(
                        "This file is missing from the zip file.\rNo other dat entries for that file found.")},
        VerdictCase{"MissingFileAnotherGameHolds",
                    {{QStringLiteral("OTHER.ZIP"), {C}}, {QStringLiteral("GAME.ZIP"), {A, B, C}}},
                    {A, B},
                    {},
                    QStringLiteral("C"),
                    QStringLiteral("DAT"),
                    QStringLiteral("6600CC"),
                    QStringLiteral("This file is missing from this zip.\rThis file exists in at least 1 other zips, "
                                   "such as\rOTHER.ZIP")},
        VerdictCase{"IgnoredExtraFileIsGrey",
                    {{QStringLiteral("GAME.ZIP"), {A, B}}},
                    {A, B, {QStringLiteral("AD.NFO"), content(20)}},
                    QStringLiteral("min_filesize = -1\n*,nfo,*\n"),
                    QStringLiteral("AD"),
                    QStringLiteral("NFO"),
                    QStringLiteral("0x999999"),
                    unknownText
                        + QStringLiteral("This file is extra in this zip when compared to the dat.\r\r"
                                         "This type of file is in your ignore list.\r\r")}),
    [](const ::testing::TestParamInfo<VerdictCase> &info) { return std::string(info.param.name); });

// README.TXT is found only by the case-insensitive walk. Its flags record caseOnlyName with the
// CRC, size and time matches, and not nameMatch.
TEST(FileVerdicts, CaseOnlyPartnerNotesTheCatalogueName)
{
    AuditFixture f;
    f.addGame(QStringLiteral("GAME.ZIP"), {A, {QStringLiteral("ReadMe.txt"), content(4)}});
    f.writeZip(QStringLiteral("GAME.ZIP"), {A, {QStringLiteral("README.TXT"), content(4)}});
    f.listAndScanAll();
    f.showRow(0);
    // listing.entries is keyed by the name as stored in the ZIP, and expectedName keeps the
    // catalogue's spelling.
    const FileRecord &entry = f.listing.entries.at(QStringLiteral("README.TXT"));
    EXPECT_EQ(entry.flags,
              FileVerdict::caseOnlyName | FileVerdict::crcMatch | FileVerdict::sizeMatch | FileVerdict::timeMatch);
    EXPECT_EQ(entry.expectedName, QStringLiteral("ReadMe.txt"));
    // The verdict is stored with the catalogue file too.
    EXPECT_EQ(f.catalogue.game(0).files[1].flags, entry.flags);
}

TEST(FileVerdicts, FileOfAnotherGameOffersTheSwitch)
{
    AuditFixture f;
    const FileSpec x{QStringLiteral("X.BIN"), content(9)};
    const FileSpec y{QStringLiteral("Y.BIN"), content(10)};
    // X.BIN belongs to OTHER.ZIP (id 1); the GAME.ZIP written to disk holds all of GAME's files
    // plus X.BIN.
    f.addGame(QStringLiteral("GAME.ZIP"), {A, B, C});
    f.addGame(QStringLiteral("OTHER.ZIP"), {x, y});
    f.writeZip(QStringLiteral("GAME.ZIP"), {A, B, C, x});
    f.listAndScanAll();
    // Even with all of its own files present, the ZIP row takes 0xff00ff because it holds a file
    // of another game, and it stays matched to id 0.
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::colourCell), QStringLiteral("0xff00ff|0"));
    f.showRow(0);
    const int row = f.fileRow(QStringLiteral("X"), QStringLiteral("BIN"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(f.fileList.cell(row, FileColumn::colour), QStringLiteral("0xff00ff"));

    f.fileList.select(row);
    // A No answer leaves the ZIP matched to GAME.ZIP.
    f.prompter.answerQuestion(false);
    f.scan.showFileVerdict();
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0].kind, Kind::Question);
    EXPECT_EQ(
        f.prompter.messages[0].text,
        QStringLiteral("This file is extra in this zip when compared to the dat.\r\r"
                       "This file is found in a different entry in the DAT:\r\nOTHER.ZIP\r\nSwitch to this zip?"));
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::colourCell), QStringLiteral("0xff00ff|0"));

    f.prompter.answerQuestion(true);
    f.scan.showFileVerdict();
    // The count goes from 1 to 2, because the Yes call shows only its question.
    EXPECT_EQ(f.prompter.messages.size(), 2u); // no second box after the question
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::colourCell), QStringLiteral("0xff00ff|1"));
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), QStringLiteral("OTHER.ZIP"));
    // The list now compares the ZIP with OTHER.ZIP.
    EXPECT_EQ(f.fileList.cell(f.fileRow(QStringLiteral("X"), QStringLiteral("BIN")), FileColumn::colour),
              QStringLiteral("0x009900"));
    // After the switch, A.EXE is the file that belongs to another game and Y.BIN is the missing
    // one.
    EXPECT_EQ(f.fileList.cell(f.fileRow(QStringLiteral("A"), QStringLiteral("EXE")), FileColumn::colour),
              QStringLiteral("0xff00ff"));
    EXPECT_EQ(f.fileList.cell(f.fileRow(QStringLiteral("Y"), QStringLiteral("BIN")), FileColumn::colour),
              QStringLiteral("0x0000ff"));
}

// No box opens, either with no file row selected or with every row selected.
TEST(FileVerdicts, FileInfoNeedsExactlyOneRow)
{
    AuditFixture f;
    f.addGame(QStringLiteral("GAME.ZIP"), {A, B});
    f.writeZip(QStringLiteral("GAME.ZIP"), {A, B});
    f.listAndScanAll();
    f.showRow(0);
    f.scan.showFileVerdict();
    f.fileList.selectAll();
    f.scan.showFileVerdict();
    EXPECT_TRUE(f.prompter.messages.empty());
}

// A buried ZIP: everything in GAME/, one unknown file, one sub-folder, one file missing.
class BuriedZip : public ::testing::Test
{
protected:
    // GAME/ is the common folder and gets no row. SUB/ is a folder entry that does get one,
    // JUNK.TXT is unknown to the catalogue, and C.DAT is missing.
    void SetUp() override
    {
        f.addGame(QStringLiteral("GAME.ZIP"), {A, B, C});
        f.writeZip(QStringLiteral("GAME.ZIP"), {{QStringLiteral("GAME/"), {}},
                                                {QStringLiteral("GAME/A.EXE"), content(1)},
                                                {QStringLiteral("GAME/B.DAT"), content(2)},
                                                {QStringLiteral("GAME/SUB/"), {}},
                                                {QStringLiteral("GAME/JUNK.TXT"), content(30)}});
        // Only listed here; each test decides for itself whether to scan.
        f.scan.listZips();
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (int r = 0; r < f.fileList.rowCount(); ++r)
            names << f.fileList.cell(r, FileColumn::name);
        return names;
    }

    AuditFixture f;
};

TEST_F(BuriedZip, ShowsWarningRowEntriesAndMissingPlaceholders)
{
    f.zipList.selectAll();
    f.scan.scanSelectedZips();
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::colourCell), QStringLiteral("0xA0522D|0"));
    f.showRow(0);

    // Counts the ZIP's entries, both folders included: 5, against the 6 rows shown.
    EXPECT_EQ(f.scan.fileCountLabel, QStringLiteral("5 files"));
    EXPECT_TRUE(f.scan.folderWarning);
    EXPECT_EQ(f.scan.shownZip(), QStringLiteral("GAME.ZIP"));
    // The warning row comes first, then the entries with the common folder cut off, then a
    // placeholder for each missing catalogue file.
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("Warning, all files inside folder"), QStringLiteral("A"), QStringLiteral("B"),
                           QStringLiteral("JUNK"), QStringLiteral("SUB\\"), QStringLiteral("C")}));
    // The type cell of the warning row holds the common folder in catalogue form; size, date and
    // CRC are empty.
    EXPECT_EQ(f.fileList.rowCells(0),
              (QStringList{QStringLiteral("0x042691"), QStringLiteral("Warning, all files inside folder"),
                           QStringLiteral("GAME\\"), QString(), QString(), QString()}));
    // A.EXE has 107 bytes, the fixture's default time, and its CRC as eight lower-case digits.
    EXPECT_EQ(f.fileList.rowCells(1),
              (QStringList{QStringLiteral("0x009900"), QStringLiteral("A"), QStringLiteral("EXE"),
                           QStringLiteral("107"), QStringLiteral("2000/01/01 12:00:00"),
                           QString::asprintf("%08x", ZipBuilder::crc32(content(1)))}));
    EXPECT_EQ(f.fileList.cell(5, FileColumn::colour), QStringLiteral("0x0000ff"));
}

TEST_F(BuriedZip, HideBoxesLeaveOutTheirRows)
{
    f.zipList.selectAll();
    f.scan.scanSelectedZips();
    const QString warning = QStringLiteral("Warning, all files inside folder");

    // Hides A and B, whose CRCs match the catalogue; the warning row stays under every hide box.
    f.scan.hide.matchingCrcs = true;
    f.showRow(0);
    EXPECT_EQ(shownNames(),
              (QStringList{warning, QStringLiteral("JUNK"), QStringLiteral("SUB\\"), QStringLiteral("C")}));

    f.scan.hide = {};
    f.scan.hide.folders = true;
    f.scan.hide.missing = true;
    f.showRow(0);
    EXPECT_EQ(shownNames(), (QStringList{warning, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("JUNK")}));
}

TEST_F(BuriedZip, RowWithoutGameShowsBlackRowsAndUnknownHidesAllButFolders)
{
    // An unscanned row has no game, so nothing is compared: every entry is black and no missing
    // placeholder is added.
    f.showRow(0); // never scanned: no game id
    for (int r = 1; r < f.fileList.rowCount(); ++r)
        EXPECT_EQ(f.fileList.cell(r, FileColumn::colour), QStringLiteral("0x000000"));
    EXPECT_EQ(f.fileList.rowCount(), 5); // warning + four entries, no placeholders

    f.scan.hide.unknown = true;
    f.showRow(0);
    // Without a game every file counts as unknown, so only the warning row and the folder entry
    // remain.
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Warning, all files inside folder"), QStringLiteral("SUB\\")}));
}

// The file list's rows as -audit -files gets them: from the records alone,
// the list itself left empty.
std::vector<QStringList> rowsFromRecords(AuditFixture &f, int row)
{
    // A stale row that readZipFiles must clear, without putting the ZIP's own rows in its place.
    f.fileList.appendRow({QStringLiteral("0x000000"), QStringLiteral("old")});
    EXPECT_TRUE(f.scan.readZipFiles(row));
    EXPECT_EQ(f.fileList.rowCount(), 0);
    // warnings holds the cells of the warning rows. files holds indices into shown().files in
    // display order, and visitFileRowCells turns each into cells.
    const CollectionScan::FileListRows rows = f.scan.fileListRows();
    std::vector<QStringList> cells = rows.warnings;
    for (const qint32 i : rows.files) {
        QStringList file;
        visitFileRowCells(f.scan.shown().files[size_t(i)].file, [&file](QStringView cell) { file << cell.toString(); });
        cells.push_back(file);
    }
    return cells;
}

std::vector<QStringList> rowsOfTheList(const AuditFixture &f)
{
    std::vector<QStringList> cells;
    for (int r = 0; r < f.fileList.rowCount(); ++r)
        cells.push_back(f.fileList.rowCells(r));
    return cells;
}

TEST_F(BuriedZip, RecordsAloneGiveTheRowsTheListShowsUnderEveryHideBox)
{
    // A second ZIP with a name stored twice and a nameless entry, matched to no game.
    ZipBuilder dup;
    // A.TXT stored twice with different contents, plus one entry with an empty name. No game lists
    // them, so this row matches nothing.
    dup.add(QStringLiteral("A.TXT"), "1").add(QStringLiteral("A.TXT"), "22").add(QString(), "nameless");
    ASSERT_TRUE(dup.write(f.folder() + QStringLiteral("/DUP.ZIP")));
    f.scan.listZips();
    f.zipList.selectAll();
    f.scan.scanSelectedZips();

    using Hide = CollectionScan::HideBoxes;
    // Designated initialisers leave every other box false in each variant.
    for (const Hide &hide :
         {Hide{}, Hide{.matchingCrcs = true}, Hide{.unknown = true}, Hide{.folders = true, .missing = true}}) {
        f.scan.hide = hide;
        for (int row = 0; row < f.zipList.rowCount(); ++row) {
            SCOPED_TRACE(row);
            const std::vector<QStringList> records = rowsFromRecords(f, row);
            // readZipFiles alone makes the row the shown ZIP.
            EXPECT_EQ(f.scan.shownZip(), f.zipList.cell(row, ZipColumn::filename));
            f.showRow(row);
            // The rows built from the records must equal the list's own rows, cell for cell, for
            // both ZIPs under each hide setting.
            EXPECT_EQ(records, rowsOfTheList(f));
        }
    }
}

TEST(FileVerdicts, ShowingAZipThatCannotBeReadSaysWhyOnce)
{
    struct Case
    {
        const char *name;
        QByteArray bytes; // empty: the ZIP is gone since it was listed
        QString reason;
    };
    for (const Case &c : {Case{"damaged", "not a zip", QStringLiteral("not a ZIP archive, or a damaged one")},
                          Case{"deleted", {}, QStringLiteral("No such file or directory")}}) {
        SCOPED_TRACE(c.name);
        AuditFixture f;
        const QString path = f.folder() + QStringLiteral("/BAD.ZIP");
        // The deleted case still needs a file when listing, so it writes "PK" and removes the file
        // after listZips.
        testutil::writeFile(path, c.bytes.isEmpty() ? QByteArray("PK") : c.bytes);
        f.scan.listZips();
        if (c.bytes.isEmpty())
            QFile::remove(path);
        f.fileList.appendRow({QStringLiteral("0x000000"), QStringLiteral("old")});
        f.showRow(0);
        EXPECT_EQ(f.fileList.rowCount(), 0);
        EXPECT_TRUE(f.scan.shownZip().isEmpty());
        // The text holds the full path and, in parentheses, why the read failed.
        EXPECT_EQ(f.prompter.texts(Kind::Warning), QStringList{QStringLiteral("Cannot read ZIP file: ") + path
                                                               + QStringLiteral(" (") + c.reason + u')'});
        // Reading the records alone is for callers that report on their own.
        EXPECT_FALSE(f.scan.readZipFiles(0));
        // Still one message, since readZipFiles reports nothing itself.
        EXPECT_EQ(f.prompter.messages.size(), 1u);
    }
}

// Strings are compared exactly, so each colour's prefix and letter case matter. caseOnlyName turns
// crc|size from 0x00c0c0 into 0x009999 and all low bits from 0x009900 into 0x00c0c0, while
// crc|size|time and crc|time|caseOnlyName share 0x0040c0.
TEST(FileColour, CaseOnlyColumnDiffersWhereItShould)
{
    using namespace FileVerdict;
    const std::vector<std::pair<quint32, const char *>> rows = {
        {missingFile | inOtherGame, "6600CC"},
        {missingFile, "0x0000ff"},
        {inOtherGame | extraFile | kIgnoredFlag, "0xff00ff"},
        {extraFile | kIgnoredFlag, "0x999999"},
        {0, "0x000000"},
        {crcMatch | sizeMatch, "0x00c0c0"},
        {crcMatch | sizeMatch | caseOnlyName, "0x009999"},
        {crcMatch | timeMatch, "a070f0"},
        {crcMatch | timeMatch | caseOnlyName, "0x0040c0"},
        {crcMatch | sizeMatch | timeMatch, "0x0040c0"},
        {lowBits, "0x009900"},
        {lowBits | caseOnlyName, "0x00c0c0"},
        {sizeMatch | nameMatch, "0xA0522D"},
    };
    for (const auto &[flags, colour] : rows)
        EXPECT_EQ(fileColour(flags).toString(), QString::fromLatin1(colour)) << "flags " << std::hex << flags;
}

TEST(FileColour, DateCellUnpacksTheDosValue)
{
    // In the DOS layout the high 16 bits are the date (year - 1980 in 7 bits, month in 4, day in
    // 5), and the low 16 are the time (hours in 5, minutes in 6, seconds halved in 5). With all
    // bits set this gives 127 + 1980 = 2107, month 15, day 31, 31:63, and 31 × 2 = 62 seconds.
    // Zero leaves month and day at 0.
    EXPECT_EQ(formatDosDateTime(0x2198BC00u), QStringLiteral("1996/12/24 23:32:00"));
    EXPECT_EQ(formatDosDateTime(0x00210000u), QStringLiteral("1980/01/01 00:00:00"));
    // Fields out of range are printed as stored, each within its width.
    EXPECT_EQ(formatDosDateTime(0xFFFFFFFFu), QStringLiteral("2107/15/31 31:63:62"));
    EXPECT_EQ(formatDosDateTime(0u), QStringLiteral("1980/00/00 00:00:00"));
}

TEST(FileColour, CrcCellHasEightLowerCaseDigits)
{
    // Zero-padded to eight lower-case digits, as in the CRC cell of the file rows.
    EXPECT_EQ(formatCrc(0u), QStringLiteral("00000000"));
    EXPECT_EQ(formatCrc(0x0ABCDEF1u), QStringLiteral("0abcdef1"));
    EXPECT_EQ(formatCrc(0xFFFFFFFFu), QStringLiteral("ffffffff"));
}

} // namespace
