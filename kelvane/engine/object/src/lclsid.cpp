/*
 * Compares and prints 16-byte class identifiers and converts them to and from a fixed byte form,
 * which the archive uses to name classes.
 */
#include "kelvane/object/lclsid.h"

#include "kelvane/platform/llog.h"

#include <cstring>

namespace Kelvane_lib {

bool lCLSID::operator==(const lCLSID& other) const
{
    return m_uA == other.m_uA && m_uB == other.m_uB && m_uC == other.m_uC &&
           std::memcmp(m_aD, other.m_aD, sizeof m_aD) == 0;
}

void lCLSID::ToBytes(uint8_t out[16]) const
{
    // Shifting instead of copying keeps the order the same on every host: m_uA 0x11223344 is
    // stored as 44 33 22 11, and FromBytes puts it back the same way.
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(m_uA >> (8 * i));
    out[4] = uint8_t(m_uB);
    out[5] = uint8_t(m_uB >> 8);
    out[6] = uint8_t(m_uC);
    out[7] = uint8_t(m_uC >> 8);
    std::memcpy(out + 8, m_aD, 8);
}

lCLSID lCLSID::FromBytes(const uint8_t in[16])
{
    lCLSID id;
    id.m_uA = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    id.m_uB = uint16_t(in[4] | in[5] << 8);
    id.m_uC = uint16_t(in[6] | in[7] << 8);
    std::memcpy(id.m_aD, in + 8, 8);
    return id;
}

void lCLSID::Print(const char* suffix) const
{
    lPrintf("lCLSID<0x%08X,0x%04X,0x%04X,0x%02X%02X%02X%02X%02X%02X%02X%02X>%s", m_uA, m_uB, m_uC, m_aD[0],
            m_aD[1], m_aD[2], m_aD[3], m_aD[4], m_aD[5], m_aD[6], m_aD[7], suffix ? suffix : "");
}

} // namespace Kelvane_lib
