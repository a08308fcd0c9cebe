// The built-in classes and colliders, in the order that decides which of two claims on a pair wins.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcapsulegeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/math/lmoffsetgeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"

#include "lmgeomregistry.h"

namespace Kelvane_lib {

// Fills the registry once; later calls return at the flag. SetTableEntry keeps the first collider
// set for a pair, so these calls must stay in this order.
void lmGeom::InitCollision()
{
    if (lmGeomRegistryInitialised())
        return;
    lmGeomRegistryBeginInit();

    RegisterClass(kClassBox, "Box", 0);
    SetCollider(kClassBox, kClassBox, lmBoxGeom::CollideBox);
    // Plane is registered last, yet this pair can be set now: the table is indexed by id and needs
    // no class record.
    SetCollider(kClassBox, kClassPlane, lmBoxGeom::CollidePlane);

    RegisterClass(kClassSphere, "Sphere", 0);
    SetCollider(kClassSphere, kClassSphere, lmSphereGeom::CollideSphere);
    SetCollider(kClassSphere, kClassBox, lmSphereGeom::CollideBox);
    SetCollider(kClassSphere, kClassPlane, lmSphereGeom::CollidePlane);
    SetCollider(kClassSphere, kClassRay, lmSphereGeom::CollideRay);

    RegisterClass(kClassCapsule, "Capsule", 0);
    SetCollider(kClassCapsule, kClassCapsule, lmCapsuleGeom::CollideCapsule);
    SetCollider(kClassCapsule, kClassPlane, lmCapsuleGeom::CollidePlane);
    SetCollider(kClassCapsule, kClassBox, lmCapsuleGeom::CollideBox);
    SetCollider(kClassCapsule, kClassSphere, lmCapsuleGeom::CollideSphere);
    SetCollider(kClassCapsule, kClassRay, lmCapsuleGeom::CollideRay);

    RegisterClass(kClassComposite, "Composite", 0);
    SetCollider(kClassComposite, kClassComposite, lmCompositeGeom::CollideComposite);
    // Claims pairs with the classes registered so far and, as RegisterClass replays the claim,
    // with those registered later.
    SetColliderForAll(kClassComposite, lmCompositeGeom::CollideAny);

    RegisterClass(kClassOffset, "Offset", 0);
    SetCollider(kClassOffset, kClassOffset, lmOffsetGeom::CollideOffset);
    // Composite claimed the offset pair when Offset was registered, so a composite against an
    // offset goes to lmCompositeGeom::CollideAny.
    SetColliderForAll(kClassOffset, lmOffsetGeom::CollideAny);

    RegisterClass(kClassRay, "Ray", 0);
    SetCollider(kClassRay, kClassBox, lmRayGeom::CollideBox);
    SetCollider(kClassRay, kClassPlane, lmRayGeom::CollidePlane);

    // Registering Plane lets the composite and offset claims reach it.
    RegisterClass(kClassPlane, "Plane", 0);
}

} // namespace Kelvane_lib
