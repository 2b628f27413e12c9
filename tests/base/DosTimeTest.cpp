/*
 * Checks packing calendar fields into a DOS date-time value and unpacking them again. The tests
 * cover a round trip, seconds kept at two-second resolution, and refusal of months, days, hours,
 * minutes or years outside what the format holds.
 */
#include "base/DosTime.h"
#include "common/TestUtil.h"

namespace {

TEST(DosTime, FieldsRoundTrip)
{
    const auto packed = packDosDateTime({1994, 2, 28, 23, 59, 58});
    ASSERT_TRUE(packed);
    const DosFields f = unpackDosDateTime(*packed);
    EXPECT_EQ(f.year, 1994);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 28);
    EXPECT_EQ(f.hour, 23);
    EXPECT_EQ(f.minute, 59);
    EXPECT_EQ(f.second, 58);
    EXPECT_EQ(packDosDateTime(f), packed);
}

TEST(DosTime, OddSecondRoundsDown)
{
    // Only even seconds can be stored, so 59 packs the same as 58.
    EXPECT_EQ(packDosDateTime({2000, 1, 1, 12, 0, 59}), packDosDateTime({2000, 1, 1, 12, 0, 58}));
}

TEST(DosTime, DatesThatDoNotExistAreRefused)
{
    for (const DosFields &f :
         {DosFields{1994, 13, 1, 0, 0, 0}, DosFields{1994, 2, 30, 0, 0, 0}, DosFields{1979, 12, 31, 0, 0, 0},
          DosFields{2108, 1, 1, 0, 0, 0}, DosFields{2000, 1, 1, 24, 0, 0}, DosFields{2000, 1, 1, 0, 60, 0}})
        EXPECT_FALSE(packDosDateTime(f)) << f.year << '-' << f.month << '-' << f.day;
    // The last day the format can hold still packs.
    EXPECT_TRUE(packDosDateTime({2107, 12, 31, 23, 59, 58}));
}

} // namespace
