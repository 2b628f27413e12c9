/*
 * Checks how rows map to verdict classes, how the per-class counts are worded, and how the row
 * filter combines name text with chosen classes. The judged helper builds a scanned row holding
 * only a match kind. Other cases alter that row through renamedRow or forgottenRow, or by changing
 * its state or dataBad.
 */
#include "audit/VerdictClasses.h"

#include "audit/AuditTypes.h"
#include "audit/ZipRows.h"
#include "base/ListTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a Judged row with a default verdict whose only set field is the match kind.
ZipRow judged(RowMatch match, QString name = QStringLiteral("GAME.ZIP"))
{
    ZipRow row;
    row.relativePath = std::move(name);
    row.state = ZipRow::State::Judged;
    row.verdict = RowVerdict{};
    row.verdict->match = match;
    return row;
}

struct ClassCase
{
    const char *name;
    ZipRow row;
    VerdictClass expected;
};

TEST(VerdictClasses, EachKindOfRowFallsInOneClass)
{
    // Unreadable and damaged rows keep a Perfect verdict, so their Bad class must come from the
    // state and dataBad, not from the match.
    ZipRow unreadable = judged(RowMatch::Perfect);
    unreadable.state = ZipRow::State::Unreadable;
    ZipRow damaged = judged(RowMatch::Perfect);
    damaged.dataBad = true;
    // A rename after a scan sends the row back to Unscanned, even though its verdict was Rename.
    const ZipRow renamedSinceScan = renamedRow(judged(RowMatch::Rename), QStringLiteral("NEW.ZIP"));
    const std::vector<ClassCase> cases{
        {"perfect", judged(RowMatch::Perfect), VerdictClass::Perfect},
        {"another name", judged(RowMatch::Rename), VerdictClass::Misnamed},
        {"missing files", judged(RowMatch::MissingFiles), VerdictClass::Incomplete},
        {"missing and extra files", judged(RowMatch::MissingAndExtra), VerdictClass::Incomplete},
        {"extra files", judged(RowMatch::ExtraFiles), VerdictClass::Extra},
        {"no good match", judged(RowMatch::NoGoodMatch), VerdictClass::Unknown},
        {"a game too loose to class", judged(RowMatch::Unclassed), VerdictClass::Unknown},
        {"forgotten", forgottenRow(judged(RowMatch::Perfect)), VerdictClass::Unknown},
        {"unreadable keeps its colour but is bad", unreadable, VerdictClass::Bad},
        {"data not matching the directory", damaged, VerdictClass::Bad},
        {"listed, never scanned", ZipRow{}, VerdictClass::Unscanned},
        {"renamed since its scan", renamedSinceScan, VerdictClass::Unscanned},
    };
    for (const ClassCase &c : cases)
        EXPECT_EQ(verdictClass(c.row), c.expected) << c.name;
}

TEST(VerdictClasses, CountsNameTheClassesWithRowsInOrderThousandsSeparated)
{
    ListTable table(zipListHeading());
    ZipRows rows(table);
    // An empty list gives empty text rather than a list of zero counts.
    EXPECT_EQ(VerdictCounts::of(rows).text(), QString());
    const auto add = [&rows](int count, const ZipRow &record) {
        for (int i = 0; i < count; ++i)
            rows.store(rows.append(record.relativePath), record);
    };
    add(1203, judged(RowMatch::Perfect));
    add(2, judged(RowMatch::ExtraFiles));
    add(12, judged(RowMatch::Rename));
    add(3, ZipRow{});
    const VerdictCounts counts = VerdictCounts::of(rows);
    EXPECT_EQ(counts[VerdictClass::Perfect], 1203);
    // Classes appear in class order rather than in the order rows were added (extra was added
    // before misnamed), and classes with no rows are left out.
    EXPECT_EQ(counts.text(), QStringLiteral("1,203 perfect \u00B7 12 misnamed \u00B7 2 extra \u00B7 3 unscanned"));
}

TEST(VerdictClasses, FilterTakesNameTextAnyCaseAndTheChosenClassesUnscannedAlways)
{
    const ZipRow perfect = judged(RowMatch::Perfect, QStringLiteral("DEMOS/Star Raiders II.zip"));
    // Star Raider, without an s, does not contain raiders, which keeps this row out of the name
    // case.
    const ZipRow incomplete = judged(RowMatch::MissingFiles, QStringLiteral("Star Raider II.zip"));
    // Renamed to Other.zip while unscanned, so every name filter in the cases leaves it out.
    const ZipRow unscanned = renamedRow(ZipRow{}, QStringLiteral("Other.zip"));
    struct FilterCase
    {
        const char *name;
        ZipRowFilter filter;
        std::vector<bool> shows; // perfect, incomplete, unscanned
    };
    const std::vector<FilterCase> cases{
        {"everything", {}, {true, true, true}},
        {"name in another case", {QStringLiteral("raiders"), ShownClasses::All}, {true, false, false}},
        {"name across a folder", {QStringLiteral("s/star"), ShownClasses::All}, {true, false, false}},
        {"problems only", {QString(), ShownClasses::Problems}, {false, true, true}},
        {"perfect only", {QString(), ShownClasses::Perfect}, {true, false, true}},
        {"bad only", {QString(), ShownClasses::Bad}, {false, false, true}},
        {"name and class", {QStringLiteral("STAR"), ShownClasses::Incomplete}, {false, true, false}},
    };
    for (const FilterCase &c : cases) {
        EXPECT_EQ((std::vector<bool>{c.filter.shows(perfect), c.filter.shows(incomplete), c.filter.shows(unscanned)}),
                  c.shows)
            << c.name;
    }
    EXPECT_TRUE(ZipRowFilter{}.showsAll());
    EXPECT_FALSE((ZipRowFilter{QString(), ShownClasses::Problems}.showsAll()));
}

} // namespace
