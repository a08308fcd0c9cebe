/*
 * Checks the size arithmetic of images, the layout of their single data block and the lookups in
 * the format tables. Level sides, row pitches and level sizes come from static functions that need
 * no image. The constructor uses the same sizes to lay out the palette and the levels, and Set
 * instead takes a block that the caller has allocated. Requests outside the valid range must give
 * null, zero or a saturated size.
 */
#include "kelvane/image/limage.h"

#include "kelvane/platform/lmemory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kelvane_lib;
using F = lImageFormat;

TEST(Image, LevelSizes)
{
    struct Case {
        F format;
        uint32_t width, height, level;
        uint32_t levelWidth, levelHeight, pitch;
        uint64_t size;
    };
    // Size is not always pitch times height. PAL_4 at 3 x 3 has rows of 12 bits, a pitch of 2
    // bytes, but the level is 36 bits, or 5 bytes rather than 6. Block formats report a pitch of 0
    // and count whole 4 x 4 blocks: DXT5 at 5 x 3 takes 2 * 1 * 16 = 32.
    const Case cases[] = {
        {F::ARGB_8888, 1, 1, 9, 1, 1, 4, 4},       // levels never drop below one pixel
        {F::ARGB_8888, 1, 1, 40, 1, 1, 4, 4},      // a shift of 32 or more gives 1, not a wrapped side
        {F::ARGB_8888, 256, 64, 7, 2, 1, 8, 8},
        {F::ARGB_8888, 256, 64, 8, 1, 1, 4, 4},
        {F::RGB_888, 5, 3, 0, 5, 3, 15, 45},
        {F::RGB_565, 3, 1, 0, 3, 1, 6, 6},
        {F::COMP_DXT1, 1, 1, 0, 1, 1, 0, 8},       // one whole block
        {F::COMP_DXT1, 8, 8, 3, 1, 1, 0, 8},
        {F::COMP_DXT5, 5, 3, 0, 5, 3, 0, 32},      // 2 x 1 blocks
        {F::COMP_DXT3, 4, 4, 0, 4, 4, 0, 16},
        {F::PAL_8, 16, 16, 0, 16, 16, 16, 256},
        {F::PAL_4, 1, 2, 0, 1, 2, 1, 1},
        {F::PAL_4, 2, 2, 0, 2, 2, 1, 2},
        {F::PAL_4, 3, 3, 0, 3, 3, 2, 5},           // whole-level bits rounded once
        {F::PAL_1, 9, 2, 0, 9, 2, 2, 3},
        {F::UNKNOWN, 4, 4, 0, 4, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << lImageFormat_GetName(c.format) << " " << c.width << "x" << c.height
                                        << " level " << c.level);
        EXPECT_EQ(lImage::LevelSide(c.width, c.level), c.levelWidth);
        EXPECT_EQ(lImage::LevelSide(c.height, c.level), c.levelHeight);
        // RowPitch takes the side already reduced to the level, while LevelSize takes the base
        // size and reduces it itself.
        EXPECT_EQ(lImage::RowPitch(c.format, c.levelWidth), c.pitch);
        EXPECT_EQ(lImage::LevelSize(c.format, c.width, c.height, 0, c.level), c.size);
    }
}

TEST(Image, BlockLayoutPaletteFirstThenLevelsLargestFirst)
{
    lImage image(16, 16, 2, F::PAL_8);
    ASSERT_NE(image.GetLevelData(0), nullptr);
    EXPECT_EQ(image.GetPaletteSize(), 1024u);
    // The palette is 256 entries of 4 bytes; the levels are 16 x 16 and 8 x 8 at one byte per
    // pixel.
    EXPECT_EQ(image.GetDataSize(), 1024u + 256 + 64);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(image.GetPalette()) + 1024, image.GetLevelData(0));
    EXPECT_EQ(image.GetLevelData(0) + 256, image.GetLevelData(1));
    EXPECT_EQ(image.GetLevelData(2), nullptr);

    lImage::LevelInfo info;
    ASSERT_TRUE(image.GetLevel(1, &info));
    EXPECT_EQ(info.m_pData, image.GetLevelData(1));
    EXPECT_EQ(info.m_uSize, 64u);
    EXPECT_EQ(info.m_pPalette, image.GetPalette());
    EXPECT_EQ(info.m_uPaletteSize, 1024u);
    EXPECT_EQ(info.m_eFormat, F::PAL_8);
    EXPECT_EQ(info.m_uWidth, 8u);
    EXPECT_EQ(info.m_uHeight, 8u);
    EXPECT_EQ(info.m_uPitch, 8u);

    // Filling the struct first proves that a refused level clears it, rather than leaving the
    // caller's old pointers and sizes in place.
    std::memset(&info, 0xAB, sizeof(info));
    EXPECT_FALSE(image.GetLevel(2, &info));
    const lImage::LevelInfo zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof(info)), 0);

    // More levels than the size needs are kept as asked: ten levels of one 4-byte pixel.
    lImage one(1, 1, 10, F::ARGB_8888);
    EXPECT_EQ(one.GetDataSize(), 40u);
    EXPECT_EQ(one.GetPalette(), nullptr);
    EXPECT_EQ(one.GetPaletteSize(), 0u);
}

