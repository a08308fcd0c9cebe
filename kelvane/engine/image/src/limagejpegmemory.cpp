#include "limagejpegmemory.h"

#include "kelvane/platform/lmemory.h"

#include <jerror.h>

namespace Kelvane_lib {

// Also what pulls this file into every program that uses the JPEG codec.
void lImageJPEG_SetMemoryLimit(j_common_ptr cinfo) { cinfo->mem->max_memory_to_use = kJPEGMemoryLimit; }

} // namespace Kelvane_lib

using Kelvane_lib::lPlatform_MemAlloc;
using Kelvane_lib::lPlatform_MemFree;

extern "C" {

void* jpeg_get_small(j_common_ptr, size_t sizeofobject) { return lPlatform_MemAlloc(sizeofobject); }
void jpeg_free_small(j_common_ptr, void* object, size_t) { lPlatform_MemFree(object); }
void* jpeg_get_large(j_common_ptr, size_t sizeofobject) { return lPlatform_MemAlloc(sizeofobject); }
void jpeg_free_large(j_common_ptr, void* object, size_t) { lPlatform_MemFree(object); }

// Everything asked for, so that no backing store is needed; an object given a limit gets what the limit
// leaves, and a whole-image buffer that does not fit then asks for the backing store below.
size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t max_bytes_needed, size_t already_allocated)
{
    const long limit = cinfo->mem->max_memory_to_use;
    if (limit <= 0)
        return max_bytes_needed;
    const size_t cap = static_cast<size_t>(limit);
    return cap > already_allocated ? cap - already_allocated : 0;
}

void jpeg_open_backing_store(j_common_ptr cinfo, backing_store_struct*, long) { ERREXIT(cinfo, JERR_NO_BACKING_STORE); }

long jpeg_mem_init(j_common_ptr) { return 0; }
void jpeg_mem_term(j_common_ptr) {}

} // extern "C"
