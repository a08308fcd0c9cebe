// Time per step of our quick-step world against ODE's dWorldQuickStep on the same scenes, with the same
// step, sweeps, over-relaxation, ERP, CFM and contact surfaces. ODE also finds the contacts for both
// (its colliders run on a copy of our bodies' state), outside the timed part: what is timed is making
// the contact joints, the step and emptying the contact group.
//
// Scenes: 200 boxes settling on a plane; a 10-layer pyramid; 8 bodies of a bike's mass and size driven
// over a bumpy field of boxes. Auto-disable is off in both worlds so both solve every body every step.
#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/lrandom.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

constexpr float kStep = 0.02f;
constexpr int kIterations = 12;
constexpr float kRelax = 1.3f;
constexpr int kMaxContactsPerPair = 4;

// The timed parts are short and the machine is shared: the thread's own processor time leaves out the
// time other processes took the processor away.
double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct BoxSpec {
    float x, y, z;
    float ax, ay, az, angle; // rotation axis and angle
    float sx, sy, sz;        // sides
    bool bike;
};

enum class SceneKind { Settle, Pyramid, Bikes };

struct SceneSpec {
    std::vector<BoxSpec> bodies;
    std::vector<BoxSpec> ground; // static boxes; the plane y = 0 when empty
    int steps;
    // Contact surface: the default one, or the game's bike chassis contact (frictionless, soft).
    bool bikeSurface;
};

float Uniform(lRandom& r, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(r.Next() >> 8) * (1.0f / 16777216.0f);
}

SceneSpec MakeScene(SceneKind kind)
{
    SceneSpec s{};
    lRandom r(4357);
    switch (kind) {
    case SceneKind::Settle:
        for (int layer = 0; layer < 2; ++layer)
            for (int i = 0; i < 10; ++i)
                for (int k = 0; k < 10; ++k)
                    s.bodies.push_back({1.2f * i, 0.7f + 1.3f * layer, 1.2f * k, Uniform(r, -1, 1), 1, Uniform(r, -1, 1),
                                        Uniform(r, -0.2f, 0.2f), 1, 1, 1, false});
        s.steps = 250;
        break;
    case SceneKind::Pyramid:
        for (int layer = 0; layer < 10; ++layer)
            for (int i = 0; i < 10 - layer; ++i)
                s.bodies.push_back({1.05f * i + 0.525f * layer, 0.5f + 1.001f * layer, 0, 0, 1, 0, 0, 1, 1, 1, false});
        s.steps = 250;
        break;
    case SceneKind::Bikes:
        for (int i = 0; i < 8; ++i)
            s.bodies.push_back({1.5f * i + 0.75f, 0.75f, 1.5f, 0, 1, 0, 0, 0.5f, 0.7f, 1.8f, true});
        for (int i = 0; i < 12; ++i)
            for (int k = 0; k < 100; ++k) {
                const float top = Uniform(r, 0.0f, 0.2f);
                s.ground.push_back({i + 0.5f, top - 0.5f, k + 0.5f, 0, 1, 0, 0, 1, 1, 1, false});
            }
        s.steps = 250;
        s.bikeSurface = true;
        break;
    }
    return s;
}

void ToOdeRotation(const BoxSpec& b, dMatrix3 R) { dRFromAxisAndAngle(R, b.ax, b.ay, b.az, b.angle); }

// The collision side: one ODE space of static geometry, shared, and one of dynamic boxes per world.
// The spaces hand pairs over in an order that depends on where the geometries sit in memory, so the
// contacts are put in the order the geometries were made: every run of a scene then sees the same
// contacts in the same order, whatever else the process did before.
struct Collision {
    dSpaceID statics = nullptr;
    dSpaceID dynamics = nullptr;
    std::vector<dContactGeom> contacts;
    std::vector<std::pair<dGeomID, dGeomID>> pairs;
    std::map<dGeomID, int> made;  // geometry -> the order it was made in
    std::vector<std::pair<std::pair<int, int>, int>> keys;  // ((made a, made b), contact index)

