/*
 * Checks the row records behind the zip list: the seven cells each row state draws, and which game
 * and proposed name a record reports. It also checks that records stay with their rows through
 * sorting and removal, and that adding to the database uses the shown row. The listed and judged
 * helpers build records directly, while describedRow builds them from cell notes.
 */
#include "audit/ZipRows.h"
#include "audit/AuditTypes.h"
#include "audit/DescribedRow.h"
#include "base/ListTable.h"

#include "AuditFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CellsCase
{
    const char *label;
    ZipRow row;
    QStringList cells;
};

ZipRow listed(const QString &relative)
{
    ZipRow row;
    row.relativePath = relative;
    return row;
}

// Every judged record scores 100 with 3 matches and no missing or extra files, so only the match
// kind, marking, game and name vary between cases.
ZipRow judged(RowMatch match, bool marked, std::optional<qint32> game, const QString &name, bool own = false)
{
    ZipRow row;
    row.relativePath = QStringLiteral("a.zip");
    row.state = ZipRow::State::Judged;
    row.verdict = RowVerdict{match, marked, own, RowScore{100, 3, 0, 0}, game, name};
    return row;
}

class ZipRowCells : public ::testing::TestWithParam<CellsCase>
{
};

// Every state a row can be in draws the cells the list has always shown.
TEST_P(ZipRowCells, AreDrawnFromTheRecord) { EXPECT_EQ(zipRowCells(GetParam().row), GetParam().cells); }

const QString a = QStringLiteral("a.zip");
const QString s100 = QStringLiteral("100"), s3 = QStringLiteral("3"), s0 = QStringLiteral("0");

INSTANTIATE_TEST_SUITE_P(
    States, ZipRowCells,
    ::testing::Values(CellsCase{"listed", listed(a), {u"0x000000"_s, a, {}, {}, {}, {}, {}}},
                      CellsCase{"perfect",
                                judged(RowMatch::Perfect, false, 0x1a, a, true),
                                {u"0x009900|1a"_s, a, u"perfect!"_s, s100, s3, s0, s0}},
                      CellsCase{"unclassed_unmarked_carries_no_game",
                                judged(RowMatch::Unclassed, false, std::nullopt, u"G.zip"_s),
                                {u"0x000000"_s, a, u"G.zip"_s, s100, s3, s0, s0}},
                      CellsCase{"unclassed_marked_is_tinted",
                                judged(RowMatch::Unclassed, true, 2, u"G.zip"_s),
                                {u"0x770000|2"_s, a, u"G.zip"_s, s100, s3, s0, s0}},
                      CellsCase{"renamed_keeps_colour_and_numbers",
                                renamedRow(judged(RowMatch::Rename, false, 2, u"G.zip"_s), u"G.zip"_s),
                                {u"0x006699|2"_s, u"G.zip"_s, {}, s100, s3, s0, s0}},
                      CellsCase{"forgotten_is_black_and_keeps_numbers",
                                forgottenRow(judged(RowMatch::ExtraFiles, true, 2, u"G.zip"_s)),
                                {u"0x000000"_s, a, u"no good matches"_s, s100, s3, s0, s0}},
                      CellsCase{"unreadable_keeps_colour_and_numbers",
                                describedRow(a, u"-- bad zip file --"_s, s100),
                                {u"0x006699|2"_s, a, u"-- bad zip file --"_s, s100, s3, s0, s0}}),
    [](const auto &info) { return std::string(info.param.label); });

struct MatchCase
{
    const char *label;
    ZipRow row;
    std::optional<qint32> game;
    QString proposed;
};

class ZipRowMatch : public ::testing::TestWithParam<MatchCase>
{
};

// One answer to "which game is this row?" and "what would it be renamed to?",
// whatever note its New Filename shows.
TEST_P(ZipRowMatch, IsDecidedByTheRecord)
{
    EXPECT_EQ(GetParam().row.matchedGame(), GetParam().game);
    EXPECT_EQ(GetParam().row.proposedName(), GetParam().proposed);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, ZipRowMatch,
    ::testing::Values(
        MatchCase{"game_name", describedRow(a, u"G.zip"_s, s100), 2, u"G.zip"_s},
        MatchCase{"perfect", describedRow(a, u"perfect!"_s, s100), 2, {}},
        MatchCase{"no_good_matches", describedRow(a, u"no good matches"_s, s100), std::nullopt, {}},
        MatchCase{"bad_zip_after_a_match", describedRow(a, u"-- bad zip file --"_s, s100), std::nullopt, {}},
        MatchCase{"renamed_since_its_scan", describedRow(a, {}, s100), std::nullopt, {}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(ZipRows, RecordsFollowTheirRowsThroughSortingAndRemoval)
{
    ListTable table(zipListHeading());
    ZipRows rows(table);
    appendDescribedRow(rows, describedRow(u"b.zip"_s, u"Game B.zip"_s, u"90"_s));
    appendDescribedRow(rows, describedRow(u"a.zip"_s, u"Game A.zip"_s, u"100"_s));
    appendDescribedRow(rows, describedRow(u"c.zip"_s));
    // Sorting by file name ascending gives a, b, c, so removing row 1 drops b.
    table.sortByColumn(ZipColumn::filename, true);
    rows.remove(1);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.at(0)->proposedName(), u"Game A.zip"_s);
    EXPECT_EQ(rows.at(1)->relativePath, u"c.zip"_s);
    EXPECT_EQ(rows.find(u"c.zip"_s), 1);
    EXPECT_EQ(rows.find(u"b.zip"_s), -1);
    for (int row = 0; row < rows.rowCount(); ++row)
        EXPECT_EQ(table.rowCells(row), zipRowCells(*rows.at(row)));
}

// Once a scan had run, "Add to database" named the game after the full path
// of the ZIP scanned last: it adds the ZIP the file list shows, by its name.
TEST(ZipRows, AddToDatabaseAddsTheShownZipUnderItsRelativeName)
{
    AuditFixture f;
    f.writeZip(QStringLiteral("SHOWN.ZIP"), {{QStringLiteral("A.TXT"), content(1)}});
    f.writeZip(QStringLiteral("ZLAST.ZIP"),
               {{QStringLiteral("B.TXT"), content(2)}, {QStringLiteral("C.TXT"), content(3)}});
    f.scan.listZips();
    f.showRow(0);
    f.scan.autoAddUnknown = false;
    f.zipList.selectAll();
    f.scan.scanSelectedZips();
    ASSERT_TRUE(f.scan.appendGameFromListing());
    // The newest game sits at index gameCount - 1.
    const GameRecord &added = f.catalogue.game(qint32(f.catalogue.gameCount - 1));
    EXPECT_EQ(added.name, QStringLiteral("SHOWN.ZIP"));
    ASSERT_EQ(added.files.size(), 1u);
    EXPECT_EQ(added.files[0].name, QStringLiteral("A.TXT"));
}

} // namespace
