/*
 * Checks the CRC against known values and shows that a result can be passed back in to continue
 * over the next piece of data.
 */
#include "kelvane/platform/lcrc32.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kelvane_lib;

TEST(CRC32, KnownValues)
{
    struct Case {
        const char* text;
        uint32_t crc;
    };
    // The first entry is the standard check value for this CRC.
    const Case cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lCRC32(0, c.text, static_cast<uint32_t>(std::strlen(c.text))), c.crc) << c.text;
    // Null data gives 0 whatever the length or starting value, so it does not continue an earlier
    // sum.
    EXPECT_EQ(lCRC32(0, nullptr, 10), 0u);
    EXPECT_EQ(lCRC32(0x12345678u, nullptr, 10), 0u);
}

TEST(CRC32, SplitCallsContinueTheSameValue)
{
    const char text[] = "The quick brown fox jumps over the lazy dog";
    // Leaves out the terminator, which is not part of the checksummed text.
    const uint32_t length = sizeof text - 1;
    const uint32_t whole = lCRC32(0, text, length);
    // Every split point, so both the eight-byte and the single-byte paths meet a seam.
    for (uint32_t split = 0; split <= length; ++split) {
        // At split 0 the first part is empty and gives 0, the normal start; at the full length the
        // second call gets no bytes and must return its starting value unchanged.
        const uint32_t first = lCRC32(0, text, split);
        EXPECT_EQ(lCRC32(first, text + split, length - split), whole) << split;
    }
}