TEST(Image, SetStoresDescriptorFieldsAndTakesTheBlock)
{
    lImage image;
    EXPECT_EQ(image.GetFormat(), F::UNKNOWN);
    EXPECT_EQ(image.GetMipCount(), 0u);
    EXPECT_EQ(image.GetLevelData(0), nullptr);

    // Set takes over the block, so the test does not free it. The count 64 has its lower six bits
    // clear and is stored as 0.
    image.Set(4, 2, 64, F::RGB_565, lPlatform_MemAlloc(16));
    EXPECT_EQ(image.GetMipCount(), 0u); // six bits
    // Levels of 4 x 2, 2 x 1 and 1 x 1 at two bytes per pixel.
    image.Set(4, 2, 3, F::RGB_565, lPlatform_MemAlloc(16 + 4 + 2));
    EXPECT_EQ(image.GetMipCount(), 3u);
    EXPECT_EQ(image.GetFormat(), F::RGB_565);
    EXPECT_EQ(image.GetWidth(), 4u);
    EXPECT_EQ(image.GetHeight(), 2u);
    EXPECT_EQ(image.GetDepth(), 0u);
    EXPECT_STREQ(image.GetFormatName(), "RGB_565");
    EXPECT_EQ(image.GetBitsPerPixel(), 16u);
    EXPECT_EQ(image.GetChannelBits(lImageChannel::G), 6u);
}

TEST(Image, SizesThatDoNotFitAreRefusedNotWrapped)
{
    // The true size is close to 2^66 bytes, so the result saturates at the 64-bit maximum.
    EXPECT_EQ(lImage::LevelSize(F::ARGB_8888, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0), UINT64_MAX);
    EXPECT_EQ(lImage::LevelSize(F::ARGB_8888, 65536, 65536, 0, 0), uint64_t(1) << 34);
    // 2^34 bytes fits the 64-bit result but would wrap to 0 in 32 bits. The constructor leaves the
    // image without data instead.
    lImage huge(65536, 65536, 1, F::ARGB_8888);
    EXPECT_EQ(huge.GetLevelData(0), nullptr);
}

TEST(ImageFormat, QueriesOutsideTheTableAnswerZero)
{
    EXPECT_STREQ(lImageFormat_GetName(static_cast<F>(200)), "UNKNOWN");
    EXPECT_STREQ(lImageFormat_GetName(F::RGBE_8888), "RGBE_8888");
    EXPECT_STREQ(lImageFormat_GetName(F::COMP_DXT3), "COMP_DXT3");
    EXPECT_EQ(lImageFormat_GetBitsPerPixel(static_cast<F>(44)), 0u);
    EXPECT_EQ(lImageFormat_GetChannelBits(F::RGBA_8888, static_cast<lImageChannel>(14)), 0u);
    EXPECT_EQ(lImageFormat_GetChannelShift(F::RGBA_8888, static_cast<lImageChannel>(14)), 0u);
    // Format names list channels from the highest bits down, so R of RGBA sits in the top byte.
    EXPECT_EQ(lImageFormat_GetChannelShift(F::RGBA_8888, lImageChannel::R), 24u);
    EXPECT_EQ(lImageFormat_GetFlags(F::COMP_DXT1), lImageFormatFlag_Compressed);
    EXPECT_EQ(lImageFormat_GetFlags(static_cast<F>(300)), 0u);
    EXPECT_STREQ(lImageChannel_Names[13], "EXPONENT");
    EXPECT_STREQ(lImageComponent_Names[3], "FLOAT");
}
