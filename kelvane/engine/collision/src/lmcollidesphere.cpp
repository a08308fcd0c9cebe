// Sphere against sphere, box, plane and ray.
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmvectorops.h"

#include <cmath>

namespace Kelvane_lib {

using namespace lmVectorOps;

int lmCollideSphereSphere(lmGeomContactList& list, const lmSphereDesc& A, const lmSphereDesc& B)
{
    const lmVector3 w = A.m_vCentre - B.m_vCentre;
    const float d = Length(w);
    const float R = A.m_fRadius + B.m_fRadius;
    if (d > R)
        return 0;
    // Coincident centres have no direction of their own.
    if (d <= 0)
        return list.AddContact(A.m_vCentre, lmVector3(1, 0, 0), R) ? 1 : 0;
    const lmVector3 n = w * (1.0f / d);
    const lmVector3 position = A.m_vCentre + n * ((B.m_fRadius - A.m_fRadius - d) * 0.5f);
    return list.AddContact(position, n, R - d) ? 1 : 0;
}

int lmCollideSphereBox(lmGeomContactList& list, const lmSphereDesc& sphere, const lmBoxDesc& box)
{
    const lmVector3 v = sphere.m_vCentre - box.m_vCentre;
    float t[3];
    float outsideSq = 0; // squared distance to the box, from the clamped parts
    bool outside = false;
    for (int k = 0; k < 3; ++k) {
        const float h = box.m_fHalf[k];
        t[k] = Dot(v, box.m_vAxis[k]);
        if (t[k] < -h || t[k] > h) {
            const float clamped = Clamp(t[k], -h, h);
            outsideSq += (t[k] - clamped) * (t[k] - clamped);
            t[k] = clamped;
            outside = true;
        }
    }
    if (outside) {
        const float r = sphere.m_fRadius;
        // Most pairs end here, before any square root.
        if (!(outsideSq <= r * r))
            return 0;
        const float dist = std::sqrt(outsideSq);
        // A centre that rounds onto the surface has no direction from it: it counts as inside.
        if (dist > 0) {
            const lmVector3 q = box.m_vCentre + t[0] * box.m_vAxis[0] + t[1] * box.m_vAxis[1] + t[2] * box.m_vAxis[2];
            return list.AddContact(q, (sphere.m_vCentre - q) * (1.0f / dist), r - dist) ? 1 : 0;
        }
    }
    int k = 0;
    float gap = box.m_fHalf[0] - std::fabs(t[0]);
    for (int i = 1; i < 3; ++i) {
        const float g = box.m_fHalf[i] - std::fabs(t[i]);
        if (g < gap) {
            gap = g;
            k = i;
        }
    }
    const lmVector3 normal = t[k] > 0 ? box.m_vAxis[k] : -box.m_vAxis[k];
    return list.AddContact(sphere.m_vCentre, normal, gap + sphere.m_fRadius) ? 1 : 0;
}

int lmCollideSpherePlane(lmGeomContactList& list, const lmSphereDesc& sphere, const lmPlane3& plane)
{
    const lmVector3& n = plane.m_vNormal;
    const float depth = sphere.m_fRadius - (Dot(n, sphere.m_vCentre) + plane.m_fD);
    if (!(depth >= 0))
        return 0;
    return list.AddContact(sphere.m_vCentre - sphere.m_fRadius * n, n, depth) ? 1 : 0;
}

int lmCollideSphereRay(lmGeomContactList& list, const lmSphereDesc& sphere, const lmRay& ray)
{
    const lmVector3 oc = ray.m_vOrigin - sphere.m_vCentre;
    const float b = Dot(oc, ray.m_vDirection);
    const float k = oc.LengthSquared() - sphere.m_fRadius * sphere.m_fRadius;
    const float disc = b * b - k;
    if (disc < 0)
        return 0;
    const float root = std::sqrt(disc);
    float t = -b - root;
    if (t < 0)
        t = root - b;
    if (t < 0 || t > ray.m_fLength)
        return 0;
    lmVector3 position;
    ray.GetPoint(position, t);
    lmVector3 normal = position - sphere.m_vCentre;
    normal.Normalise();
    // From inside, the far side is hit and its normal faces the origin.
    if (k < 0)
        normal = -normal;
    return list.AddContact(position, normal, t) ? 1 : 0;
}

} // namespace Kelvane_lib
