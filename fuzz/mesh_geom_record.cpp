// Mesh geometry records (sub-mesh table, AABB tree, bounds) from hostile bytes. Whatever loads must
// answer queries over every triangle without reading out of bounds, and write back what it read.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/object/loldarchive.h"
#include "memory_stream.h"
#include "quiet_log.h"
#include "save_object.h"

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    lmGeom::InitCollision();
    lMeshGeom::RegisterColliders();
    MemoryStream stream(data, size);
    std::unique_ptr<lMeshGeom> mesh(static_cast<lMeshGeom*>(lObject::Load(lMeshGeom::GetStaticClass(), &stream)));
    if (!mesh)
        return 0;
    // A box over the stored bounds reaches every triangle the tree holds.
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    lMeshGeom::TriangleCache cache;
    lmAABox all(lmVector3(-1e30f, -1e30f, -1e30f), lmVector3(1e30f, 1e30f, 1e30f));
    mesh->QueryTriangles(cache, identity, all);
    lmGeomContactList list;
    lmSphereGeom sphere;
    sphere.m_fRadius = 3;
    lmBoxGeom box;
    lmRayGeom ray;
    ray.m_fLength = 100;
    lmAABox bounds;
    mesh->GetAABB(bounds, true);
    lmMatrix4 at = identity;
    if (!bounds.IsEmpty()) {
        at[3][0] = (bounds.m_vMin.x + bounds.m_vMax.x) / 2;
        at[3][1] = (bounds.m_vMin.y + bounds.m_vMax.y) / 2;
        at[3][2] = (bounds.m_vMin.z + bounds.m_vMax.z) / 2;
    }
    for (lmGeom* other : {static_cast<lmGeom*>(&sphere), static_cast<lmGeom*>(&box), static_cast<lmGeom*>(&ray)})
        lmGeom::Collide(list, mesh.get(), identity, other, at, nullptr, nullptr);
    const std::vector<uint8_t> once = SaveOrAbort(mesh.get());
    MemoryStream again(once);
    std::unique_ptr<lMeshGeom> reread(static_cast<lMeshGeom*>(lObject::Load(lMeshGeom::GetStaticClass(), &again)));
    if (!reread || SaveOrAbort(reread.get()) != once)
        std::abort();
    return 0;
}
