// lScratchArena: short-lived memory handed out by bumping a cursor through large blocks and taken back
// all at once by returning to a mark. Blocks are kept on a free list for reuse until the arena dies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

class lScratchArena {
public:
    struct Block {
        Block* m_pNext;
        size_t m_uSize; // data bytes after the header
        uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    };

    // What a user keeps to give back everything allocated after this moment.
    struct Mark {
        Block* m_pBlock;
        uint8_t* m_pCursor;
    };

    constexpr explicit lScratchArena(size_t minBlockSize, bool zeroFill = false)
        : m_uMinBlockSize(minBlockSize), m_bZeroFill(zeroFill)
    {
    }
    lScratchArena(const lScratchArena&) = delete;
    lScratchArena& operator=(const lScratchArena&) = delete;
    ~lScratchArena();

    // Null for a size of 0, and after a failed block allocation (which is logged and asserted).
    // The alignment is a power of two.
    void* Alloc(size_t size, size_t alignment)
    {
        if (size == 0)
            return nullptr;
        uint8_t* p = AlignUp(m_pCursor, alignment);
        if (p > m_pEnd || size > static_cast<size_t>(m_pEnd - p)) {
            if (size > SIZE_MAX - alignment || !Grow(size + alignment))
                return Failed(size);
            p = AlignUp(m_pCursor, alignment);
        }
        m_pCursor = p + size;
        return p;
    }

    // Makes a block of at least n data bytes current: the first large enough on the free list, else a
    // new one of max(n, minimum block size).
    bool Grow(size_t n);
    // Moves used blocks to the free list until the mark block is at the front (all for null).
    void Release(Block* mark);
    // Gives every block on the free list back to the allocator.
    void FreeUnusedBlocks();

    Mark GetMark() const { return {m_pUsed, m_pCursor}; }
    void ReleaseToMark(const Mark& mark)
    {
        if (m_pUsed != mark.m_pBlock)
            Release(mark.m_pBlock);
        m_pCursor = mark.m_pCursor;
    }

    const Block* UsedBlocks() const { return m_pUsed; }
    const Block* FreeBlocks() const { return m_pFree; }
    const uint8_t* Cursor() const { return m_pCursor; }
    const uint8_t* End() const { return m_pEnd; }

private:
    static uint8_t* AlignUp(uint8_t* p, size_t alignment)
    {
        const uintptr_t a = static_cast<uintptr_t>(alignment) - 1;
        return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a) & ~a);
    }
    void MakeCurrent(Block* block);
    void* Failed(size_t size);

    size_t m_uMinBlockSize;
    bool m_bZeroFill;
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pEnd = nullptr;
    Block* m_pUsed = nullptr;
    Block* m_pFree = nullptr;
};

} // namespace Kelvane_lib
