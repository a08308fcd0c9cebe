// Sphere against sphere, box, plane and ray: the routines and the sphere's colliders that place the
// shapes for them (in one file, so that a routine can be inlined into its collider).
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"
#include "kelvane/math/lmvec4.h"
#include "kelvane/math/lmvectorops.h"

#include <cmath>

namespace Kelvane_lib {

using namespace lmVec4;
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

namespace {

// Sphere-box over lanes, for the routine and for the collider, which reads the shapes straight from
// their transforms: the sphere's centre c and radius r; the box's centre bc, axes u (lanes 0 to 2 of
// each) and half sides H. Without branches on the axes, which random poses would mispredict.
__attribute__((always_inline)) inline int SphereBox(lmGeomContactList& list, Vec4 c, float r, Vec4 bc, Vec4 u0, Vec4 u1,
                                                    Vec4 u2, Vec4 H)
{
    const Vec4 u[3] = {u0, u1, u2};
    const Vec4 v = c - bc;
    // The centre in the box's frame: lane k is v . uk, summed as lmVector3::Dot sums.
    Vec4 ux, uy, uz;
    Transpose3(u, ux, uy, uz);
    const Vec4 T = Lane<0>(v) * ux + Lane<1>(v) * uy + Lane<2>(v) * uz;
    const Vec4i below = T < -H, above = T > H;
    const Vec4 C = below ? -H : (above ? H : T);
    // The squared distance to the box: an axis inside adds (t - t)^2 = 0.
    const Vec4 D = T - C;
    const float outsideSq = Sum3(D * D);
    if (Any3(below | above)) {
        // Most pairs end here, before any square root.
        if (!(outsideSq <= r * r))
            return 0;
        const float dist = std::sqrt(outsideSq);
        // A centre that rounds onto the surface has no direction from it: it counts as inside.
        if (dist > 0) {
            const Vec4 q = bc + Splat(C[0]) * u[0] + Splat(C[1]) * u[1] + Splat(C[2]) * u[2];
            return list.AddContact(ToVector3(q), ToVector3((c - q) * Splat(1.0f / dist)), r - dist) ? 1 : 0;
        }
    }
    int k = 0;
    float gap = H[0] - std::fabs(C[0]);
    for (int i = 1; i < 3; ++i) {
        const float g = H[i] - std::fabs(C[i]);
        if (g < gap) {
            gap = g;
            k = i;
        }
    }
    const Vec4 normal = C[k] > 0 ? u[k] : -u[k];
    return list.AddContact(ToVector3(c), ToVector3(normal), gap + r) ? 1 : 0;
}

} // namespace

int lmCollideSphereBox(lmGeomContactList& list, const lmSphereDesc& sphere, const lmBoxDesc& box)
{
    return SphereBox(list, Load(sphere.m_vCentre), sphere.m_fRadius, Load(box.m_vCentre), Load(box.m_vAxis[0]),
                     Load(box.m_vAxis[1]), Load(box.m_vAxis[2]), Vec4{box.m_fHalf[0], box.m_fHalf[1], box.m_fHalf[2], 0});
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

namespace {

const lmSphereGeom& Sphere(const lmGeom* g)
{
    return *static_cast<const lmSphereGeom*>(g);
}

// Only sphere-sphere scales the radius, by the length of the transform's first column.
lmSphereDesc PlaceScaled(const lmGeom* g, const lmMatrix4& M)
{
    lmSphereDesc d = Sphere(g).Place(M);
    d.m_fRadius *= std::sqrt(M[0][0] * M[0][0] + M[1][0] * M[1][0] + M[2][0] * M[2][0]);
    return d;
}

} // namespace

// The colliders, sphere first.
int lmSphereGeom::CollideSphere(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                const lmMatrix4& mb)
{
    return lmCollideSphereSphere(list, PlaceScaled(a, ma), PlaceScaled(b, mb));
}

int lmSphereGeom::CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    // The shapes as lmPlaceSphere and lmPlaceBox place them.
    const lmVector3& sides = static_cast<const lmBoxGeom*>(b)->m_vSides;
    return SphereBox(list, Xyz(LoadRow(ma, 3)), Sphere(a).m_fRadius, Xyz(LoadRow(mb, 3)), Xyz(LoadRow(mb, 0)),
                     Xyz(LoadRow(mb, 1)), Xyz(LoadRow(mb, 2)), lmVec4::Load(sides) * Splat(0.5f));
}

int lmSphereGeom::CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                               const lmMatrix4& mb)
{
    return lmCollideSpherePlane(list, Sphere(a).Place(ma), static_cast<const lmPlaneGeom*>(b)->Place(mb));
}

int lmSphereGeom::CollideRay(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideSphereRay(list, Sphere(a).Place(ma), static_cast<const lmRayGeom*>(b)->Place(mb));
}

} // namespace Kelvane_lib
