// Ray against box (slabs) and plane.
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmvectorops.h"

#include <cfloat>

namespace Kelvane_lib {

using namespace lmVectorOps;

// Slab test in the box's own frame: the ray hits if its last entry into a slab is not after its
// first exit.
int lmCollideRayBox(lmGeomContactList& list, const lmRay& ray, const lmBoxDesc& box)
{
    const lmVector3 rel = ray.m_vOrigin - box.m_vCentre;
    float o[3], d[3], sign[3];
    bool moving = false;
    for (int k = 0; k < 3; ++k) {
        o[k] = Dot(rel, box.m_vAxis[k]);
        d[k] = Dot(ray.m_vDirection, box.m_vAxis[k]);
        // Mirrored so the ray runs toward + on every axis; sign keeps the face against the ray.
        sign[k] = -1;
        if (d[k] < 0) {
            o[k] = -o[k];
            d[k] = -d[k];
            sign[k] = 1;
        }
        const float h = box.m_fHalf[k];
        // With d mirrored to be non-negative, an origin past +h can only move away.
        if ((o[k] < -h && d[k] <= 0) || o[k] > h)
            return 0;
        moving = moving || d[k] != 0;
    }
    if (!moving)
        return 0;

    float tin = -FLT_MAX, tout = FLT_MAX;
    int entry = 0, exit = 0;
    for (int k = 0; k < 3; ++k) {
        // The checks above left this origin between the two faces, so a parallel axis sets no
        // limit.
        if (d[k] == 0)
            continue;
        // With h = 1, o = -3 and d = 1, the slab is entered at 2 and left at 4.
        const float t1 = (-box.m_fHalf[k] - o[k]) / d[k];
        const float t2 = (box.m_fHalf[k] - o[k]) / d[k];
        if (t1 > tin) {
            tin = t1;
            entry = k;
        }
        if (t2 < tout) {
            tout = t2;
            exit = k;
        }
    }
    if (tout < tin)
        return 0;
    // From inside the box the exit face is reported.
    const bool inside = !(tin >= 0);
    // A box behind the origin has already been rejected, so a negative tin means the origin is
    // inside.
    const float t = inside ? tout : tin;
    const int k = inside ? exit : entry;
    if (!(t >= 0 && t <= ray.m_fLength))
        return 0;
    lmVector3 position;
    ray.GetPoint(position, t);
    return list.AddContact(position, sign[k] * box.m_vAxis[k], t) ? 1 : 0;
}

int lmCollideRayPlane(lmGeomContactList& list, const lmRay& ray, const lmPlane3& plane)
{
    const lmVector3& n = plane.m_vNormal;
    const float e = -(Dot(n, ray.m_vOrigin) + plane.m_fD);
    const float g = Dot(n, ray.m_vDirection);
    if (g == 0)
        return 0;
    // An origin 5 above the plane heading straight down has e = -5 and g = -1, so t = 5.
    const float t = e / g;
    if (!(t >= 0 && t <= ray.m_fLength))
        return 0;
    lmVector3 position;
    ray.GetPoint(position, t);
    // The normal is turned to the origin's side; an origin on the plane gets n itself.
    return list.AddContact(position, e <= 0 ? n : -n, t) ? 1 : 0;
}

} // namespace Kelvane_lib
