// 10,000 small draws per frame through lRender on the GL device (Mesa's llvmpipe through SDL's offscreen
// driver when no display is set): the engine's CPU cost per draw and the GL calls each draw sends.
// Every draw sets its own world matrix and draw shader and binds its streams, as the game's meshes do.
#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Kelvane_lib;

namespace {

constexpr int kDrawsPerFrame = 10000;

struct StandardVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// A quad a few pixels across, so that the software rasteriser has next to nothing to do.
const StandardVertex kQuad[] = {
    {-0.01f, 0.01f, 0.5f, 0, 0, 1, 0xFFFF8000, 0, 0},
    {0.01f, 0.01f, 0.5f, 0, 0, 1, 0xFFFF8000, 1, 0},
    {-0.01f, -0.01f, 0.5f, 0, 0, 1, 0xFFFF8000, 0, 1},
    {0.01f, -0.01f, 0.5f, 0, 0, 1, 0xFFFF8000, 1, 1},
};
const uint16_t kIndices[] = {0, 1, 2, 1, 3, 2};

class Scene {
public:
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("COMPAT_FORCE_FOREGROUND", "1", 0);
        compat::d3d9::SetBackend(compat::d3d9::Backend::GL);
        lRender::Init();
        lrSurfaceDesc d;
        d.m_uWidth = d.m_uHeight = 256;
        d.m_uColourBits = 24;
        d.m_uDepthBits = 16;
        d.m_uFlags = lrSurfaceDesc::kWindowed;
        m_pSurface = lRender::SurfaceCreate(d);
    }
    ~Scene() { lRender::Release(); }
    bool ok() const { return m_pSurface && m_pSurface->m_bActive; }

    // One frame; cached: the streams live in the buffer caches, else they are copied every draw.
    void Frame(bool cached)
    {
        lmMatrix4 world;
        lmMatrix4::Identity(world);
        lRender::BufferClear(0xFF000000);
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            world[3][0] = static_cast<float>(i % 100) * 0.02f - 1.0f;
            world[3][1] = static_cast<float>(i / 100) * 0.02f - 1.0f;
            lRender::SetMatrix(0, world);
            lRender::SetShader(&m_Shader);
            lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
            lRender::SetVertexStream({0, kQuad, sizeof(StandardVertex), sizeof kQuad, cached ? &m_Vertices : nullptr});
            lRender::SetIndexStream({kIndices, 2, sizeof kIndices, cached ? &m_Indices : nullptr});
            lRender::Draw(kTriangleList, 0, 6, __FILE__, __func__, __LINE__);
        }
        lRender::BufferSwap();
    }

private:
    lRenderPC_Private::lrSurfaceInternal* m_pSurface = nullptr;
    lrDefaultDrawShader m_Shader;
    lrMemCachePC::Item m_Vertices, m_Indices;
};

void Draws(benchmark::State& state, bool cached)
{
    static Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no GL device");
        return;
    }
    scene.Frame(cached); // first uploads and program links stay out of the figures
    const unsigned long long calls = compat::d3d9::GLCallCount();
    for (auto _ : state)
        scene.Frame(cached);
    const double draws = static_cast<double>(state.iterations()) * kDrawsPerFrame;
    state.counters["draws"] = benchmark::Counter(draws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gl_calls_per_draw"] = static_cast<double>(compat::d3d9::GLCallCount() - calls) / draws;
}

void BM_CachedStreams(benchmark::State& state) { Draws(state, true); }
void BM_TransientStreams(benchmark::State& state) { Draws(state, false); }

BENCHMARK(BM_CachedStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransientStreams)->Unit(benchmark::kMillisecond);

} // namespace
