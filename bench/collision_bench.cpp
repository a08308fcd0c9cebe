// Box-box and sphere-box pair tests per second through lmGeom::Collide, side by side with ODE's dCollide
// on the same shapes and poses. ODE is only a yardstick here; nothing of it reaches the engine.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmquaternion.h"
#include "kelvane/math/lmspheregeom.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <memory>
#include <random>
#include <vector>

using namespace Kelvane_lib;

namespace {

// Both engines index their shape arrays with the same i below this count, and Report divides by
// it, so changing it here is enough for all four benchmarks.
constexpr int kPairs = 1024;
// Size of the contact array and the limit handed to dCollide, so ODE's contacts per pair cannot
// exceed 8, however many points a pose has.
constexpr int kMaxOdeContacts = 8;

// One entry serves as a box through its sides or as a sphere through its radius, at the same pose,
// so the sphere runs meet the poses of the box runs.
struct Shape {
    lmMatrix4 pose;
    lmVector3 sides;
    float radius;
};

struct Scene {
    std::vector<Shape> first, second;
};

// Four normal deviates, normalised, give a rotation spread evenly over all orientations, which
// uniform components would not. The translation goes into row 3, each axis within plus or minus
// spread.
lmMatrix4 RandomPose(std::mt19937& rng, float spread)
{
    std::normal_distribution<float> n;
    lmQuaternion q(n(rng), n(rng), n(rng), n(rng));
    q.Normalise();
    lmMatrix3 r;
    q.ToMatrix3(r);
    std::uniform_real_distribution<float> u(-spread, spread);
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = r[i][j];
    M[3][0] = u(rng);
    M[3][1] = u(rng);
    M[3][2] = u(rng);
    return M;
}

// Boxes of sides 0.2 to 2 near each other: about two pairs in three touch.
Scene MakeScene(unsigned seed)
{
    // The fixed seed repeats the scene from run to run. The standard leaves the distributions'
    // algorithms to the library, so another standard library may build other shapes from the same
    // seed.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> side(0.2f, 2.0f), radius(0.1f, 1.0f);
    Scene s;
    for (int i = 0; i < kPairs; ++i) {
        // First shapes lie within 0.3 of the origin on each axis and second ones within 1.5, so
        // two centres are at most 1.8 apart on an axis.
        s.first.push_back({RandomPose(rng, 0.3f), lmVector3(side(rng), side(rng), side(rng)), radius(rng)});
        s.second.push_back({RandomPose(rng, 1.5f), lmVector3(side(rng), side(rng), side(rng)), radius(rng)});
    }
    return s;
}

// Built on first use and then shared, so both engines test identical pairs.
const Scene& TheScene()
{
    static const Scene scene = MakeScene(7);
    return scene;
}

// ODE stores column-vector rotations: R[i][j] of ODE is M[j][i] of ours.
void PlaceOde(dGeomID g, const lmMatrix4& M)
{
    // dMatrix3 is three rows of four floats: element (i, j) sits at i * 4 + j, and the fourth of
    // each row is padding.
    dMatrix3 R;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            R[i * 4 + j] = M[j][i];
        R[i * 4 + 3] = 0;
    }
    dGeomSetRotation(g, R);
    dGeomSetPosition(g, M[3][0], M[3][1], M[3][2]);
}

// Geoms are created in no space, so nothing else frees them: the destructor destroys each one
// before dCloseODE, and dInitODE2 has to come before the first create.
struct OdeScene {
    std::vector<dGeomID> first, second;
    explicit OdeScene(bool sphereFirst)
    {
        dInitODE2(0);
        const Scene& s = TheScene();
        for (int i = 0; i < kPairs; ++i) {
            const Shape& a = s.first[i];
            const Shape& b = s.second[i];
            dGeomID ga = sphereFirst ? dCreateSphere(nullptr, a.radius) : dCreateBox(nullptr, a.sides.x, a.sides.y, a.sides.z);
            dGeomID gb = dCreateBox(nullptr, b.sides.x, b.sides.y, b.sides.z);
            PlaceOde(ga, a.pose);
            PlaceOde(gb, b.pose);
            first.push_back(ga);
            second.push_back(gb);
        }
    }
    ~OdeScene()
    {
        for (dGeomID g : first)
            dGeomDestroy(g);
        for (dGeomID g : second)
            dGeomDestroy(g);
        dCloseODE();
    }
};

