/*
 * Checks ScanfNumber's decimal reading against a table of inputs, and its width-limited integer
 * scan. Each table row goes through both readDecimal, which gives 32-bit bits and a 64-bit clamped
 * value, and parseDecimal, which writes only the bits. The two entry points must agree on every
 * row, so no caller can read the same text differently.
 */
#include "base/ScanfNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

// One row of the table: a label for the test name, an input text, and the Decimal it must read as.
struct DecimalRule
{
    const char *label;
    const char16_t *text;
    std::optional<ScanfNumber::Decimal> expected; // nothing: no digit to read
};

class ScanfDecimal : public ::testing::TestWithParam<DecimalRule>
{
};

// One rule for every "%d" in the program: the int gets the value modulo 2^32,
// comparisons get the value itself, clamped only where 64 bits end.
TEST_P(ScanfDecimal, ReadsOneRuleForEveryCaller)
{
    const DecimalRule &c = GetParam();
    const std::optional<ScanfNumber::Decimal> read = ScanfNumber::readDecimal(QStringView(c.text));
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) {
        EXPECT_EQ(read->bits, c.expected->bits);
        EXPECT_EQ(read->clamped, c.expected->clamped);
    }
    // Starts at 7 so the check below can tell that a failed parse leaves the output untouched
    // rather than zeroing it.
    quint32 bits = 7;
    EXPECT_EQ(ScanfNumber::parseDecimal(QStringView(c.text), bits), c.expected.has_value());
    EXPECT_EQ(bits, c.expected ? c.expected->bits : 7u);
}

// Bound for the clamped value. Twenty nines exceed it, so the positive row clamps to it and the
// negative row to its negation, not to the 64-bit minimum.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// The ten-digit row shows the wrap: 4294969277 minus 2^32 (4294967296) leaves 1981 in the bits,
// while clamped keeps the whole number, so a comparison does not take it for a year. The negative
// clamp row's bits are the two's complement of the positive row's: 0x100000000 minus 0x630FFFFF
// gives 0x9CF00001.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanfDecimal,
    ::testing::Values(
        DecimalRule{"plain", u"1991", ScanfNumber::Decimal{1991u, 1991}},
        DecimalRule{"plus_sign", u"+5", ScanfNumber::Decimal{5u, 5}},
        DecimalRule{"minus_sign", u"-1", ScanfNumber::Decimal{0xFFFFFFFFu, -1}},
        DecimalRule{"leading_c_white_space", u" \t\n\v\f\r42", ScanfNumber::Decimal{42u, 42}},
        DecimalRule{"trailing_junk_ends_the_number", u"90abc", ScanfNumber::Decimal{90u, 90}},
        DecimalRule{"space_after_sign_is_no_number", u"- 3", std::nullopt},
        DecimalRule{"no_break_space_is_not_scanf_white_space", u"\u00a012", std::nullopt},
        DecimalRule{"sign_only", u"-", std::nullopt}, DecimalRule{"empty", u"", std::nullopt},
        DecimalRule{"letters", u"abc", std::nullopt},
        DecimalRule{"int_max_plus_one_wraps_negative", u"2147483648", ScanfNumber::Decimal{0x80000000u, 2147483648}},
        DecimalRule{"size_above_4_GiB_wraps_but_compares_whole", u"4294967296", ScanfNumber::Decimal{0u, 4294967296}},
        DecimalRule{"ten_digit_year_stays_far_from_plausible", u"4294969277", ScanfNumber::Decimal{1981u, 4294969277}},
        DecimalRule{"twenty_digits_clamp", u"99999999999999999999", ScanfNumber::Decimal{0x630FFFFFu, kMax}},
        DecimalRule{"negative_twenty_digits_clamp", u"-99999999999999999999",
                    ScanfNumber::Decimal{0x9CF00001u, -kMax}}),
    [](const auto &info) { return std::string(info.param.label); });

// A width counts the sign: "%2d" reads "-1" of "-12", and the date reader's
// fields run into each other without separators.
TEST(ScanfInt, WidthCountsTheSignAndStopsTheRead)
{
    // i is the read position shared across calls; each successful scanInt leaves it just past what
    // it read.
    int out = 0;
    qsizetype i = 0;
    ASSERT_TRUE(ScanfNumber::scanInt(u"-12", i, 2, out));
    EXPECT_EQ(out, -1);
    EXPECT_EQ(i, 2);
    i = 0;
    // Leading white space is skipped and does not count against the width: width 4 on " 199412"
    // takes the space and then 1994, leaving i in front of 12.
    ASSERT_TRUE(ScanfNumber::scanInt(u" 199412", i, 4, out));
    EXPECT_EQ(out, 1994);
    ASSERT_TRUE(ScanfNumber::scanInt(u" 199412", i, 2, out));
    EXPECT_EQ(out, 12);
    // With i at the end of the text no digit is left, so the scan fails.
    EXPECT_FALSE(ScanfNumber::scanInt(u" 199412", i, 2, out));
}

} // namespace
