// The texture resource manager on files in a temporary folder: which file a name finds, the
// conversion to a power-of-two chain of levels, the cache and the default texture.
#include "tempdir.h"

#include "kelvane/image/limage.h"
#include "kelvane/scene/lresourcemanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Kelvane_lib;

namespace {

// A one-level ARGB image of one colour, written under the name.
void WriteImage(const std::string& file, uint32_t width, uint32_t height, uint32_t argb)
{
    lImage image(width, height, 1, lImageFormat::ARGB_8888);
    ASSERT_NE(image.GetLevelData(0), nullptr);
    auto* pixels = reinterpret_cast<uint32_t*>(image.GetLevelData(0));
    for (uint32_t i = 0; i < width * height; ++i)
        pixels[i] = argb;
    ASSERT_TRUE(image.Export(file.c_str())) << file;
}

uint32_t FirstTexel(const RcPtr<lrTextureResourcePC>& texture)
{
    uint32_t argb = 0;
    std::memcpy(&argb, texture->m_pData + texture->GetPaletteSize(), 4);
    return argb;
}

RcPtr<lrTextureResourcePC> Default() { return lResourceManager::GetTexture(""); }

TEST(ResourceManager, TheDefaultTextureIsACheckerboardWithARedCross)
{
    const RcPtr<lrTextureResourcePC> d = Default();
    ASSERT_TRUE(d);
    EXPECT_EQ(d.Get(), lResourceManager::GetTexture(nullptr).Get());
    EXPECT_EQ(d->GetWidth(), 8u);
    EXPECT_EQ(d->GetHeight(), 8u);
    EXPECT_EQ(d->GetMipCount(), 1u);
    EXPECT_EQ(d->GetFormat(), lImageFormat::ARGB_8888);
    const auto texel = [&](int column, int row) {
        uint32_t argb;
        std::memcpy(&argb, d->m_pData + (row * 8 + column) * 4, 4);
        return argb;
    };
    EXPECT_EQ(texel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(texel(7, 0), 0xFFFF0000u);
    EXPECT_EQ(texel(3, 4), 0xFFFF0000u);
    EXPECT_EQ(texel(1, 0), 0xFF808080u);
    EXPECT_EQ(texel(4, 0), 0xFF000000u);
    EXPECT_EQ(texel(5, 6), 0xFF808080u);
    EXPECT_EQ(texel(2, 6), 0xFF000000u);
}

TEST(ResourceManager, ImagesBecomePowerOfTwoChainsDownToEightTexels)
{
    TempDir dir;
    struct Case {
        uint32_t width, height, w, h, levels;
    };
    const Case cases[] = {{100, 30, 128, 32, 3}, {3, 3, 4, 4, 1}, {256, 256, 256, 256, 6}, {16, 200, 16, 256, 2}};
    for (const Case& c : cases) {
        const std::string name = dir / ("image" + std::to_string(c.width) + "x" + std::to_string(c.height));
        WriteImage(name + ".png", c.width, c.height, 0xFF204080);
        const RcPtr<lrTextureResourcePC> t = lResourceManager::GetTexture(name.c_str());
        ASSERT_TRUE(t);
        ASSERT_NE(t.Get(), Default().Get()) << name;
        EXPECT_EQ(t->GetWidth(), c.w) << name;
        EXPECT_EQ(t->GetHeight(), c.h) << name;
        EXPECT_EQ(t->GetMipCount(), c.levels) << name;
        EXPECT_EQ(t->GetFormat(), lImageFormat::ARGB_8888) << name;
        EXPECT_EQ(FirstTexel(t), 0xFF204080u) << name;
    }
}

TEST(ResourceManager, NamesAreCachedWithoutRegardToCaseAndMissesAreRemembered)
{
    TempDir dir;
    WriteImage(dir / "Rock.tga", 8, 8, 0xFF112233);
    const std::string name = dir / "Rock";
    const RcPtr<lrTextureResourcePC> first = lResourceManager::GetTexture(name.c_str());
    ASSERT_NE(first.Get(), Default().Get());
    std::string other = name;
    other.replace(other.size() - 4, 4, "rOCK");
    EXPECT_EQ(lResourceManager::GetTexture(other.c_str()).Get(), first.Get()) << "without looking at the files";
    std::remove((dir / "Rock.tga").c_str());
    EXPECT_EQ(lResourceManager::GetTexture(name.c_str()).Get(), first.Get()) << "kept for the whole run";

    // A miss is remembered: a file that turns up afterwards is not looked for.
    const std::string late = dir / "late";
    EXPECT_EQ(lResourceManager::GetTexture(late.c_str()).Get(), Default().Get());
    WriteImage(late + ".tga", 8, 8, 0xFF445566);
    EXPECT_EQ(lResourceManager::GetTexture(late.c_str()).Get(), Default().Get());
}

TEST(ResourceManager, TheFirstFileOfTheExtensionOrderDecides)
{
    TempDir dir;
    // .tga comes before .png.
    WriteImage(dir / "both.png", 8, 8, 0xFF00FF00);
    WriteImage(dir / "both.tga", 8, 8, 0xFFFF0000);
    EXPECT_EQ(FirstTexel(lResourceManager::GetTexture((dir / "both").c_str())), 0xFFFF0000u);
    // The native file comes first of all, even when another one is newer.
    WriteImage(dir / "native.lmg", 8, 8, 0xFF0000FF);
    WriteImage(dir / "native.tga", 8, 8, 0xFFFF0000);
    EXPECT_EQ(FirstTexel(lResourceManager::GetTexture((dir / "native").c_str())), 0xFF0000FFu);
    // A native file that exists decides even when it is damaged: no other file is tried.
    dir.Write("broken.lmg", std::string("FORM\0\0\0\4LIMG", 12));
    WriteImage(dir / "broken.tga", 8, 8, 0xFFFF0000);
    EXPECT_EQ(lResourceManager::GetTexture((dir / "broken").c_str()).Get(), Default().Get());
    // Further extensions in order: .bmp, .jpg, .png, .dds.
    WriteImage(dir / "later.png", 8, 8, 0xFF00FF00);
    WriteImage(dir / "later.jpg", 8, 8, 0xFF808080);
    const uint32_t jpeg = FirstTexel(lResourceManager::GetTexture((dir / "later").c_str()));
    EXPECT_NEAR(static_cast<int>((jpeg >> 8) & 0xFF), 0x80, 4) << std::hex << jpeg;
    EXPECT_NEAR(static_cast<int>((jpeg >> 16) & 0xFF), 0x80, 4) << std::hex << jpeg;
}

} // namespace
