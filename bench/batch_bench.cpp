// Sprites through the 2-D batch on the GL device: 10,000 small sprites a frame, 1000 quads a draw when
// they share a texture, and for comparison one draw a sprite when every sprite breaks the run with
// another texture.
#include "gl_bench.h"

#include "kelvane/render/lrdrawhelp.h"

using namespace Kelvane_lib;

namespace {

constexpr int kSpritesPerFrame = 10000;

RcPtr<lrTextureResourcePC> Texture(uint32_t argb)
{
    lrTextureResourcePC* t = lrTextureResourcePC::Create(4, 4, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888));
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<uint32_t*>(t->m_pData)[i] = argb;
    return RcPtr<lrTextureResourcePC>(t);
}

class Sprites {
public:
    Sprites() : m_pSurface(bench::OpenSurface(256, 0))
    {
        m_Textures[0] = Texture(0xFFFF8000);
        m_Textures[1] = Texture(0xFF0080FF);
    }
    ~Sprites()
    {
        m_Textures[0] = m_Textures[1] = RcPtr<lrTextureResourcePC>();
        lRender::Release();
    }
    bool ok() const { return m_pSurface != nullptr; }

    // One frame of sprites two pixels across on a 100 x 100 grid; alternate: every other sprite takes
    // the other texture.
    void Frame(bool alternate)
    {
        lRender::BufferClear(0xFF000000);
        for (int i = 0; i < kSpritesPerFrame; ++i) {
            const float x = static_cast<float>(i % 100) * 0.01f, y = static_cast<float>(i / 100) * 0.01f;
            lrDrawHelp::DrawSprite(0, m_Textures[alternate ? i & 1 : 0], x, y, 0.008f, 0.008f, 0xFFFFFFFF);
        }
        lRender::BufferSwap();
    }

private:
    lRenderPC_Private::lrSurfaceInternal* m_pSurface;
    RcPtr<lrTextureResourcePC> m_Textures[2];
};

void Run(benchmark::State& state, bool alternate)
{
    static Sprites sprites;
    bench::MeasureFrames(state, sprites.ok(), kSpritesPerFrame, "sprite", benchmark::Counter::kIsRate,
                         [&] { sprites.Frame(alternate); });
}

void BM_SpritesOneTexture(benchmark::State& state) { Run(state, false); }
void BM_SpritesAlternatingTextures(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_SpritesOneTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpritesAlternatingTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
