#include "base/ListTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ListTableNotices : public ::testing::Test
{
protected:
    ListTable table{QStringLiteral("Color,0; name,80")};
    std::vector<int> notices;
    ListTable::Subscription follow{table, [this](int changes) { notices.push_back(changes); }};
};

TEST_F(ListTableNotices, EachChangeSaysWhatChanged)
{
    table.appendRow({QStringLiteral("0x000000"), QStringLiteral("A")});
    table.setCell(0, 1, QStringLiteral("B"));
    table.select(0);
    table.sortByColumn(1, true);
    table.clear();
    EXPECT_EQ(notices, (std::vector<int>{ListTable::Rows, ListTable::Cells, ListTable::Selection, ListTable::Rows,
                                         ListTable::Rows}));
}

TEST_F(ListTableNotices, WritesThatChangeNothingAreNotNoticed)
{
    table.appendRow({QString(), QStringLiteral("A")});
    notices.clear();
    table.setCell(0, 1, QStringLiteral("A"));
    table.deselect(0);
    table.deselectAll();
    table.setCell(5, 1, QStringLiteral("out of range"));
    table.removeRow(3);
    EXPECT_TRUE(notices.empty());
    table.clear();
    notices.clear();
    table.clear();
    EXPECT_TRUE(notices.empty());
}

TEST_F(ListTableNotices, NestedHoldsSendOneNoticeAtTheOutermostEnd)
{
    {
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
    table.sortByColumn(1, true);
    EXPECT_EQ(table.cell(0, 0), QStringLiteral("c"));
    EXPECT_EQ((std::vector<qint32>{table.rowTag(0), table.rowTag(1), table.rowTag(2)}),
              (std::vector<qint32>{0, -1, 7}));
    table.removeRow(0);
    EXPECT_EQ(table.rowTag(1), 7);
    EXPECT_EQ(table.rowTag(2), -1); // out of range
    table.clear();
    EXPECT_EQ(table.rowTag(0), -1);
}

} // namespace
