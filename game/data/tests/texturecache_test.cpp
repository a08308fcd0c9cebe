// The texture cache: one texture per name while it is held, the purge, the default texture for what
// cannot be loaded, native images read and resized, and source images converted when they are newer.
#include "datatesting.h"
#include "packtesting.h"
#include "textureconvert.h"
#include "data/appframehooks.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "data/packreader.h"
#include "data/texturecache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

using Texture = RcPtr<lrTextureResourcePC>;

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Reads one texel of the top level as 0xAARRGGBB. The row offset is added before the cast because
// the pitch is in bytes, and the cast is right only for textures with 32 bits per texel.
uint32_t TexelOf(const Texture& texture, uint32_t x, uint32_t y)
{
    lImage::LevelInfo level;
    EXPECT_TRUE(texture->GetLevel(0, level));
    return reinterpret_cast<const uint32_t*>(level.m_pData + y * level.m_uPitch)[x];
}

class TextureCache : public DataFolder {};

TEST_F(TextureCache, ANameInOtherLettersSharesItsTextureAndABackslashMakesASecondEntry)
{
    ASSERT_TRUE(WriteSolid(dir, "2d/a.lmg", 8, 8, 0xFF102030));
    Texture first, upper, backslash;
    const std::string log = CapturedOutput([&] {
        first = GameData::GetTexture("2d/a");
        upper = GameData::GetTexture("2D/A");
        backslash = GameData::GetTexture("2d\\a");
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), upper.Get());
    EXPECT_NE(first.Get(), backslash.Get()) << "a name with the other separator is another entry";
    // Three requests read the file twice: once for the two spellings that differ in letter case,
    // once for the backslash.
    EXPECT_EQ(Count(log, "a.lmg\n"), 2) << log;
    EXPECT_EQ(GameData::GetCachedTextureCount(), 2);
    // The texture under the backslash name is a separate object and adds nothing to this count.
    EXPECT_EQ(first->m_iRefCount, 3) << "the cache's reference and the two held here";
}

TEST_F(TextureCache, APurgeDropsWhatOnlyTheCacheHoldsAndTheNextRequestLoadsAgain)
{
    ASSERT_TRUE(WriteSolid(dir, "kept.lmg", 8, 8, 0xFF0000FF));
    ASSERT_TRUE(WriteSolid(dir, "dropped.lmg", 8, 8, 0xFF00FF00));
    Texture kept;
    CapturedOutput([&] {
        kept = GameData::GetTexture("kept");
        // The result is dropped at once, so only the cache still refers to this texture when the
        // purge comes.
        GameData::GetTexture("Dropped");
    });
    const std::string log = CapturedOutput([] { GameData::ReleaseUnusedTextures(); });
    EXPECT_EQ(log, "TEX     : Release Dropped\n") << "logged under the name it was asked for";
    EXPECT_TRUE(GameData::IsTextureCached("kept"));
    EXPECT_FALSE(GameData::IsTextureCached("dropped"));
    // One reference from the cache and one from `kept`; the purge must not have touched either.
    EXPECT_EQ(kept->m_iRefCount, 2);

    const std::string again = CapturedOutput([] { GameData::GetTexture("dropped"); });
    EXPECT_NE(again.find("dropped.lmg"), std::string::npos) << again;
    // Gives up the last outside reference. The purge that follows can then drop this texture along
    // with "dropped", which was loaded again but not held.
    kept = Texture();
    CapturedOutput([] { GameData::ReleaseUnusedTextures(); });
    EXPECT_EQ(GameData::GetCachedTextureCount(), 0);
}

