// Race times as shown: minutes, seconds and hundredths each truncated, cut to the buffer.
#include "data/racetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Kelvane_lib;

namespace {

TEST(RaceTime, Formats)
{
    const struct {
        float seconds;
        int size;
        const char* shown;
    } cases[] = {
        {0.0f, 10, "00:00.00"},
        {75.456f, 10, "01:15.45"},  // hundredths truncated, not rounded
        {59.999f, 10, "00:59.99"},  // nor carried into the seconds
        {60.0f, 10, "01:00.00"},
        {3599.75f, 10, "59:59.75"},
        {6000.5f, 10, "100:00.50"}, // minutes past 99 take a third digit: 9 characters
        {60000.25f, 10, "1000:00.2"}, // cut to 9 characters
        {75.456f, 6, "01:15"},
        {1e30f, 10, "35791392:"}, // beyond the int range: the range's end, no overflow
        {std::numeric_limits<float>::quiet_NaN(), 10, "00:00.00"},
    };
    for (const auto& c : cases) {
        char text[16];
        std::memset(text, 'x', sizeof text);
        FormatRaceTime(text, c.size, c.seconds);
        EXPECT_STREQ(text, c.shown) << c.seconds;
        EXPECT_EQ(text[c.size], 'x') << "nothing written past the size";
    }
    EXPECT_STREQ(kNoRaceTime, "--:--.--");
}

TEST(RaceTime, TruncationHoldsToTheIntRange)
{
    EXPECT_EQ(TruncateToInt(2.9f), 2);
    EXPECT_EQ(TruncateToInt(-2.9f), -2);
    EXPECT_EQ(TruncateToInt(3e9f), 2147483520);
    EXPECT_EQ(TruncateToInt(-3e9f), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::infinity()), 2147483520);
    EXPECT_EQ(TruncateToInt(std::nanf("")), 0);
}

} // namespace
