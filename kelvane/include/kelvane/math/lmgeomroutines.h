// The geometry under the pair colliders: shapes as plain world-space descriptions, and the routines that
// collide them into a contact list. The shape classes' colliders only place their shapes with these
// builders and call the routines, so the routines are tested and measured on their own.
// Normals of solid pairs point toward the first description; ray contacts carry the distance along the ray
// as their depth. Every routine returns the number of contacts it appended.
#pragma once

#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmplane.h"
#include "kelvane/math/lmray.h"

namespace Kelvane_lib {

using lmPlane3 = lmPlane<3, float>;

struct lmSphereDesc {
    lmVector3 m_vCentre;
    float m_fRadius;
};

// Centre, axes (the rows of the placing matrix's upper 3x3) and half sides.
struct lmBoxDesc {
    lmVector3 m_vCentre;
    lmVector3 m_vAxis[3];
    float m_fHalf[3];
};

// The segment centre ± half length · axis, swept by the radius. The axis is the third row of the placing
// matrix as it stands, so the end points are exactly the placed local end points.
struct lmCapsuleDesc {
    lmVector3 m_vCentre;
    lmVector3 m_vAxis;
    float m_fHalfLength;
    float m_fRadius;

    void GetEnds(lmVector3& p0, lmVector3& p1) const;
};

// Placing local descriptions with a shape's 4x4 transform (row vectors, translation in row 3). Inline:
// the pair colliders place both shapes on every call.
inline lmSphereDesc lmPlaceSphere(float radius, const lmMatrix4& M)
{
    return {lmVector3(M[3][0], M[3][1], M[3][2]), radius};
}
inline lmBoxDesc lmPlaceBox(const lmVector3& sides, const lmMatrix4& M)
{
    return {lmVector3(M[3][0], M[3][1], M[3][2]),
            {lmVector3(M[0][0], M[0][1], M[0][2]), lmVector3(M[1][0], M[1][1], M[1][2]), lmVector3(M[2][0], M[2][1], M[2][2])},
            {sides.x * 0.5f, sides.y * 0.5f, sides.z * 0.5f}};
}
inline lmCapsuleDesc lmPlaceCapsule(float radius, float length, const lmMatrix4& M)
{
    return {lmVector3(M[3][0], M[3][1], M[3][2]), lmVector3(M[2][0], M[2][1], M[2][2]), length * 0.5f, radius};
}
// A ray from the local origin along +z with the given length.
lmRay lmPlaceRay(float length, const lmMatrix4& M);
// The plane n.x + d = 0 carried by M (lmPlane::Transform).
lmPlane3 lmPlacePlane(const lmVector3& normal, float d, const lmMatrix4& M);

int lmCollideBoxBox(lmGeomContactList& list, const lmBoxDesc& a, const lmBoxDesc& b);
int lmCollideBoxPlane(lmGeomContactList& list, const lmBoxDesc& box, const lmPlane3& plane);
int lmCollideSphereSphere(lmGeomContactList& list, const lmSphereDesc& a, const lmSphereDesc& b);
int lmCollideSphereBox(lmGeomContactList& list, const lmSphereDesc& sphere, const lmBoxDesc& box);
int lmCollideSpherePlane(lmGeomContactList& list, const lmSphereDesc& sphere, const lmPlane3& plane);
int lmCollideSphereRay(lmGeomContactList& list, const lmSphereDesc& sphere, const lmRay& ray);
int lmCollideCapsuleCapsule(lmGeomContactList& list, const lmCapsuleDesc& a, const lmCapsuleDesc& b);
int lmCollideCapsuleBox(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmBoxDesc& box);
int lmCollideCapsuleSphere(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmSphereDesc& sphere);
int lmCollideCapsulePlane(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmPlane3& plane);
int lmCollideCapsuleRay(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmRay& ray);
int lmCollideRayBox(lmGeomContactList& list, const lmRay& ray, const lmBoxDesc& box);
int lmCollideRayPlane(lmGeomContactList& list, const lmRay& ray, const lmPlane3& plane);

} // namespace Kelvane_lib
