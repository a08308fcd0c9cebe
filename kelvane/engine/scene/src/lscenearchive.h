// Fixed-width little-endian transfers of the scene and animation records, the same code reading and
// writing as the archive's mode says. Counts read from a file are checked against the bytes left
// before anything is allocated for them.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/loldarchive.h"

#include <cstdint>

namespace Kelvane_lib::scenearchive {

void U32(lOldArchive& archive, uint32_t& value);
void F32(lOldArchive& archive, float& value);
void Floats(lOldArchive& archive, float* values, int count);
// One byte: 0 or not; read back as false or true.
void Bool8(lOldArchive& archive, bool& value);
void Bytes(lOldArchive& archive, uint8_t* bytes, int count);
// Three floats (12 bytes), though the vector takes 16 in memory.
void Vector3(lOldArchive& archive, lmVector3& v);
// Four rows of four floats, row 0 first.
void Matrix(lOldArchive& archive, lmMatrix4& M);

// Transfers an array's u32 count. Loading: false unless count items of at least minItemBytes each
// can still be in the stream, and the array is emptied and resized to the count.
template <class T, class Trait>
bool Count(lOldArchive& archive, lArray<T, Trait>& array, uint32_t minItemBytes)
{
    uint32_t count = uint32_t(array.Size());
    U32(archive, count);
    if (!archive.IsLoading())
        return !archive.IsFailed();
    if (archive.IsFailed() || !archive.CheckCount(count, minItemBytes) || count > uint32_t(INT32_MAX / 2))
        return false;
    array.Reset();
    if (count > 0 && array.AddDefault(int(count)) < 0) {
        archive.Fail("Scene archive: Out of memory for an array\n");
        return false;
    }
    return true;
}

// Bytes that every stored object reference takes at least: a class record of a one-class chain and a tag.
inline constexpr uint32_t kMinObjectBytes = 48;

} // namespace Kelvane_lib::scenearchive
