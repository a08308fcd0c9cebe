/*
 * Formats a time in seconds as minutes, seconds and hundredths, cutting rather than rounding: 83.5
 * becomes 01:23.50.
 */
#include "data/racetime.h"

#include <cmath>
#include <cstdio>

namespace Kelvane_lib {

int TruncateToInt(float v)
{
    // Converting NaN or an out-of-range float to int is undefined in C++, so those cases are
    // settled before the cast.
    if (std::isnan(v))
        return 0;
    // 2147483520 is the largest float below 2^31.
    if (v >= 2147483520.0f)
        return 2147483520;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

void FormatRaceTime(char* out, int size, float t)
{
    if (size <= 0)
        return;
    const int whole = TruncateToInt(t);
    const int minutes = whole / 60;
    const int seconds = whole - 60 * minutes;
    const int hundredths = TruncateToInt((t - static_cast<float>(60 * minutes + seconds)) * 100.0f);
    std::snprintf(out, static_cast<size_t>(size), "%02i:%02i.%02i", minutes, seconds, hundredths);
}

} // namespace Kelvane_lib
