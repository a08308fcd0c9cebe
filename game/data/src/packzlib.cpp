/*
 * Routes zlib's allocations through the platform allocator; a stream must be prepared before its
 * init call, which uses these callbacks.
 */
#include "packzlib.h"

#include "kelvane/platform/lmemory.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

voidpf Alloc(voidpf, uInt items, uInt size)
{
    // Widened first, so the product is not computed in 32 bits.
    return lPlatform_MemAlloc(static_cast<size_t>(items) * size);
}

void Free(voidpf, voidpf block) { lPlatform_MemFree(block); }

} // namespace

void PackZlib_Prepare(z_stream& stream)
{
    std::memset(&stream, 0, sizeof stream);
    stream.zalloc = Alloc;
    stream.zfree = Free;
}

} // namespace Kelvane_lib
