/*
 * Moves a vehicle as a single rigid body over a static track, with rays in place of rolling
 * wheels. Step copies the body's state into members, collides the chassis box and then each wheel,
 * and turns steering, slip, throttle and brake into forces and torques left on the body for the
 * physics world to integrate. The member copies therefore describe the start of the step, while
 * later stages read the body again where they need a fresh velocity. The contact list and the
 * mesh's triangle cache pointer are shared, so code here clears them after use.
 */
#include "race/vehiclephysics.h"

#include "data/options.h"
#include "data/vehicledesc.h"
#include "race/raceworld.h"

#include "kelvane/input/linput.h"
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/physics/lphysicsworld.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr float kPi = 3.14159265f;

// Contact surfaces: the chassis on the track, and the wheels' rays.
constexpr uint32_t kChassisMode = lPhysicsContactSurface::kApprox1 | lPhysicsContactSurface::kSoftCFM |
                                  lPhysicsContactSurface::kBounce;
// Chassis contacts lack the soft ERP flag, so they follow the world's ERP set in CollideChassis,
// and the 0 passed for them has no effect.
constexpr uint32_t kWheelMode = kChassisMode | lPhysicsContactSurface::kSoftERP;

lmVector3 Add(const lmVector3& a, const lmVector3& b) { return lmVector3(a.x + b.x, a.y + b.y, a.z + b.z); }
lmVector3 Sub(const lmVector3& a, const lmVector3& b) { return lmVector3(a.x - b.x, a.y - b.y, a.z - b.z); }
lmVector3 Scale(const lmVector3& v, float s) { return lmVector3(v.x * s, v.y * s, v.z * s); }
lmVector3 Cross(const lmVector3& a, const lmVector3& b)
{
    lmVector3 out;
    a.Cross(out, b);
    return out;
}
float Length(const lmVector3& v) { return std::sqrt(v.LengthSquared()); }
// The rows of the rotation are the body's axes in world space: 0 is right, 1 is up, 2 is forward.
lmVector3 Row(const lmMatrix3& m, int i) { return lmVector3(m[i][0], m[i][1], m[i][2]); }

// How much moving along the direction lengthens the velocity: positive when travelling forward.
float ForwardGain(const lmVector3& velocity, const lmVector3& direction)
{
    // With a unit direction, velocity 10 straight ahead gives 11 - 10 = 1, and 10 straight back
    // gives -1. Standing still also gives 1, and backward travel slower than 0.5 still comes out
    // positive, so callers treat near standstill as forward.
    return Length(Add(velocity, direction)) - Length(velocity);
}

// A contact joint between the body and the static world at the contact, with mu, bounce and bounce
// velocity 0.
void AddContact(lPhysicsWorld* physicsWorld, lPhysicsBody* body, const lmGeomContactPoint& c, uint32_t mode,
                float softERP, float softCFM)
{
    // No joint means the contact is simply dropped.
    lPhysicsContactJoint* joint = physicsWorld->CreateContactJoint(c);
    if (!joint)
        return;
    lPhysicsContact& contact = joint->GetContact();
    contact.m_geom.m_vPosition = c.m_vPosition;
    contact.m_geom.m_vNormal = c.m_vNormal;
    contact.m_geom.m_fDepth = c.m_fDepth;
    // Clearing the surface leaves mu at 0, so joints only push along the normal. All sideways grip
    // comes from ApplyWheelForces instead.
    contact.m_surface = lPhysicsContactSurface{};
    contact.m_surface.m_uMode = mode;
    contact.m_surface.m_fSoftERP = softERP;
    contact.m_surface.m_fSoftCFM = softCFM;
    joint->Attach(body, nullptr);
}

// The ray geometries every vehicle casts; rewritten for each ray, so vehicles step one at a time.
lmRayGeom& BumpRay()
{
    static lmRayGeom ray;
    return ray;
}

lmRayGeom& SuspensionRay()
{
    static lmRayGeom ray;
    return ray;
}

