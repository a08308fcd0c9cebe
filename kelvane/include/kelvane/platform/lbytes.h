// Fixed-width fields in byte buffers, as the engine's files store them.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

// Low byte first: bytes 34 12 read as 0x1234, at any alignment.
inline uint16_t lBytes_U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t lBytes_U32(const uint8_t* p)
{
    // Widening each byte before the shift keeps p[3] << 24 out of an int's sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
// High byte first: 12 34 56 78 reads as 0x12345678.
inline uint32_t lBytes_U32BE(const uint8_t* p)
{
    return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[0]) << 24;
}
// Bits above 15 are dropped silently; lBytes_PutU32 relies on this for its low half.
inline void lBytes_PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void lBytes_PutU32(uint8_t* p, uint32_t v)
{
    lBytes_PutU16(p, v);
    lBytes_PutU16(p + 2, v >> 16);
}

} // namespace Kelvane_lib
