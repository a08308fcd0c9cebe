/*
 * Supplies a scratch allocator with memory from two linked lists of blocks: the used list, newest
 * first, whose head is the block the cursor moves through, and a free list kept for reuse. Grow
 * takes a block from the free list or the heap and makes it current. Release moves used blocks
 * back to the free list, and FreeUnusedBlocks returns that list to the heap, so the destructor
 * must run them in that order.
 */
#include "kelvane/platform/lscratcharena.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <cstring>

namespace Kelvane_lib {

lScratchArena::~lScratchArena()
{
    Release(nullptr);
    FreeUnusedBlocks();
}

void lScratchArena::MakeCurrent(Block* block)
{
    m_pCursor = block->Data();
    m_pEnd = m_pCursor + block->m_uSize;
    if (m_bZeroFill)
        std::memset(m_pCursor, 0, block->m_uSize);
}

bool lScratchArena::Grow(size_t n)
{
    Block** link = &m_pFree;
    // First fit, not best fit. link holds the address of the pointer leading to the block, so
    // unlinking is the same at the head and further in.
    while (*link && (*link)->m_uSize < n)
        link = &(*link)->m_pNext;
    Block* block = *link;
    if (block) {
        *link = block->m_pNext;
    } else {
        const size_t size = n > m_uMinBlockSize ? n : m_uMinBlockSize;
        // Without this test, adding the header to a huge size would wrap round and yield a tiny
        // block. Here block stays null and Grow fails.
        if (size <= SIZE_MAX - sizeof(Block))
            block = static_cast<Block*>(lPlatform_MemAlloc(sizeof(Block) + size));
        if (!block)
            return false;
        block->m_uSize = size;
    }
    block->m_pNext = m_pUsed;
    m_pUsed = block;
    MakeCurrent(block);
    return true;
}

void* lScratchArena::Failed(size_t size)
{
    // The current block stays as it was; the caller gets null instead of memory it cannot have.
    lPrintf("lScratchArena::Alloc: Out of memory allocating %zu bytes\n", size);
    L_ASSERT(false, "lScratchArena::Alloc: Block allocation failed");
    return nullptr;
}

void lScratchArena::Release(Block* mark)
{
    while (m_pUsed && m_pUsed != mark) {
        Block* block = m_pUsed;
        m_pUsed = block->m_pNext;
        block->m_pNext = m_pFree;
        m_pFree = block;
    }
    if (m_pUsed) {
        MakeCurrent(m_pUsed);
    } else {
        m_pCursor = nullptr;
        m_pEnd = nullptr;
    }
}

void lScratchArena::FreeUnusedBlocks()
{
    while (Block* block = m_pFree) {
        m_pFree = block->m_pNext;
        lPlatform_MemFree(block);
    }
}

} // namespace Kelvane_lib
