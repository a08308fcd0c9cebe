// 10,000 small draws per frame through lRender on the GL device: the engine's CPU cost per draw and the
// GL calls each draw sends.
// Every draw sets its own world matrix and draw shader and binds its streams, as the game's meshes do.
#include "gl_bench.h"

using namespace Kelvane_lib;

namespace {

constexpr int kDrawsPerFrame = 10000;

using StandardVertex = lrStandardVertex;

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
    Scene() : m_pSurface(bench::OpenSurface(256, 16)) {}
    ~Scene() { lRender::Release(); }
    bool ok() const { return m_pSurface != nullptr; }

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
    lRenderPC_Private::lrSurfaceInternal* m_pSurface;
    lrDefaultDrawShader m_Shader;
    lrMemCachePC::Item m_Vertices, m_Indices;
};

void Draws(benchmark::State& state, bool cached)
{
    static Scene scene;
    bench::MeasureFrames(state, scene.ok(), kDrawsPerFrame, "draw",
                         benchmark::Counter::Flags(benchmark::Counter::kIsRate | benchmark::Counter::kInvert),
                         [&] { scene.Frame(cached); });
}

void BM_CachedStreams(benchmark::State& state) { Draws(state, true); }
void BM_TransientStreams(benchmark::State& state) { Draws(state, false); }

BENCHMARK(BM_CachedStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransientStreams)->Unit(benchmark::kMillisecond);

} // namespace
