/*
 * Tests the name scorer similarity, closestMatches, pickClosestEntry, titleLookup and
 * derivedFromLookup against a small CollectionDb that each test fills itself. ScriptedPicks stands
 * in for the dialogs. Each pick list a function shows takes the next queued answer, and the test
 * then checks the titles and candidate lists it recorded. MatchSlot scores are whole numbers: an
 * exact match is 200, so the scorer's 0 to 2 range shows up multiplied by 100 and truncated, as
 * 166 for a 1.667 case.
 */
#include "database/PickList.h"
#include "common/TestUtil.h"
#include "database/CollectionDb.h"

#include <deque>

namespace {

// One scorer case; its label becomes the test's name through the generator at the end of the
// suite.
struct SimilarityCase
{
    const char *label;
    QString a;
    QString b;
    float expected;
};

class SimilarityTest : public ::testing::TestWithParam<SimilarityCase>
{
};

TEST_P(SimilarityTest, Measures)
{
    const SimilarityCase &c = GetParam();
    // Checked in both argument orders, so each case also requires the scorer to be symmetric.
    EXPECT_FLOAT_EQ(similarity(c.a, c.b), c.expected);
    EXPECT_FLOAT_EQ(similarity(c.b, c.a), c.expected);
}

// Comparison is case-sensitive, and an empty name scores 0. Equal names score the maximum, 2, and
// "ABC" against "ABD" gives 2/3 + 2/3.
INSTANTIATE_TEST_SUITE_P(
    Names, SimilarityTest,
    ::testing::Values(SimilarityCase{"one letter differs", QStringLiteral("ABC"), QStringLiteral("ABD"),
                                     2.0f / 3 + 2.0f / 3},
                      SimilarityCase{"empty name", QStringLiteral("Doom"), QString(), 0.0f},
                      SimilarityCase{"equal names", QStringLiteral("Doom"), QStringLiteral("Doom"), 2.0f},
                      SimilarityCase{"different lengths", QStringLiteral("AB"), QStringLiteral("AXB"), 1.0f + 2.0f / 3},
                      SimilarityCase{"case counts", QStringLiteral("abc"), QStringLiteral("ABC"), 0.0f},
                      SimilarityCase{"8-bit forms: both unknown characters are '?'", QStringLiteral("\u4E00"),
                                     QStringLiteral("\u4E8C"), 2.0f}),
    [](const auto &info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character becomes '_'; "case counts" gives "case_counts". Labels must stay distinct
        // after this.
        std::string name = info.param.label;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Answers pick lists from a queue and remembers what they showed.
class ScriptedPicks : public DatabaseDialogs
{
public:
    // Records every call before answering, so tests can check titles and candidates even when the
    // call fails. An empty queue fails the test and returns a cancel.
    PickAnswer showPickList(const QString &title, const std::vector<MatchSlot> &matches) override
    {
        titles << title;
        shown.push_back(matches);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected pick list " << title.toStdString();
            return {false, title};
        }
        PickAnswer answer = answers.front();
        answers.pop_front();
        // A cancelled answer always comes back with the pick list's title as its text, whatever
        // text was queued.
        return answer.ok ? answer : PickAnswer{false, title};
    }
    bool editDatabaseEntry(CollectionDb &) override { return false; }

    // Consumed front first, one answer per pick list shown.
    std::deque<PickAnswer> answers;
    QStringList titles;
    std::vector<std::vector<MatchSlot>> shown;
};

class ClosestMatchesTest : public ::testing::Test
{
protected:
    // Every entry is marked as in the collection with minor ID 0; only file name, box title, major
    // ID and Moby URL vary.
    void add(const QString &fileName, const QString &titleBox = QString(), qint32 major = 0,
             const QString &moby = QString())
    {
        EntryRecord e;
        e.fileName = fileName;
        e.titleBox = titleBox;
        e.majorID = major;
        e.minorID = 0;
        e.inQZR = true;
        e.mobyURL = moby;
        db.RegisterEntry(e);
    }
    CollectionDb db;
    ScriptedPicks picks;
};

TEST_F(ClosestMatchesTest, KeepsTheTwentyBestInScoreOrder)
{
    // Game00 to Game29, plus the exact "Game": 31 scoring candidates for 20 places, so eleven of
    // the tied names are dropped.
    for (int i = 0; i < 30; ++i)
        add(QStringLiteral("Game%1").arg(i, 2, 10, QLatin1Char('0')));
    add(QStringLiteral("Game"));
    add(QStringLiteral("xyz")); // nothing in common: never enters
    // With the last argument false, entries are scored by file name against the given text.
    const std::vector<MatchSlot> best = closestMatches(db, QStringLiteral("Game"), false);
    ASSERT_EQ(best.size(), 20u);
    EXPECT_EQ(best[0], (MatchSlot{QStringLiteral("Game"), 200}));
    // Every "GameNN" scores 100 + 4/6: the first ones found stay, in the exchange sort's order.
    EXPECT_EQ(best[1].score, 166);
    EXPECT_EQ(best[19].score, 166);
    QStringList names;
    for (const MatchSlot &slot : best)
        names << slot.name;
    EXPECT_FALSE(names.contains(QStringLiteral("xyz")));
    // Game00 does not follow "Game": the order among ties comes from the sort, not from load
    // order, so changing the sort changes this expectation.
    EXPECT_EQ(names.mid(1, 3),
              (QStringList{QStringLiteral("Game01"), QStringLiteral("Game02"), QStringLiteral("Game03")}));
}

TEST_F(ClosestMatchesTest, ByTitleComparesTheWorkingEntrysTitle)
{
    add(QStringLiteral("a.zip"), QStringLiteral("Doom"));
    add(QStringLiteral("b.zip"), QString());
    db.entries[1].titleScreen = QStringLiteral("Doom II");
    db.currentEntry.titleScreen = QStringLiteral("Doom"); // no box title: the screen title counts
    // With the last argument true the search text is not used. Each entry's box title, or its
    // screen title when the box title is empty, is compared with the working entry's title.
    const std::vector<MatchSlot> best = closestMatches(db, QStringLiteral("ignored"), true);
    EXPECT_EQ(best[0], (MatchSlot{QStringLiteral("a.zip"), 200}));
    // "Doom II" against "Doom" scores 157, below the exact 200.
    EXPECT_EQ(best[1], (MatchSlot{QStringLiteral("b.zip"), 157}));
    // Unused places hold default MatchSlot values; the list is not shortened.
    EXPECT_EQ(best[2], MatchSlot{});
}

// An entry close by title and by file name is offered once, where it came
// first (the title matches lead), with the better of its two scores.
TEST_F(ClosestMatchesTest, PickListShowsEachEntryOnceTitleMatchesFirst)
{
    add(QStringLiteral("Doom (1993).zip"), QStringLiteral("Doom"));
    add(QStringLiteral("Dom (1994).zip"), QStringLiteral("Quake"));
    db.currentEntry.titleBox = QStringLiteral("Doom");
    picks.answers.push_back({true, QStringLiteral("Doom (1993).zip")});
    // The given file name is both the name search text and the pick list's title.
    const PickAnswer answer = pickClosestEntry(db, QStringLiteral("Doom (1994).zip"), picks);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, QStringLiteral("Doom (1993).zip"));
    // Both searches together yield exactly one pick list.
    ASSERT_EQ(picks.shown.size(), 1u);
    // By title: Doom 200, "Quake" shares nothing with "Doom"; by name: Dom 193 first, then Doom 186.
    EXPECT_EQ(picks.shown[0], (std::vector<MatchSlot>{{QStringLiteral("Doom (1993).zip"), 200},
                                                      {QStringLiteral("Dom (1994).zip"), 193}}));
    EXPECT_EQ(picks.titles, QStringList{QStringLiteral("Doom (1994).zip")});
}

TEST_F(ClosestMatchesTest, AddAsNewAnswersAnEmptyNameAndCancelTheGivenOne)
{
    add(QStringLiteral("qqq"));
    // "Add as new" answers ok with an empty name, which tells it apart from picking an entry.
    picks.answers.push_back({true, QStringLiteral("Add as new")});
    picks.answers.push_back({false, QString()});
    const PickAnswer added = pickClosestEntry(db, QStringLiteral("abc"), picks);
    EXPECT_TRUE(added.ok);
    EXPECT_TRUE(added.text.isEmpty());
    // A cancel returns the searched name, which ScriptedPicks echoes from the title.
    const PickAnswer cancelled = pickClosestEntry(db, QStringLiteral("abc"), picks);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.text, QStringLiteral("abc"));
    // Nothing in common with any entry: no candidate, only "Add as new".
    EXPECT_TRUE(picks.shown[0].empty());
}

