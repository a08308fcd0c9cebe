// The per-frame cost of a vehicle's effects: a particle emitter at a steady thousand live particles,
// the quads of one draw, and the ground shadow rebuilt from a full ground cache.
#include "effects/groundshadow.h"
#include "effects/particlesystem.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Kelvane_lib;

static void BM_ParticleUpdate(benchmark::State& state)
{
    ParticleSystem system(nullptr);
    system.SetLife(2.0f, 0.5f);
    system.SetSize(0.25f, 0.05f);
    system.SetVelocity(lmVector3(0, 1, 0), lmVector3(0.5f, 0.5f, 0.5f));
    system.SetRate(500.0f);
    system.Start();
    for (int i = 0; i < 200; ++i)
        system.Update(0.02f);
    for (auto _ : state)
        system.Update(0.02f);
    state.counters["live"] = system.GetCount();
}
BENCHMARK(BM_ParticleUpdate);

static void BM_ParticleQuads(benchmark::State& state)
{
    ParticleSystem system(nullptr);
    system.SetLife(100.0f, 0.0f);
    system.SetSize(0.25f, 0.05f);
    system.SetRate(1000.0f);
    system.Burst(lmVector3(0, 0, 0), lmVector3(0, 1, 0), 1.0f, 0.5f);
    std::vector<lrStandardVertex> quads(4 * ParticleSystem::kMaxDrawn);
    lmMatrix4 frame;
    lmMatrix4::Identity(frame);
    for (auto _ : state)
        benchmark::DoNotOptimize(system.BuildQuads(quads.data(), frame));
}
BENCHMARK(BM_ParticleQuads);

static void BM_ShadowBuild(benchmark::State& state)
{
    // A 1 m grid of 256 triangles around the bike, as the ground cache holds at most.
    lMeshGeom::TriangleCache cache;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 16; ++i) {
            const float x = float(i) - 8.0f, z = float(j) - 4.0f;
            cache.m_triangles.Append(lmTri<float>(lmVector3(x, 0, z), lmVector3(x + 1, 0, z), lmVector3(x, 0, z + 1)));
            cache.m_triangles.Append(
                lmTri<float>(lmVector3(x + 1, 0, z), lmVector3(x + 1, 0, z + 1), lmVector3(x, 0, z + 1)));
        }
    GroundShadow shadow(nullptr);
    for (auto _ : state)
        shadow.Build(cache, lmVector3(0.3f, 0.5f, 0.2f), lmVector3(0.6f, 0, 0.8f), 1.2f, 0.8f);
}
BENCHMARK(BM_ShadowBuild);
