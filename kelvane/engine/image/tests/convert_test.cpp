#include "kelvane/image/limage.h"

#include "kelvane/platform/lassert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

using namespace Kelvane_lib;
using F = lImageFormat;

namespace {

std::unique_ptr<lImage> Argb(uint32_t w, uint32_t h, uint32_t mips, const std::vector<uint32_t>& level0)
{
    auto image = std::make_unique<lImage>(w, h, mips, F::ARGB_8888);
    std::memset(image->GetLevelData(0), 0, image->GetDataSize());
    std::memcpy(image->GetLevelData(0), level0.data(), 4 * level0.size());
    return image;
}

uint32_t PixelArgb(const lImage& image, uint32_t level, uint32_t x, uint32_t y)
{
    lImage::LevelInfo info;
    EXPECT_TRUE(image.GetLevel(level, &info));
    uint32_t v;
    std::memcpy(&v, info.m_pData + y * info.m_uPitch + 4 * x, 4);
    return v;
}

uint32_t Pixel16(const lImage& image, uint32_t x, uint32_t y)
{
    const uint8_t* p = image.GetLevelData(0) + 2 * (y * image.GetWidth() + x);
    return p[0] | p[1] << 8;
}

} // namespace

TEST(Convert, DitherSpreadsTheErrorOfDroppedBits)
{
    // 0x84 is 16.05 steps of 31 in red and blue and 32.6 of 63 in green; alpha has nowhere to go.
    const uint32_t n = 64;
    auto image = Argb(n, n, 1, std::vector<uint32_t>(n * n, 0x80848484u));
    std::unique_ptr<lImage> plain(image->Convert(n, n, 1, F::RGB_565, 2, 0, 0, nullptr));
    std::unique_ptr<lImage> dithered(image->Convert(n, n, 1, F::RGB_565, 2, 0, 1, nullptr));
    ASSERT_TRUE(plain && dithered);
    std::set<uint32_t> reds, greens;
    double redSum = 0, greenSum = 0;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            EXPECT_EQ(Pixel16(*plain, x, y), (16u << 11) | (32u << 5) | 16u);
            const uint32_t p = Pixel16(*dithered, x, y);
            reds.insert(p >> 11);
            greens.insert((p >> 5) & 63);
            redSum += p >> 11;
            greenSum += (p >> 5) & 63;
        }
    // The levels average out near the source value (some error leaves at the edges), without the
    // one-step loss that 16/31 as a single would give.
    EXPECT_EQ(reds, (std::set<uint32_t>{16, 17}));
    EXPECT_EQ(greens, (std::set<uint32_t>{32, 33}));
    EXPECT_NEAR(redSum / (n * n), 0x84 * 31 / 255.0, 0.02);
    EXPECT_NEAR(greenSum / (n * n), 0x84 * 63 / 255.0, 0.05);
}

TEST(Convert, ChannelsFilledAndMapped)
{
    // RGB_888 to ARGB_8888: alpha is filled with 1.0.
    lImage rgb(2, 1, 1, F::RGB_888);
    const uint8_t bytes[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    std::memcpy(rgb.GetLevelData(0), bytes, 6);
    std::unique_ptr<lImage> argb(rgb.Convert(F::ARGB_8888));
    ASSERT_TRUE(argb);
    EXPECT_EQ(PixelArgb(*argb, 0, 0, 0), 0xFF302010u);
    EXPECT_EQ(PixelArgb(*argb, 0, 1, 0), 0xFF605040u);

    // Red and blue swapped; green fed from kind 20, which counts as "X" and takes its fill.
    lImageChannelMap map = *lImageChannelMap_GetDefault();
    map.m_iSourceKind[static_cast<int>(lImageChannel::R)] = static_cast<int>(lImageChannel::B);
    map.m_iSourceKind[static_cast<int>(lImageChannel::B)] = static_cast<int>(lImageChannel::R);
    map.m_iSourceKind[static_cast<int>(lImageChannel::G)] = 20;
    map.m_fFill[static_cast<int>(lImageChannel::X)] = 0.5f;
    std::unique_ptr<lImage> swapped(argb->Convert(F::ARGB_8888, &map));
    ASSERT_TRUE(swapped);
    EXPECT_EQ(PixelArgb(*swapped, 0, 0, 0), 0xFF107F30u);

    // Alpha dropped going to RGB_565 and back filled with 1.0 again.
    std::unique_ptr<lImage> rgb565(argb->Convert(F::RGB_565));
    ASSERT_TRUE(rgb565);
    std::unique_ptr<lImage> back(rgb565->Convert(F::ARGB_8888));
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelArgb(*back, 0, 0, 0) >> 24, 0xFFu);
}