// The first hit of a ray against the track: its distance along the ray and a normal that faces back
// along the ray (the colliders disagree on which side of a surface a ray's normal points to).
bool CastRay(lmRayGeom& ray, lmGeom* track, const lmMatrix4& trackTransform, const lmVector3& origin,
             const lmVector3& direction, float length, float& distance, lmVector3& normal)
{
    lmMatrix4 placed;
    lmMatrix4::Identity(placed);
    // The up hint must not be parallel to the ray. Suspension rays point almost straight down, so
    // they take the x axis; level bump rays take the y axis.
    placed.SetLookDirection(std::fabs(direction.y) > 0.9f ? lmVector3(1, 0, 0) : lmVector3(0, 1, 0), direction);
    placed[3][0] = origin.x;
    placed[3][1] = origin.y;
    placed[3][2] = origin.z;
    ray.m_fLength = length;
    g_geomContactList.Reset();
    const int hits = lmGeom::Collide(g_geomContactList, &ray, placed, track, trackTransform, nullptr, nullptr);
    const bool hit = hits > 0 && g_geomContactList.Size() > 0;
    if (hit) {
        const lmGeomContactPoint& c = g_geomContactList[0];
        // For a ray, the contact's depth field holds the distance from the origin to the hit, not
        // a penetration. Callers turn it into one with reach - distance.
        distance = c.m_fDepth;
        normal = c.m_vNormal;
        // Example: a ray going down that reports (0,-1,0) has a dot product of 1, so the normal is
        // flipped to (0,1,0). Without this, the normal.y > 0.5 tests in CollideWheel would reject
        // good ground.
        if (normal.Dot(direction) > 0.0f)
            normal = Scale(normal, -1.0f);
    }
    // The list is global, so it is emptied for the next user. On a miss, distance and normal keep
    // whatever the caller put there.
    g_geomContactList.Reset();
    return hit;
}

} // namespace

VehiclePhysicsWheel::VehiclePhysicsWheel(const VehicleWheelDesc& desc)
    : m_uFlags(desc.m_uFlags), m_vCentre(desc.m_vCentre), m_fWidth(desc.m_fWidth), m_fRadius(desc.m_fRadius),
      m_bounds(desc.m_bounds), m_vRollDirection(0, 0, 1), m_bContact(false), m_vContactPoint(0, 0, 0),
      m_vContactNormal(0, 1, 0), m_vContactVelocity(0, 0, 0)
{
}

// Turns v about x, then y, then z, with angles in radians. With only a y angle a, the forward
// vector (0,0,1) becomes (sin a, 0, cos a), which is how Step steers a wheel's roll direction.
void RotateByAngles(lmVector3& v, const lmVector3& angles)
{
    const float y1 = std::cos(angles.x) * v.y - std::sin(angles.x) * v.z;
    const float z1 = std::sin(angles.x) * v.y + std::cos(angles.x) * v.z;
    const float x2 = std::sin(angles.y) * z1 + std::cos(angles.y) * v.x;
    const float z2 = std::cos(angles.y) * z1 - std::sin(angles.y) * v.x;
    const float x3 = std::cos(angles.z) * x2 - std::sin(angles.z) * y1;
    const float y3 = std::cos(angles.z) * y1 + std::sin(angles.z) * x2;
    v = lmVector3(x3, y3, z2);
}

// Builds a yaw about y combined with a pitch about x, and no roll, which is what makes it a level
// target for RightUp. Half-angle formulas give the sines and cosines without calling trigonometric
// functions. For (1,0,0), c is 1 and d.z is 0, so sy and cy are both 0.707: a 90 degree yaw.
lmQuaternion QuaternionFromDirection(const lmVector3& d)
{
    const float c = std::sqrt(d.x * d.x + d.z * d.z);
    float sy = 0.0f, cy = 1.0f;
    // A vertical direction has no yaw to find, so it stays at none and the division by c is
    // avoided.
    if (c > 0.001f) {
        sy = std::sqrt((1.0f - d.z / c) * 0.5f);
        if (d.x < 0.0f)
            sy = -sy;
        cy = std::sqrt((1.0f + d.z / c) * 0.5f);
    }
    const float f = std::sqrt(d.y * d.y + c * c);
    float sp = 0.0f, cp = 1.0f;
    if (f > 0.001f) {
        sp = std::sqrt((1.0f - c / f) * 0.5f);
        // The square root loses the sign; a direction that points up needs a negative turn about
        // x.
        if (d.y > 0.0f)
            sp = -sp;
        cp = std::sqrt((1.0f + c / f) * 0.5f);
    }
    lmQuaternion q;
    lmQuaternion::Multiply(q, lmQuaternion(0.0f, sy, 0.0f, cy), lmQuaternion(sp, 0.0f, 0.0f, cp));
    return q;
}

