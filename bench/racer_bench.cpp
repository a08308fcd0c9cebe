// Cost of the racers' fixed step: a bike's physics model (ground cache, chassis and wheel rays, forces)
// and the solver step, on an infinite plane and on a rolling triangle-mesh terrain, for one bike and
// for a grid of eight.
#include "racetesting.h"
#include "terrain.h"

#include "race/vehicle.h"
#include "race/vehiclephysics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Bikes in a row across the ground, riding a slow slalom at 25 m/s.
void RunBikes(benchmark::State& state, lmGeom* ground, float originX, float originZ)
{
    VehicleDesc desc;
    FillBikeDesc(desc);
    TestRace race(ground);
    std::vector<std::unique_ptr<Vehicle>> bikes;
    for (int i = 0; i < state.range(0); ++i) {
        bikes.push_back(std::make_unique<Vehicle>(&race.m_world, &desc, i + 1));
        bikes.back()->Reset(At(originX + 4.0f * i, 6.0f, originZ));
        bikes.back()->SetMaxSpeed(25.0f);
    }
    int frame = 0;
    for (auto _ : state) {
        const VehicleControls controls = Controls(true, false, (frame / 100) % 2 ? 0.3f : -0.3f);
        for (auto& bike : bikes) {
            bike->Update(kStep, controls, true);
            bike->StepPhysics(&race.m_physics, kStep);
        }
        race.m_physics.Step(kStep, 12, 1.3f);
        // Back to the start before the bikes leave the ground.
        if (++frame % 1000 == 0)
            for (int i = 0; i < static_cast<int>(bikes.size()); ++i)
                bikes[i]->Reset(At(originX + 4.0f * i, 6.0f, originZ));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BikesOnPlane(benchmark::State& state) { RunBikes(state, nullptr, 0.0f, 0.0f); }

void BM_BikesOnTerrain(benchmark::State& state)
{
    InitCollisionOnce();
    static const Terrain terrain = MakeTerrain(128, 4.0f, 1.5f, 8, 7);
    static lMeshGeom* mesh = BuildMesh(terrain);
    RunBikes(state, mesh, 100.0f, 20.0f);
}

} // namespace

BENCHMARK(BM_BikesOnPlane)->Arg(1)->Arg(8);
BENCHMARK(BM_BikesOnTerrain)->Arg(1)->Arg(8);
