// Texture resources on the GL device: an image converted to any pixel format that has a Direct3D
// counterpart, made a texture and drawn with the default shader, shows the colour it holds.
#include "render_test_support.h"

#include "kelvane/render/lrtextureresourcepc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace Kelvane_lib;

namespace {

using StandardVertex = lrStandardVertex;

class TextureGL : public render_test::GLSurface<32, 32> {
protected:
    // The whole surface in the texture times white, blended over a white clear.
    void DrawTextured(const RcPtr<lrTextureResourcePC>& texture)
    {
        static const StandardVertex vertices[] = {
            {-1, 1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 0, 0},
            {1, 1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 1, 0},
            {-1, -1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 0, 1},
            {1, -1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 1, 1},
        };
        static const uint16_t indices[] = {0, 1, 3, 0, 3, 2};
        lrDefaultDrawShader blended;
        blended.m_bAlphaBlend = true;
        blended.m_bZEnable = false;
        lRender::BufferClear(0xFFFFFFFF);
        lRender::SetShader(&blended);
        lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
        lRender::SetTexture(0, texture);
        lRender::SetVertexStream({0, vertices, sizeof(StandardVertex), sizeof vertices, nullptr});
        lRender::SetIndexStream({indices, 2, sizeof indices, nullptr});
        lRender::Draw(kTriangleList, 0, 6, __FILE__, __func__, __LINE__);
        lRender::SetTexture(0, nullptr);
    }
};

// A channel of the first texel of an image as 0-1, read by the format table; `missing` without bits.
float Stored(const lImage& image, lImageChannel channel, float missing)
{
    const lImageFormat format = image.GetFormat();
    const uint32_t bits = lImageFormat_GetChannelBits(format, channel);
    if (bits == 0)
        return missing;
    uint32_t texel = 0;
    std::memcpy(&texel, image.GetLevelData(0), lImageFormat_GetBitsPerPixel(format) / 8);
    const uint32_t mask = (1u << bits) - 1;
    return static_cast<float>((texel >> lImageFormat_GetChannelShift(format, channel)) & mask) /
           static_cast<float>(mask);
}

TEST_F(TextureGL, EveryMappedPixelFormatShowsTheColourItHolds)
{
    lImage source(4, 4, 1, lImageFormat::ARGB_8888);
    for (uint32_t i = 0; i < 16; ++i)
        reinterpret_cast<uint32_t*>(source.GetLevelData(0))[i] = 0x90C06030;
    const lImageFormat formats[] = {
        lImageFormat::RGB_565,   lImageFormat::XRGB_4444, lImageFormat::ARGB_4444, lImageFormat::XRGB_1555,
        lImageFormat::ARGB_1555, lImageFormat::RGB_888,   lImageFormat::XRGB_8888, lImageFormat::XBGR_8888,
        lImageFormat::ARGB_8888, lImageFormat::ABGR_8888, lImageFormat::A_8,
    };
    for (lImageFormat format : formats) {
        std::unique_ptr<lImage> converted(source.Convert(format));
        ASSERT_NE(converted, nullptr);
        RcPtr<lrTextureResourcePC> texture(lrTextureResourcePC::CreateFromImage(*converted));
        ASSERT_TRUE(texture);
        DrawTextured(texture);
        ASSERT_NE(texture->m_pD3DTexture, nullptr) << converted->GetFormatName();
        // What the texel holds, blended over white.
        const float alpha = Stored(*converted, lImageChannel::A, 1.0f);
        auto over = [&](lImageChannel c) {
            const float blended = Stored(*converted, c, 0.0f) * alpha + (1.0f - alpha);
            return static_cast<uint32_t>(std::lround(blended * 255.0f));
        };
        const D3DCOLOR expected =
            0xFF000000u | over(lImageChannel::R) << 16 | over(lImageChannel::G) << 8 | over(lImageChannel::B);
        EXPECT_TRUE(Near(Pixel(16, 16), expected, 3)) << converted->GetFormatName();
    }
}

} // namespace
