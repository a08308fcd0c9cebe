// Fixed-width little-endian transfers of the track data file's own fields, one code path for reading
// and writing. Loading treats the file as hostile: a count is checked against the bytes left before
// anything is allocated for it, and once the archive has failed every later transfer gives zeros.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/loldarchive.h"

#include <cstdint>

namespace Kelvane_lib::levelarchive {

void U32(lOldArchive& archive, uint32_t& value);
void I32(lOldArchive& archive, int32_t& value);
void F32(lOldArchive& archive, float& value);
void Floats(lOldArchive& archive, float* values, int count);
// One byte, written 0 or 1; any non-zero byte reads as true (or 1).
void Bool8(lOldArchive& archive, bool& value);
void Bool8(lOldArchive& archive, uint8_t& value);
// Three floats (12 bytes), though the vector takes 16 in memory.
void Vector3(lOldArchive& archive, lmVector3& v);
// Four rows of four floats.
void Matrix(lOldArchive& archive, lmMatrix4& M);

// Transfers an array's u32 count. Loading: false unless count items of at least minItemBytes each can
// still be in the stream; the array is then emptied and resized to the count with default elements.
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
        archive.Fail("LevelData: Out of memory for an array\n");
        return false;
    }
    return true;
}

} // namespace Kelvane_lib::levelarchive
