/*
 * Parameterised tests check DatFields::parseDate and ScanfNumber::parseDecimal against scanf-style
 * parsing. Each case pairs an input text with the packed DOS date-time, or the optional unsigned
 * value, that it must give. Each case is named by its label, so a failure names the input that
 * broke.
 */
#include "catalogue/DatFields.h"
#include "base/ScanfNumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Packs a date and time the DOS way. The high 16 bits hold years since 1980, the month and the
// day. The low 16 bits hold the hour, the minute and the seconds halved. For 1994/12/04 12:00:00
// the date half is (14<<9)|(12<<5)|4 = 7556 and the time half is 12<<11 = 24576, which gives
// 0x1D846000.
constexpr quint32 dos(int year, int month, int day, int hour, int minute, int second)
{
    return quint32(((year - 1980) << 9) | (month << 5) | day) << 16
           | quint32((hour << 11) | (minute << 5) | (second / 2));
}

struct DateCase
{
    const char *label;
    const char16_t *text;
    quint32 expected;
};

class DatDate : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DatDate, ReadsLikeTheScanfFormat)
{
    EXPECT_EQ(DatFields::parseDate(QStringView(GetParam().text)), GetParam().expected);
}

// For the out-of-range cases, 1994 gives 14 years, so month 15 packs as 7168+480+4 = 7652. Hour 99
// shifted gives 202752. Only its low 16 bits, 6144, reach the expected value, because dos() itself
// would let that overflow spill into the date half.
INSTANTIATE_TEST_SUITE_P(
    DatFields, DatDate,
    ::testing::Values(DateCase{"slashes", u"1994/12/04 12:00:00", dos(1994, 12, 4, 12, 0, 0)},
                      DateCase{"backslashes", u"1994\\12\\04 12:00:00", dos(1994, 12, 4, 12, 0, 0)},
                      DateCase{"oddSecondsAreHalved", u"2001/02/03 04:05:07", dos(2001, 2, 3, 4, 5, 6)},
                      DateCase{"markerDate", u"1996/12/24 23:32:00", 0x2198BC00u},
                      DateCase{"yearBefore1980", u"1979/05/01 10:00:00", 0x00210000u},
                      DateCase{"secondsAbove59BecomeZero", u"1994/12/04 12:34:75", dos(1994, 12, 4, 12, 34, 0)},
                      DateCase{"singleDigitFields", u"1994/1/2 3:4:6", dos(1994, 1, 2, 3, 4, 6)},
                      DateCase{"spaceBeforeEachNumber", u" 1994/ 12/ 04   12: 00: 10", dos(1994, 12, 4, 12, 0, 10)},
                      DateCase{"noSpaceBetweenDateAndTime", u"1994/12/0412:30:00", dos(1994, 12, 4, 12, 30, 0)},
                      DateCase{"missingTimeIsMidnight", u"1994/12/04", dos(1994, 12, 4, 0, 0, 0)},
                      // A five-digit year stops after four digits; the '/' then fails to match.
                      DateCase{"yearWidthIsFour", u"19945/12/04 12:00:00", dos(1994, 0, 0, 0, 0, 0)},
                      DateCase{"spaceBeforeLiteralStopsTheScan", u"1994 /12/04 12:00:00", dos(1994, 0, 0, 0, 0, 0)},
                      DateCase{"garbageIsTheEarliestDate", u"yesterday", 0x00210000u},
                      DateCase{"empty", u"", 0x00210000u},
                      // Out-of-range fields are packed unchecked, each half kept to 16 bits.
                      DateCase{"monthOutOfRangePackedAsIs", u"1994/15/04 12:00:00",
                               quint32(quint16((14 << 9) | (15 << 5) | 4)) << 16 | quint32(12 << 11)},
                      DateCase{"hourOutOfRangeTruncated", u"1994/12/04 99:00:00",
                               dos(1994, 12, 4, 0, 0, 0) | quint32(quint16(99 << 11))}),
    [](const auto &info) { return std::string(info.param.label); });

struct DecimalCase
{
    const char *label;
    const char16_t *text;
    std::optional<quint32> expected;
};

class DatSize : public ::testing::TestWithParam<DecimalCase>
{
};

TEST_P(DatSize, ReadsLikeScanfDecimal)
{
    // The starting value is one no case expects, so a parse that reports success without writing
    // would fail the comparison. On failure the value is not checked.
    quint32 value = 12345;
    const bool ok = ScanfNumber::parseDecimal(QStringView(GetParam().text), value);
    ASSERT_EQ(ok, GetParam().expected.has_value());
    if (ok) {
        EXPECT_EQ(value, *GetParam().expected);
    }
}

// The minus sign makes -1 wrap to all bits set, as an unsigned scanf conversion does. Input with
// no digits after the optional spaces and sign is a failure.
INSTANTIATE_TEST_SUITE_P(
    DatFields, DatSize,
    ::testing::Values(DecimalCase{"plain", u"4096", 4096u}, DecimalCase{"leadingSpace", u"  12", 12u},
                      DecimalCase{"plusSign", u"+5", 5u}, DecimalCase{"minusOneIsAllBits", u"-1", 0xFFFFFFFFu},
                      DecimalCase{"stopsAtNonDigit", u"12abc", 12u},
                      DecimalCase{"largestUnsigned", u"4294967295", 0xFFFFFFFFu},
                      DecimalCase{"letters", u"abc", std::nullopt}, DecimalCase{"signOnly", u"-", std::nullopt},
                      DecimalCase{"empty", u"", std::nullopt}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
