// Colour comparison for pixel read-back: channel by channel within a tolerance, never exact.
#pragma once

#include "compat/d3d9.h"

#include <gtest/gtest.h>

#include <cstdlib>

inline ::testing::AssertionResult Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}
