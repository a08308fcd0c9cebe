// The archive form of a 4x4 matrix, which shape records and scene nodes share.
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/loldarchive.h"

namespace Kelvane_lib {

void lmMatrix4::Serialize(lOldArchive& archive, lmMatrix4& M)
{
    for (auto& row : M.m)
        archive.SerializeBytes(row, sizeof row);
}

} // namespace Kelvane_lib
