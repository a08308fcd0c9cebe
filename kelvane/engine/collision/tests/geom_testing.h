// Poses and checks shared by the collision tests.
#pragma once

#include "kelvane/math/lmgeomcontact.h"
#include "math_testing.h"

#include <cmath>

namespace Kelvane_lib {

// Rotation q followed by translation t.
inline lmMatrix4 Pose(const lmQuaternion& q, const lmVector3& t)
{
    lmMatrix4 M = Rotation(q);
    M[3][0] = t.x;
    M[3][1] = t.y;
    M[3][2] = t.z;
    return M;
}

inline lmMatrix4 Translation(float x, float y, float z)
{
    return Pose(lmQuaternion(0, 0, 0, 1), lmVector3(x, y, z));
}

// Rotation by angle about a unit axis, then translation.
inline lmMatrix4 AxisPose(const lmVector3& axis, float angle, const lmVector3& t = lmVector3(0, 0, 0))
{
    const float s = std::sin(angle * 0.5f);
    return Pose(lmQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)), t);
}

inline bool IsUnit(const lmVector3& v, float tol = 1e-4f)
{
    return std::fabs(v.LengthSquared() - 1) <= tol;
}

} // namespace Kelvane_lib

#include "kelvane/platform/llog.h"

#include <string>

namespace Kelvane_lib {

// Collects log text while it lives, instead of printing it.
struct LogCapture : lLogListener {
    LogCapture() { lLog_Get()->AddListener(this); }
    ~LogCapture() override { lLog_Get()->RemoveListener(this); }
    void Open() override {}
    void Output(time_t, int, int, const char*, const char* text, bool endsLine) override
    {
        m_text += text;
        if (endsLine)
            m_text += '\n';
    }
    std::string m_text;
};

} // namespace Kelvane_lib
