/*
 * Tests the change notices of a list table. Each edit tells its subscribers which kinds of thing
 * changed, as or-able flags; writes that change nothing stay silent; nested holds gather notices
 * into one sent when the outermost hold ends. Further tests cover per-row tags that follow rows
 * through sorting and removal, a row filter whose hidden rows can never be selected, and
 * subscriptions that, during a hold, are told each new kind of change at once and the rest at an
 * interval.
 */
#include "base/ListTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

class ListTableNotices : public ::testing::Test
{
protected:
    ListTable table{QStringLiteral("Color,0; name,80")};
    std::vector<int> notices;
    // Declared after the table and the notice list, so it is built after them and destroyed first,
    // ending the subscription before either goes.
    ListTable::Subscription follow{table, [this](int changes) { notices.push_back(changes); }};
};

TEST_F(ListTableNotices, EachChangeSaysWhatChanged)
{
    table.appendRow({QStringLiteral("0x000000"), QStringLiteral("A")});
    table.setCell(0, 1, QStringLiteral("B"));
    table.select(0);
    table.sortByColumn(1, true);
    // clear on a table holding a row reports Rows.
    table.clear();
    EXPECT_EQ(notices, (std::vector<int>{ListTable::Rows, ListTable::Cells, ListTable::Selection, ListTable::Rows,
                                         ListTable::Rows}));
}

TEST_F(ListTableNotices, WritesThatChangeNothingAreNotNoticed)
{
    table.appendRow({QString(), QStringLiteral("A")});
    notices.clear();
    // The same text as already stored is no change.
    table.setCell(0, 1, QStringLiteral("A"));
    // Row 0 was never selected, so deselecting it changes nothing.
    table.deselect(0);
    table.deselectAll();
    // Writes to rows that do not exist are ignored without a notice.
    table.setCell(5, 1, QStringLiteral("out of range"));
    table.removeRow(3);
    EXPECT_TRUE(notices.empty());
    table.clear();
    notices.clear();
    // The second clear meets an empty table and stays silent.
    table.clear();
    EXPECT_TRUE(notices.empty());
}

TEST_F(ListTableNotices, NestedHoldsSendOneNoticeAtTheOutermostEnd)
{
    {
        // While any hold lives, changes are gathered. The flags of all 100 appends, the selection
        // and the cell edit are or-ed into the single notice.
        ListTable::Hold outer(table);
        for (int i = 0; i < 100; ++i)
            table.appendRow({QString(), QString::number(i)});
        {
            ListTable::Hold inner(table);
            table.selectAll();
        }
        EXPECT_TRUE(notices.empty());
        table.setCell(0, 1, QStringLiteral("x"));
    }
    EXPECT_EQ(notices, (std::vector<int>{ListTable::Rows | ListTable::Selection | ListTable::Cells}));
}

TEST_F(ListTableNotices, AnEndedSubscriptionHearsNothing)
{
    int heard = 0;
    {
        // The brief subscription hears only the first append; the fixture's subscription hears
        // both.
        ListTable::Subscription brief(table, [&](int) { ++heard; });
        table.appendRow({});
    }
    table.appendRow({});
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(notices.size(), 2u);
}

TEST(ListTableTags, EachRowKeepsItsTagThroughSortingAndRemoval)
{
    ListTable table(QStringLiteral("name,10; size,10"));
    table.appendRow({QStringLiteral("b"), QStringLiteral("20")}, 7);
    table.appendRow({QStringLiteral("a"), QStringLiteral("10")});
    table.appendRow({QStringLiteral("c"), QStringLiteral("5")}, 0);
    // The rows come out as c, a, b, that is by size 5, 10, 20, and each tag moves with its row. A
    // row appended without a tag reads -1.
    table.sortByColumn(1, true);
    EXPECT_EQ(table.cell(0, 0), QStringLiteral("c"));
    EXPECT_EQ((std::vector<qint32>{table.rowTag(0), table.rowTag(1), table.rowTag(2)}),
              (std::vector<qint32>{0, -1, 7}));
    // Removing c shifts b from index 2 to 1, tag and all.
    table.removeRow(0);
    EXPECT_EQ(table.rowTag(1), 7);
    EXPECT_EQ(table.rowTag(2), -1); // out of range
    table.clear();
    // After clear, index 0 is out of range and reads -1.
    EXPECT_EQ(table.rowTag(0), -1);
}

} // namespace

