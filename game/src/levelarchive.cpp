/*
 * Moves numbers, flags, vectors and matrices between memory and an archive. Everything except the
 * flags passes through U32, which fixes the byte order by shifting, whatever the processor's own
 * order.
 */
#include "levelarchive.h"

#include <cstring>

namespace Kelvane_lib::levelarchive {

void U32(lOldArchive& archive, uint32_t& value)
{
    // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    archive.SerializeBytes(b, 4);
    if (archive.IsLoading())
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void I32(lOldArchive& archive, int32_t& value)
{
    uint32_t bits = uint32_t(value);
    U32(archive, bits);
    value = int32_t(bits);
}

void F32(lOldArchive& archive, float& value)
{
    uint32_t bits;
    // The float's bits are copied, not converted, so each value returns exactly as it was stored.
    std::memcpy(&bits, &value, 4);
    U32(archive, bits);
    std::memcpy(&value, &bits, 4);
}

void Floats(lOldArchive& archive, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        F32(archive, values[i]);
}

void Bool8(lOldArchive& archive, uint8_t& value)
{
    uint8_t byte = value ? 1 : 0;
    archive.SerializeBytes(&byte, 1);
    // Normalised after the transfer, so a loaded byte of 7 becomes 1.
    value = byte != 0 ? 1 : 0;
}

void Bool8(lOldArchive& archive, bool& value)
{
    uint8_t byte = value ? 1 : 0;
    Bool8(archive, byte);
    value = byte != 0;
}

void Vector3(lOldArchive& archive, lmVector3& v)
{
    F32(archive, v.x);
    F32(archive, v.y);
    F32(archive, v.z);
}

void Matrix(lOldArchive& archive, lmMatrix4& M)
{
    for (auto& row : M.m)
        Floats(archive, row, 4);
}

} // namespace Kelvane_lib::levelarchive
