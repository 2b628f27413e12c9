/*
 * Runs full list-and-scan passes over a fixture catalogue and checks the seven cells each ZIP row
 * shows and the status word left on the matched game. Helpers build file lists from content seeds.
 * Each parameterised case sets up the same two games, an optional marker and optional ignore
 * rules, then writes and scans one ZIP. Further tests cover ties between identical games, hex game
 * ids, rescanning a damaged ZIP, the counts scoreZip reports, empty files, and the row classifier
 * called on its own.
 */
#include "AuditFixture.h"

#include "audit/EntryMatcher.h"

#include <gtest/gtest.h>

namespace {

// The reference game is five files with distinct content seeds, one of them inside a folder
// written with a backslash.
std::vector<FileSpec> fiveFiles()
{
    return {{QStringLiteral("A.EXE"), content(1)},
            {QStringLiteral("B.DAT"), content(2)},
            {QStringLiteral("C.DAT"), content(3)},
            {QStringLiteral("DOC\\README.TXT"), content(4)},
            {QStringLiteral("SETUP.CFG"), content(5)}};
}

// The first list is taken by value, so the caller's copy stays unchanged.
std::vector<FileSpec> plus(std::vector<FileSpec> files, const std::vector<FileSpec> &more)
{
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// n files no game holds.
std::vector<FileSpec> unrelated(int n)
{
    // Seeds start at 50, clear of the seeds 1 to 5 used by the reference game.
    std::vector<FileSpec> files;
    for (int i = 0; i < n; ++i)
        files.push_back({QStringLiteral("U%1.BIN").arg(i), content(50 + i)});
    return files;
}

// Keeps the first n of the five files; an n above five would pad the list with default FileSpecs.
std::vector<FileSpec> firstN(size_t n)
{
    std::vector<FileSpec> files = fiveFiles();
    files.resize(n);
    return files;
}

struct ScoreCase
{
    const char *name;
    QString zipName;
    std::vector<FileSpec> zipFiles;
    bool marker = false; // the game carries the marker date
    QString ignoreText;  // TLignore.ini content, or empty
    QStringList cells;   // the row's seven cells after the scan
    quint32 status = 0;  // GAME.ZIP's status word after the scan
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ScoreCase &c, std::ostream *os) { *os << c.name; }

class ScoreRow : public ::testing::TestWithParam<ScoreCase>
{
};

TEST_P(ScoreRow, WritesCellsAndStatus)
{
    const ScoreCase &c = GetParam();
    AuditFixture f;
    // UNRELATED.ZIP takes id 0, so GAME.ZIP gets id 1, which is the 1 after the bar in every
    // matched colour cell below.
    f.addGame(QStringLiteral("UNRELATED.ZIP"), {{QStringLiteral("X.BIN"), content(40)}});
    const qint32 game = f.addGame(QStringLiteral("GAME.ZIP"), fiveFiles(), c.marker);
    if (!c.ignoreText.isEmpty())
        f.setIgnoreText(c.ignoreText);
    f.writeZip(c.zipName, c.zipFiles);

    // Exactly one row is expected, since only c.zipName is written to the folder.
    f.listAndScanAll();
    ASSERT_EQ(f.zipList.rowCount(), 1);
    EXPECT_EQ(f.zipList.rowCells(0), c.cells);
    EXPECT_EQ(f.catalogue.game(game).statusBits, c.status);
}

const std::vector<FileSpec> strangers = {{QStringLiteral("AD.NFO"), content(20)},
                                         {QStringLiteral("BBS.TXT"), content(21)}};
// Rules covering both stranger files, so the ignore case can discount them from the score.
const QString ignoreStrangers = QStringLiteral("min_filesize = -1\n*,nfo,*\nbbs,txt,*\n");

INSTANTIATE_TEST_SUITE_P(
    Classes, ScoreRow,
    ::testing::Values(
        ScoreCase{"PerfectReplacesTheWholeStatusWord",
                  QStringLiteral("GAME.ZIP"),
                  fiveFiles(),
                  true,
                  {},
                  {QStringLiteral("0x009900|1"), QStringLiteral("GAME.ZIP"), QStringLiteral("perfect!"),
                   QStringLiteral("100"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0")},
                  GameStatus::perfect},
        ScoreCase{"OtherFileNameNeedsRename",
                  QStringLiteral("Game (1990).zip"),
                  fiveFiles(),
                  false,
                  {},
                  {QStringLiteral("0x006699|1"), QStringLiteral("Game (1990).zip"), QStringLiteral("GAME.ZIP"),
                   QStringLiteral("100"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0")},
                  GameStatus::renameNeeded},
        ScoreCase{"TwoExtraFilesScore102",
                  QStringLiteral("GAME.ZIP"),
                  plus(fiveFiles(), strangers),
                  false,
                  {},
                  {QStringLiteral("0xff00ff|1"), QStringLiteral("GAME.ZIP"), QStringLiteral("GAME.ZIP"),
                   QStringLiteral("102"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("2")},
                  GameStatus::extraFiles},
        ScoreCase{"IgnoredExtrasScore100ButStayPurple",
                  QStringLiteral("GAME.ZIP"),
                  plus(fiveFiles(), strangers),
                  false,
                  ignoreStrangers,
                  {QStringLiteral("0xff00ff|1"), QStringLiteral("GAME.ZIP"), QStringLiteral("GAME.ZIP"),
                   QStringLiteral("100"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("2")},
                  GameStatus::perfect | GameStatus::extraFiles},
        ScoreCase{"ThreeOfFiveScore60",
                  QStringLiteral("GAME.ZIP"),
                  firstN(3),
                  false,
                  {},
                  {QStringLiteral("0x0000ff|1"), QStringLiteral("GAME.ZIP"), QStringLiteral("GAME.ZIP"),
                   QStringLiteral("60"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("0")},
                  GameStatus::missingFiles},
        // Single precision makes this 90; double precision would give 89.
        ScoreCase{"FourOfFivePlusOneScore90",
                  QStringLiteral("GAME.ZIP"),
                  plus(firstN(4), {{QStringLiteral("SETUP.CFG"), content(30)}}),
                  false,
                  {},
                  {QStringLiteral("0xA0522D|1"), QStringLiteral("GAME.ZIP"), QStringLiteral("GAME.ZIP"),
                   QStringLiteral("90"), QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("1")},
                  GameStatus::crcCollision},
        ScoreCase{"MarkerTintsInLowerCaseHex",
                  QStringLiteral("GAME.ZIP"),
                  firstN(3),
                  true,
                  {},
                  {QStringLiteral("0x7700ff|1"), QStringLiteral("GAME.ZIP"), QStringLiteral("GAME.ZIP"),
                   QStringLiteral("60"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("0")},
                  kMarkerStatusBit | GameStatus::missingFiles},
        ScoreCase{"MarkerTintOnMissingAndExtra",
                  QStringLiteral("GAME.ZIP"),
                  plus(firstN(4), {{QStringLiteral("SETUP.CFG"), content(30)}}),
                  true,
                  {},
                  {QStringLiteral("0xf7522d|1"), QStringLiteral("GAME.ZIP"), QStringLiteral("GAME.ZIP"),
                   QStringLiteral("90"), QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("1")},
                  kMarkerStatusBit | GameStatus::crcCollision},
        ScoreCase{"NothingKnownIsNoGoodMatch",
                  QStringLiteral("GAME.ZIP"),
                  strangers,
                  false,
                  {},
                  {QStringLiteral("0x000000"), QStringLiteral("GAME.ZIP"), QStringLiteral("no good matches"),
                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2")},
                  0},
        ScoreCase{"OneOfFiveAmongManyIsNoGoodMatch",
                  QStringLiteral("GAME.ZIP"),
                  plus(firstN(1), unrelated(30)),
                  false,
                  {},
                  {QStringLiteral("0x000000"), QStringLiteral("GAME.ZIP"), QStringLiteral("no good matches"),
                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("31")},
                  0},
        ScoreCase{"EmptyZipIsNoGoodMatch",
                  QStringLiteral("GAME.ZIP"),
                  {},
                  false,
                  {},
                  {QStringLiteral("0x000000"), QStringLiteral("GAME.ZIP"), QStringLiteral("no good matches"),
                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
                  0}),
    [](const ::testing::TestParamInfo<ScoreCase> &info) { return std::string(info.param.name); });

// Both games hold identical files, so only their ids can break the tie.
TEST(Scoring, IdenticalGamesGoToTheLowerId)
{
    AuditFixture f;
    f.addGame(QStringLiteral("FIRST.ZIP"), fiveFiles());
    f.addGame(QStringLiteral("SECOND.ZIP"), fiveFiles());
    f.writeZip(QStringLiteral("X.ZIP"), fiveFiles());
    f.listAndScanAll();
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::colourCell), QStringLiteral("0x006699|0"));
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), QStringLiteral("FIRST.ZIP"));
    // The lower id, 0 for FIRST.ZIP, wins both the row and findBestGame.
    ASSERT_EQ(f.scan.matcher().findBestGame(f.folder() + QStringLiteral("/X.ZIP")), 0);
    // Both games remain candidates; the first in order is id 0 with a full content score of 100.
    const auto candidates = f.scan.matcher().candidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates.begin()->first, 0);
    EXPECT_EQ(candidates.begin()->second.contentScore, 100);
}

TEST(Scoring, GameIdIsWrittenInLowerCaseHexAndTheRowComparesTheLastComponent)
{
    AuditFixture f;
    // The 26 fillers take ids 0 to 25, so the real game gets 26, written as 1a after the bar.
    for (int i = 0; i < 26; ++i)
        f.addGame(QStringLiteral("FILLER%1.ZIP").arg(i), {{QStringLiteral("F.BIN"), content(100 + i)}});
    f.addGame(QStringLiteral("GAMES\\GAME.ZIP"), fiveFiles());
    f.writeZip(QStringLiteral("GAME.ZIP"), fiveFiles());
    f.listAndScanAll();
    // The row compares the game name's last component and calls it perfect;
    // the status word compares the whole name, folder included.
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::colourCell), QStringLiteral("0x009900|1a"));
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), QStringLiteral("perfect!"));
    EXPECT_EQ(f.catalogue.game(26).statusBits, GameStatus::renameNeeded);
}

TEST(Scoring, BadZipChangesOnlyNewFilenameAndNoStatus)
{
    AuditFixture f;
    const qint32 game = f.addGame(QStringLiteral("GAME.ZIP"), fiveFiles());
    f.writeZip(QStringLiteral("GAME.ZIP"), fiveFiles());
    f.listAndScanAll();
    const QStringList before = f.zipList.rowCells(0);
    // Clearing the status word lets the check below show that the rescan of a bad ZIP sets no
    // bits.
    f.catalogue.game(game).statusBits = 0;

    // The same path now holds plain text, so the rescan reads it as damaged while the row keeps
    // its earlier cells.
    testutil::writeFile(f.folder() + QStringLiteral("/GAME.ZIP"), "this is not a zip file");
    f.scan.scanSelectedZips();
    QStringList expected = before;
    expected[ZipColumn::newFilename] = QStringLiteral("-- bad zip file --");
    EXPECT_EQ(f.zipList.rowCells(0), expected);
    EXPECT_EQ(f.catalogue.game(game).statusBits, 0u);
    EXPECT_TRUE(f.prompter.messages.empty());
}

TEST(Scoring, ScoreZipReportsCountsAndSetsCurrentZipName)
{
    AuditFixture f;
    f.addGame(QStringLiteral("GAME.ZIP"), fiveFiles());
    const QString path = f.folder() + QStringLiteral("/GAME.ZIP");
    f.writeZip(QStringLiteral("GAME.ZIP"), firstN(3));
    ScoreCounts counts;
    // Three of the five files score 60, and the call also records GAME.ZIP as the best game's
    // name.
    EXPECT_EQ(f.scan.scoreZip(path, counts), 60);
    EXPECT_EQ(counts.matchCount, 3);
    EXPECT_EQ(counts.missingCount, 2);
    EXPECT_EQ(counts.extraCount, 0);
    EXPECT_FALSE(counts.ignoreDiscounted);
    EXPECT_EQ(f.scan.matcher().bestGameName, QStringLiteral("GAME.ZIP"));

    // A path with no file behind it returns -1 instead of a score.
    EXPECT_EQ(f.scan.scoreZip(f.folder() + QStringLiteral("/NONE.ZIP"), counts), -1);
    EXPECT_TRUE(counts.unreadable);
}

// Empty files and folders carry no CRC: they match through their name hash.
TEST(Scoring, EmptyFilesMatchByName)
{
    AuditFixture f;
    const std::vector<FileSpec> files = {{QStringLiteral("A.EXE"), content(1)},
                                         {QStringLiteral("EMPTY.DAT"), QByteArray()}};
    f.addGame(QStringLiteral("GAME.ZIP"), files);
    // The empty file is stored here in lower case and still matches EMPTY.DAT, so this name match
    // ignores case.
    f.writeZip(QStringLiteral("GAME.ZIP"), {{QStringLiteral("A.EXE"), content(1)}, {QStringLiteral("empty.dat"), {}}});
    f.listAndScanAll();
    EXPECT_EQ(f.zipList.cell(0, ZipColumn::newFilename), QStringLiteral("perfect!"));
}

TEST(RowClass, NoGoodMatchNeedsBothScoreAndMatchesLow)
{
    ScoreCounts counts;
    counts.matchCount = 11;
    counts.extraCount = 1;
    ZipRow row;
    row.relativePath = QStringLiteral("X.ZIP");
    row.state = ZipRow::State::Judged;
    // The 5 passed here is low, but eleven matches are not, so the row is not NoGoodMatch; its one
    // extra file makes it ExtraFiles with game 3 and the proposed name BIG.ZIP.
    row.verdict = classifyRow(row.relativePath, 5, counts, 3, QStringLiteral("BIG.ZIP"), 0);
    EXPECT_EQ(row.verdict->match, RowMatch::ExtraFiles);
    EXPECT_EQ(row.matchedGame(), 3);
    const QStringList cells = zipRowCells(row);
    EXPECT_EQ(cells[ZipColumn::newFilename], QStringLiteral("BIG.ZIP"));
    EXPECT_EQ(cells[ZipColumn::colourCell], QStringLiteral("0xff00ff|3"));
}

} // namespace
