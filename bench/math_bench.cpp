// Matrix products and quaternion slerps per second.
#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmquaternion.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace Kelvane_lib;

namespace {

// Times one matrix product or one quaternion slerp per iteration, over inputs made before the loop
// from fixed seeds so that each run works on the same numbers. The count must stay a power of two,
// because the loops wrap their index with a mask: 1023 + 1 becomes 0.
constexpr int kCount = 1024;

std::vector<lmMatrix4> RandomMatrices()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    std::vector<lmMatrix4> out(kCount);
    for (lmMatrix4& M : out)
        for (auto& row : M.m)
            for (float& e : row)
                e = d(rng);
    return out;
}

std::vector<lmQuaternion> RandomQuaternions()
{
    std::mt19937 rng(2);
    // Four normal deviates, once normalised, give rotations spread evenly over all orientations.
    std::normal_distribution<float> d;
    std::vector<lmQuaternion> out(kCount);
    for (lmQuaternion& q : out) {
        q = lmQuaternion(d(rng), d(rng), d(rng), d(rng));
        q.Normalise();
    }
    return out;
}

void MatrixMultiply(benchmark::State& state)
{
    const std::vector<lmMatrix4> a = RandomMatrices();
    lmMatrix4 out;
    int i = 0;
    for (auto _ : state) {
        lmMatrix4::Multiply(out, a[i], a[(i + 1) & (kCount - 1)]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MatrixMultiply);

void QuaternionSlerp(benchmark::State& state)
{
    const std::vector<lmQuaternion> q = RandomQuaternions();
    lmQuaternion out;
    int i = 0;
    float t = 0.0f;
    for (auto _ : state) {
        lmQuaternion::Slerp(out, t, q[i], q[(i + 1) & (kCount - 1)]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kCount - 1);
        // t climbs by 0.001 and restarts at 0 once it reaches 1, so a sweep takes about 1,000
        // iterations.
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(QuaternionSlerp);

} // namespace