TEST(Convert, MipChainBuiltByHalvingWithTheSameFilter)
{
    // Triangle at half size weights the reflected left edge: [0, 1] becomes 0.625.
    auto image = Argb(2, 2, 1, {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu});
    std::unique_ptr<lImage> chain(image->Convert(2, 2, 9, F::ARGB_8888, 2, 0, 1, nullptr));
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->GetMipCount(), 9u);
    EXPECT_EQ(PixelArgb(*chain, 0, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelArgb(*chain, 1, 0, 0), 0xFF9F9F9Fu); // floor(0.625 x 255) = 159
    for (uint32_t level = 2; level < 9; ++level)
        EXPECT_EQ(PixelArgb(*chain, level, 0, 0), 0xFF9F9F9Fu) << level;

    // Rebuilding: from the last level nothing changes; past the mip count it refuses.
    std::vector<uint8_t> before(chain->GetLevelData(0), chain->GetLevelData(0) + chain->GetDataSize());
    EXPECT_TRUE(chain->FilterLevels(9, 2, 0, 1));
    EXPECT_FALSE(chain->FilterLevels(10, 2, 0, 1));
    EXPECT_EQ(std::memcmp(before.data(), chain->GetLevelData(0), before.size()), 0);
    std::memset(chain->GetLevelData(1), 0, 4);
    EXPECT_TRUE(chain->FilterLevels(0, 2, 0, 1));
    EXPECT_EQ(PixelArgb(*chain, 1, 0, 0), 0xFF9F9F9Fu);

    // A reduction to an arbitrary size.
    std::unique_ptr<lImage> wide(image->Convert(5, 3, 1, F::ARGB_8888, 2, 0, 1, nullptr));
    ASSERT_TRUE(wide);
    EXPECT_EQ(PixelArgb(*wide, 0, 0, 0), 0xFF4C4C4Cu); // 0.7 of pixel 0 and 0.3 of pixel 1, reflected
    EXPECT_EQ(PixelArgb(*wide, 0, 4, 2), 0xFFFFFFFFu);
}

TEST(Convert, PalettisedTargetsKeepOnePaletteAcrossLevels)
{
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 64; ++i)
        colours.push_back(0xFF000000u | (i * 4) << 16 | (255 - i * 4));
    auto image = Argb(8, 8, 2, colours);
    ASSERT_TRUE(image->FilterLevels(0, 2, 0, 0));
    std::unique_ptr<lImage> pal(image->Convert(8, 8, 2, F::PAL_8, 2, 0, 1, nullptr));
    ASSERT_TRUE(pal);
    const uint32_t* palette = pal->GetPalette();
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(palette[pal->GetLevelData(0)[i]], colours[i]);
    for (uint32_t i = 64; i < 256; ++i)
        ASSERT_EQ(palette[i], 0xFF000000u);
    // Level 1 holds colours that are not in the palette: each maps to its nearest entry.
    const std::set<uint32_t> levelOne(reinterpret_cast<const uint32_t*>(image->GetLevelData(1)),
                                      reinterpret_cast<const uint32_t*>(image->GetLevelData(1)) + 16);
    std::set<uint32_t> mapped;
    for (uint32_t i = 0; i < 16; ++i)
        mapped.insert(palette[pal->GetLevelData(1)[i]]);
    EXPECT_FALSE(mapped.empty());
    for (uint32_t c : mapped)
        EXPECT_TRUE(std::find(colours.begin(), colours.end(), c) != colours.end());

    // Back to ARGB_8888 through the palette.
    std::unique_ptr<lImage> back(pal->Convert(F::ARGB_8888));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::memcmp(back->GetLevelData(0), image->GetLevelData(0), 256), 0);
}

TEST(Convert, SubByteLevelsStayInsideTheirBytes)
{
    // A 3x3 PAL_4 level holds 5 bytes, not 3 rows at a pitch of 2: the last pixel has no byte to live in.
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 9; ++i)
        colours.push_back(0xFF000000u | i * 0x1F0000u);
    auto image = Argb(3, 3, 1, colours);
    std::unique_ptr<lImage> pal(image->Convert(F::PAL_4));
    ASSERT_TRUE(pal);
    EXPECT_EQ(pal->GetLevelSize(0), 5u);
    std::unique_ptr<lImage> back(pal->Convert(F::ARGB_8888));
    ASSERT_TRUE(back);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(PixelArgb(*back, 0, i % 3, i / 3), colours[i]) << i;

    // Indices past the palette take its last entry; a palette under 4 bytes expands to zeros.
    uint8_t indices[2] = {0x05, 0x10};
    uint32_t two[2] = {0xFF0000FFu, 0xFF00FF00u};
    uint32_t out[4] = {};
    const lImage::LevelInfo source = {indices, 2, two, 8, F::PAL_4, 2, 2, 1};
    const lImage::LevelInfo target = {reinterpret_cast<uint8_t*>(out), 16, nullptr, 0, F::ARGB_8888, 2, 2, 8};
    lImage::ConvertLevel(target, source, 0, 0, 0, false, nullptr);
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[1], 0xFF00FF00u);
    EXPECT_EQ(out[2], 0xFF00FF00u);
    EXPECT_EQ(out[3], 0xFF0000FFu);
    const lImage::LevelInfo tiny = {indices, 2, two, 3, F::PAL_4, 2, 2, 1};
    lImage::ConvertLevel(target, tiny, 0, 0, 0, false, nullptr);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0u);
}

