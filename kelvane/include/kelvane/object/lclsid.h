// lCLSID: the 128-bit class id that archives store to name an object's class, in the layout of a GUID.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

struct lCLSID {
    uint32_t m_uA;
    uint16_t m_uB;
    uint16_t m_uC;
    uint8_t m_aD[8]; // d read most significant byte first is high * 2^32 + low

    constexpr lCLSID() : m_uA(0), m_uB(0), m_uC(0), m_aD{} {}
    constexpr lCLSID(uint32_t a, uint16_t b, uint16_t c, uint32_t low, uint32_t high)
        : m_uA(a), m_uB(b), m_uC(c),
          m_aD{uint8_t(high >> 24), uint8_t(high >> 16), uint8_t(high >> 8), uint8_t(high),
               uint8_t(low >> 24),  uint8_t(low >> 16),  uint8_t(low >> 8),  uint8_t(low)}
    {
    }

    bool operator==(const lCLSID& other) const;
    bool operator!=(const lCLSID& other) const { return !(*this == other); }
    // The all-zero id names no class.
    bool IsNull() const { return *this == lCLSID(); }

    // The 16 bytes as an archive stores them: a, b and c little-endian, then d.
    void ToBytes(uint8_t out[16]) const;
    static lCLSID FromBytes(const uint8_t in[16]);

    // "lCLSID<0x%08X,0x%04X,0x%04X,0x%02X...>" and the suffix, through lPrintf.
    void Print(const char* suffix) const;
};

} // namespace Kelvane_lib
