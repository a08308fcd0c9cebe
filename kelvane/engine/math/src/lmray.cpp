/*
 * Keeps a ray as origin, unit direction and the delta's former length, so GetPoint's t is a
 * distance.
 */
#include "kelvane/math/lmray.h"

namespace Kelvane_lib {

lmRay::lmRay(const lmVector3& origin, const lmVector3& delta) : m_vOrigin(origin), m_vDirection(delta)
{
    m_fLength = m_vDirection.Normalise();
}

void lmRay::GetPoint(lmVector3& out, float t) const
{
    lmVector3 step;
    lmVector3::Scale(step, m_vDirection, t);
    lmVector3::Add(out, m_vOrigin, step);
}

} // namespace Kelvane_lib