    void Build(const SceneSpec& s)
    {
        statics = dHashSpaceCreate(nullptr);
        dynamics = dHashSpaceCreate(nullptr);
        if (s.ground.empty())
            Made(dCreatePlane(statics, 0, 1, 0, 0));
        for (const BoxSpec& g : s.ground) {
            dGeomID geom = Made(dCreateBox(statics, g.sx, g.sy, g.sz));
            dGeomSetPosition(geom, g.x, g.y, g.z);
        }
    }
    dGeomID Made(dGeomID g)
    {
        made.emplace(g, int(made.size()));
        return g;
    }
    void Destroy()
    {
        dSpaceDestroy(dynamics);
        dSpaceDestroy(statics);
    }
    static void Near(void* data, dGeomID a, dGeomID b)
    {
        Collision& c = *static_cast<Collision*>(data);
        if (c.made[a] > c.made[b])
            std::swap(a, b);
        dContactGeom found[kMaxContactsPerPair];
        const int n = dCollide(a, b, kMaxContactsPerPair, found, sizeof(dContactGeom));
        for (int i = 0; i < n; ++i) {
            c.contacts.push_back(found[i]);
            c.pairs.emplace_back(a, b);
        }
    }
    void Collide()
    {
        contacts.clear();
        pairs.clear();
        dSpaceCollide(dynamics, this, &Near);
        dSpaceCollide2(reinterpret_cast<dGeomID>(dynamics), reinterpret_cast<dGeomID>(statics), this, &Near);
        // Stable within a pair: dCollide's own order.
        keys.clear();
        for (size_t i = 0; i < pairs.size(); ++i)
            keys.push_back({{made[pairs[i].first], made[pairs[i].second]}, int(i)});
        std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<dContactGeom> sortedContacts;
        std::vector<std::pair<dGeomID, dGeomID>> sortedPairs;
        for (const auto& k : keys) {
            sortedContacts.push_back(contacts[size_t(k.second)]);
            sortedPairs.push_back(pairs[size_t(k.second)]);
        }
        contacts.swap(sortedContacts);
        pairs.swap(sortedPairs);
    }
};

// Forward drive for the bikes, the same in both worlds: a push along the heading while slower than 12 m/s.
bool DriveForce(const float heading[3], const float velocity[3], float out[3])
{
    const float speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    if (speed >= 12.0f)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = 12.0f * heading[i];
    return true;
}

struct RunResult {
    double secondsPerStep;
    double rowsPerStep; // contacts per step, as both worlds see them
};

RunResult RunOde(const SceneSpec& s)
{
    dWorldID world = dWorldCreate();
    dJointGroupID group = dJointGroupCreate(0);
    dWorldSetGravity(world, 0, -9.8, 0);
    dWorldSetERP(world, 0.2);
    dWorldSetCFM(world, 1e-5);
    dWorldSetQuickStepNumIterations(world, kIterations);
    dWorldSetQuickStepW(world, kRelax);
    dWorldSetAutoDisableFlag(world, 0);
    Collision col;
    col.Build(s);
    std::vector<dBodyID> bodies;
    for (const BoxSpec& b : s.bodies) {
        dBodyID body = dBodyCreate(world);
        dMass m;
        if (b.bike)
            dMassSetSphereTotal(&m, 1, 1);
        else
            dMassSetBoxTotal(&m, 1, b.sx, b.sy, b.sz);
        dBodySetMass(body, &m);
        dBodySetPosition(body, b.x, b.y, b.z);
        dMatrix3 R;
        ToOdeRotation(b, R);
        dBodySetRotation(body, R);
        dGeomID geom = col.Made(dCreateBox(col.dynamics, b.sx, b.sy, b.sz));
        dGeomSetBody(geom, body);
        bodies.push_back(body);
    }
    double seconds = 0;
    size_t contacts = 0;
    for (int step = 0; step < s.steps; ++step) {
        col.Collide();
        contacts += col.contacts.size();
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (!s.bodies[i].bike)
                continue;
            const dReal* R = dBodyGetRotation(bodies[i]);
            const dReal* v = dBodyGetLinearVel(bodies[i]);
            const float heading[3] = {float(R[2]), float(R[6]), float(R[10])};
            const float vel[3] = {float(v[0]), float(v[1]), float(v[2])};
            float f[3];
            if (DriveForce(heading, vel, f))
                dBodyAddForce(bodies[i], f[0], f[1], f[2]);
        }
        const double t0 = ThreadSeconds();
        for (size_t i = 0; i < col.contacts.size(); ++i) {
            dContact c{};
            c.geom = col.contacts[i];
            if (s.bikeSurface) {
                c.surface.mode = dContactApprox1 | dContactSoftCFM | dContactBounce;
                c.surface.mu = 0;
                c.surface.bounce = 0;
                c.surface.bounce_vel = 0;
                c.surface.soft_cfm = 0.01;
            } else {
                c.surface.mode = dContactApprox1 | dContactSoftCFM | dContactBounce;
                c.surface.mu = 0.05;
                c.surface.bounce = 0.1;
                c.surface.bounce_vel = 0.2;
                c.surface.soft_cfm = 0.0001;
            }
            dJointID j = dJointCreateContact(world, group, &c);
            dJointAttach(j, dGeomGetBody(col.pairs[i].first), dGeomGetBody(col.pairs[i].second));
        }
        dWorldQuickStep(world, kStep);
        dJointGroupEmpty(group);
        seconds += ThreadSeconds() - t0;
    }
    col.Destroy();
    dJointGroupDestroy(group);
    dWorldDestroy(world);
    return {seconds / s.steps, double(contacts) / s.steps};
}

