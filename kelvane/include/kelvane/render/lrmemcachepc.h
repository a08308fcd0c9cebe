// Buffer caches: ranges of a few large Direct3D buffers handed to streams whose data lives with its
// owner. Each owner embeds one lrMemCachePC::Item per stream; the cache keeps placed items in an
// intrusive ring (one sentinel per buffer, then its items by offset) and, when room is short, evicts
// the cheapest run of items not locked in this frame. Nothing is allocated while placing or evicting.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

class lrMemCachePC {
public:
    static constexpr uint32_t kLocked = 0x10000000; // scores at or above this are locked for the frame

    struct Item {
        Item() = default;
        // A copy is a new, unplaced item: a placement belongs to one owner.
        Item(const Item&) {}
        Item& operator=(const Item&) { return *this; }
        // An owner that goes without freeing its item takes it out of the ring.
        ~Item();

        uint32_t m_uSize = 0;   // bytes; 0: nothing to cache
        uint32_t m_uStride = 0; // offsets are aligned to it
        bool m_bLoaded = false;
        uint32_t m_uOffset = 0; // buffer index x buffer size + offset inside the buffer
        uint32_t m_uBufferIndex = 0;
        lrMemCachePC* m_pCache = nullptr;
        uint32_t m_uScore = 0;
        int32_t m_iFrame = 0;
        Item* m_pNext = nullptr;
        Item* m_pPrev = nullptr;
    };

    lrMemCachePC() = default;
    lrMemCachePC(const lrMemCachePC&) = delete;
    lrMemCachePC& operator=(const lrMemCachePC&) = delete;
    ~lrMemCachePC();

    void Init(uint32_t base, uint32_t bufferSize, uint32_t bufferCount, const char* name);
    bool Cache(Item& item);
    bool IsCached(const Item& item) const;
    void Free(Item& item);
    void FreeAll();
    void Update();

    uint32_t GetBufferSize() const { return m_uBufferSize; }
    uint32_t GetBufferCount() const { return m_uBufferCount; }
    uint32_t GetFrameCount() const { return m_uFrameCount; }
    const char* GetName() const { return m_Name; }

private:
    uint32_t BufferStart(const Item& node) const { return m_uBase + node.m_uBufferIndex * m_uBufferSize; }
    static void Unlink(Item& item);

    Item* m_pHead = nullptr;
    uint32_t m_uFrameCount = 0;
    uint32_t m_uBufferCount = 0;
    uint32_t m_uBufferSize = 0;
    uint32_t m_uTotalSize = 0;
    char m_Name[32] = {};
    uint32_t m_uBase = 0;
    Item* m_pSentinels = nullptr;
};

} // namespace Kelvane_lib
