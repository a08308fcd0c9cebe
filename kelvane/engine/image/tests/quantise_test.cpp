#include "kelvane/image/limagequantise.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace Kelvane_lib;

namespace {

std::vector<uint8_t> Pixels(const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> bytes;
    for (uint32_t c : argb)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(c >> (8 * b)));
    return bytes;
}

} // namespace

TEST(Quantise, FewColoursAreReproducedExactly)
{
    // 200 distinct colours, alpha included, each used once or twice.
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 200; ++i)
        colours.push_back((i * 0x01030507u) ^ (i << 24));
    colours.push_back(colours[7]);
    colours.push_back(0x40FF0000u); // differs from the next only in alpha
    colours.push_back(0x41FF0000u);
    const std::vector<uint8_t> src = Pixels(colours);
    const uint32_t width = static_cast<uint32_t>(colours.size());
    std::vector<uint8_t> indices(width);
    std::vector<uint32_t> palette(256, 0x12345678u);
    lImage_Quantise(8, indices.data(), width, palette.data(), 1024, src.data(), width * 4, width, 1);
    const std::set<uint32_t> distinct(colours.begin(), colours.end());
    for (uint32_t i = 0; i < width; ++i)
        ASSERT_EQ(palette[indices[i]], colours[i]) << i;
    for (size_t i = distinct.size(); i < 256; ++i)
        ASSERT_EQ(palette[i], 0xFF000000u) << i;
    // The palette maps its own colours onto themselves.
    std::vector<uint8_t> again(distinct.size());
    const std::vector<uint8_t> own = Pixels(std::vector<uint32_t>(palette.begin(), palette.begin() + distinct.size()));
    lImage_Palettise(own.data(), 1, 8, again.data(), 256, palette.data(), 1024, static_cast<uint32_t>(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i)
        ASSERT_EQ(again[i], i);
}

TEST(Quantise, ManyColoursReduceToThePaletteAndMapToTheirNearest)
{
    std::vector<uint32_t> colours;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            colours.push_back(0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | ((x + y) * 2));
    const std::vector<uint8_t> src = Pixels(colours);
    std::vector<uint8_t> indices(64 * 64);
    std::vector<uint32_t> palette(256);
    lImage_Quantise(8, indices.data(), 64, palette.data(), 1024, src.data(), 64 * 4, 64, 64);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        ASSERT_EQ(indices[i], lImage_FindNearestColour(palette.data(), 256, c >> 24, (c >> 16) & 255,
                                                       (c >> 8) & 255, c & 255));
    }
    const std::set<uint32_t> used(palette.begin(), palette.end());
    EXPECT_GT(used.size(), 200u);
}

TEST(Quantise, OneColourToOneBitAndPackingOfShortRows)
{
    const std::vector<uint8_t> src = Pixels(std::vector<uint32_t>(9, 0x80112233u));
    std::vector<uint8_t> bits(3 * 2, 0xFF);
    uint32_t palette[2] = {};
    lImage_Quantise(1, bits.data(), 2, palette, 8, src.data(), 12, 3, 3);
    EXPECT_EQ(palette[0], 0x80112233u);
    EXPECT_EQ(palette[1], 0xFF000000u);
    EXPECT_EQ(bits, (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF})); // one-byte rows, pitch 2

    // Four bits: the first pixel in the high nibble, an odd last pixel leaves the low nibble 0.
    const uint32_t pal16[16] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u};
    const std::vector<uint8_t> row = Pixels({0xFFFFFFFFu, 0xFFFF0000u, 0xFFFFFFFFu});
    uint8_t nibbles[3] = {0xEE, 0xEE, 0xEE};
    lImage_Palettise(row.data(), 1, 4, nibbles, 2, pal16, 12, 3);
    EXPECT_EQ(nibbles[0], 0x12);
    EXPECT_EQ(nibbles[1], 0x10);
    EXPECT_EQ(nibbles[2], 0xEE);

    // One bit: most significant first, only the index's lowest bit stored, partial byte padded with 0.
    const uint32_t pal2[2] = {0xFF000000u, 0xFFFFFFFFu};
    const std::vector<uint8_t> mono = Pixels({0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u,
                                              0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
    uint8_t packed[2] = {0xEE, 0xEE};
    lImage_Palettise(mono.data(), 1, 1, packed, 2, pal2, 40, 10);
    EXPECT_EQ(packed[0], 0xB1);
    EXPECT_EQ(packed[1], 0xC0);
}

TEST(Quantise, NearestColourTakesTheFirstOfEquals)
{
    const uint32_t palette[4] = {0xFF100000u, 0xFF000010u, 0xFF0000FFu, 0xFF0000FFu};
    EXPECT_EQ(lImage_FindNearestColour(palette, 4, 0xFF, 0x08, 0, 0x08), 0u); // 0 and 1 both at 128
    EXPECT_EQ(lImage_FindNearestColour(palette, 4, 0xFF, 0, 0, 0xFF), 2u);    // exact: the first
    EXPECT_EQ(lImage_FindNearestColour(palette, 0, 0xFF, 0, 0, 0), 0u);
}

TEST(Quantise, ReductionFoldsTheSmallestNodeOfTheDeepestLevel)
{
    // Two pairs that differ only in the lowest blue bit, each pair below its own level-15 node.
    const uint32_t p1 = 0xFF000000u, p2 = 0xFF000001u, q1 = 0xFF0000F0u, q2 = 0xFF0000F1u;
    {
        lImageOctree tree;
        ASSERT_TRUE(tree.Init());
        for (uint32_t c : {p1, p1, p1, p2, p2, p2, q1, q2})
            ASSERT_TRUE(tree.AddColour(c));
        EXPECT_EQ(tree.GetLeafCount(), 4);
        ASSERT_TRUE(tree.Reduce()); // the q pair holds fewer pixels
        EXPECT_EQ(tree.GetLeafCount(), 3);
        EXPECT_EQ(tree.GetDepth(), 16);
        uint32_t palette[4] = {};
        ASSERT_EQ(tree.CollectPalette(palette, 4), 3);
        EXPECT_EQ(palette[0], p1);
        EXPECT_EQ(palette[1], p2);
        EXPECT_EQ(palette[2], 0xFF0000F0u); // (0xF0 + 0xF1) / 2, truncated
    }
    {
        // Equal counts: the node listed last (nearest the head) goes first.
        lImageOctree tree;
        ASSERT_TRUE(tree.Init());
        for (uint32_t c : {q1, q2, p1, p2})
            tree.AddColour(c);
        ASSERT_TRUE(tree.Reduce());
        uint32_t palette[4] = {};
        ASSERT_EQ(tree.CollectPalette(palette, 4), 3);
        EXPECT_EQ(palette[0], p1);
        EXPECT_EQ(palette[1], q1);
        EXPECT_EQ(palette[2], q2);
        // Then the other pair, then the level-8 node that joins them, which lowers the depth to 9.
        ASSERT_TRUE(tree.Reduce());
        ASSERT_TRUE(tree.Reduce());
        EXPECT_EQ(tree.GetLeafCount(), 1);
        EXPECT_EQ(tree.GetDepth(), 9);
        ASSERT_EQ(tree.CollectPalette(palette, 4), 1);
        EXPECT_EQ(palette[0], 0xFF000078u);
        ASSERT_FALSE(tree.Reduce()); // the root chain has nothing left to fold
    }
}