// Creates the body and collision shapes, which the destructor deletes. The description and world
// are only pointed to and must outlive this object.
VehiclePhysics::VehiclePhysics(RaceWorld* world, const VehicleDesc* desc) : m_pWorld(world), m_pDesc(desc)
{
    lmMatrix4::Identity(m_levelTransform);
    lmMatrix4::Identity(m_transform);
    lmMatrix3::Identity(m_rotation);
    for (int i = 0; i < desc->GetWheelCount(); ++i)
        m_wheels.Append(VehiclePhysicsWheel(desc->GetWheel(i)));

    m_pBody = world->GetPhysicsWorld()->CreateBody();
    lPhysicsMass mass;
    mass.SetZero();
    // The total mass is 1, so every force used here is numerically an acceleration: a force of 50
    // means 50 units per second squared. Changing the mass would shift the feel of all the
    // constants.
    mass.SetSphereTotal(1.0f, 1.0f);
    m_pBody->SetMass(mass);

    // A description without a model has no bounds; its box shrinks to a point rather than spanning
    // infinity.
    const lmAABox& bounds = desc->GetCollisionBounds();
    lmVector3 extent(0, 0, 0), centre(0, 0, 0);
    if (!bounds.IsEmpty()) {
        bounds.GetSize(extent);
        bounds.GetCentre(centre);
    }
    lmBoxGeom* box = new lmBoxGeom;
    // The box is smaller than the model's bounds but shares their centre. Bounds of 1 by 2 by 2.5
    // give a box of 0.5 by 1.2 by 2.
    box->m_vSides = lmVector3(extent.x * 0.5f, extent.y * 0.6f, extent.z * 0.8f);
    lmMatrix4 local;
    lmMatrix4::Identity(local);
    local[3][0] = centre.x;
    local[3][1] = centre.y;
    local[3][2] = centre.z;
    m_pGeom = new lmCompositeGeom;
    m_pGeom->AddSubGeom(box, local);

    // Half a unit of margin on each side lets the ground query cover a little more than the model
    // itself.
    const lmAABox& model = desc->GetModelBounds();
    if (!model.IsEmpty())
        m_queryBounds = lmAABox(Sub(model.m_vMin, lmVector3(0.5f, 0.5f, 0.5f)),
                                Add(model.m_vMax, lmVector3(0.5f, 0.5f, 0.5f)));

    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    // Last, because it writes to the body and reads the wheels made above.
    Reset(identity);
}

// The race world must still exist here, because GetMesh asks it for the track.
VehiclePhysics::~VehiclePhysics()
{
    delete m_pBody;
    // The sub-geometries are deleted one by one and the list cleared before the composite itself
    // goes, so it isn't left holding dead pointers.
    for (lmCompositeGeom::subGeom& sub : m_pGeom->m_subGeoms)
        delete sub.m_pGeom;
    m_pGeom->m_subGeoms.Clear();
    delete m_pGeom;
    m_wheels.Clear();
    // The cache lives inside this object, so the mesh must not keep pointing at it. A cache set by
    // another vehicle is left alone.
    if (lMeshGeom* mesh = GetMesh(); mesh && mesh->GetTriangleCache() == &m_groundCache)
        mesh->SetTriangleCache(nullptr);
    m_groundCache.m_triangles.Reset();
    m_groundCache.m_cachedTris.Reset();
    m_groundCache.m_triangleNumbers.Reset();
}

// Returns null when there is no track or when it isn't a triangle mesh. Callers then do without
// the triangle cache; the class test is what makes the cast valid.
lMeshGeom* VehiclePhysics::GetMesh() const
{
    lmGeom* track = m_pWorld->GetCollision();
    return track && track->GetClassId() == lmGeom::kClassMesh ? static_cast<lMeshGeom*>(track) : nullptr;
}

