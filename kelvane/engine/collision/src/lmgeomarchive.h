// Archive transfers shared by the shape records.
#pragma once

#include "kelvane/object/loldarchive.h"

namespace Kelvane_lib {

inline void lmSerializeFloat(lOldArchive& archive, float& value)
{
    archive.SerializeBytes(&value, sizeof value);
}

} // namespace Kelvane_lib
