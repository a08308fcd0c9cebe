/*
 * Computes the reflected CRC-32 with polynomial 0xEDB88320, a byte at a time, from a table built
 * at compile time. The running value is inverted on entry and again on return, so passing one
 * result in as crc continues the sum over the next buffer.
 */
#include "kelvane/platform/lcrc32.h"

#include <array>

namespace Kelvane_lib {

namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

inline uint32_t Step(uint32_t r, uint8_t byte) { return (r >> 8) ^ kTable[(r ^ byte) & 0xFF]; }

} // namespace

uint32_t lCRC32(uint32_t crc, const void* buffer, uint32_t length)
{
    if (!buffer)
        return 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t r = ~crc;
    // Eight steps per pass match eight passes of the tail loop, which takes the last 0 to 7 bytes.
    for (; length >= 8; length -= 8, p += 8) {
        r = Step(r, p[0]);
        r = Step(r, p[1]);
        r = Step(r, p[2]);
        r = Step(r, p[3]);
        r = Step(r, p[4]);
        r = Step(r, p[5]);
        r = Step(r, p[6]);
        r = Step(r, p[7]);
    }
    for (; length; --length)
        r = Step(r, *p++);
    return ~r;
}

} // namespace Kelvane_lib
