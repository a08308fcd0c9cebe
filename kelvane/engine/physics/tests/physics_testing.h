// Scene builders, contact generators and comparisons shared by the physics tests. Contacts come from
// the known geometry of boxes on the plane y = 0 and of boxes resting on each other.
#pragma once

#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/llog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Kelvane_lib {

inline ::testing::AssertionResult VectorNear(const lmVector3& a, const lmVector3& b, float tol)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

inline lmVector3 V(float x, float y, float z) { return lmVector3(x, y, z); }

lmGeomContactPoint MakeContact(const lmVector3& position, const lmVector3& normal, float depth);

// A rotation about a unit axis, with a translation.
lmMatrix4 MakeTransform(const lmVector3& axis, float angle, const lmVector3& position);

// A body of mass 1 with the inertia of a box of these half extents.
lPhysicsBody* AddBox(lPhysicsWorld& world, const lmVector3& half, const lmMatrix4& transform);

// One contact joint, attached to body1 and body2 (either may be null), per corner of the box below y = 0.
int CollideBoxWithGround(lPhysicsWorld& world, lPhysicsBody* box, const lmVector3& half);

// Contacts at the bottom corners of `upper` that sink into the top face of `lower`.
int CollideBoxOnBox(lPhysicsWorld& world, lPhysicsBody* upper, const lmVector3& upperHalf, lPhysicsBody* lower,
                    const lmVector3& lowerHalf);

// FNV-1a over the bits of every body's position, quaternion and velocities, in list order.
uint64_t HashWorld(const lPhysicsWorld& world);

// The lowest corner of a box, below the plane when negative.
float LowestCorner(const lPhysicsBody* box, const lmVector3& half);

// Catches the log lines printed while it lives.
class LogCapture : public lLogListener {
public:
    LogCapture();
    void Open() override {}
    void Output(time_t, int, int, const char*, const char* text, bool) override;
    bool Contains(const std::string& text) const;

    std::vector<std::string> m_lines;
};

} // namespace Kelvane_lib
