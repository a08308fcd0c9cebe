/*
 * Builds the boxes and contacts that the physics tests feed to the world, and measures the
 * outcome. The two collide functions stand in for collision detection: they place the corners of a
 * box in the world, test each against a flat face and create an attached contact joint for those
 * that sink in. A step empties the contact group, so they have to be called again before every
 * step. HashWorld and LowestCorner only read the state, and LogCapture records log text.
 */
#include "physics_testing.h"

#include <cstring>

namespace Kelvane_lib {

lmGeomContactPoint MakeContact(const lmVector3& position, const lmVector3& normal, float depth)
{
    lmGeomContactPoint p;
    p.m_vPosition = position;
    // The normal is taken as it is, without normalising, which lets tests pass in zero or infinite
    // ones.
    p.m_vNormal = normal;
    p.m_fDepth = depth;
    return p;
}

lmMatrix4 MakeTransform(const lmVector3& axis, float angle, const lmVector3& position)
{
    // A quaternion holds the half angle, and the axis is scaled as given, so it must have unit
    // length.
    const float s = std::sin(angle * 0.5f);
    const lmQuaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    lmMatrix3 R;
    q.ToMatrix3(R);
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = R[i][j];
    // The translation goes in row 3, to match vectors multiplied from the left as rows.
    M[3][0] = position.x;
    M[3][1] = position.y;
    M[3][2] = position.z;
    return M;
}

lPhysicsBody* AddBox(lPhysicsWorld& world, const lmVector3& half, const lmMatrix4& transform)
{
    lPhysicsBody* b = world.CreateBody();
    lPhysicsMass mass;
    // SetBoxTotal takes full side lengths, hence the doubling.
    mass.SetBoxTotal(1.0f, V(2 * half.x, 2 * half.y, 2 * half.z));
    b->SetMass(mass);
    b->SetTransform(transform);
    return b;
}

namespace {

lmVector3 Corner(const lPhysicsBody* b, float x, float y, float z)
{
    lmVector3 p;
    // Rotate first, then move: the corner is given in the body's own frame.
    V(x, y, z).MulVector3x3(p, b->GetRotation());
    lmVector3::Add(p, p, b->GetPosition());
    return p;
}

} // namespace

int CollideBoxWithGround(lPhysicsWorld& world, lPhysicsBody* box, const lmVector3& half)
{
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the signs of x, y and z: i = 5 is +x, -y, +z.
        const lmVector3 p = Corner(box, (i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                   (i & 4) ? half.z : -half.z);
        // A corner lying exactly on the plane makes no contact, so every depth is above 0.
        if (p.y >= 0.0f)
            continue;
        lPhysicsContactJoint* j = world.CreateContactJoint(MakeContact(p, V(0, 1, 0), -p.y));
        // The null second body is the ground, so the upward normal pushes the box out of it.
        j->Attach(box, nullptr);
        ++n;
    }
    return n;
}

int CollideBoxOnBox(lPhysicsWorld& world, lPhysicsBody* upper, const lmVector3& upperHalf, lPhysicsBody* lower,
                    const lmVector3& lowerHalf)
{
    const lmMatrix3& RL = lower->GetRotation();
    // Row 1 is the lower box's y axis in world space. It serves as the normal, so contacts follow
    // a tilted box.
    const lmVector3 up(RL[1][0], RL[1][1], RL[1][2]);
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        const lmVector3 p = Corner(upper, (i & 1) ? upperHalf.x : -upperHalf.x,
                                   (i & 2) ? upperHalf.y : -upperHalf.y, (i & 4) ? upperHalf.z : -upperHalf.z);
        lmVector3 d;
        lmVector3::Sub(d, p, lower->GetPosition());
        // Into the lower box's frame: the rows of R are its axes.
        const float lx = d.x * RL[0][0] + d.y * RL[0][1] + d.z * RL[0][2];
        const float ly = d.x * RL[1][0] + d.y * RL[1][1] + d.z * RL[1][2];
        const float lz = d.x * RL[2][0] + d.y * RL[2][1] + d.z * RL[2][2];
        // Measured down from the top face. A corner above the face or below the box's centre is
        // skipped, so just the upper half of the lower box produces contacts.
        const float depth = lowerHalf.y - ly;
        // Corners of equal boxes sit on the face's edge; a small margin keeps rounding from losing them.
        if (std::fabs(lx) > 1.05f * lowerHalf.x || std::fabs(lz) > 1.05f * lowerHalf.z || depth <= 0.0f ||
            depth > lowerHalf.y)
            continue;
        lPhysicsContactJoint* j = world.CreateContactJoint(MakeContact(p, up, depth));
        j->Attach(upper, lower);
        ++n;
    }
    return n;
}

uint64_t HashWorld(const lPhysicsWorld& world)
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](float f) {
        uint32_t bits;
        // Copies the exact bits, so the smallest rounding difference changes the hash, and 0 and
        // -0 count as different.
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i) {
            // Shifts take the low byte first, whatever the byte order of the machine.
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    // New bodies go to the head of the list, so two worlds compare equal only if their bodies were
    // created in the same order.
    for (lPhysicsBody* b = world.GetFirstBody(); b; b = b->GetNext()) {
        lmQuaternion q;
        lmVector3 v, w;
        b->GetQuaternion(q);
        b->GetLinearVel(v);
        b->GetAngularVel(w);
        for (float f : {b->GetPosition().x, b->GetPosition().y, b->GetPosition().z, q.x, q.y, q.z, q.w, v.x, v.y,
                        v.z, w.x, w.y, w.z})
            mix(f);
    }
    return h;
}

float LowestCorner(const lPhysicsBody* box, const lmVector3& half)
{
    float lowest = INFINITY;
    for (int i = 0; i < 8; ++i) {
        const lmVector3 p = Corner(box, (i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                   (i & 4) ? half.z : -half.z);
        // fmin passes over a NaN, so a box whose position is NaN gives INFINITY.
        lowest = std::fmin(lowest, p.y);
    }
    return lowest;
}

// Lines logged before this point are not captured.
LogCapture::LogCapture() { lLog_Get()->AddListener(this); }

// Stores its own copy of the text, so the caller's buffer need not outlive the call.
void LogCapture::Output(time_t, int, int, const char*, const char* text, bool) { m_lines.emplace_back(text); }

bool LogCapture::Contains(const std::string& text) const
{
    // Matches any part of a line, so prefixes added by the log do not matter.
    for (const std::string& line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace Kelvane_lib