void VehiclePhysics::Reset(const lmMatrix4& transform)
{
    m_transform = transform;
    const float lift = m_pDesc->GetMaxWheelRadius();
    for (int i = 0; i < 3; ++i)
        m_transform[3][i] += transform[1][i] * lift;
    m_transform.GetRotation3x3(m_rotation);
    m_vPosition = lmVector3(m_transform[3][0], m_transform[3][1], m_transform[3][2]);
    m_vHeading = Row(m_rotation, 2);
    m_vDown = Scale(Row(m_rotation, 1), -1.0f);
    for (VehiclePhysicsWheel& wheel : m_wheels) {
        wheel.m_vRollDirection = m_vHeading;
        wheel.m_bContact = false;
        wheel.m_vContactPoint = lmVector3(0, 0, 0);
        wheel.m_vContactNormal = lmVector3(0, 1, 0);
        wheel.m_vContactVelocity = lmVector3(0, 0, 0);
    }
    // The body needs the new transform as well, since ReadBody copies the body's over m_transform
    // at the next step.
    m_pBody->SetTransform(m_transform);
    m_pBody->SetLinearVel(lmVector3(0, 0, 0));
    m_pBody->SetAngularVel(lmVector3(0, 0, 0));
    m_pBody->SetAutoDisable(false);
    m_pBody->SetFiniteRotationMode(false);
    m_vVelocity = lmVector3(0, 0, 0);
    m_vAngularVelocity = lmVector3(0, 0, 0);
    m_fTravelSpeed = m_fSpeed = m_fRevs = 0.0f;
    m_fSteer = m_fThrottle = m_fBrake = 0.0f;
    m_bActive = true;
}

// Refreshes every member the rest of the step relies on. It must run before any force or collision
// work, as ToWorld and PointVelocity use these copies.
void VehiclePhysics::ReadBody()
{
    m_pBody->GetTransform(m_transform);
    m_transform.GetRotation3x3(m_rotation);
    m_vPosition = lmVector3(m_transform[3][0], m_transform[3][1], m_transform[3][2]);
    m_vHeading = Row(m_rotation, 2);
    m_vDown = Scale(Row(m_rotation, 1), -1.0f);
    m_pBody->GetLinearVel(m_vVelocity);
    m_pBody->GetAngularVel(m_vAngularVelocity);
    m_fTravelSpeed = m_fSpeed = Length(m_vVelocity);
    // A bike without wheels has no wheel to turn the engine.
    const float radius = m_wheels.IsEmpty() ? 0.0f : m_wheels[0].m_fRadius;
    m_fRevs = 2.0f * radius * kPi * m_fSpeed * 60.0f;
}

// Uses m_rotation rather than m_transform, so the scale put on by Shrink doesn't move the wheels.
lmVector3 VehiclePhysics::ToWorld(const lmVector3& bodyPoint) const
{
    lmVector3 out;
    bodyPoint.MulVector3x3(out, m_rotation);
    return Add(out, m_vPosition);
}

// Velocity of a world point fixed to the body: the linear velocity plus spin crossed with the arm.
// A spin of (0,2,0) at a point 1.5 along z adds (3,0,0).
lmVector3 VehiclePhysics::PointVelocity(const lmVector3& point) const
{
    return Add(Cross(m_vAngularVelocity, Sub(point, m_vPosition)), m_vVelocity);
}

// Counts the flags left by the latest CollideWheel calls. While the chassis is being collided,
// those are still from the previous step.
int VehiclePhysics::CountGroundedWheels() const
{
    int n = 0;
    for (const VehiclePhysicsWheel& wheel : m_wheels)
        n += wheel.m_bContact ? 1 : 0;
    return n;
}

// Asks the body directly, so it is right even between steps. At a standstill it answers false, see
// ForwardGain.
bool VehiclePhysics::IsReversing() const
{
    lmVector3 v;
    m_pBody->GetLinearVel(v);
    return ForwardGain(v, m_vHeading) <= 0.0f;
}