// Holds the shapes only. The poses stay in TheScene, and RunOurs passes them with each Collide
// call.
struct OurScene {
    // Shapes are engine objects, which do not copy: fixed arrays.
    std::unique_ptr<lmSphereGeom[]> spheres{new lmSphereGeom[kPairs]};
    std::unique_ptr<lmBoxGeom[]> firstBoxes{new lmBoxGeom[kPairs]}, secondBoxes{new lmBoxGeom[kPairs]};
    OurScene()
    {
        const Scene& s = TheScene();
        for (int i = 0; i < kPairs; ++i) {
            spheres[i].m_fRadius = s.first[i].radius;
            firstBoxes[i].m_vSides = s.first[i].sides;
            secondBoxes[i].m_vSides = s.second[i].sides;
        }
        lmGeom::InitCollision();
    }
    lmGeom* First(int i, bool sphere) { return sphere ? static_cast<lmGeom*>(&spheres[i]) : &firstBoxes[i]; }
};

// Pairs per second, and per pair the share that touched and the contacts found, to compare outcomes.
void Report(benchmark::State& state, int64_t contacts, int64_t touching)
{
    // The totals run over all iterations, hence the division by iterations times pairs: 2
    // iterations are 2048 pairs, and 1024 touches among them report 0.5.
    const double pairs = static_cast<double>(state.iterations()) * kPairs;
    state.SetItemsProcessed(state.iterations() * kPairs);
    state.counters["touching"] = static_cast<double>(touching) / pairs;
    state.counters["contacts"] = static_cast<double>(contacts) / pairs;
}

void RunOurs(benchmark::State& state, bool sphereFirst)
{
    OurScene ours;
    const Scene& s = TheScene();
    lmGeomContactList list;
    int64_t contacts = 0, touching = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            // Emptied for each pair, so that contacts of earlier pairs do not pile up in the list.
            list.Reset();
            const int n = lmGeom::Collide(list, ours.First(i, sphereFirst), s.first[i].pose, &ours.secondBoxes[i],
                                          s.second[i].pose, nullptr, nullptr);
            contacts += n;
            touching += n > 0;
        }
        benchmark::DoNotOptimize(contacts);
    }
    Report(state, contacts, touching);
}

void RunOde(benchmark::State& state, bool sphereFirst)
{
    OdeScene ode(sphereFirst);
    dContactGeom contact[kMaxOdeContacts];
    int64_t contacts = 0, touching = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            // The low 16 bits of the flags argument carry the contact limit, and the last argument
            // is the stride between entries of the array.
            const int n = dCollide(ode.first[i], ode.second[i], kMaxOdeContacts, contact, sizeof(dContactGeom));
            contacts += n;
            touching += n > 0;
        }
        benchmark::DoNotOptimize(contacts);
    }
    Report(state, contacts, touching);
}

void BoxBox_Kelvane(benchmark::State& state) { RunOurs(state, false); }
void BoxBox_ODE(benchmark::State& state) { RunOde(state, false); }
void SphereBox_Kelvane(benchmark::State& state) { RunOurs(state, true); }
void SphereBox_ODE(benchmark::State& state) { RunOde(state, true); }

} // namespace

BENCHMARK(BoxBox_Kelvane);
BENCHMARK(BoxBox_ODE);
BENCHMARK(SphereBox_Kelvane);
BENCHMARK(SphereBox_ODE);
