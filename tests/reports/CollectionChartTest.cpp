/*
 * Tests for the collection picture, which tallies have and miss per year and counts row verdicts
 * from a ZipRows table. Years come from a loaded CollectionDb when there is one, otherwise from
 * the Catalogue matched against the last scan, and picture.source records which was used. The
 * fixture builds rows through addRows so each test states only the state, match and game for every
 * row.
 */
#include "reports/CollectionChart.h"

#include "audit/ZipRows.h"
#include "base/ListTable.h"
#include "catalogue/Catalogue.h"
#include "database/DatedEntries.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a YearTally as year:have/miss when a comparison fails.
void PrintTo(const YearTally &t, std::ostream *os) { *os << t.year.toStdString() << ":" << t.have << "/" << t.miss; }

namespace {

using namespace Qt::StringLiterals;

// A list of ZIPs scanned to these verdicts (gameId -1: none).
struct ScannedRow
{
    ZipRow::State state;
    RowMatch match;
    qint32 gameId;
};

class CollectionChart : public ::testing::Test
{
protected:
    // Each row is named Z plus the current row count (Z0.ZIP, Z1.ZIP, ...), then a copy is edited
    // and stored back. Listed rows keep no verdict; other rows get a fresh verdict whose gameId is
    // set only when the given id is not negative.
    void addRows(const std::vector<ScannedRow> &scanned)
    {
        for (const ScannedRow &wanted : scanned) {
            const int row = rows.append(u"Z%1.ZIP"_s.arg(rows.rowCount()));
            ZipRow record = *rows.at(row);
            record.state = wanted.state;
            if (wanted.state != ZipRow::State::Listed) {
                record.verdict = RowVerdict{};
                record.verdict->match = wanted.match;
                if (wanted.gameId >= 0)
                    record.verdict->gameId = wanted.gameId;
            }
            rows.store(row, record);
        }
    }

    // The table needs its column heading before ZipRows can be built on it.
    ListTable table{u"Color,0; Filename,150; New Filename,200; Score,40; ==,30; xx,30; ??,30;"_s};
    ZipRows rows{table};
    CollectionDb db;
    Catalogue catalogue;
};

// Have and miss follow the year lists: to-do titles are on neither, years
// before the lists and after the last year are left out, x years gather in 19xx.
TEST_F(CollectionChart, DatabaseYearsCountAsTheYearListsDo)
{
    // For 1991, A counts as had, B as missed and C as neither, giving 1 have and 1 miss; D gives
    // 1985 a single miss; G and H meet in 19xx as 1 have and 1 miss.
    addDatedEntry(db, u"A (1991)(P) [Action].zip"_s, u"1991"_s, true, true);
    addDatedEntry(db, u"B (1991)(P) [Action].zip"_s, u"1991"_s, false, false);
    addDatedEntry(db, u"C (1991)(P) [Action].zip"_s, u"1991"_s, true, false); // to do
    addDatedEntry(db, u"D (1985)(P) [Action].zip"_s, u"1985"_s, false, true);
    addDatedEntry(db, u"E (1980)(P) [Action].zip"_s, u"1980"_s, true, true); // before the lists
    addDatedEntry(db, u"F (2031)(P) [Action].zip"_s, u"2031"_s, true, true); // after the last year
    addDatedEntry(db, u"G (198x)(P) [Action].zip"_s, u"198x"_s, true, true);
    addDatedEntry(db, u"H (19XX)(P) [Action].zip"_s, u"19XX"_s, false, true);
    db.dbLoaded = true;
    catalogue.addGame(u"Ignored (1991)(P)"_s, {}, 0); // the database wins over the catalogue

    // 2026 is the last year, so F's 2031 entry is dropped along with E's 1980.
    const CollectionPicture picture = collectionPicture(db, catalogue, rows, 2026);
    EXPECT_EQ(picture.source, CollectionPicture::Source::Database);
    EXPECT_EQ(picture.years, (std::vector<YearTally>{{u"1985"_s, 0, 1}, {u"1991"_s, 1, 1}, {u"19xx"_s, 1, 1}}));
}

// Without a database: a game is had when a scanned ZIP holds all its files.
TEST_F(CollectionChart, CatalogueYearsCountGamesTheLastScanFoundWhole)
{
    catalogue.addGame(u"Perfect (1990)(Maker)"_s, {}, 0);       // 0
    catalogue.addGame(u"Misnamed (1990)(Maker)"_s, {}, 0);      // 1
    catalogue.addGame(u"Incomplete (1990)(Maker)"_s, {}, 0);    // 2
    catalogue.addGame(u"Extra (1993)(Maker)"_s, {}, 0);         // 3
    catalogue.addGame(u"Absent (1993)(Maker)"_s, {}, 0);        // 4
    catalogue.addGame(u"No year at all"_s, {}, 0);              // 5
    catalogue.addGame(u"Renamed since (1993)(Maker)"_s, {}, 0); // 6
    // In 1990, games 0 and 1 are had through Perfect and Rename rows, while game 2 only has
    // MissingFiles and MissingAndExtra rows and is missed, giving 2/1. In 1993, game 3 is had
    // through ExtraFiles, while games 4 and 6 are missed because game 6 sits only on a Listed row,
    // giving 1/2. Game 5 has no year and is left out even though its row is perfect.
    addRows({{ZipRow::State::Judged, RowMatch::Perfect, 0},
             {ZipRow::State::Judged, RowMatch::Rename, 1},
             {ZipRow::State::Judged, RowMatch::MissingFiles, 2},
             {ZipRow::State::Judged, RowMatch::ExtraFiles, 3},
             {ZipRow::State::Judged, RowMatch::Perfect, 5},
             {ZipRow::State::Listed, RowMatch::Perfect, 6},
             {ZipRow::State::Unreadable, RowMatch::NoGoodMatch, -1},
             {ZipRow::State::Judged, RowMatch::NoGoodMatch, -1},
             {ZipRow::State::Judged, RowMatch::MissingAndExtra, 2}});

    const CollectionPicture picture = collectionPicture(db, catalogue, rows, 2026);
    EXPECT_EQ(picture.source, CollectionPicture::Source::Catalogue);
    EXPECT_EQ(picture.years, (std::vector<YearTally>{{u"1990"_s, 2, 1}, {u"1993"_s, 1, 2}}));
    // Verdicts count rows, not games: the two Perfect rows give perfect = 2, the Listed row counts
    // as unscanned, and the Unreadable row counts as unreadable whatever its match.
    VerdictTally expected;
    expected.perfect = 2;
    expected.rename = 1;
    expected.missingFiles = 1;
    expected.extraFiles = 1;
    expected.missingAndExtra = 1;
    expected.noGoodMatch = 1;
    expected.unreadable = 1;
    expected.unscanned = 1;
    EXPECT_EQ(picture.verdicts, expected);
}

TEST_F(CollectionChart, NothingLoadedGivesNoYearsButStillTheVerdicts)
{
    addRows({{ZipRow::State::Listed, RowMatch::NoGoodMatch, -1}});
    const CollectionPicture picture = collectionPicture(db, catalogue, rows, 2026);
    // With no database loaded and an empty catalogue there is no year source, yet the single
    // Listed row still shows as one unscanned verdict.
    EXPECT_EQ(picture.source, CollectionPicture::Source::None);
    EXPECT_TRUE(picture.years.empty());
    EXPECT_EQ(picture.verdicts.unscanned, 1);
}

} // namespace