// The order matters: state first, then the ground cache that all collisions read, then contacts,
// then forces that depend on which wheels touch.
void VehiclePhysics::Step(lPhysicsWorld* physicsWorld, float dt)
{
    // An inactive vehicle adds no joints or forces, and its body is disabled so the world leaves
    // it where it is.
    if (!m_bActive) {
        m_pBody->Disable();
        return;
    }
    m_pBody->Enable();
    ReadBody();
    if (GetDebugKeys())
        ApplyDebugKeys();
    UpdateGroundCache();
    CollideChassis(physicsWorld);

    lmVector3 force(0, 0, 0), torque(0, 0, 0);
    for (VehiclePhysicsWheel& wheel : m_wheels) {
        const bool front = (wheel.m_uFlags & VehicleWheelDesc::kFront) != 0;
        const float angle = front ? m_fSteer : 0.0f;
        wheel.m_vRollDirection = m_vHeading;
        RotateByAngles(wheel.m_vRollDirection, lmVector3(0, angle, 0));
        CollideWheel(wheel, physicsWorld);
        // A lifted front wheel steers with half the angle: 0.4 radians becomes 0.2. It starts
        // again from the heading because the full angle was already applied for the ray casts.
        if (front && !wheel.m_bContact) {
            wheel.m_vRollDirection = m_vHeading;
            RotateByAngles(wheel.m_vRollDirection, lmVector3(0, angle * 0.5f, 0));
        }
        ApplyWheelForces(wheel, force, torque);
    }
    // The sum over all wheels goes on at once; the torque is also needed whole by
    // DampPitchAndRoll.
    m_pBody->AddForce(force);
    m_pBody->AddTorque(torque);
    DampPitchAndRoll(dt, torque);
    RightUp(dt);

    lmVector3 velocity;
    // Read again, because ApplyBoost may have changed the velocity since ReadBody.
    m_pBody->GetLinearVel(velocity);
    const float forward = ForwardGain(velocity, m_vHeading);
    if (CountGroundedWheels() == 0) {
        // With no wheel down and still rising, an extra downward push of 50 cuts the jump short.
        // Once falling, nothing is added.
        if (velocity.y > 0.0f)
            m_pBody->AddForce(lmVector3(0, -50, 0));
    } else {
        ApplyGroundAssists(velocity, forward);
    }
    ApplyCoasting(velocity, forward, dt);

    // The mesh is shared, so leaving this cache attached would make the next user collide with the
    // triangles around this vehicle.
    if (lMeshGeom* mesh = GetMesh())
        mesh->SetTriangleCache(nullptr);
}

// Held keys add up, so opposite pushes cancel out. Each one also wakes the body, and the effect
// shows in the members only after the world has integrated it.
void VehiclePhysics::ApplyDebugKeys()
{
    const lInput* input = lInput::GetCurrent();
    if (!input)
        return;
    const float* keys = input->m_controls[0];
    struct Push {
        int m_iKey;
        lmVector3 m_v;
        bool m_bTorque;
    };
    static const Push kPushes[] = {
        {24, lmVector3(-50, 0, 0), false}, {25, lmVector3(50, 0, 0), false},
        {23, lmVector3(0, 50, 0), false},  {37, lmVector3(0, -50, 0), false},
        {46, lmVector3(0, 0, -kPi), true}, {47, lmVector3(0, 0, kPi), true},
        {18, lmVector3(0, -kPi, 0), true}, {19, lmVector3(0, kPi, 0), true},
    };
    for (const Push& push : kPushes) {
        if (keys[push.m_iKey] == 0.0f)
            continue;
        m_pBody->Enable();
        if (push.m_bTorque)
            m_pBody->AddRelTorque(push.m_v);
        else
            m_pBody->AddForceAtRelPos(push.m_v, lmVector3(0, 0, 0));
    }
}

// Keeps the nearby track triangles so that collisions needn't search the whole mesh. A new query
// runs only when the vehicle's box leaves the cached one.
void VehiclePhysics::UpdateGroundCache()
{
    lMeshGeom* mesh = GetMesh();
    if (!mesh || m_queryBounds.IsEmpty())
        return;
    lmAABox box = m_queryBounds;
    box.Transform(m_transform);
    if (!m_groundCache.m_box.Contains(box)) {
        lmVector3 centre, size;
        box.GetCentre(centre);
        box.GetSize(size);
        // Reaching 0.6 of the size each way makes the query 1.2 times the box. A box 4 long gets
        // 2.4 each way, so it can move 0.4 before the next query.
        const lmVector3 reach = Scale(size, 0.6f);
        lmAABox query(Sub(centre, reach), Add(centre, reach));
        // The deep extension keeps the ground below a jumping vehicle in the cache, which the
        // shadow is also built from.
        query.m_vMin.y -= 100.0f;
        mesh->QueryTriangles(m_groundCache, m_levelTransform, query);
    }
    // Needed at every step, cached or not, since Step detaches the cache when it ends.
    mesh->SetTriangleCache(&m_groundCache);
}