TEST(Convert, BlockCompressedSourcesDecodeTheirBlocks)
{
    // DXT1, four colours: red, blue and the two thirds between them; rows use indices 0, 1, 2, 3.
    lImage dxt1(4, 4, 1, F::COMP_DXT1);
    const uint8_t block1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::memcpy(dxt1.GetLevelData(0), block1, 8);
    std::unique_ptr<lImage> a(dxt1.Convert(F::ARGB_8888));
    ASSERT_TRUE(a);
    EXPECT_EQ(PixelArgb(*a, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelArgb(*a, 0, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelArgb(*a, 0, 2, 1), 0xFFAA0055u);
    EXPECT_EQ(PixelArgb(*a, 0, 3, 3), 0xFF5500AAu);

    // DXT1 whose first colour is not above the second: three colours and transparent black.
    const uint8_t block3[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    std::memcpy(dxt1.GetLevelData(0), block3, 8);
    a.reset(dxt1.Convert(F::ARGB_8888));
    EXPECT_EQ(PixelArgb(*a, 0, 2, 0), 0xFF7F007Fu);
    EXPECT_EQ(PixelArgb(*a, 0, 3, 0), 0x00000000u);

    // DXT5 alpha: 255 and 0 interpolated in sevenths; DXT3 explicit 4-bit alpha. A 5x3 level of 2 blocks.
    lImage dxt5(5, 3, 1, F::COMP_DXT5);
    uint8_t blocks[32] = {};
    const uint8_t alpha5[8] = {0xFF, 0x00, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00}; // pixels 0-2: indices 0, 1, 2
    std::memcpy(blocks, alpha5, 8);
    std::memcpy(blocks + 8, block1, 8);
    std::memcpy(dxt5.GetLevelData(0), blocks, 32);
    a.reset(dxt5.Convert(F::ARGB_8888));
    EXPECT_EQ(PixelArgb(*a, 0, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(PixelArgb(*a, 0, 1, 0) >> 24, 0x00u);
    EXPECT_EQ(PixelArgb(*a, 0, 2, 0) >> 24, 218u); // (6 x 255) / 7
    lImage dxt3(4, 4, 1, F::COMP_DXT3);
    uint8_t block[16] = {0xF0, 0x00};
    std::memcpy(block + 8, block1, 8);
    std::memcpy(dxt3.GetLevelData(0), block, 16);
    a.reset(dxt3.Convert(F::ARGB_8888));
    EXPECT_EQ(PixelArgb(*a, 0, 0, 0), 0x00FF0000u);
    EXPECT_EQ(PixelArgb(*a, 0, 1, 0), 0xFF0000FFu);
}

TEST(Convert, FlipModes)
{
    auto image = Argb(2, 2, 2, {1, 2, 3, 4});
    *reinterpret_cast<uint32_t*>(image->GetLevelData(1)) = 9;
    const struct {
        int mode;
        uint32_t expect[4];
    } cases[] = {{0, {1, 2, 3, 4}}, {1, {3, 4, 1, 2}}, {2, {2, 1, 4, 3}}, {3, {4, 3, 2, 1}}, {4, {1, 2, 3, 4}}};
    for (const auto& c : cases) {
        auto copy = Argb(2, 2, 2, {1, 2, 3, 4});
        *reinterpret_cast<uint32_t*>(copy->GetLevelData(1)) = 9;
        copy->Flip(c.mode);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(PixelArgb(*copy, 0, i % 2, i / 2), c.expect[i]) << "mode " << c.mode;
        EXPECT_EQ(PixelArgb(*copy, 1, 0, 0), 9u);
    }
    // Rows of three-byte pixels, and levels that flip on their own sizes.
    lImage rgb(3, 2, 2, F::RGB_888);
    const uint8_t bytes[18 + 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22};
    std::memcpy(rgb.GetLevelData(0), bytes, sizeof(bytes));
    rgb.Flip(3);
    const uint8_t flipped[18 + 3] = {16, 17, 18, 13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, 20, 21, 22};
    EXPECT_EQ(std::memcmp(rgb.GetLevelData(0), flipped, sizeof(flipped)), 0);
    // Sub-byte and block formats are left alone.
    lImage pal(3, 3, 1, F::PAL_4);
    std::memset(pal.GetLevelData(0), 0x12, 5);
    pal.Flip(3);
    EXPECT_EQ(pal.GetLevelData(0)[4], 0x12);
}

TEST(Convert, NoLevelsAndNoMemory)
{
    lImage empty;
    std::unique_ptr<lImage> none(empty.Convert(4, 4, 0, F::ARGB_8888, 2, 0, 1, nullptr));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetMipCount(), 0u);
    auto image = Argb(2, 2, 1, {1, 2, 3, 4});
    EXPECT_EQ(image->Convert(65536, 65536, 1, F::ARGB_8888, 2, 0, 1, nullptr), nullptr);
    const int asserts = lPlatform_AssertCount();
    std::unique_ptr<lImage> more(image->Convert(4, 4, 3, F::ARGB_8888, 2, 0, 1, nullptr));
    EXPECT_EQ(lPlatform_AssertCount(), asserts);
}
