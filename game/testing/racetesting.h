// A race world for the racer tests: a physics world over a ground (an infinite plane or a flat
// triangle mesh), a hand-made bike description, fixed frames of one physics step each, and a hash of
// a body's state for determinism checks.
#pragma once

#include "data/vehicledesc.h"
#include "race/raceworld.h"
#include "race/vehiclecontrols.h"

#include "kelvane/input/linput.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/physics/lphysicsworld.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvane_lib {
class Vehicle;
}

namespace Kelvane_lib::test {

constexpr float kStep = 0.02f;
constexpr float kWheelRadius = 0.35f;

// The collision dispatch table and the mesh colliders, once per program.
void InitCollisionOnce();

// A bike's prepared model: front wheel at +0.7 m and rear wheel at -0.7 m along z, both of radius 0.35
// on the origin's height; model and collision box 0.8 x 1.3 x 2.4 m around them.
void FillBikeModel(VehicleDesc& desc);
// The model and the description defaults.
void FillBikeDesc(VehicleDesc& desc);

// A flat square of triangles facing up, size metres a side, centred on the origin at height 0.
lMeshGeom* MakeFlatMesh(float size, int cells, bool flipped = false);

class TestRace {
public:
    // Over the plane y = 0 unless another ground is given (not owned).
    explicit TestRace(lmGeom* ground = nullptr);
    ~TestRace();

    // One frame of kStep: the vehicle's update, its physics step and the solver step.
    void Frame(Vehicle& vehicle, const VehicleControls& controls, bool computer = false);
    void Frames(Vehicle& vehicle, const VehicleControls& controls, int count, bool computer = false);

    lPhysicsWorld m_physics;
    lmPlaneGeom m_plane;
    RaceWorld m_world;
};

// Placed at the position, facing +z.
lmMatrix4 At(float x, float y, float z);

VehicleControls Controls(bool accelerate, bool brake, float steer);

// The current input device while it lives: its control values are the test's to set, and it keeps
// every rumble value sent to it.
class FakeInput : public lInput {
public:
    FakeInput() { lInput::SetCurrent(this); }
    ~FakeInput() override { lInput::SetCurrent(nullptr); }
    bool Init(HWND) override { return true; }
    void Shutdown() override {}
    void Update() override {}
    void Rumble(uint8_t high, uint8_t low) override { m_rumble.push_back(high * 256 + low); }

    std::vector<int> m_rumble;
};

// FNV-1a over the bytes of the body's transform, velocities and the vehicle's steering state.
uint64_t HashState(const Vehicle& vehicle);

// The physics body's up axis (row 1 of its rotation).
lmVector3 UpAxis(const Vehicle& vehicle);

} // namespace Kelvane_lib::test