// Makes one joint for each contact and records the deepest as the step's impact.
void VehiclePhysics::CollideChassis(lPhysicsWorld* physicsWorld)
{
    physicsWorld->SetERP(0.2f);
    physicsWorld->SetCFM(1e-5f);
    lmGeom* track = m_pWorld->GetCollision();
    if (!track)
        return;
    lmGeomContactList& list = g_geomContactList;
    list.Reset();
    lmGeom::Collide(list, m_pGeom, m_transform, track, m_levelTransform, nullptr, nullptr);
    const lmGeomContactPoint* deepest = nullptr;
    float deepestDepth = 0.0f;
    for (const lmGeomContactPoint& c : list) {
        // Only depths above zero qualify. If every contact has zero depth, the impact is still
        // flagged, but with a zero depth, point and normal.
        if (c.m_fDepth > deepestDepth) {
            deepestDepth = c.m_fDepth;
            deepest = &c;
        }
        ApplyBoost(5.0f, 0.1f);
        AddContact(physicsWorld, m_pBody, c, kChassisMode, 0.0f, 0.01f);
    }
    // These values are copied out before the reset below, because deepest points into the shared
    // list.
    if (list.Size() > 0) {
        m_bImpact = true;
        m_fImpactDepth = deepest ? deepest->m_fDepth : 0.0f;
        m_vImpactPoint = deepest ? deepest->m_vPosition : lmVector3(0, 0, 0);
        m_vImpactNormal = deepest ? deepest->m_vNormal : lmVector3(0, 0, 0);
    }
    list.Reset();
}

// Casts up to two rays for a wheel: front wheels look ahead for bumps, then each wheel looks down
// for support. Both reach one wheel diameter, and a shorter distance gives a deeper contact.
void VehiclePhysics::CollideWheel(VehiclePhysicsWheel& wheel, lPhysicsWorld* physicsWorld)
{
    lmGeom* track = m_pWorld->GetCollision();
    const float reach = 2.0f * wheel.m_fRadius;
    float distance = 0.0f;
    lmVector3 normal;

    if (track && (wheel.m_uFlags & VehicleWheelDesc::kFront)) {
        const lmVector3 origin = ToWorld(wheel.m_vCentre);
        lmVector3 direction = wheel.m_vRollDirection;
        direction.Normalise();
        // A hit on ground no steeper than 60 degrees lifts the wheel onto it; a wall does nothing.
        if (CastRay(BumpRay(), track, m_levelTransform, origin, direction, reach, distance, normal) &&
            normal.y > 0.5f) {
            lmGeomContactPoint c;
            c.m_vPosition = Add(origin, Scale(direction, distance));
            // Pushing straight up rather than along the surface normal lifts the wheel over the
            // bump without shoving the vehicle backwards.
            c.m_vNormal = lmVector3(0, 1, 0);
            c.m_fDepth = reach - distance;
            AddContact(physicsWorld, m_pBody, c, kWheelMode, 0.8f, 0.15f);
        }
    }

    // The ray starts at the top of the wheel and ends at its bottom. With radius 0.3 the reach is
    // 0.6, so ground found at 0.5 means a depth of 0.1.
    const lmVector3 origin = ToWorld(Add(wheel.m_vCentre, lmVector3(0, wheel.m_fRadius, 0)));
    if (!track || !CastRay(SuspensionRay(), track, m_levelTransform, origin, m_vDown, reach, distance, normal)) {
        // A missing track counts as a miss. The zeroes are placeholders; ApplyWheelForces replaces
        // them before use.
        wheel.m_bContact = false;
        wheel.m_vContactPoint = lmVector3(0, 0, 0);
        wheel.m_vContactNormal = lmVector3(0, 0, 0);
        wheel.m_vContactVelocity = lmVector3(0, 0, 0);
        return;
    }
    lmGeomContactPoint c;
    c.m_vPosition = Add(origin, Scale(m_vDown, distance));
    c.m_fDepth = reach - distance;
    m_fSuspensionDepth = c.m_fDepth;
    // Ground up to 60 degrees pushes straight up, so the frictionless joint doesn't slide the
    // vehicle down a slope. Steeper surfaces keep their real normal.
    c.m_vNormal = normal.y > 0.5f ? lmVector3(0, 1, 0) : normal;
    wheel.m_bContact = true;
    wheel.m_vContactPoint = c.m_vPosition;
    wheel.m_vContactNormal = c.m_vNormal;
    wheel.m_vContactVelocity = PointVelocity(c.m_vPosition);
    // Soft ERP and CFM let the contact give, which makes the joint act like a sprung suspension.
    AddContact(physicsWorld, m_pBody, c, kWheelMode, 0.8f, 0.15f);
}

