// Buffer caches: the ring of placed items with its placement and ageing rules, the cache buffers and
// dynamic buffers of the module, and the upload of an owner's data into its placed range.
#include "lrenderpc_state.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/llog.h"

#include <cstring>

namespace Kelvane_lib {

// An owner that goes away takes itself out of the ring, so no neighbour keeps a pointer to it.
// Free clears m_pCache, so an item that outlives its cache doesn't reach back into it.
lrMemCachePC::Item::~Item()
{
    if (m_pCache && m_bLoaded)
        m_pCache->Free(*this);
}

lrMemCachePC::~lrMemCachePC()
{
    // The items go before the sentinels, because unlinking writes to both neighbours and a
    // neighbour may be a sentinel.
    FreeAll();
    delete[] m_pSentinels;
}

// Builds one address space over all buffers, with a sentinel of size zero at the start of each.
// With base 0 and two buffers of 0x800000 bytes, the sentinels sit at 0 and 0x800000. Items are
// later linked between them in order of offset, and free space is simply the gap between
// neighbours.
void lrMemCachePC::Init(uint32_t base, uint32_t bufferSize, uint32_t bufferCount, const char* name)
{
    FreeAll();
    delete[] m_pSentinels;
    m_pSentinels = nullptr;
    m_pHead = nullptr;
    m_uBase = base;
    m_uBufferSize = bufferSize;
    m_uBufferCount = bufferCount;
    m_uTotalSize = bufferCount * bufferSize;
    m_uFrameCount = 0;
    std::strncpy(m_Name, name ? name : "", sizeof m_Name - 1);
    m_Name[sizeof m_Name - 1] = '\0';
    // m_pHead stays null here, which Cache, Update and FreeAll each test for.
    if (bufferCount == 0)
        return;
    m_pSentinels = new Item[bufferCount];
    for (uint32_t i = 0; i < bufferCount; ++i) {
        Item& s = m_pSentinels[i];
        s.m_uStride = 1;
        s.m_uOffset = base + i * bufferSize;
        s.m_uBufferIndex = i;
        // The modulo closes the ring; a single buffer's sentinel points to itself.
        s.m_pNext = &m_pSentinels[(i + 1) % bufferCount];
        // Adding bufferCount - 1 instead of subtracting 1 keeps the unsigned index from wrapping:
        // with two buffers, sentinel 0 gets (0 + 1) % 2 = 1.
        s.m_pPrev = &m_pSentinels[(i + bufferCount - 1) % bufferCount];
    }
    m_pHead = &m_pSentinels[0];
}

bool lrMemCachePC::IsCached(const Item& item) const
{
    return item.m_uSize != 0 && item.m_pCache == this && item.m_bLoaded;
}

// Places the item where the summed scores of the items to be evicted are lowest, and leaves it
// locked until Update. It only reserves the range; CacheData copies the bytes. The caller must
// have set m_uSize and m_uStride.
bool lrMemCachePC::Cache(Item& item)
{
    if (item.m_uSize == 0)
        return false;
    // An item has one set of links, so it must leave another cache before it can join this ring.
    if (item.m_pCache && item.m_pCache != this)
        item.m_pCache->Free(item);
    if (item.m_pCache == this && item.m_bLoaded) {
        item.m_iFrame = static_cast<int32_t>(m_uFrameCount);
        // The lock is added once, however often the item is used in a frame, because Update takes
        // it off once.
        if (item.m_uScore < kLocked)
            item.m_uScore += kLocked;
        return true;
    }
    if (!m_pHead)
        return false; // a cache without buffers places nothing

    Item* bestN = nullptr;
    Item* bestM = nullptr;
    uint32_t bestCost = 0;
    // Tries the place after each node n in turn, moving m forward past the items that would have
    // to go.
    for (Item* n = m_pHead;; n = n->m_pNext) {
        const uint32_t bufferStart = BufferStart(*n);
        // Alignment counts from the start of the buffer, not of the whole space, so that the
        // offset is a whole number of elements. If n ends at 100 and the stride is 32, the start
        // moves to 128.
        uint32_t start = n->m_uOffset + n->m_uSize - bufferStart;
        if (item.m_uStride && start % item.m_uStride)
            start += item.m_uStride - start % item.m_uStride;
        start += bufferStart;
        Item* m = n->m_pNext;
        uint32_t cost = 0;
        for (;;) {
            // Back at the head, the limit is the end of the last buffer, as the head's own offset
            // is the lowest.
            const uint32_t limit = m == m_pHead ? m_pHead->m_uOffset + m_uTotalSize : m->m_uOffset;
            // The comparison comes first because alignment can push start past the limit, and the
            // unsigned difference would then wrap to a huge size.
            if (start < limit && limit - start >= item.m_uSize) {
                if (!bestN || cost < bestCost) {
                    bestN = n;
                    bestM = m;
                    bestCost = cost;
                }
                break;
            }
            if (m == m_pHead)
                break;
            cost += m->m_uScore;
            const Item* passed = m;
            m = m->m_pNext;
            // Give up once the cost passes a lock or the node just passed belongs to another
            // buffer, since an item can't span two buffers.
            if (cost > kLocked || passed->m_uBufferIndex != n->m_uBufferIndex)
                break;
        }
        // No place can beat a cost of zero, so the search ends early there.
        if ((bestN && bestCost == 0) || n->m_pNext == m_pHead)
            break;
    }
    // A cost this high means evicting something locked, which may still be needed this frame.
    if (!bestN || bestCost >= kLocked)
        return false;

    const uint32_t bufferStart = BufferStart(*bestN);
    uint32_t offset = bestN->m_uOffset + bestN->m_uSize - bufferStart;
    if (item.m_uStride && offset % item.m_uStride)
        offset += item.m_uStride - offset % item.m_uStride;
    item.m_uOffset = offset + bufferStart;
    item.m_bLoaded = true;
    item.m_pCache = this;
    item.m_uBufferIndex = bestN->m_uBufferIndex;
    item.m_iFrame = static_cast<int32_t>(m_uFrameCount);
    // A fresh item costs its own size to evict, so large uploads are kept in preference to small
    // ones of the same age.
    item.m_uScore = item.m_uSize + kLocked;
    // Each Free unlinks the node after bestN, which brings the next one up until bestM follows
    // directly.
    while (bestN->m_pNext != bestM)
        Free(*bestN->m_pNext);
    item.m_pPrev = bestN;
    item.m_pNext = bestM;
    bestN->m_pNext = &item;
    bestM->m_pPrev = &item;
    const uint32_t inside = item.m_uOffset - bufferStart;
    if (item.m_uStride && inside % item.m_uStride)
        lPrintfChannel(m_Name, "Alignment error: should be %d, is %d\n",
                       static_cast<int>(inside + item.m_uStride - inside % item.m_uStride), static_cast<int>(inside));
    return true;
}

void lrMemCachePC::Unlink(Item& item)
{
    item.m_pPrev->m_pNext = item.m_pNext;
    item.m_pNext->m_pPrev = item.m_pPrev;
    item.m_pNext = item.m_pPrev = nullptr;
}

// Gives the range back by leaving the ring. Size and stride stay, so the same item can be cached
// again.
void lrMemCachePC::Free(Item& item)
{
    const bool mine = L_ASSERT(item.m_pCache == this, "item->cache == this");
    const bool loaded = L_ASSERT(item.m_bLoaded, "item->loaded");
    if (!mine || !loaded || !item.m_pNext)
        return;
    Unlink(item);
    item.m_uScore = 0;
    item.m_bLoaded = false;
    item.m_uOffset = 0;
    item.m_pCache = nullptr;
}

void lrMemCachePC::FreeAll()
{
    if (!m_pHead)
        return;
    Item* node = m_pHead;
    do {
        // Read before Free, which clears the node's links.
        Item* next = node->m_pNext;
        // Size zero marks a sentinel. The head is one, so it survives and ends the loop.
        if (node->m_uSize != 0)
            Free(*node);
        node = next;
    } while (node != m_pHead);
}

// Takes off this frame's locks and lets the scores of unused items decay, so they become cheaper
// to evict. An item of 4096 bytes cached at frame 10 drops to 4096 at the first update, to 2048 at
// the second and to 1024 at the third.
void lrMemCachePC::Update()
{
    ++m_uFrameCount;
    if (!m_pHead)
        return;
    Item* node = m_pHead;
    do {
        if (node->m_uScore >= kLocked) {
            node->m_uScore -= kLocked;
        } else {
            const uint32_t age = m_uFrameCount - static_cast<uint32_t>(node->m_iFrame);
            node->m_uScore >>= age <= 1 ? 2 : 1;
        }
        node = node->m_pNext;
    } while (node != m_pHead);
    node = m_pHead;
    do {
        if (node->m_uScore >= kLocked)
            lPrintfChannel(m_Name, "Item still locked after update %x\n", node->m_uScore);
        node = node->m_pNext;
    } while (node != m_pHead);
}

namespace lRenderPC_Private {

namespace {

// Two buffers of each kind make 16 MB for vertices and 8 MB for indices.
constexpr uint32_t kVertexCacheBufferSize = 0x800000;
constexpr uint32_t kIndexCacheBufferSize = 0x400000;
constexpr uint32_t kCacheBuffersWanted = 2;
constexpr uint32_t kDynamicBufferSize = 0x100000;

// The type of the out pointer picks between the two overloads, so MakeCache can serve both kinds.
// Default-pool buffers must be released before the device is reset.
HRESULT CreateBuffer(IDirect3DDevice9* device, uint32_t size, DWORD usage, IDirect3DVertexBuffer9** out)
{
    return device->CreateVertexBuffer(size, usage, 0, D3DPOOL_DEFAULT, out, nullptr);
}

HRESULT CreateBuffer(IDirect3DDevice9* device, uint32_t size, DWORD usage, IDirect3DIndexBuffer9** out)
{
    return device->CreateIndexBuffer(size, usage, D3DFMT_INDEX16, D3DPOOL_DEFAULT, out, nullptr);
}

// Makes up to the wanted number of cache buffers, stopping at the first refusal, and their cache.
template <class Buffer>
lrMemCachePC* MakeCache(IDirect3DDevice9* device, uint32_t size, lArray<Buffer*>& buffers, const char* name,
                        const char* logText)
{
    for (uint32_t i = 0; i < kCacheBuffersWanted; ++i) {
        Buffer* b = nullptr;
        if (CreateBuffer(device, size, D3DUSAGE_WRITEONLY, &b) != D3D_OK)
            break;
        buffers.Append(b);
    }
    auto* cache = new lrMemCachePC;
    const auto count = static_cast<uint32_t>(buffers.Size());
    // The cache spans just the buffers that were made, so an item's m_uBufferIndex is also an
    // index into the array. With none, the cache still exists but refuses every item.
    cache->Init(0, size, count, name);
    lPrintfChannel("DX9", logText, static_cast<double>(count) * size / 1048576.0, static_cast<int>(count),
                   static_cast<int>(size / 1024), static_cast<int>(kCacheBuffersWanted));
    return cache;
}

template <class Buffer>
void ReleaseBuffers(lArray<Buffer*>& buffers)
{
    for (int i = buffers.Size() - 1; i >= 0; --i)
        buffers[i]->Release();
    buffers.Clear();
}

// Places the owner's data in the cache and uploads it when it is not resident already.
template <class Buffer>
bool CacheData(lrMemCachePC* cache, lArray<Buffer*>& buffers, lrMemCachePC::Item& item, uint32_t stride,
               uint32_t size, const void* data, bool (*checkLocked)(bool))
{
    if (!cache)
        return false;
    // The old range fits the old size and alignment, so it is given up before the new values are
    // stored.
    if (item.m_uSize != size || item.m_uStride != stride) {
        ReleaseCacheItem(item);
        item.m_uSize = size;
        item.m_uStride = stride;
    }
    // The data isn't compared. An owner whose bytes change at the same size and stride must
    // release the item first, or the old contents stay in use.
    if (cache->IsCached(item)) {
        checkLocked(cache->Cache(item));
        return true;
    }
    if (!cache->Cache(item))
        return false;
    const uint32_t bufferSize = cache->GetBufferSize();
    void* bytes = nullptr;
    // Offsets run through all buffers while Lock wants one within a single buffer: 0x900000 lies
    // in buffer 1 at 0x100000. This relies on the cache having base 0.
    if (buffers[static_cast<int>(item.m_uBufferIndex)]->Lock(item.m_uOffset % bufferSize, size, &bytes,
                                                              D3DLOCK_NOSYSLOCK) != D3D_OK) {
        cache->Free(item); // placed but empty would be drawn from as if it held the data
        return false;
    }
    std::memcpy(bytes, data, size);
    buffers[static_cast<int>(item.m_uBufferIndex)]->Unlock();
    return true;
}

} // namespace

void ReleaseCacheItem(lrMemCachePC::Item& item)
{
    // Free asserts that the item is placed, so an unplaced one only has its flag cleared.
    if (item.m_pCache && item.m_bLoaded)
        item.m_pCache->Free(item);
    else
        item.m_bLoaded = false;
}

bool CacheVertices(lrMemCachePC::Item& item, uint32_t stride, uint32_t size, const void* data)
{
    lrRenderModule& m = Module();
    return CacheData(m.m_pVertexCache, m.m_VertexCacheBuffers, item, stride, size, data,
                     [](bool locked) { return L_ASSERT(locked, "m_vertexCache->Cache( vertCacheId )"); });
}

bool CacheIndices(lrMemCachePC::Item& item, uint32_t indexSize, uint32_t size, const void* data)
{
    lrRenderModule& m = Module();
    return CacheData(m.m_pIndexCache, m.m_IndexCacheBuffers, item, indexSize, size, data,
                     [](bool locked) { return L_ASSERT(locked, "m_indexCache->Cache( indexCacheId )"); });
}

void ReleaseBufferCache()
{
    lrRenderModule& m = Module();
    ReleaseAndClear(m.m_pDynamicIndexBuffer);
    ReleaseAndClear(m.m_pDynamicVertexBuffer);
    ReleaseBuffers(m.m_IndexCacheBuffers);
    ReleaseBuffers(m.m_VertexCacheBuffers);
    delete m.m_pVertexCache; // frees every item, so each owner uploads again at its next use
    m.m_pVertexCache = nullptr;
    delete m.m_pIndexCache;
    m.m_pIndexCache = nullptr;
}

void MarkFrameEnd()
{
    lrRenderModule& m = Module();
    m.m_bDynamicVertexDiscard = true;
    m.m_bDynamicIndexDiscard = true;
    // Without this update everything cached would stay locked, and a full cache would refuse new
    // items.
    if (m.m_pIndexCache)
        m.m_pIndexCache->Update();
    if (m.m_pVertexCache)
        m.m_pVertexCache->Update();
}

} // namespace lRenderPC_Private

using namespace lRenderPC_Private;

void lRender::InitBufferCache()
{
    lrRenderModule& m = Module();
    IDirect3DDevice9* device = m.m_pDevice;
    if (!device)
        return;
    // Drops what an earlier call made, so this can run again on a new device.
    ReleaseBufferCache();
    m.m_pVertexCache = MakeCache(device, kVertexCacheBufferSize, m.m_VertexCacheBuffers, "VCache",
                                 "Vertex cache   : %.1fmb, %d buffers @ %dk (requested %d)\n");
    m.m_pIndexCache = MakeCache(device, kIndexCacheBufferSize, m.m_IndexCacheBuffers, "ICache",
                                "Index cache    : %.1fmb, %d buffers @ %dk (requested %d)\n");
    // Fewer cache buffers than wanted are accepted, but a missing dynamic buffer is an error.
    if (CreateBuffer(device, kDynamicBufferSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, &m.m_pDynamicVertexBuffer) !=
        D3D_OK)
        FatalError("lRender::InitBufferCache: CreateVertexBuffer for dynamic buffer failed\n");
    if (CreateBuffer(device, kDynamicBufferSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, &m.m_pDynamicIndexBuffer) !=
        D3D_OK)
        FatalError("lRender::InitBufferCache: CreateIndexBuffer for dynamic buffer failed\n");
    if (!m.m_pDynamicVertexBuffer || !m.m_pDynamicIndexBuffer)
        lPrintfChannel("DX9", "Failed to create dynamic buffers\n");
    m.m_uDynamicVertexPosition = 0;
    m.m_uDynamicIndexPosition = 0;
    m.m_bDynamicVertexDiscard = true;
    m.m_bDynamicIndexDiscard = true;
}

} // namespace Kelvane_lib
