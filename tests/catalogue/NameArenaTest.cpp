#include "catalogue/NameArena.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString put(NameArena &arena, const QString &text)
{
    char16_t *room = arena.room(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), room);
    return arena.take(text.size());
}

// Names are plain QStrings: they outlive the arena, end in a zero like any
// other, and a change to one never shows in its neighbours.
TEST(NameArena, NamesOutliveTheArenaAndChangeAlone)
{
    std::vector<QString> names;
    {
        auto arena = std::make_unique<NameArena>();
        for (int i = 0; i < 20000; ++i)
            names.push_back(put(*arena, u"GAME\\FILE%1.EXE"_s.arg(i)));
        names.push_back(put(*arena, QString(3 << 20, u'n'))); // a block of its own
        QString shared = names[1];
        shared.append(u"!");
        names[2].replace(u'2', u'Z');
        EXPECT_EQ(names[1], u"GAME\\FILE1.EXE"_s);
        EXPECT_EQ(shared, u"GAME\\FILE1.EXE!"_s);
        EXPECT_EQ(names[2], u"GAME\\FILEZ.EXE"_s);
        EXPECT_EQ(names[3], u"GAME\\FILE3.EXE"_s);
    }
    for (int i : {0, 3, 19999}) {
        EXPECT_EQ(names[std::size_t(i)], u"GAME\\FILE%1.EXE"_s.arg(i));
        EXPECT_EQ(names[std::size_t(i)].utf16()[names[std::size_t(i)].size()], 0);
    }
    EXPECT_EQ(names.back().size(), 3 << 20);

    // With its neighbours gone, a name grows and shrinks in what was theirs.
    names.erase(names.begin() + 5, names.end() - 1);
    for (QString &name : names)
        name = u"<"_s + name.append(u"0123456789"_s) + u">"_s;
    EXPECT_EQ(names[0], u"<GAME\\FILE0.EXE0123456789>"_s);
    EXPECT_EQ(names[4], u"<GAME\\FILE4.EXE0123456789>"_s);
}

} // namespace