// Adds this wheel's side grip, drive and braking to the step's totals.
void VehiclePhysics::ApplyWheelForces(VehiclePhysicsWheel& wheel, lmVector3& force, lmVector3& torque)
{
    // A wheel in the air still gets a force, worked out at its centre as if over flat ground.
    if (!wheel.m_bContact) {
        wheel.m_vContactPoint = ToWorld(wheel.m_vCentre);
        wheel.m_vContactNormal = lmVector3(0, 1, 0);
        wheel.m_vContactVelocity = PointVelocity(wheel.m_vContactPoint);
    }
    lmVector3 side = Cross(wheel.m_vRollDirection, wheel.m_vContactNormal);
    float slip = side.Dot(wheel.m_vContactVelocity);
    // Flipping side together with slip makes side point the way the wheel slides, so the negative
    // grip below opposes the slide in both cases.
    if (slip < 0.0f) {
        slip = -slip;
        side = Scale(side, -1.0f);
    }
    // Grip grows with slide speed and stops at 30: reached at a slip of 20 on the ground, or 40 in
    // the air.
    float grip = (wheel.m_bContact ? 1.5f : 0.75f) * slip;
    if (grip > 30.0f)
        grip = 30.0f;
    lmVector3 wheelForce = Scale(side, -grip);

    // Only a rear wheel on the ground drives or brakes. Throttle has no effect at or above the top
    // speed.
    if ((wheel.m_uFlags & VehicleWheelDesc::kRear) && wheel.m_bContact) {
        const float speed = Length(m_vVelocity);
        if (speed < m_fTopSpeed)
            wheelForce = Add(wheelForce, Scale(wheel.m_vRollDirection, m_fThrottle * 12.0f));
        // The brake doubles as reverse. Moving forward it pulls with 20; once ForwardGain is no
        // longer positive it pushes back with only 2, up to a speed of 5. From a standstill the
        // full 20 applies until the vehicle rolls back at about 0.5.
        if (ForwardGain(m_vVelocity, wheel.m_vRollDirection) > 0.0f)
            wheelForce = Sub(wheelForce, Scale(wheel.m_vRollDirection, m_fBrake * 20.0f));
        else if (speed < 5.0f)
            wheelForce = Sub(wheelForce, Scale(wheel.m_vRollDirection, m_fBrake * 2.0f));
    }
    force = Add(force, wheelForce);
    // The arm runs from the body's position to the contact point, so side forces at ground level
    // can also lean the vehicle.
    torque = Add(torque, Cross(Sub(wheel.m_vContactPoint, m_vPosition), wheelForce));
}

// Predicts the spin after the wheels' torque and cancels its pitch and roll, leaving yaw free for
// steering. On a level body a spin of (0.5,1,0.2) gets a change of (-0.5,0,-0.2). RightUp's torque
// isn't part of the prediction, so it isn't damped away.
void VehiclePhysics::DampPitchAndRoll(float dt, const lmVector3& wheelTorque)
{
    lmVector3 change;
    m_pBody->GetAngularVelocityChange(dt, wheelTorque, change);
    const lmVector3 spin = Add(m_vAngularVelocity, change);
    // Into body space (the rotation's transpose), keep the right and forward components, negated.
    const lmVector3 body(-spin.Dot(Row(m_rotation, 0)), 0.0f, -spin.Dot(Row(m_rotation, 2)));
    lmVector3 cancel;
    body.MulVector3x3(cancel, m_rotation);
    lmVector3 damping;
    m_pBody->GetTorqueForAngularVelocityChange(dt, cancel, damping);
    m_pBody->AddTorque(damping);
}