TEST_F(TextureCache, WhatCannotBeLoadedGivesTheDefaultTextureAndALineEveryTime)
{
    Texture a, b;
    const std::string log = CapturedOutput([&] {
        a = GameData::GetTexture("nothing/here");
        b = GameData::GetTexture("nothing/here");
    });
    // A failed name is not remembered, so the second request tries the file again and logs again.
    EXPECT_EQ(Count(log, "Missing Texture: nothing/here\n"), 2) << log;
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), GameData::GetDefaultTexture().Get());
    EXPECT_EQ(b.Get(), a.Get());
    EXPECT_EQ(GameData::GetCachedTextureCount(), 0) << "nothing is cached for a missing name";
    EXPECT_EQ(a->GetWidth(), 8u);
    EXPECT_EQ(a->GetFormat(), lImageFormat::ARGB_8888);
    // The default texture alternates opaque red and grey from one texel to the next, so it stands
    // out on screen.
    EXPECT_EQ(TexelOf(a, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(TexelOf(a, 1, 0), 0xFF808080u);

    // The default texture outlives a purge, held or not.
    a = b = Texture();
    CapturedOutput([] { GameData::ReleaseUnusedTextures(); });
    EXPECT_TRUE(GameData::GetDefaultTexture());

    // Names are data, never formats.
    const std::string odd = CapturedOutput([] { GameData::GetTexture("%s%n%d"); });
    // Used as a format string, this name would make %s and %n take arguments that were never
    // passed.
    EXPECT_NE(odd.find("Missing Texture: %s%n%d\n"), std::string::npos) << odd;
    // One character more than the longest name allowed.
    const std::string longName(GameData::kMaxTextureName + 1, 'x');
    // LoadTexture reports failure with a null texture; it is GetTexture that puts the default one
    // in its place.
    const std::string tooLong = CapturedOutput([&] { EXPECT_FALSE(GameData::LoadTexture(longName.c_str())); });
    EXPECT_EQ(tooLong.find("FILE"), std::string::npos) << "a name too long for its buffer opens nothing";
}

TEST_F(TextureCache, NativeImagesLoadAsArgbWithPowerOfTwoSidesOfAtLeastFour)
{
    struct Case {
        uint32_t width, height;
        lImageFormat format;
        uint32_t wantWidth, wantHeight;
    };
    // Each side is rounded up to a power of two on its own and then raised to at least 4: 6 x 20
    // becomes 8 x 32, and 64 x 2 becomes 64 x 4.
    const Case cases[] = {
        {6, 20, lImageFormat::PAL_4, 8, 32},
        {3, 3, lImageFormat::ARGB_8888, 4, 4},
        {1, 1, lImageFormat::ARGB_8888, 4, 4},
        {16, 16, lImageFormat::PAL_8, 16, 16},
        {64, 2, lImageFormat::ABGR_8888, 64, 4},
    };
    for (const Case& c : cases) {
        const std::string name = "img" + std::to_string(c.width) + "x" + std::to_string(c.height);
        ASSERT_TRUE(WriteSolid(dir, name + ".lmg", c.width, c.height, 0xFF2080C0, c.format));
        Texture t;
        CapturedOutput([&] { t = GameData::LoadTexture(name.c_str()); });
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(t->GetWidth(), c.wantWidth) << name;
        EXPECT_EQ(t->GetHeight(), c.wantHeight) << name;
        EXPECT_EQ(t->GetFormat(), lImageFormat::ARGB_8888) << name;
        // Taken from the middle, away from the edges, because some of these images are resized on
        // loading.
        const uint32_t texel = TexelOf(t, c.wantWidth / 2, c.wantHeight / 2);
        // The four 8-bit channels are compared one by one. A difference in the whole 32-bit value
        // would let a small error in alpha or red look enormous.
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(int((texel >> shift) & 0xFF), int((0xFF2080C0u >> shift) & 0xFF), 8) << name;
    }
    EXPECT_EQ(GameData::GetCachedTextureCount(), 0) << "LoadTexture does not cache";
}

// Each damaged file is made from one good image, so that a single thing is wrong with it.
TEST_F(TextureCache, DamagedNativeImagesGiveTheDefaultTexture)
{
    ASSERT_TRUE(WriteSolid(dir, "good.lmg", 8, 8, 0xFF405060));
    const std::string good = dir.Read("good.lmg");
    // Replaces the first occurrence. The new text has the same length as the old, so the chunk
    // sizes in the file stay true and only the name is wrong.
    const auto patched = [&](const std::string& from, const std::string& to) {
        std::string bytes = good;
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
        return bytes;
    };
    std::string swapped = good; // the width and height chunks in the wrong order
    // Each of the two chunks takes 12 bytes: a 4-byte name, a 4-byte size and a 4-byte value.
    // Swapping these equal ranges changes the order and nothing else.
    std::swap_ranges(swapped.begin() + swapped.find("USZE"), swapped.begin() + swapped.find("USZE") + 12,
                     swapped.begin() + swapped.find("VSZE"));
    std::string shortData = good; // a DATA chunk smaller than 8 x 8 pixels
    // The chunk's name is followed by its size, 4 bytes with the highest first. Setting the last
    // two to 0 and 16 makes the size 16, and the resize leaves exactly those 16 bytes after the
    // 8-byte header.
    const size_t data = shortData.find("DATA");
    shortData[data + 6] = 0;
    shortData[data + 7] = 16;
    shortData.resize(data + 8 + 16);
    // The form's size does not count its own 8-byte header. It is written again so that the file
    // is well formed and only too small for its image; with the old size it would be just another
    // file cut short.
    const size_t form = shortData.size() - 8; // the form ends where the data now ends
    for (int i = 0; i < 4; ++i)
        shortData[4 + i] = static_cast<char>((form >> (24 - 8 * i)) & 0xFF);
    // The last field tells whether the reader breaks off with an exception, as it does for a file
    // cut short or plain text. The other files are turned down without one.
    struct Case {
        const char* what;
        std::string bytes;
        bool exception;
    };
    const Case cases[] = {
        {"another form", patched("LIMG", "LIMX"), false},
        {"chunks out of order", swapped, false},
        {"data shorter than the image", shortData, false},
        {"cut short", good.substr(0, good.size() / 2), true},
        {"empty", "", false},
        {"not a chunked file", "hello, world, this is text", true},
    };
    for (const Case& c : cases) {
        // One file name can serve all the cases because a failed load leaves nothing in the cache.
        dir.Write("bad.lmg", c.bytes);
        Texture t;
        const std::string log = CapturedOutput([&] { t = GameData::GetTexture("bad"); });
        EXPECT_EQ(t.Get(), GameData::GetDefaultTexture().Get()) << c.what;
        EXPECT_NE(log.find("Missing Texture: bad\n"), std::string::npos) << c.what << "\n" << log;
        EXPECT_EQ(log.find("lImage::Import: IFF Exception : ") != std::string::npos, c.exception) << c.what << "\n"
                                                                                                   << log;
    }
}

TEST(TextureConvertSizes, SidesAreClampedPowersOfTwoAndLevelsRunDownToAWidthOfEight)
{
    struct Case {
        uint32_t width, height, wantWidth, wantHeight, wantMips;
    };
    // Sides go up to a power of two and are held within 8 to 512, so 1024 x 4 becomes 512 x 8. The
    // level count depends on the width alone: 128 gives 128, 64, 32, 16, 8, which is 5 levels,
    // while 16 x 1000 has only 2 in spite of its height of 512.
    const Case cases[] = {
        {100, 60, 128, 64, 5}, {1024, 4, 512, 8, 7}, {3, 3, 8, 8, 1},       {8, 8, 8, 8, 1},
        {513, 9, 512, 16, 7},  {16, 1000, 16, 512, 2}, {0, 0, 8, 8, 1},     {256, 256, 256, 256, 6},
    };
    for (const Case& c : cases) {
        uint32_t w, h, m;
        GameData::GetConvertedSize(c.width, c.height, &w, &h, &m);
        EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
        EXPECT_EQ(m, c.wantMips) << c.width << "x" << c.height;
    }
    // A power of two is returned as it is, and 0 stays 0. Above 0x80000000 the next power does not
    // fit in 32 bits and the result is 0.
    const uint32_t powers[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {512, 512}, {513, 1024},
                                  {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const auto& p : powers)
        EXPECT_EQ(GameData::NextPowerOfTwo(p[0]), p[1]) << p[0];

    const uint32_t palette[] = {1, 2, 1, 3, 2, 2, 1, 4};
    // The values 1, 2, 3 and 4 occur, however often each is repeated.
    EXPECT_EQ(GameData::CountUniqueColours(palette, 8), 4);
    EXPECT_EQ(GameData::CountUniqueColours(palette, 1), 1);
    EXPECT_EQ(GameData::CountUniqueColours(nullptr, 8), 0);
}

TEST_F(TextureCache, ANewerSourceImageIsConvertedOnceAndThenLoadedAsItIs)
{
    std::unique_ptr<lImage> source(StripedImage(100, 60, 4));
    ASSERT_TRUE(WriteImage(dir, "tex/stripes.png", *source));
    // The whole line is spelled out, so the check covers which file is read and where the result
    // goes.
    const std::string converting = "ConvertTexture: " + Path("tex/stripes.png") + " to " + Path("tex/stripes.lmg") + "\n";

    std::string log = CapturedOutput([] { GameData::GetTexture("tex/stripes"); });
    EXPECT_NE(log.find(converting), std::string::npos) << log;
    EXPECT_EQ(log.find("Missing Texture"), std::string::npos) << log;
    // Read back from the disk, since this is about what the conversion stored and not about the
    // texture made from it.
    std::unique_ptr<lImage> written(lImage::Import(Path("tex/stripes.lmg").c_str()));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetWidth(), 128u);
    EXPECT_EQ(written->GetHeight(), 64u);
    EXPECT_EQ(written->GetMipCount(), 5u);

    // Not again while the ".lmg" is as new as its source, whatever the cache did meanwhile.
    CapturedOutput([] { GameData::ReleaseUnusedTextures(); });
    // The purge before this forces a real load, so the file times are compared again and a
    // needless conversion would show in the log.
    log = CapturedOutput([] { GameData::GetTexture("tex/stripes"); });
    EXPECT_EQ(log.find("ConvertTexture"), std::string::npos) << log;
    EXPECT_TRUE(GameData::IsTextureCached("tex/stripes"));

    // A source changed later is converted again.
    SetFileAge(Path("tex/stripes.png"), 100);
    // Without this purge the request would be answered from the cache and the newer source would
    // go unnoticed.
    CapturedOutput([] { GameData::ReleaseUnusedTextures(); });
    log = CapturedOutput([] { GameData::GetTexture("tex/stripes"); });
    EXPECT_NE(log.find(converting), std::string::npos) << log;
}

// The source is looked for below the data root, beside the ".lmg" that is read, and converted there:
// looked for anywhere else, a newer source would never reach the texture (or its conversion would be
// written where nothing reads it).
TEST_F(TextureCache, ANewerSourceBesideAStaleNativeImageIsWhatLoads)
{
    ASSERT_TRUE(WriteSolid(dir, "2d/sky.lmg", 8, 8, 0xFFFF0000));
    ASSERT_TRUE(WriteSolid(dir, "2d/sky.png", 8, 8, 0xFF0000FF));
    // A negative age moves a file's time into the past, here behind that of the source just
    // written.
    SetFileAge(Path("2d/sky.lmg"), -100);
    Texture t;
    const std::string log = CapturedOutput([&] { t = GameData::GetTexture("2d/sky"); });
    ASSERT_TRUE(t) << log;
    // The old native image is red and the source blue, so the texel tells which of the two was
    // loaded.
    EXPECT_EQ(TexelOf(t, 0, 0), 0xFF0000FFu) << log;
}

TEST_F(TextureCache, ASceneTextureNamedWithABackslashIsConvertedToo)
{
    std::unique_ptr<lImage> source(StripedImage(16, 16, 4));
    ASSERT_TRUE(WriteImage(dir, "3d/skin.tga", *source));
    Texture t;
    const std::string log = CapturedOutput([&] { t = GameData::GetTexture("3d\\skin"); });
    EXPECT_NE(log.find("ConvertTexture: "), std::string::npos) << log;
    // The backslash in the name became a forward slash in the path, so the result lies beside its
    // source in the folder "3d".
    EXPECT_TRUE(dir.Exists("3d/skin.lmg")) << log;
    EXPECT_NE(t.Get(), GameData::GetDefaultTexture().Get()) << log;
}

TEST_F(TextureCache, TheFirstSourceFoundByExtensionDecides)
{
    // The PNG is looked for first: while it is older than the native image, a newer TGA is not used.
    std::unique_ptr<lImage> source(StripedImage(16, 16, 4));
    ASSERT_TRUE(WriteImage(dir, "two.png", *source));
    ASSERT_TRUE(WriteImage(dir, "two.tga", *source));
    ASSERT_TRUE(WriteSolid(dir, "two.lmg", 8, 8, 0xFF336699));
    SetFileAge(Path("two.png"), -100);
    // From old to new the order is now PNG, native image, TGA. The PNG is found first and is older
    // than the native image, so nothing is converted.
    SetFileAge(Path("two.lmg"), -50);
    // LoadTexture goes past the cache, so both calls in this test look at the files without a
    // purge in between.
    std::string log = CapturedOutput([] { GameData::LoadTexture("two"); });
    EXPECT_EQ(log.find("ConvertTexture"), std::string::npos) << log;

    // Moves the PNG ahead of the native image, which makes it the source to convert.
    SetFileAge(Path("two.png"), 0);
    log = CapturedOutput([] { GameData::LoadTexture("two"); });
    EXPECT_NE(log.find("ConvertTexture: " + Path("two.png") + " to "), std::string::npos) << log;
}

TEST_F(TextureCache, SixteenColoursOrFewerAreStoredWithFourBitsAndMoreWithEight)
{
    // 16 and 17 lie on either side of the limit: a 4-bit index can tell 16 palette entries apart.
    for (int colours : {2, 16, 17, 40}) {
        const std::string name = "c" + std::to_string(colours);
        // 64 x 8 is already an allowed size, so no resize can blend neighbouring stripes into
        // further colours.
        std::unique_ptr<lImage> source(StripedImage(64, 8, colours));
        ASSERT_TRUE(WriteImage(dir, name + ".tga", *source));
        const std::string log = CapturedOutput([&] { GameData::LoadTexture(name.c_str()); });
        // The format is checked in the stored file because a loaded texture is always ARGB and
        // would no longer show it.
        std::unique_ptr<lImage> written(lImage::Import(Path(name + ".lmg").c_str()));
        ASSERT_TRUE(written) << log;
        EXPECT_EQ(written->GetFormat(), colours <= 16 ? lImageFormat::PAL_4 : lImageFormat::PAL_8) << colours << "\n"
                                                                                                  << log;
    }
}

TEST_F(TextureCache, ASourceThatCannotBeReadLeavesTheOldNativeImage)
{
    ASSERT_TRUE(WriteSolid(dir, "old.lmg", 8, 8, 0xFF336699));
    dir.Write("old.png", "this is no image");
    // Makes the broken source the newer file, so that a conversion is attempted at all.
    SetFileAge(Path("old.png"), 100);
    Texture t;
    const std::string log = CapturedOutput([&] { t = GameData::GetTexture("old"); });
    EXPECT_NE(log.find("Cannot load file '" + Path("old.png") + "'"), std::string::npos) << log;
    ASSERT_TRUE(t);
    EXPECT_NE(t.Get(), GameData::GetDefaultTexture().Get()) << "the old .lmg still loads";
}

TEST_F(TextureCache, AMountedPackNeverConverts)
{
    // The pack needs some content to be mounted, but it does not contain "src", so the request
    // below cannot be met from it.
    dir.Write("datapc.pak", BuildPack({{"other.txt", "x", kPackMethod_Stored}}));
    ASSERT_TRUE(CapturedOutput([] { GameData::Mount(); }).find("Unable") == std::string::npos);
    ASSERT_TRUE(GameData::IsPackLoaded());
    std::unique_ptr<lImage> source(StripedImage(16, 16, 4));
    ASSERT_TRUE(WriteImage(dir, "src.png", *source));
    // Without a pack the answer would be true, because the native image does not exist. With one
    // mounted, a loose source never counts as newer.
    EXPECT_FALSE(GameData::IsTextureSourceNewer(Path("src.png").c_str(), Path("src.lmg").c_str()));
    const std::string log = CapturedOutput([] { GameData::GetTexture("src"); });
    EXPECT_EQ(log.find("ConvertTexture"), std::string::npos) << log;
    EXPECT_NE(log.find("Missing Texture: src\n"), std::string::npos) << log;
    EXPECT_FALSE(dir.Exists("src.lmg"));
}

TEST_F(TextureCache, ASourceIsNewerWhenItsNativeImageIsMissingOrOlder)
{
    // The content does not matter, as only the files' existence and times are compared.
    dir.Write("s.png", "x");
    EXPECT_TRUE(GameData::IsTextureSourceNewer(Path("s.png").c_str(), Path("s.lmg").c_str()));
    dir.Write("s.lmg", "y");
    // Both times are set by hand, since two files written one after the other need not carry equal
    // times.
    SetFileAge(Path("s.png"), -50);
    SetFileAge(Path("s.lmg"), -50);
    EXPECT_FALSE(GameData::IsTextureSourceNewer(Path("s.png").c_str(), Path("s.lmg").c_str())) << "equal times";
    // At -10 the source is later than the native image at -50. The last step then puts the native
    // image at 10, ahead again.
    SetFileAge(Path("s.png"), -10);
    EXPECT_TRUE(GameData::IsTextureSourceNewer(Path("s.png").c_str(), Path("s.lmg").c_str()));
    SetFileAge(Path("s.lmg"), 10);
    EXPECT_FALSE(GameData::IsTextureSourceNewer(Path("s.png").c_str(), Path("s.lmg").c_str()));
}

} // namespace
