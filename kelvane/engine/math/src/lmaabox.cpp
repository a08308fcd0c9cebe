/*
 * Keeps an axis-aligned box as a minimum and a maximum corner. SetEmpty gives an inverted box,
 * which Extend and Union then grow, and the queries derive centre and size from the two corners
 * without testing for emptiness. Transform refits the box by running its corners through a matrix
 * and back into Extend.
 */
#include "kelvane/math/lmaabox.h"

#include <cfloat>

namespace Kelvane_lib {

void lmAABox::SetEmpty()
{
    // With the limits inverted, Union needs no special case: the smaller of FLT_MAX and any finite
    // minimum is that minimum.
    m_vMin = lmVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    m_vMax = lmVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void lmAABox::Extend(const lmVector3& p)
{
    // Only x decides emptiness.
    if (IsEmpty()) {
        m_vMin = p;
        m_vMax = p;
        return;
    }
    m_vMin = lmVector3(m_vMin.x < p.x ? m_vMin.x : p.x, m_vMin.y < p.y ? m_vMin.y : p.y,
                       m_vMin.z < p.z ? m_vMin.z : p.z);
    m_vMax = lmVector3(m_vMax.x > p.x ? m_vMax.x : p.x, m_vMax.y > p.y ? m_vMax.y : p.y,
                       m_vMax.z > p.z ? m_vMax.z : p.z);
}

void lmAABox::Union(const lmAABox& other)
{
    const lmVector3& a = other.m_vMin;
    const lmVector3& b = other.m_vMax;
    m_vMin = lmVector3(a.x < m_vMin.x ? a.x : m_vMin.x, a.y < m_vMin.y ? a.y : m_vMin.y,
                       a.z < m_vMin.z ? a.z : m_vMin.z);
    m_vMax = lmVector3(b.x > m_vMax.x ? b.x : m_vMax.x, b.y > m_vMax.y ? b.y : m_vMax.y,
                       b.z > m_vMax.z ? b.z : m_vMax.z);
}

void lmAABox::GetCentre(lmVector3& out) const
{
    lmVector3::Add(out, m_vMin, m_vMax);
    out *= 0.5f;
}

void lmAABox::GetSize(lmVector3& out) const
{
    lmVector3::Sub(out, m_vMax, m_vMin);
}

void lmAABox::GetHalfExtents(lmVector3& out) const
{
    GetSize(out);
    out *= 0.5f;
}

bool lmAABox::Contains(const lmAABox& other) const
{
    // Shared faces count as inside, so a box contains itself.
    return other.m_vMin.x >= m_vMin.x && other.m_vMin.y >= m_vMin.y && other.m_vMin.z >= m_vMin.z &&
           other.m_vMax.x <= m_vMax.x && other.m_vMax.y <= m_vMax.y && other.m_vMax.z <= m_vMax.z;
}

void lmAABox::Transform(const lmMatrix4& M)
{
    lmAABox result;
    // The bits of i choose the corner: 5 is binary 101, giving maximum x, minimum y and maximum z.
    // Refitting can only keep or loosen a rotated box, so repeated calls may make it grow.
    for (int i = 0; i < 8; ++i) {
        lmVector3 corner((i & 1) ? m_vMax.x : m_vMin.x, (i & 2) ? m_vMax.y : m_vMin.y,
                         (i & 4) ? m_vMax.z : m_vMin.z);
        lmMatrix4::TransformPoint(corner, corner, M);
        result.Extend(corner);
    }
    *this = result;
}

} // namespace Kelvane_lib