TEST_F(ClosestMatchesTest, TitleLookupCountsTheNextVariantAtOnce)
{
    add(QStringLiteral("Doom (1993).zip"), QStringLiteral("Doom"), 40, QStringLiteral("moby/doom"));
    add(QStringLiteral("Heretic (1994).zip"), QStringLiteral("Heretic"), 41);
    db.currentEntry.titleBox = QStringLiteral("Doom");
    db.currentEntry.mobyURL = QStringLiteral("kept");
    picks.answers.push_back({true, QStringLiteral("Doom (1993).zip")});
    picks.answers.push_back({true, QStringLiteral("Heretic (1994).zip")});
    db.currentEntry.titleBox = QStringLiteral("Doom");

    // Picking an entry copies its major ID and counts the next variant at once: majorIndex for 40
    // ends at 1, and the minor ID is that same 1.
    const auto doom = titleLookup(db, picks);
    ASSERT_TRUE(doom);
    EXPECT_EQ(doom->majorID, 40);
    EXPECT_EQ(doom->minorID, 1);
    // The result carries the picked entry's Moby URL.
    EXPECT_EQ(doom->mobyURL, QStringLiteral("moby/doom"));
    EXPECT_EQ(db.majorIndex.at(40), 1);
    EXPECT_EQ(picks.titles.value(0), QStringLiteral("Doom")); // the parsed title, not an edit's text

    // An entry without a Moby URL leaves the edit alone.
    const auto heretic = titleLookup(db, picks);
    ASSERT_TRUE(heretic);
    // Unset rather than empty: the caller keeps its own URL, unlike derivedFromLookup, which
    // always sets one.
    EXPECT_FALSE(heretic->mobyURL.has_value());
}

