#include "kelvane/math/lmplane.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

// In double, so that edges too long to square in float still give their length.
float Length(const lmVector3& v)
{
    const double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

} // namespace

bool lmPlane<3, float>::FromPoints(const lmVector3& a, const lmVector3& b, const lmVector3& c)
{
    lmVector3 e1, e2;
    lmVector3::Sub(e1, b, a);
    const float l1 = Length(e1);
    if (l1 == 0.0f)
        return false;
    lmVector3::Sub(e2, c, a);
    const float l2 = Length(e2);
    if (l2 == 0.0f)
        return false;
    // Scaled so the cross product is formed from edges no longer than 1.
    const float scale = 1.0f / (l1 > l2 ? l1 : l2);
    e1 *= scale;
    e2 *= scale;
    e1.Cross(m_vNormal, e2);
    const float ln = Length(m_vNormal);
    if (ln == 0.0f)
        return false;
    m_vNormal *= 1.0f / ln;
    m_fD = -m_vNormal.Dot(a);
    return true;
}

void lmPlane<3, float>::Transform(const lmMatrix4& M)
{
    lmVector3 p;
    lmVector3::Scale(p, m_vNormal, -m_fD);
    lmMatrix4::TransformPoint(p, p, M);
    m_vNormal.MulMatrix3(m_vNormal, M);
    m_vNormal.Normalise();
    m_fD = -m_vNormal.Dot(p);
}

} // namespace Kelvane_lib
