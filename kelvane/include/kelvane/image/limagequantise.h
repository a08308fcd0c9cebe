// Colour quantiser and palette mapping for palettised targets: an octree over ARGB builds a palette of
// 2, 16 or 256 colours, and every pixel is replaced by the index of its nearest palette colour.
#pragma once

#include "kelvane/platform/lscratcharena.h"

#include <cstdint>

namespace Kelvane_lib {

class lImageOctree {
public:
    struct Node {
        uint8_t m_uLevel;
        uint8_t m_uFlags; // kLeaf, kListed
        uint8_t m_uChildCount;
        uint32_t m_uPixelCount;
        // 64-bit sums: 32 bits wrap once a node holds more than 16843009 pixels of a bright channel.
        uint64_t m_uSum[4]; // alpha, red, green, blue
        Node* m_pChild[16];
        Node* m_pNext;
        Node* m_pPrev;
    };
    enum : uint8_t { kLeaf = 1u << 0, kListed = 1u << 1 };
    static constexpr int kMaxDepth = 16;

    lImageOctree();
    ~lImageOctree();
    lImageOctree(const lImageOctree&) = delete;
    lImageOctree& operator=(const lImageOctree&) = delete;

    // False when the arena cannot give a node.
    bool Init();
    bool AddColour(uint32_t argb);
    // Folds the smallest reducible node of the deepest level into a leaf; false when none is left.
    bool Reduce();
    // Writes at most `entries` colours and returns how many; the caller fills the rest.
    int CollectPalette(uint32_t* palette, int entries) const;
    void Release();

    int GetLeafCount() const { return m_iLeafCount; }
    int GetDepth() const { return m_iDepth; }

private:
    Node* NewNode(int level);
    void RemoveSubtree(Node* node);
    void Unlink(Node* node);
    void Collect(const Node* node, uint32_t* palette, int entries, int* count) const;

    // Each level's reducible nodes in the order reductions take them (smallest count first, the most
    // recently listed first among equals), sorted once instead of searched at every reduction; stale
    // when a node was listed since.
    struct Order {
        Node** m_pNodes;
        int m_iCount;
        int m_iNext;
        bool m_bValid;
    };
    bool SortLevel(int level);

    lScratchArena m_arena;
    int m_iDepth;
    int m_iLeafCount;
    Node* m_pReducible[kMaxDepth];
    Node* m_pRoot;
    Order m_order[kMaxDepth];
};

// Builds a palette of 2^bits entries (at most paletteBytes / 4 are written; the rest of them opaque black)
// from ARGB_8888 pixels and writes the indices, most significant bits first for 1 and 4 bits.
void lImage_Quantise(uint32_t paletteBits, uint8_t* target, uint32_t targetPitch, uint32_t* palette,
                     uint32_t paletteBytes, const uint8_t* source, uint32_t sourcePitch, uint32_t width,
                     uint32_t height);
// Writes the index of the nearest palette colour of every pixel; the palette is left as it is.
void lImage_Palettise(const uint8_t* source, uint32_t height, uint32_t paletteBits, uint8_t* target,
                      uint32_t targetPitch, const uint32_t* palette, uint32_t sourcePitch, uint32_t width);
// Index of the nearest entry by squared ARGB distance, the first of equals; 0 for an empty palette.
uint32_t lImage_FindNearestColour(const uint32_t* palette, uint32_t entries, uint32_t alpha, uint32_t red,
                                  uint32_t green, uint32_t blue);

} // namespace Kelvane_lib
