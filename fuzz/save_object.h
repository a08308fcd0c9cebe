// What the fuzz targets of archived records share: writing an object, which must not fail.
#pragma once

#include "kelvane/object/loldarchive.h"
#include "memory_stream.h"

#include <cstdlib>
#include <vector>

namespace Kelvane_lib::test {

inline std::vector<uint8_t> SaveOrAbort(lObject* root)
{
    MemoryStream stream;
    lOldArchive archive(&stream, lOldArchive::kSaving);
    archive.SerializeObject(root);
    if (archive.IsFailed())
        std::abort();
    return stream.Bytes();
}

} // namespace Kelvane_lib::test
