// Texture resources: the format word and the sizes that follow from it against the image module's,
// the data block, and what lRender::SetTexture sends to the recording device.
#include "render_test_support.h"

#include "kelvane/render/lrtextureresourcepc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::lRenderPC_Private;
using compat::d3d9::Calls;

namespace {

// Compares texture resources with lImage first, then watches what binding them does to a recording
// device. The early tests build a texture through Create, Init or CreateFromImage and hold its
// sizes, offsets and bytes against an image of the same shape. The binding tests take a patterned
// texture from Make, pass it to lRender::SetTexture and read the recorded calls, clearing the
// record where only the next step should count. State lives in three places that the tests play
// against each other: the texture bound per stage in the render context, the Direct3D texture held
// by the resource, and its dirty flag.
constexpr uint32_t kARGB = static_cast<uint32_t>(lImageFormat::ARGB_8888);

using Texture = RcPtr<lrTextureResourcePC>;

TEST(TextureResource, LevelsAreSizedAndPlacedAsTheImageModuleDoes)
{
    struct Case {
        uint32_t width, height, mips;
        lImageFormat format;
    };
    // Sides halve per level and stop at 1, so 256 x 64 is 4 x 1 at level 6. A DXT1 block of 4 x 4
    // texels takes 8 bytes, so 8 x 8 with four levels is 32 + 8 + 8 + 8 = 56 bytes.
    const Case cases[] = {
        {256, 64, 9, lImageFormat::ARGB_8888}, // levels 7 and 8 are 2 x 1 and 1 x 1
        {8, 8, 4, lImageFormat::COMP_DXT1},    // 2 x 2 and 1 x 1 still take a whole block
        {16, 4, 5, lImageFormat::COMP_DXT5},
        {4, 16, 3, lImageFormat::RGB_888},
        {2, 2, 2, lImageFormat::PAL_4},        // the palette comes first
        {1, 1, 1, lImageFormat::A_8},
        {32768, 1, 1, lImageFormat::A_8},
    };
    for (const Case& c : cases) {
        std::unique_ptr<lrTextureResourcePC> texture(
            lrTextureResourcePC::Create(c.width, c.height, c.mips, static_cast<uint32_t>(c.format)));
        ASSERT_NE(texture, nullptr);
        lImage image(c.width, c.height, c.mips, c.format);
        // Stops the case here on a mismatch, because the loop below asks for c.mips levels.
        ASSERT_EQ(texture->GetMipCount(), c.mips);
        // The texture reports its palette apart from its level data, while the image's size counts
        // both, hence the sum on the left.
        EXPECT_EQ(texture->GetDataSize() + texture->GetPaletteSize(), image.GetDataSize());
        for (uint32_t level = 0; level < c.mips; ++level) {
            const std::string where = std::string(image.GetFormatName()) + " level " + std::to_string(level);
            lImage::LevelInfo ours, theirs;
            ASSERT_TRUE(texture->GetLevel(level, ours)) << where;
            ASSERT_TRUE(image.GetLevel(level, &theirs)) << where;
            EXPECT_EQ(ours.m_uSize, theirs.m_uSize) << where;
            EXPECT_EQ(texture->GetLevelSize(static_cast<int32_t>(level)), theirs.m_uSize) << where;
            EXPECT_EQ(ours.m_uWidth, theirs.m_uWidth) << where;
            EXPECT_EQ(ours.m_uHeight, theirs.m_uHeight) << where;
            // Offsets on the left start at the texture's block, which begins with the palette.
            // Those on the right start at the image's level 0, which lies behind its palette, so
            // the palette size is added back.
            EXPECT_EQ(ours.m_pData - texture->m_pData, theirs.m_pData - image.GetLevelData(0) + image.GetPaletteSize())
                << where;
            EXPECT_EQ(ours.m_uPaletteSize, theirs.m_uPaletteSize) << where;
        }
        // Past the last level the description stays as it was.
        lImage::LevelInfo untouched = {};
        // 77 is only a marker: a GetLevel that cleared or filled the description before checking
        // the level would overwrite it.
        untouched.m_uWidth = 77;
        EXPECT_FALSE(texture->GetLevel(c.mips, untouched));
        EXPECT_EQ(untouched.m_uWidth, 77u);
    }
}

TEST(TextureResource, InitRefusesWhatTheFormatWordCannotHold)
{
    struct Case {
        uint32_t width, height, mips, format;
        bool accepted;
    };
    // The limits are tried from both sides: 32768 passes and 65536 fails, 15 mips pass and 16
    // fail. 640 is no power of two, and 1u << 31 is one but far too large. Format 256 is the first
    // value that needs nine bits.
    const Case cases[] = {
        {64, 32, 7, kARGB, true},     {32768, 32768, 15, kARGB, true}, {0, 4, 1, kARGB, false},
        {3, 4, 1, kARGB, false},      {640, 512, 1, kARGB, false},     {65536, 4, 1, kARGB, false},
        {4, 1u << 31, 1, kARGB, false}, {4, 4, 16, kARGB, false},      {4, 4, 1, 256, false},
    };
    for (const Case& c : cases) {
        lrTextureResourcePC texture;
        // A recognisable word put in beforehand, so that the refused cases can show Init left it
        // alone instead of writing part of it.
        texture.m_uFormat = 0x1234;
        // Init is given no data here, so 32768 x 32768 is accepted as a description, although
        // Create returns null for the same size in the next test.
        EXPECT_EQ(texture.Init(c.width, c.height, c.mips, c.format, nullptr, false), c.accepted)
            << c.width << "x" << c.height << " mips " << c.mips << " format " << c.format;
        if (c.accepted) {
            EXPECT_EQ(texture.GetWidth(), c.width);
            EXPECT_EQ(texture.GetHeight(), c.height);
            EXPECT_EQ(texture.GetMipCount(), c.mips);
        } else {
            EXPECT_EQ(texture.m_uFormat, 0x1234u);
        }
    }
    // The last argument of Init, false throughout the table, is what makes a texture dynamic; it
    // must not make it a render target as well.
    lrTextureResourcePC dynamic;
    ASSERT_TRUE(dynamic.Init(4, 4, 1, kARGB, nullptr, true));
    EXPECT_TRUE(dynamic.IsDynamic());
    EXPECT_FALSE(dynamic.IsRenderTarget());
    EXPECT_EQ(dynamic.m_uFlags, 7u);
}

TEST(TextureResource, CreateGivesNoTextureWithoutItsBlock)
{
    // 32768 x 32768 in 32 bits is beyond any block the engine hands out.
    EXPECT_EQ(lrTextureResourcePC::Create(32768, 32768, 15, kARGB), nullptr);
    // Sides that are no powers of two give a texture without levels, which never binds.
    std::unique_ptr<lrTextureResourcePC> odd(lrTextureResourcePC::Create(640, 480, 1, kARGB));
    ASSERT_NE(odd, nullptr);
    // A non-null result from Create is therefore no proof of a usable texture: the block is there,
    // and only the mip count and format show that the sides were refused.
    EXPECT_EQ(odd->GetMipCount(), 0u);
    EXPECT_EQ(odd->GetFormat(), lImageFormat::UNKNOWN);
    EXPECT_NE(odd->m_pData, nullptr);
}

TEST(TextureResource, FromAnImageThePaletteAndEveryLevelAreCopied)
{
    lImage image(4, 4, 3, lImageFormat::PAL_8);
    ASSERT_NE(image.GetPalette(), nullptr);
    for (uint32_t i = 0; i < 256; ++i)
        image.GetPalette()[i] = 0xFF000000u | i * 0x010101u;
    // Each level gets its own byte, 1, 2 and 3, so a level copied to the wrong place changes the
    // comparison.
    for (uint32_t level = 0; level < 3; ++level)
        std::memset(image.GetLevelData(level), static_cast<int>(level + 1), image.GetLevelSize(level));
    std::unique_ptr<lrTextureResourcePC> texture(lrTextureResourcePC::CreateFromImage(image));
    ASSERT_NE(texture, nullptr);
    // One comparison covers everything, because in both blocks the palette of 256 four-byte
    // entries comes first and the levels follow it without a break.
    EXPECT_EQ(std::memcmp(texture->m_pData, image.GetPalette(), image.GetDataSize()), 0);
}

class TextureBinding : public render_test::RecordedSurface {
protected:
    // Fills palette and levels with a pattern before the first bind, so the first upload already
    // carries it. The step of 7 is odd, so the bytes run through all 256 values before repeating:
    // byte 0 is 1, byte 1 is 8, byte 37 is 260 and wraps to 4. If Create fails, the loop is
    // skipped and the handle is empty.
    static Texture Make(uint32_t width, uint32_t height, uint32_t mips, lImageFormat format)
    {
        lrTextureResourcePC* t = lrTextureResourcePC::Create(width, height, mips, static_cast<uint32_t>(format));
        for (size_t i = 0; t && i < t->GetPaletteSize() + t->GetDataSize(); ++i)
            t->m_pData[i] = static_cast<uint8_t>(i * 7 + 1);
        return Texture(t);
    }
    // The bytes of a level of the texture's Direct3D texture.
    static bool SameLevel(const lrTextureResourcePC& t, uint32_t level)
    {
        // Reads back through LockRect, the call that several tests count, so those tests check
        // their counts before they come here.
        lImage::LevelInfo info;
        D3DLOCKED_RECT locked;
        if (!t.GetLevel(level, info) || FAILED(t.m_pD3DTexture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            return false;
        // Compares the level as one run of bytes and ignores the pitch, so it needs a device whose
        // rows are packed as tightly as the texture's.
        const bool same = std::memcmp(locked.pBits, info.m_pData, info.m_uSize) == 0;
        t.m_pD3DTexture->UnlockRect(level);
        return same;
    }
};

TEST_F(TextureBinding, TheWhiteTextureStandsInForNone)
{
    lrRenderContext& c = lRender::GetContext();
    ASSERT_TRUE(c.m_BoundTextures[0]);
    lrTextureResourcePC* white = c.m_BoundTextures[0].Get();
    EXPECT_EQ(white->GetWidth(), 4u);
    EXPECT_EQ(white->GetFormat(), lImageFormat::ARGB_8888);
    EXPECT_EQ(white->m_pData[0], 0xFF);
    for (int stage = 1; stage < 8; ++stage)
        EXPECT_EQ(c.m_BoundTextures[stage].Get(), white) << "every stage below the pipe count";
    // Null is turned into the white texture before the comparison with what is bound, so nothing
    // changes.
    lRender::SetTexture(0, nullptr);
    EXPECT_EQ(Calls().Count("SetTexture"), 0) << "already bound";
}

TEST_F(TextureBinding, OnlyAChangeOfTextureReachesTheDevice)
{
    Texture t = Make(8, 8, 4, lImageFormat::RGB_888);
    lRender::SetTexture(0, t);
    EXPECT_EQ(Calls().Count("CreateTexture"), 1);
    EXPECT_GE(Calls().Find("CreateTexture(8, 8, 4, 0, 20, 1)"), 0) << "R8G8B8 in the managed pool";
    // One lock per level: 8 x 8 goes down through 4 x 4 and 2 x 2 to 1 x 1.
    EXPECT_EQ(Calls().Count("Texture::LockRect"), 4);
    EXPECT_EQ(Calls().Count("SetTexture"), 1);
    for (uint32_t level = 0; level < 4; ++level)
        EXPECT_TRUE(SameLevel(*t, level)) << level;
    Calls().Clear();
    lRender::SetTexture(0, t);
    EXPECT_TRUE(Calls().lines.empty());
    // Bindings are kept per stage but the Direct3D texture belongs to the resource, so another
    // stage costs one SetTexture and no new texture.
    lRender::SetTexture(5, t);
    EXPECT_EQ(Calls().Count("SetTexture"), 1);
    EXPECT_EQ(Calls().Count("CreateTexture"), 0);
    Calls().Clear();
    // Stages at or past the pipe count are not served.
    lRender::SetTexture(8, t);
    lRender::SetTexture(-1, t);
    EXPECT_TRUE(Calls().lines.empty());
    lRender::SetTexture(0, nullptr);
    lRender::SetTexture(5, nullptr);
}

TEST_F(TextureBinding, BlockLevelsGoAcrossWhole)
{
    // In blocks of 16 bytes the levels take 128, 32, 16, 16 and 16 bytes; the last three are
    // smaller than a block in at least one direction and still fill one.
    Texture t = Make(16, 8, 5, lImageFormat::COMP_DXT5);
    lRender::SetTexture(0, t);
    ASSERT_NE(t->m_pD3DTexture, nullptr);
    for (uint32_t level = 0; level < 5; ++level)
        EXPECT_TRUE(SameLevel(*t, level)) << level;
    lRender::SetTexture(0, nullptr);
}

TEST_F(TextureBinding, FormatsWithoutDirect3DCounterpartBindNothingAndAreTriedAgain)
{
    Texture t = Make(4, 4, 1, lImageFormat::PAL_8);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Calls().Clear();
        lRender::SetTexture(0, t);
        EXPECT_EQ(Calls().Count("CreateTexture"), 1);
        // Find gives -1 when no line matches, so the first attempt must send the null texture,
        // while the second passes with or without it.
        EXPECT_GE(Calls().Find("SetTexture(0, null)"), attempt == 0 ? 0 : -1);
        EXPECT_EQ(t->m_pD3DTexture, nullptr);
    }
    // The context remembers the texture although the device got none, so the second attempt above
    // was a repeated bind that still tried to create it.
    EXPECT_EQ(lRender::GetContext().m_BoundTextures[0].Get(), t.Get());
    lRender::SetTexture(0, nullptr);
}

TEST_F(TextureBinding, ALostUploadIsLoggedAndTheNextBindSetsTheTexture)
{
    Texture t = Make(4, 4, 2, lImageFormat::ARGB_8888);
    // Armed before the bind, so it is the upload that meets the failing lock.
    ASSERT_TRUE(compat::d3d9::FailLocks(device, 1));
    lRender::SetTexture(2, t);
    EXPECT_TRUE(log.Has(": Fail setting mipmap images"));
    // The half-filled Direct3D texture is not kept; a pointer left here would make the next bind
    // take it as complete.
    EXPECT_EQ(t->m_pD3DTexture, nullptr);
    EXPECT_GE(Calls().Find("SetTexture(2, null)"), 0);
    Calls().Clear();
    // Same object on the same stage, but now with a Direct3D texture: the stage must get it.
    lRender::SetTexture(2, t);
    ASSERT_NE(t->m_pD3DTexture, nullptr);
    EXPECT_EQ(Calls().Count("SetTexture"), 1);
    EXPECT_EQ(Calls().Find("SetTexture(2, null)"), -1);
    lRender::SetTexture(2, nullptr);
}

TEST_F(TextureBinding, DirtyDynamicTexturesUploadAgain)
{
    Texture t = Make(4, 4, 3, lImageFormat::ARGB_8888);
    // Make has no argument for a dynamic texture, so the bit is added to the format word by hand.
    t->m_uFormat |= lrTextureResourcePC::kDynamic;
    t->m_bDirty = true;
    lRender::SetTexture(0, t);
    EXPECT_FALSE(t->m_bDirty);
    Calls().Clear();
    // The pattern put 1 in this byte. Writing to the block alone sends nothing until m_bDirty is
    // set.
    t->m_pData[0] = 0x5A;
    lRender::SetTexture(0, t);
    EXPECT_EQ(Calls().Count("Texture::LockRect"), 0) << "clean: nothing to send";
    t->m_bDirty = true;
    lRender::SetTexture(0, t);
    // All three levels are sent again although one byte of level 0 changed, and they go into the
    // existing Direct3D texture.
    EXPECT_EQ(Calls().Count("Texture::LockRect"), 3);
    EXPECT_EQ(Calls().Count("CreateTexture"), 0);
    EXPECT_FALSE(t->m_bDirty);
    EXPECT_TRUE(SameLevel(*t, 0));
    lRender::SetTexture(0, nullptr);
}

TEST_F(TextureBinding, ARenderTargetIsBoundAsItIs)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    Texture t(new lrTextureResourcePC);
    // The format word holds nothing but this bit, so there are no levels and no block to upload
    // from; binding has to pass the Direct3D texture on untouched.
    t->m_uFormat = lrTextureResourcePC::kRenderTarget;
    t->m_pD3DTexture = target; // the texture resource owns this reference now
    Calls().Clear();
    lRender::SetTexture(1, t);
    EXPECT_EQ(Calls().Count("CreateTexture"), 0);
    EXPECT_EQ(Calls().Count("Texture::LockRect"), 0);
    ASSERT_EQ(Calls().Count("SetTexture"), 1);
    // rfind from position 0 tests for a prefix: the stage must get a real texture, whose number
    // after the # is left open.
    EXPECT_EQ(Calls().lines.back().rfind("SetTexture(1, #", 0), 0u) << Calls().lines.back();
    lRender::SetTexture(1, nullptr);
}

TEST_F(TextureBinding, ANewDeviceMakesTheTextureAgain)
{
    Texture t = Make(4, 4, 1, lImageFormat::ARGB_8888);
    lRender::SetTexture(0, t);
    IDirect3DTexture9* first = t->m_pD3DTexture;
    ASSERT_NE(first, nullptr);
    lRender::SurfaceDestroy(surface);
    surface = lRender::SurfaceCreate(render_test::GameDesc(true));
    ASSERT_NE(lRender::GetDevice(), nullptr);
    EXPECT_EQ(lRender::GetContext().m_BoundTextures[0].Get(), lRender::GetContext().m_BoundTextures[1].Get())
        << "the new device starts with the white texture";
    Calls().Clear();
    lRender::SetTexture(0, t);
    // The count is the proof of a new texture. The old pointer would prove nothing, since a new
    // object may get the same address.
    EXPECT_EQ(Calls().Count("CreateTexture"), 1);
    EXPECT_NE(t->m_pDevice, nullptr);
    // The texture records which device its Direct3D texture was made on, and after the bind that
    // must be the current one.
    EXPECT_EQ(t->m_pDevice, lRender::GetDevice());
    lRender::SetTexture(0, nullptr);
}

} // namespace
