// Helpers shared by the chunk reader and writer.
#pragma once

#include "kelvane/iff/liff.h"

namespace Kelvane_lib {

// PROP is left out because it may only appear inside another group.
inline bool lIFF_IsTopLevelGroup(uint32_t id) { return id == lIFF_FORM || id == lIFF_LIST || id == lIFF_CAT; }

inline void lIFF_PutBigEndian(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

inline uint32_t lIFF_GetBigEndian(const uint8_t* in)
{
    // Each byte is widened before its shift; as a promoted int, a first byte of 0x80 or more would
    // shift into the sign bit.
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

} // namespace Kelvane_lib
