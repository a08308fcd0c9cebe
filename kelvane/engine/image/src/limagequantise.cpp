/*
 * Reduces 32-bit pixels to a palette and writes palette indices. lImage_Quantise feeds the pixels
 * into a tree that branches on one bit of the four channels per level, merges sparsely used nodes
 * until the leaves fit the palette, and takes the mean colours of the leaves as entries.
 * WriteIndices then looks up the nearest entry per pixel; lImage_Palettise uses that step alone
 * with a palette it is given. The tree's nodes and sort arrays live in one arena and are dropped
 * together by Release, and Init must succeed before colours are added.
 */
#include "kelvane/image/limagequantise.h"

#include <algorithm>
#include <cstring>

namespace Kelvane_lib {

namespace {

inline uint32_t Channel(uint32_t argb, int c) { return (argb >> (24 - 8 * c)) & 0xFF; } // a, r, g, b

inline uint32_t LoadArgb(const uint8_t* p)
{
    // Assembled byte by byte, so alignment and host byte order do not matter: hex bytes 10 20 30
    // FF become 0xFF302010.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

lImageOctree::lImageOctree()
    : m_arena(65536, true), m_iDepth(kMaxDepth), m_iLeafCount(0), m_pReducible{}, m_pRoot(nullptr), m_order{}
{
}

lImageOctree::~lImageOctree() { Release(); }

lImageOctree::Node* lImageOctree::NewNode(int level)
{
    Node* node = static_cast<Node*>(m_arena.Alloc(sizeof(Node), alignof(Node)));
    // Just the level is set here. AddColour increments the counts and sums of a new node straight
    // away, so it relies on them starting at zero.
    if (node)
        node->m_uLevel = static_cast<uint8_t>(level);
    return node;
}

bool lImageOctree::Init()
{
    Release();
    m_iDepth = kMaxDepth;
    m_iLeafCount = 0;
    std::memset(m_pReducible, 0, sizeof(m_pReducible));
    std::memset(m_order, 0, sizeof(m_order));
    m_pRoot = NewNode(0);
    return m_pRoot != nullptr;
}

bool lImageOctree::AddColour(uint32_t argb)
{
    Node* node = m_pRoot;
    if (!node)
        return false;
    for (;;) {
        // Counted on the whole path and not just at the leaf, so an inner node can become a leaf
        // later with its totals ready.
        node->m_uPixelCount += 1;
        for (int c = 0; c < 4; ++c)
            node->m_uSum[c] += Channel(argb, c);
        if ((node->m_uFlags & kLeaf) || node->m_uLevel >= m_iDepth)
            return true;
        // Bit 15 - L of each channel, alpha most significant: 8-bit channels only branch from level 8.
        const int bit = 15 - node->m_uLevel;
        int index = 0;
        for (int c = 0; c < 4; ++c)
            index = (index << 1) | ((Channel(argb, c) >> bit) & 1);
        Node*& child = node->m_pChild[index];
        if (!child) {
            child = NewNode(node->m_uLevel + 1);
            if (!child)
                return false;
            if (child->m_uLevel >= m_iDepth) {
                child->m_uFlags |= kLeaf;
                ++m_iLeafCount;
            }
            ++node->m_uChildCount;
        }
        // Nodes are listed when a second child appears. Merging a node with a single child would
        // drop one leaf and add one, which gains nothing.
        if (node->m_uChildCount > 1 && !(node->m_uFlags & kListed)) {
            Node*& head = m_pReducible[node->m_uLevel];
            node->m_pPrev = nullptr;
            node->m_pNext = head;
            if (head)
                head->m_pPrev = node;
            head = node;
            node->m_uFlags |= kListed;
            m_order[node->m_uLevel].m_bValid = false;
        }
        node = child;
    }
}

void lImageOctree::Unlink(Node* node)
{
    if (!(node->m_uFlags & kListed))
        return;
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        m_pReducible[node->m_uLevel] = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    node->m_pNext = node->m_pPrev = nullptr;
    // Clearing the flag is also what tells Reduce to skip this node in an already sorted array,
    // which is not edited here.
    node->m_uFlags &= static_cast<uint8_t>(~kListed);
}

void lImageOctree::RemoveSubtree(Node* node)
{
    for (Node*& child : node->m_pChild) {
        if (!child)
            continue;
        RemoveSubtree(child);
        Unlink(child);
        if (child->m_uFlags & kLeaf)
            --m_iLeafCount;
        // The node's memory stays in the arena until Release, so sorted arrays that still hold its
        // address can go on reading its flag.
        child = nullptr;
    }
    node->m_uChildCount = 0;
}

bool lImageOctree::SortLevel(int level)
{
    Order& order = m_order[level];
    int count = 0;
    for (Node* n = m_pReducible[level]; n; n = n->m_pNext)
        ++count;
    // Reduce calls this for a non-empty list, so count is at least 1. The order is a snapshot of
    // the counts; lImage_Quantise adds its colours before the first Reduce, so they no longer
    // change.
    order.m_pNodes = static_cast<Node**>(m_arena.Alloc(sizeof(Node*) * count, alignof(Node*)));
    if (!order.m_pNodes)
        return false;
    count = 0;
    for (Node* n = m_pReducible[level]; n; n = n->m_pNext)
        order.m_pNodes[count++] = n;
    // Stable: among equal counts the list order, head first, is kept.
    std::stable_sort(order.m_pNodes, order.m_pNodes + count,
                     [](const Node* a, const Node* b) { return a->m_uPixelCount < b->m_uPixelCount; });
    order.m_iCount = count;
    order.m_iNext = 0;
    order.m_bValid = true;
    return true;
}

bool lImageOctree::Reduce()
{
    // Looks for the deepest level with a listed node. Nothing below that level branches, so a
    // chosen node with k children has k leaves beneath it.
    int level = m_iDepth - 1;
    while (level >= 0 && !m_pReducible[level])
        --level;
    if (level < 0)
        return false;
    // The smallest pixel count; on ties the one nearest the head, listed last.
    Order& order = m_order[level];
    if (!order.m_bValid && !SortLevel(level))
        return false;
    while (order.m_iNext < order.m_iCount && !(order.m_pNodes[order.m_iNext]->m_uFlags & kListed))
        ++order.m_iNext;
    if (order.m_iNext >= order.m_iCount)
        return false;
    Node* best = order.m_pNodes[order.m_iNext++];
    Unlink(best);
    RemoveSubtree(best);
    best->m_uFlags |= kLeaf;
    // One leaf replaces those removed: a node with 3 children lowers the count by 2. A reduction
    // can overshoot its goal: 257 leaves less 15 leave 242.
    ++m_iLeafCount;
    // Nothing deeper branches any more, so the tree is cut one level below the merged node:
    // merging at level 12 sets the depth to 13, where AddColour and Collect then stop.
    if (best->m_uLevel < m_iDepth - 1)
        m_iDepth = best->m_uLevel + 1;
    return true;
}

void lImageOctree::Collect(const Node* node, uint32_t* palette, int entries, int* count) const
{
    if (*count >= entries)
        return;
    if ((node->m_uFlags & kLeaf) || node->m_uLevel == m_iDepth) {
        uint32_t argb = 0;
        // Integer mean per channel, rounded down; a sum of 21 over 2 pixels gives 10. Nodes are
        // counted as soon as they are created, so the divisor is not 0.
        for (int c = 0; c < 4; ++c)
            argb = (argb << 8) | static_cast<uint32_t>(node->m_uSum[c] / node->m_uPixelCount);
        palette[(*count)++] = argb;
        return;
    }
    for (const Node* child : node->m_pChild)
        if (child)
            Collect(child, palette, entries, count);
}

int lImageOctree::CollectPalette(uint32_t* palette, int entries) const
{
    int count = 0;
    if (m_pRoot && m_pRoot->m_uPixelCount)
        Collect(m_pRoot, palette, entries, &count);
    return count;
}

void lImageOctree::Release()
{
    m_arena.Release(nullptr);
    m_arena.FreeUnusedBlocks();
    // With the root null, AddColour returns false and CollectPalette returns 0 until Init is
    // called again.
    m_pRoot = nullptr;
    std::memset(m_pReducible, 0, sizeof(m_pReducible));
    std::memset(m_order, 0, sizeof(m_order));
    m_iLeafCount = 0;
}

uint32_t lImage_FindNearestColour(const uint32_t* palette, uint32_t entries, uint32_t alpha, uint32_t red,
                                  uint32_t green, uint32_t blue)
{
    uint32_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t e = palette[i];
        const int32_t da = static_cast<int32_t>(Channel(e, 0)) - static_cast<int32_t>(alpha);
        const int32_t dr = static_cast<int32_t>(Channel(e, 1)) - static_cast<int32_t>(red);
        const int32_t dg = static_cast<int32_t>(Channel(e, 2)) - static_cast<int32_t>(green);
        const int32_t db = static_cast<int32_t>(Channel(e, 3)) - static_cast<int32_t>(blue);
        const uint32_t d = static_cast<uint32_t>(da * da + dr * dr + dg * dg + db * db);
        if (d == 0)
            return i;
        // Strictly smaller, so the lowest index wins a tie. The largest possible distance is 4 *
        // 255 * 255 = 260100, and an empty palette yields index 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

namespace {

void WriteIndices(const uint8_t* source, uint32_t height, uint32_t paletteBits, uint8_t* target, uint32_t targetPitch,
                  const uint32_t* palette, uint32_t entries, uint32_t sourcePitch, uint32_t width)
{
    const uint32_t mask = (1u << paletteBits) - 1u;
    const uint32_t perByte = 8 / paletteBits;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = source + static_cast<size_t>(y) * sourcePitch;
        uint8_t* out = target + static_cast<size_t>(y) * targetPitch;
        // Indices are merged with OR below, so the bytes in use must start at zero; 5 pixels of 4
        // bits clear (20 + 7) / 8 = 3 bytes.
        std::memset(out, 0, (static_cast<size_t>(width) * paletteBits + 7) / 8);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t argb = LoadArgb(in + 4 * static_cast<size_t>(x));
            const uint32_t index = lImage_FindNearestColour(palette, entries, Channel(argb, 0), Channel(argb, 1),
                                                            Channel(argb, 2), Channel(argb, 3));
            // Most significant bits first: the first pixel of a byte is in its top bit or nibble.
            const uint32_t shift = 8 - paletteBits * (x % perByte + 1);
            out[x / perByte] |= static_cast<uint8_t>((index & mask) << shift);
        }
    }
}

} // namespace

void lImage_Palettise(const uint8_t* source, uint32_t height, uint32_t paletteBits, uint8_t* target,
                      uint32_t targetPitch, const uint32_t* palette, uint32_t sourcePitch, uint32_t width)
{
    if (paletteBits != 1 && paletteBits != 4 && paletteBits != 8)
        return;
    // The palette must hold 2 to the power of paletteBits entries, since the search reads that
    // many.
    WriteIndices(source, height, paletteBits, target, targetPitch, palette, 1u << paletteBits, sourcePitch, width);
}

void lImage_Quantise(uint32_t paletteBits, uint8_t* target, uint32_t targetPitch, uint32_t* palette,
                     uint32_t paletteBytes, const uint8_t* source, uint32_t sourcePitch, uint32_t width,
                     uint32_t height)
{
    if (paletteBits != 1 && paletteBits != 4 && paletteBits != 8)
        return;
    const uint32_t entries = 1u << paletteBits;
    // 64 palette bytes at 8 bits leave room for 16 entries, not 256.
    const uint32_t room = paletteBytes / 4 < entries ? paletteBytes / 4 : entries;
    lImageOctree tree;
    bool ok = tree.Init();
    for (uint32_t y = 0; ok && y < height; ++y) {
        const uint8_t* in = source + static_cast<size_t>(y) * sourcePitch;
        for (uint32_t x = 0; ok && x < width; ++x)
            ok = tree.AddColour(LoadArgb(in + 4 * static_cast<size_t>(x)));
    }
    while (tree.GetLeafCount() > static_cast<int>(entries) && tree.Reduce()) {
    }
    // If a node could not be allocated the palette is opaque black throughout, and the search then
    // gives index 0 for the pixels.
    const uint32_t used = ok ? static_cast<uint32_t>(tree.CollectPalette(palette, static_cast<int>(room))) : 0;
    for (uint32_t i = used; i < room; ++i)
        palette[i] = 0xFF000000u;
    tree.Release();
    // Entries beyond the palette bytes do not exist: search only those there.
    WriteIndices(source, height, paletteBits, target, targetPitch, palette, room, sourcePitch, width);
}

} // namespace Kelvane_lib