namespace {

// A table of names where the filter shows the rows whose name holds a letter.
class ListTableFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"apple", "banana", "cherry", "date", "elder"})
            table.appendRow({QString(), QString::fromLatin1(name)});
    }
    void showNamesWith(QChar letter)
    {
        // The predicate reads the table's own cells by row index whenever the table applies it.
        table.setRowFilter([this, letter](int row) { return table.cell(row, 1).contains(letter); });
    }
    std::vector<int> shownRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < table.rowCount(); ++row) {
            if (table.isRowShown(row))
                rows.push_back(row);
        }
        return rows;
    }

    ListTable table{QStringLiteral("Color,0; name,80")};
    std::vector<int> notices;
    ListTable::Subscription follow{table, [this](int changes) { notices.push_back(changes); }};
};

TEST_F(ListTableFilter, HiddenRowsAreNeverSelectedAndAFilterChangeDropsThem)
{
    // Everything is selected before filtering, so the filter change must drop banana, now hidden,
    // from the selection.
    table.selectAll();
    notices.clear();
    showNamesWith(u'e'); // apple, cherry, date, elder
    EXPECT_EQ(shownRows(), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{0, 2, 3, 4}));
    // A single notice carries both the shown-rows change and the selection change.
    EXPECT_EQ(notices, std::vector<int>{ListTable::Shown | ListTable::Selection});

    showNamesWith(u'a'); // apple, banana, date
    table.selectAll();
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{0, 1, 3}));
    table.deselectAll();
    // Under the a filter, row 2 (cherry) is hidden, so selecting it is ignored.
    table.select(2);
    EXPECT_TRUE(table.selectedRows().empty()) << "a hidden row was selected";
    EXPECT_EQ(table.shownRowCount(), 3);

    // An empty function removes the filter and shows every row.
    table.setRowFilter({});
    EXPECT_EQ(table.shownRowCount(), 5);
    table.selectAll();
    EXPECT_EQ(table.selectedRows().size(), 5u);
}

TEST_F(ListTableFilter, ChangedRowsAreJudgedAgainBeforeAnyoneIsTold)
{
    showNamesWith(u'a');
    table.select(0);
    notices.clear();
    {
        // Within the hold, each change judges its row again at once; only the notice waits.
        ListTable::Hold hold(table);
        table.setCell(0, 1, QStringLiteral("fig"));       // leaves the filter
        table.setCell(2, 1, QStringLiteral("cherimoya")); // joins it
        table.appendRow({QString(), QStringLiteral("grape")});
        table.appendRow({QString(), QStringLiteral("kiwi")});
        // A selection made now already sees the changed rows.
        table.selectAll();
        // fig drops out, cherimoya joins, grape joins and kiwi does not, leaving rows 1, 2, 3 and
        // 5.
        EXPECT_EQ(table.selectedRows(), (std::vector<int>{1, 2, 3, 5}));
        EXPECT_TRUE(notices.empty());
    }
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 2, 3, 5}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], ListTable::Cells | ListTable::Rows | ListTable::Shown | ListTable::Selection);

    // Sorting keeps each row's judgement with it.
    table.sortByColumn(1, true);
    for (int row = 0; row < table.rowCount(); ++row)
        EXPECT_EQ(table.isRowShown(row), table.cell(row, 1).contains(u'a')) << table.cell(row, 1).toStdString();
}

TEST(ListTableHeldNotices, AKindOfChangeNotYetToldInAHoldIsToldAtOnceTheRestInBatches)
{
    ListTable table(QStringLiteral("Color,0; name,80"));
    std::vector<int> notices;
    ListTable::Subscription view(table, [&](int changes) { notices.push_back(changes); });
    // With an hour between batches, only the first notice of each kind arrives during the hold,
    // and the rest wait for its end.
    view.tellWhileHeld(std::chrono::hours(1));
    {
        ListTable::Hold hold(table);
        table.appendRow({QString(), QStringLiteral("a")}); // the first rows: at once
        table.appendRow({QString(), QStringLiteral("b")}); // waits for the interval
        table.setCell(0, 1, QStringLiteral("A"));          // the first changed cells: at once
        table.setCell(1, 1, QStringLiteral("B"));
        table.appendRow({QString(), QStringLiteral("c")});
        // The cell notice also carries the row change of the second append, which had been
        // waiting.
        EXPECT_EQ(notices, (std::vector<int>{ListTable::Rows, ListTable::Rows | ListTable::Cells}));
    }
    // At the end of the hold, the waiting row change from the third append and the second cell
    // edit are told together.
    EXPECT_EQ(notices.back(), ListTable::Cells | ListTable::Rows);
    notices.clear();
    {
        // Every hold starts afresh.
        ListTable::Hold hold(table);
        table.setCell(2, 1, QStringLiteral("C"));
        // A kind already told in an earlier hold is told at once again.
        EXPECT_EQ(notices, std::vector<int>{ListTable::Cells});
    }
}

} // namespace