TEST_F(ClosestMatchesTest, DerivedFromLookupTakesTheHighestVariantAndAlwaysTheUrl)
{
    add(QStringLiteral("Doom (1993).zip"), QStringLiteral("Doom"), 40);
    // Variants of major 40 are already counted up to 3.
    db.majorIndex[40] = 3;
    EXPECT_FALSE(derivedFromLookup(db, QString(), picks)); // no search text: no pick list
    EXPECT_TRUE(picks.titles.isEmpty());

    picks.answers.push_back({true, QStringLiteral("Doom (1993).zip")});
    const auto found = derivedFromLookup(db, QStringLiteral("doom"), picks);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->majorID, 40);
    // The highest existing variant is taken, not a new one, so majorIndex stays 3.
    EXPECT_EQ(found->minorID, 3);
    // Set to an empty string, not left unset as titleLookup does.
    EXPECT_EQ(found->mobyURL, QString()); // even when empty
    EXPECT_EQ(db.majorIndex.at(40), 3);

    // "Add as new" and Cancel pick nothing.
    picks.answers.push_back({true, QStringLiteral("Add as new")});
    picks.answers.push_back({false, QString()});
    EXPECT_FALSE(derivedFromLookup(db, QStringLiteral("doom"), picks));
    // The queued Cancel makes a search by full file name return nothing too.
    EXPECT_FALSE(derivedFromLookup(db, QStringLiteral("Doom (1993).zip"), picks));
}

} // namespace
