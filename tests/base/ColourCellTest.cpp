/*
 * Checks that a colour cell's text, a hex colour with an optional 0x prefix and an optional
 * bar-separated hex game id, parses into a value and a game id and formats back to the same text.
 * A table of cases drives one parameterised test. A second test covers building a cell, tinting
 * it, switching its game and comparing it with named cell colours.
 */
#include "base/ColourCell.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One parse case. The test also expects the given text to format back exactly, prefix and letter
// case included.
struct CellCase
{
    const char *label;
    const char16_t *cell;
    quint32 value;
    std::optional<quint32> gameId;
};

class ColourCells : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(ColourCells, ReadColourAndGameAndWriteThemBackUnchanged)
{
    const CellCase &c = GetParam();
    const QString text = QString::fromUtf16(c.cell);
    const ColourCell cell = ColourCell::parse(text);
    EXPECT_EQ(cell.value(), c.value);
    EXPECT_EQ(cell.gameId(), c.gameId);
    EXPECT_EQ(cell.format(), text);
}

// Each instance is named by its label. The unreadableIsBlack case shows that text which is not hex
// reads as value 0 with no game, yet still formats back as the text it came from.
INSTANTIATE_TEST_SUITE_P(ColourCell, ColourCells,
                         ::testing::Values(CellCase{"plainBlack", u"0x000000", 0, std::nullopt},
                                           CellCase{"withGameId", u"0x009900|1a", 0x009900, 0x1a},
                                           CellCase{"withoutPrefix", u"a070f0", 0xa070f0, std::nullopt},
                                           CellCase{"upperCase", u"6600CC", 0x6600CC, std::nullopt},
                                           CellCase{"unreadableIsBlack", u"red", 0, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(ColourCell, MarkerTintAndGameSwitchKeepTheTextForm)
{
    const ColourCell perfect(CellColours::perfect, 3u);
    EXPECT_EQ(perfect.format(), QStringLiteral("0x009900|3"));
    EXPECT_EQ(perfect.tinted(CellColours::markerTint).format(), QStringLiteral("0x779900|3"));
    // withGame replaces id 0 with 0x2b, which is written in lower-case hex with no prefix after
    // the bar.
    EXPECT_EQ(ColourCell::parse(QStringLiteral("0xA0522D|0")).withGame(0x2b).format(), QStringLiteral("0xA0522D|2b"));
    EXPECT_TRUE(ColourCell::parse(QStringLiteral("0x0000FF")).is(CellColours::missingFile));
    EXPECT_FALSE(ColourCell::parse(QStringLiteral("6600CC")).is(CellColours::missingFile));
    // A bar with no readable id names no game.
    EXPECT_EQ(ColourCell::parse(QStringLiteral("0x0000ff|zz")).gameId(), std::nullopt);
}

} // namespace
