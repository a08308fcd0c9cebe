/*
 * Stores a capsule as a radius and a length, bounds it, and collides it with other shapes. Each
 * collider places both geoms by their matrices and returns what the matching free routine reports;
 * the capsule is the first geom.
 */
#include "kelvane/math/lmcapsulegeom.h"

#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"

#include "lmgeomaabb.h"
#include "lmgeomarchive.h"
#include "kelvane/object/lclassids.h"

namespace Kelvane_lib {

namespace {

// The cast is unchecked, so g must really be a capsule.
lmCapsuleDesc Capsule(const lmGeom* g, const lmMatrix4& M)
{
    return static_cast<const lmCapsuleGeom*>(g)->Place(M);
}

} // namespace

L_IMPLEMENT_CLASS(lmCapsuleGeom, lmGeom, lClassVersion_lmCapsuleGeom, lCLSID_lmCapsuleGeom);

void lmCapsuleGeom::Serialize(lOldArchive& archive)
{
    // Base data first, then radius, then length: a new order would misread existing archives.
    lmGeom::Serialize(archive);
    lmSerializeFloat(archive, m_fRadius);
    lmSerializeFloat(archive, m_fLength);
}

lmCapsuleDesc lmCapsuleGeom::Place(const lmMatrix4& M) const
{
    return lmPlaceCapsule(m_fRadius, m_fLength, M);
}

void lmCapsuleGeom::GetAABB(lmAABox& out, bool exact) const
{
    // The length leaves out the round caps, so half of it plus the radius reaches a tip along
    // local z: radius 1 and length 4 give 3. The loose box takes that reach on every axis, to hold
    // at any rotation.
    const float h = m_fLength * 0.5f + m_fRadius;
    if (exact)
        out = lmCornerBox(lmVector3(-m_fRadius, -m_fRadius, -h), lmVector3(m_fRadius, m_fRadius, h));
    else
        out = lmCubeBox(h);
}

int lmCapsuleGeom::CollideCapsule(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                  const lmMatrix4& mb)
{
    return lmCollideCapsuleCapsule(list, Capsule(a, ma), Capsule(b, mb));
}

int lmCapsuleGeom::CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                const lmMatrix4& mb)
{
    return lmCollideCapsulePlane(list, Capsule(a, ma), static_cast<const lmPlaneGeom*>(b)->Place(mb));
}

int lmCapsuleGeom::CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideCapsuleBox(list, Capsule(a, ma), static_cast<const lmBoxGeom*>(b)->Place(mb));
}

int lmCapsuleGeom::CollideSphere(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                 const lmMatrix4& mb)
{
    return lmCollideCapsuleSphere(list, Capsule(a, ma), static_cast<const lmSphereGeom*>(b)->Place(mb));
}

int lmCapsuleGeom::CollideRay(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    // b is cast unchecked too, so this collider must only be given a ray there.
    return lmCollideCapsuleRay(list, Capsule(a, ma), static_cast<const lmRayGeom*>(b)->Place(mb));
}

} // namespace Kelvane_lib