// Pulls the body upright while keeping its heading. The error is the turn from the present
// orientation to a level one facing the same way.
void VehiclePhysics::RightUp(float dt)
{
    lmVector3 level(m_vHeading.x, 0.0f, m_vHeading.z);
    level.Normalise();
    const lmQuaternion target = QuaternionFromDirection(level);
    lmQuaternion orientation, inverse, error;
    m_pBody->GetQuaternion(orientation);
    orientation.Inverse(inverse);
    lmQuaternion::Multiply(error, target, inverse);
    error.Normalise();
    lmVector3 angles;
    error.ToEuler(angles);
    lmVector3 righting;
    // The error angles times 4 become a spin to add within this step: a lean of 0.1 radians asks
    // for 0.4 radians a second.
    m_pBody->GetTorqueForAngularVelocityChange(dt, Scale(angles, 4.0f), righting);
    m_pBody->AddTorque(righting);
}

// Helps wheels that are off the ground while at least one other touches; Step doesn't call it when
// the vehicle is fully airborne.
void VehiclePhysics::ApplyGroundAssists(const lmVector3& velocity, float forward)
{
    const float speed = Length(velocity);
    const lmVector3 up = Row(m_rotation, 1);
    for (const VehiclePhysicsWheel& wheel : m_wheels) {
        if (wheel.m_bContact)
            continue;
        const lmVector3 at = ToWorld(wheel.m_vCentre);
        // Presses a lifted front wheel back towards the ground along the body's own up axis.
        if (wheel.m_uFlags & VehicleWheelDesc::kFront)
            m_pBody->AddForceAtPos(Scale(up, -3.0f), at);
        // A lifted rear wheel gets no drive in ApplyWheelForces, so this push lets a slow vehicle
        // get away instead of hanging there. It ends at speed 5 forward, or 2 with the brake.
        if (wheel.m_uFlags & VehicleWheelDesc::kRear) {
            if (forward >= 0.0f && m_fThrottle > 0.0f && speed < 5.0f)
                m_pBody->AddForceAtPos(Scale(m_vHeading, 20.0f), at);
            else if (m_fBrake > 0.0f && speed < 2.0f)
                m_pBody->AddForceAtPos(Scale(m_vHeading, -5.0f), at);
        }
    }
}

// Slows the vehicle when neither throttle nor brake is used. It runs in the air as well as on the
// ground.
void VehiclePhysics::ApplyCoasting(const lmVector3& velocity, float forward, float dt)
{
    if (m_fThrottle != 0.0f || m_fBrake != 0.0f)
        return;
    if (Length(velocity) > 0.5f) {
        // A steady 5 against the travel. At 0.5 and above, backward motion no longer reads as
        // forward in ForwardGain, so the sign is dependable here.
        m_pBody->AddForce(Scale(m_vHeading, forward > 0.0f ? -5.0f : 5.0f));
        return;
    }
    lmVector3 stop;
    // Near rest a constant push would rock the vehicle back and forth, so this asks for the exact
    // force that brings the velocity to zero in one step.
    m_pBody->GetForceForVelocityChange(dt, Scale(velocity, -1.0f), stop);
    m_pBody->AddForce(stop);
}

// Works only with a wheel on the ground. It sets the body's velocities directly, so later reads
// from the body see the result at once, while m_vVelocity keeps its old value until ReadBody.
void VehiclePhysics::ApplyBoost(float force, float time)
{
    if (CountGroundedWheels() == 0)
        return;
    m_pBody->Enable();
    lmVector3 linear, angular;
    m_pBody->GetVelocityChangeAtRelPos(time, Scale(m_vHeading, force), lmVector3(0, 0, 0), linear, angular);
    m_pBody->SetLinearVel(linear);
    m_pBody->SetAngularVel(angular);
}

// Turns about the vertical axis, with the flag giving the sign. It sets the torque where the rest
// of this code adds, so call order matters.
void VehiclePhysics::SetYawTorque(bool positive, float amount)
{
    m_pBody->SetTorque(lmVector3(0.0f, positive ? amount : -amount, 0.0f));
}

// Halves only the three axis rows, so the position stays; m_rotation and the body are not touched.
void VehiclePhysics::Shrink()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_transform[i][j] *= 0.5f;
}

// Exactly undoes one Shrink, since halving and doubling lose no precision in ordinary float
// ranges. Calls must be paired, or the scale builds up.
void VehiclePhysics::Unshrink()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_transform[i][j] *= 2.0f;
}

} // namespace Kelvane_lib
