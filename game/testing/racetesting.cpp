/*
 * Supplies the small physics scene and the bike that vehicle tests run on. TestRace connects a
 * race world to its own physics world and ground, and its frames pass controls through the vehicle
 * into one solver step. The bike's dimensions are written in code, so no model file is read for
 * them. HashState reduces the resulting motion to one number that two runs can compare.
 */
#include "racetesting.h"

#include "race/vehicle.h"
#include "race/vehiclephysics.h"

#include "kelvane/physics/lphysicsbody.h"

#include <cstring>
#include <vector>

namespace Kelvane_lib::test {

void InitCollisionOnce()
{
    // The static initialiser runs once, however many fixtures call this, and sets up the collision
    // table before adding the mesh colliders.
    static const bool done = [] {
        lmGeom::InitCollision();
        lMeshGeom::RegisterColliders();
        return true;
    }();
    (void)done;
}

void FillBikeDesc(VehicleDesc& desc)
{
    desc.name = "TestBike";
    desc.boostTime = 3.0f;
    desc.boostRevsMin = 0.6f;
    desc.boostRevsMax = 0.8f;
    desc.fShadowScale = 1.0f;
    FillBikeModel(desc);
}

void FillBikeModel(VehicleDesc& desc)
{
    // Clearing first keeps the bike at two wheels when the same description is filled again.
    desc.m_wheels.Clear();
    const struct {
        uint32_t flags;
        float z;
    } wheels[] = {{VehicleWheelDesc::kFront, 0.7f}, {VehicleWheelDesc::kRear | VehicleWheelDesc::kSkid, -0.7f}};
    for (const auto& w : wheels) {
        VehicleWheelDesc wheel;
        wheel.m_uFlags = w.flags;
        wheel.m_vCentre = lmVector3(0.0f, 0.0f, w.z);
        wheel.m_fWidth = 0.2f;
        wheel.m_fRadius = kWheelRadius;
        // The box is relative to the wheel's own centre, which is why z spans -0.35 to 0.35 for
        // both wheels.
        wheel.m_bounds = lmAABox(lmVector3(-0.1f, -kWheelRadius, -kWheelRadius), lmVector3(0.1f, kWheelRadius, kWheelRadius));
        desc.m_wheels.Append(wheel);
    }
    // The lowest point, -0.35, matches the bottom of the wheels, so on level ground the origin
    // sits 0.35 above it.
    desc.m_modelBounds = lmAABox(lmVector3(-0.4f, -0.35f, -1.2f), lmVector3(0.4f, 0.95f, 1.2f));
    desc.m_collisionBounds = desc.m_modelBounds;
    desc.m_fMaxWheelRadius = kWheelRadius;
}

lMeshGeom* MakeFlatMesh(float size, int cells, bool flipped)
{
    std::vector<float> vertices;
    std::vector<uint16_t> triangles;
    const float cell = size / static_cast<float>(cells);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            vertices.insert(vertices.end(), {i * cell - size * 0.5f, 0.0f, j * cell - size * 0.5f});
    // Indices are 16-bit, so cells may be 255 at most: 256 x 256 vertices end at index 65535. With
    // 2 cells, at(1, 2) is 2 * 3 + 1 = 7.
    const auto at = [&](int i, int j) { return uint16_t(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            triangles.insert(triangles.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1),
                                               at(i + 1, j + 1)});
    // The caller owns the mesh. The strides are in bytes: 12 for three floats, 6 for three 16-bit
    // indices.
    lMeshGeom* mesh = new lMeshGeom(nullptr);
    mesh->BuildTree(vertices.data(), 12, uint32_t(vertices.size() / 3), triangles.data(), 6,
                    uint32_t(triangles.size() / 3), flipped ? 1 : 0, 1, nullptr);
    return mesh;
}

TestRace::TestRace(lmGeom* ground)
{
    InitCollisionOnce();
    m_physics.SetGravity(lmVector3(0.0f, -9.8f, 0.0f));
    m_world.m_pPhysicsWorld = &m_physics;
    // The world borrows this pointer, so a ground passed in must outlive the TestRace.
    m_world.m_pCollision = ground ? ground : &m_plane;
    m_world.m_bRaceStarted = true;
}

TestRace::~TestRace() = default;

void TestRace::Frame(Vehicle& vehicle, const VehicleControls& controls, bool computer)
{
    vehicle.Update(kStep, controls, computer);
    vehicle.StepPhysics(&m_physics, kStep);
    m_physics.Step(kStep, 12, 1.3f);
}

void TestRace::Frames(Vehicle& vehicle, const VehicleControls& controls, int count, bool computer)
{
    for (int i = 0; i < count; ++i)
        Frame(vehicle, controls, computer);
}

lmMatrix4 At(float x, float y, float z)
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    M[3][0] = x;
    M[3][1] = y;
    M[3][2] = z;
    return M;
}

VehicleControls Controls(bool accelerate, bool brake, float steer)
{
    VehicleControls c;
    c.SetAccelerate(accelerate);
    c.SetBrake(brake);
    c.SetSteer(steer);
    return c;
}

uint64_t HashState(const Vehicle& vehicle)
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    const lPhysicsBody* body = vehicle.GetBody();
    lmMatrix4 M;
    body->GetTransform(M);
    lmVector3 v, w;
    body->GetLinearVel(v);
    body->GetAngularVel(w);
    // Raw bytes are hashed, so the smallest rounding difference changes the result, and even 0.0
    // and -0.0 count as different.
    mix(&M, sizeof(M));
    const float values[] = {v.x, v.y, v.z, w.x, w.y, w.z, vehicle.GetSteer(), vehicle.GetAirTime()};
    mix(values, sizeof(values));
    return h;
}

lmVector3 UpAxis(const Vehicle& vehicle)
{
    const lmMatrix4& M = vehicle.GetTransform();
    return lmVector3(M[1][0], M[1][1], M[1][2]);
}

} // namespace Kelvane_lib::test