RunResult RunOurs(const SceneSpec& s)
{
    lPhysicsWorld world;
    world.SetGravity(lmVector3(0, -9.8f, 0));
    world.SetERP(0.2f);
    world.SetCFM(1e-5f);
    Collision col;
    col.Build(s);
    std::vector<lPhysicsBody*> bodies;
    std::vector<dGeomID> geoms;
    for (const BoxSpec& b : s.bodies) {
        lPhysicsBody* body = world.CreateBody();
        lPhysicsMass m;
        if (b.bike)
            m.SetSphereTotal(1, 1);
        else
            m.SetBoxTotal(1, lmVector3(b.sx, b.sy, b.sz));
        body->SetMass(m);
        body->SetAutoDisable(false);
        dMatrix3 R;
        ToOdeRotation(b, R);
        lmMatrix4 M;
        lmMatrix4::Identity(M);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                M[i][j] = float(R[j * 4 + i]); // ODE's columns are the body axes, our rows
        M[3][0] = b.x;
        M[3][1] = b.y;
        M[3][2] = b.z;
        body->SetTransform(M);
        dGeomID geom = col.Made(dCreateBox(col.dynamics, b.sx, b.sy, b.sz));
        dGeomSetData(geom, body);
        bodies.push_back(body);
        geoms.push_back(geom);
    }
    const auto bodyOf = [](dGeomID g) { return static_cast<lPhysicsBody*>(dGeomGetData(g)); };
    double seconds = 0;
    size_t contacts = 0;
    for (int step = 0; step < s.steps; ++step) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            const lmVector3& p = bodies[i]->GetPosition();
            const lmMatrix3& Rb = bodies[i]->GetRotation();
            dMatrix3 R = {Rb[0][0], Rb[1][0], Rb[2][0], 0, Rb[0][1], Rb[1][1], Rb[2][1], 0,
                          Rb[0][2], Rb[1][2], Rb[2][2], 0};
            dGeomSetPosition(geoms[i], p.x, p.y, p.z);
            dGeomSetRotation(geoms[i], R);
        }
        col.Collide();
        contacts += col.contacts.size();
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (!s.bodies[i].bike)
                continue;
            const lmMatrix3& R = bodies[i]->GetRotation();
            lmVector3 v;
            bodies[i]->GetLinearVel(v);
            const float heading[3] = {R[2][0], R[2][1], R[2][2]};
            const float vel[3] = {v.x, v.y, v.z};
            float f[3];
            if (DriveForce(heading, vel, f))
                bodies[i]->AddForce(lmVector3(f[0], f[1], f[2]));
        }
        const double t0 = ThreadSeconds();
        for (size_t i = 0; i < col.contacts.size(); ++i) {
            const dContactGeom& g = col.contacts[i];
            lmGeomContactPoint point;
            point.m_vPosition = lmVector3(float(g.pos[0]), float(g.pos[1]), float(g.pos[2]));
            point.m_vNormal = lmVector3(float(g.normal[0]), float(g.normal[1]), float(g.normal[2]));
            point.m_fDepth = float(g.depth);
            lPhysicsContactJoint* j = world.CreateContactJoint(point);
            if (s.bikeSurface) {
                lPhysicsContactSurface& surface = j->GetContact().m_surface;
                surface.m_fMu = 0;
                surface.m_fBounce = 0;
                surface.m_fBounceVel = 0;
                surface.m_fSoftCFM = 0.01f;
            }
            j->Attach(bodyOf(col.pairs[i].first), bodyOf(col.pairs[i].second));
        }
        world.Step(kStep, kIterations, kRelax);
        seconds += ThreadSeconds() - t0;
    }
    col.Destroy();
    return {seconds / s.steps, double(contacts) / s.steps};
}

template <bool kOurs>
void SceneBenchmark(benchmark::State& state, SceneKind kind)
{
    const SceneSpec spec = MakeScene(kind);
    for (auto _ : state) {
        const RunResult r = kOurs ? RunOurs(spec) : RunOde(spec);
        state.SetIterationTime(r.secondsPerStep);
        state.counters["contacts"] = r.rowsPerStep;
    }
}

void Register(const char* scene, SceneKind kind)
{
    for (int ours = 0; ours < 2; ++ours) {
        const std::string name = std::string(scene) + (ours ? "/ours" : "/ode");
        auto* b = ours ? benchmark::RegisterBenchmark(name.c_str(), SceneBenchmark<true>, kind)
                       : benchmark::RegisterBenchmark(name.c_str(), SceneBenchmark<false>, kind);
        b->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMicrosecond);
    }
}

// Prints ours / ODE of the median time per step of each scene after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nours / ODE, median time per step:\n");
        for (const char* scene : {"settle200", "pyramid10", "bikes8"}) {
            const auto ours = m_medians.find(std::string(scene) + "/ours");
            const auto ode = m_medians.find(std::string(scene) + "/ode");
            if (ours != m_medians.end() && ode != m_medians.end())
                std::printf("  %-10s %8.1f us / %8.1f us = %.2f\n", scene, ours->second, ode->second,
                            ours->second / ode->second);
        }
    }

private:
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    dInitODE2(0);
    Register("settle200", SceneKind::Settle);
    Register("pyramid10", SceneKind::Pyramid);
    Register("bikes8", SceneKind::Bikes);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    dCloseODE();
    return 0;
}
