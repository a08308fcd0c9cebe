// libjpeg's system-dependent memory functions, supplied by the engine: the library's small and large blocks
// come from the counting allocator, there is no backing store, and a decoder can be held to a limit on what
// its whole-image buffers take. The installed library is a shared object that exports these functions and
// calls them through its symbol table, so the program's definitions take the place of its own.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace Kelvane_lib {

// A whole-image buffer larger than what this leaves would need a backing store, so the load fails instead:
// a file that claims a huge progressive image with many components does not get the memory.
constexpr long kJPEGMemoryLimit = 512L << 20;
void lImageJPEG_SetMemoryLimit(j_common_ptr cinfo);

} // namespace Kelvane_lib

// The library's names and arguments; its header for them is not installed.
struct backing_store_struct;
extern "C" {
void* jpeg_get_small(j_common_ptr cinfo, size_t sizeofobject);
void jpeg_free_small(j_common_ptr cinfo, void* object, size_t sizeofobject);
void* jpeg_get_large(j_common_ptr cinfo, size_t sizeofobject);
void jpeg_free_large(j_common_ptr cinfo, void* object, size_t sizeofobject);
size_t jpeg_mem_available(j_common_ptr cinfo, size_t min_bytes_needed, size_t max_bytes_needed,
                          size_t already_allocated);
void jpeg_open_backing_store(j_common_ptr cinfo, backing_store_struct* info, long total_bytes_needed);
long jpeg_mem_init(j_common_ptr cinfo);
void jpeg_mem_term(j_common_ptr cinfo);
}
