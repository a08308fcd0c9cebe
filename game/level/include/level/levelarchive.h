// Field transfers of the track data file: the scene records' own little-endian transfers (with the
// count check against the bytes left), and the two the level adds.
#pragma once

#include "lscenearchive.h"

namespace Kelvane_lib::levelarchive {

using namespace scenearchive;

inline void I32(lOldArchive& archive, int32_t& value)
{
    uint32_t bits = uint32_t(value);
    U32(archive, bits);
    value = int32_t(bits);
}

// One byte, written 0 or 1; any non-zero byte reads as 1.
inline void Flag8(lOldArchive& archive, uint8_t& value)
{
    bool set = value != 0;
    Bool8(archive, set);
    value = set ? 1 : 0;
}

} // namespace Kelvane_lib::levelarchive
