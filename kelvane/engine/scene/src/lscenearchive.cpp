/*
 * Passes integers and flags through a small byte buffer, so the stored form does not depend on the
 * machine's byte order or its size of bool; floats and vectors are built on the 4-byte integer
 * transfer.
 */
#include "lscenearchive.h"

#include "kelvane/platform/lbytes.h"

#include <cstring>

namespace Kelvane_lib::scenearchive {

void U32(lOldArchive& archive, uint32_t& value)
{
    uint8_t b[4];
    lBytes_PutU32(b, value);
    archive.SerializeBytes(b, 4);
    if (archive.IsLoading())
        value = lBytes_U32(b);
}

void F32(lOldArchive& archive, float& value)
{
    uint32_t bits;
    // Copies the bits, not the number, so a float comes back exactly, NaN and -0 included.
    std::memcpy(&bits, &value, 4);
    U32(archive, bits);
    std::memcpy(&value, &bits, 4);
}

void Floats(lOldArchive& archive, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        F32(archive, values[i]);
}

void Bool8(lOldArchive& archive, bool& value)
{
    uint8_t byte = value ? 1 : 0;
    archive.SerializeBytes(&byte, 1);
    value = byte != 0;
}

void Bytes(lOldArchive& archive, uint8_t* bytes, int count) { archive.SerializeBytes(bytes, count); }

void Vector3(lOldArchive& archive, lmVector3& v)
{
    F32(archive, v.x);
    F32(archive, v.y);
    F32(archive, v.z);
}

void Matrix(lOldArchive& archive, lmMatrix4& M) { lmMatrix4::Serialize(archive, M); }

} // namespace Kelvane_lib::scenearchive
