// Global new and delete of the whole program go through the counting allocator.
#include "kelvane/platform/lmemory.h"

#include <new>

using Kelvane_lib::lPlatform_MemAlloc;
using Kelvane_lib::lPlatform_MemAllocAligned;
using Kelvane_lib::lPlatform_MemFree;

namespace {

// The compiler assumes throwing new never returns null, so exhaustion must throw.
void* AllocOrThrow(std::size_t size)
{
    // The handler may release memory, so the allocation is tried again after it returns. The loop
    // ends when a block is found, when no handler is installed, or when the handler throws.
    for (;;) {
        // malloc(0) may return null, which would look like exhaustion here, so an empty request
        // asks for one byte.
        if (void* p = lPlatform_MemAlloc(size ? size : 1))
            return p;
        // Fetched again on each round, since a handler may install another one or remove itself.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* AllocAlignedOrThrow(std::size_t size, std::align_val_t align)
{
    for (;;) {
        // Size 0 is passed on as it is, because lPlatform_MemAllocAligned raises it to 1 itself,
        // along with alignments smaller than a pointer.
        if (void* p = lPlatform_MemAllocAligned(size, static_cast<std::size_t>(align)))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void* operator new(std::size_t size) { return AllocOrThrow(size); }
void* operator new[](std::size_t size) { return AllocOrThrow(size); }
// The nothrow forms try once and return null on failure; the new handler is not called.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return lPlatform_MemAlloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return lPlatform_MemAlloc(size ? size : 1); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocAlignedOrThrow(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocAlignedOrThrow(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return lPlatform_MemAllocAligned(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return lPlatform_MemAllocAligned(size, static_cast<std::size_t>(align));
}

// All the delete forms can share one function because free() takes blocks from both malloc and
// posix_memalign; size and alignment are not needed. It also keeps the live count in step with the
// new forms above.
void operator delete(void* p) noexcept { lPlatform_MemFree(p); }
void operator delete[](void* p) noexcept { lPlatform_MemFree(p); }
void operator delete(void* p, std::size_t) noexcept { lPlatform_MemFree(p); }
void operator delete[](void* p, std::size_t) noexcept { lPlatform_MemFree(p); }
// The nothrow forms are called when a constructor throws inside a nothrow new expression, so that
// the block is released.
void operator delete(void* p, const std::nothrow_t&) noexcept { lPlatform_MemFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { lPlatform_MemFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { lPlatform_MemFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { lPlatform_MemFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { lPlatform_MemFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { lPlatform_MemFree(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { lPlatform_MemFree(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { lPlatform_MemFree(p); }
