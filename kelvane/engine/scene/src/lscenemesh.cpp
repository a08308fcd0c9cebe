/*
 * Holds the mesh's geometry on the CPU side: ownership of surface data, validation, bounds, ray
 * tests and baked transforms. Each surface owns its material and the slots that link its arrays to
 * cached render buffers, so copying duplicates the first and leaves out the second. Code that
 * edits vertices in place must call VerticesChanged afterwards, as Transform does, or the cached
 * copy goes stale. Bounds are computed on demand and kept until marked dirty.
 */
#include "kelvane/scene/lscenemesh.h"

#include "kelvane/math/lmray.h"
#include "kelvane/math/lmtri.h"
#include "kelvane/object/lclassids.h"
#include "ltree.h"

#include <cfloat>

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lSceneMesh, lSceneNode, lClassVersion_lSceneMesh, lCLSID_lSceneMesh);

// The material is cloned because each surface deletes its own. The buffer slots are not copied, as
// they describe the other surface's arrays.
lSceneMeshSurface::lSceneMeshSurface(const lSceneMeshSurface& other)
    : m_flags(other.m_flags),
      m_uCullMode(other.m_uCullMode),
      m_vertices(other.m_vertices),
      m_indices(other.m_indices),
      m_boneWeights(other.m_boneWeights),
      m_bones(other.m_bones),
      m_pMaterial(other.m_pMaterial ? new lSceneMeshMaterial(*other.m_pMaterial) : nullptr)
{
}

lSceneMeshSurface& lSceneMeshSurface::operator=(const lSceneMeshSurface& other)
{
    // Without this check a self-assignment would delete the material and then copy from it.
    if (this == &other)
        return *this;
    m_flags = other.m_flags;
    m_uCullMode = other.m_uCullMode;
    m_vertices = other.m_vertices;
    m_indices = other.m_indices;
    m_boneWeights = other.m_boneWeights;
    m_bones = other.m_bones;
    delete m_pMaterial;
    m_pMaterial = other.m_pMaterial ? new lSceneMeshMaterial(*other.m_pMaterial) : nullptr;
    // Every array was replaced, so every cached copy is stale.
    delete m_pBufferSlots;
    m_pBufferSlots = nullptr;
    return *this;
}

lSceneMeshSurface::~lSceneMeshSurface()
{
    delete m_pMaterial;
    delete m_pBufferSlots; // each slot leaves its cache
}

// Drops only the cached vertices; index and weight slots stay valid because those arrays did not
// change. With no slots yet there is nothing to drop.
void lSceneMeshSurface::VerticesChanged()
{
    if (!m_pBufferSlots)
        return;
    lrMemCachePC::Item& item = m_pBufferSlots->m_Vertices;
    if (item.m_pCache && item.m_bLoaded)
        item.m_pCache->Free(item);
    else
        item.m_bLoaded = false;
}

// Slots are created on first request, so a surface that is never drawn carries none.
lSceneMeshSurface::BufferSlots& lSceneMeshSurface::GetBufferSlots()
{
    if (!m_pBufferSlots)
        m_pBufferSlots = new BufferSlots;
    return *m_pBufferSlots;
}

// Returns null when the surface is consistent, otherwise a phrase naming the first problem. With
// 24 vertices the valid indices are 0 to 23. Weights are checked only when there are bones.
const char* lSceneMeshSurface::Validate() const
{
    const int vertexCount = m_vertices.Size();
    for (uint16_t index : m_indices) {
        if (index >= vertexCount)
            return "an index past the vertices";
    }
    if (m_bones.IsEmpty())
        return nullptr;
    if (m_boneWeights.Size() != vertexCount)
        return "bone weights that are not one per vertex";
    for (const lSceneMeshBoneWeight& weight : m_boneWeights) {
        for (uint8_t bone : weight.m_indices) {
            if (bone >= m_bones.Size())
                return "a bone index past the palette";
        }
    }
    return nullptr;
}

// The bounds start inverted, minimum above maximum, which marks them as empty.
lSceneMesh::lSceneMesh() : m_vBoundsMin(FLT_MAX, FLT_MAX, FLT_MAX), m_vBoundsMax(-FLT_MAX, -FLT_MAX, -FLT_MAX) {}

lSceneMesh::~lSceneMesh()
{
    m_morphs.Clear();
    m_surfaceList.Clear();
}

void lSceneMesh::GetBounds(lmAABox& out)
{
    if (m_bBoundsDirty) {
        m_bBoundsDirty = false;
        lmAABox bounds;
        for (const lSceneMeshSurface& surface : m_surfaceList) {
            // An empty surface is skipped so that its untouched box does not enter the union.
            if (surface.m_vertices.IsEmpty())
                continue;
            lmAABox box;
            for (const lSceneMeshVertex& v : surface.m_vertices)
                box.Extend(lmVector3(v.m_position[0], v.m_position[1], v.m_position[2]));
            bounds.Union(box);
        }
        m_vBoundsMin = bounds.m_vMin;
        m_vBoundsMax = bounds.m_vMax;
    }
    out = lmAABox(m_vBoundsMin, m_vBoundsMax);
}

namespace {

lmVector3 Position(const lSceneMeshVertex& v) { return lmVector3(v.m_position[0], v.m_position[1], v.m_position[2]); }

} // namespace

// Tests every triangle and keeps the nearest hit. Vertices are used as stored, so the ray must be
// given in the mesh's own space. On a miss the hit record is left untouched.
bool lSceneMesh::RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit)
{
    const lmRay r(origin, ray);
    float best = FLT_MAX;
    for (const lSceneMeshSurface& surface : m_surfaceList) {
        if (surface.m_flags & lSceneMeshSurface::LMESH_SURFACE_PS2_GEOMETRY)
            continue;
        const bool strip = (surface.m_flags & lSceneMeshSurface::LMESH_SURFACE_TRISTRIP) != 0;
        const int count = surface.m_indices.Size();
        const int vertexCount = surface.m_vertices.Size();
        const int first = strip ? 2 : 0;
        const int step = strip ? 1 : 3;
        // A strip forms a triangle from each index and the two before it, so 5 indices give 3
        // triangles; a list takes whole groups of three, so 7 indices give 2 and the last is
        // ignored.
        for (int i = first; strip ? i < count : i + 2 < count; i += step) {
            const int a = strip ? i - 2 : i;
            const int i0 = surface.m_indices[a], i1 = surface.m_indices[a + 1], i2 = surface.m_indices[a + 2];
            if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
                continue;
            const lmTri<float> tri(Position(surface.m_vertices[i0]), Position(surface.m_vertices[i1]),
                                   Position(surface.m_vertices[i2]));
            float t, u, v;
            // Written as a negated comparison so that a NaN distance is rejected too.
            if (!lmTri<float>::IntersectRay(r, tri, t, u, v) || !(t < best))
                continue;
            best = t;
            // Along the unit direction, so the point lies on the triangle whatever the ray's length.
            r.GetPoint(hit.m_vPosition, t);
            tri.Normal(hit.m_vNormal);
        }
    }
    if (best == FLT_MAX)
        return false;
    hit.m_pNode = this;
    return true;
}

void lSceneMesh::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    lSceneNode::Transform(M, Minv);
    lmMatrix3 R;
    // Normals use only the 3x3 part, as translation must not affect them, and are normalised again
    // afterwards.
    M.GetRotation3x3(R);
    for (lSceneMeshSurface& surface : m_surfaceList) {
        for (lSceneMeshVertex& v : surface.m_vertices) {
            lmVector3 p = Position(v);
            p.TransformBy(M);
            lmVector3 n(v.m_normal[0], v.m_normal[1], v.m_normal[2]);
            n.MulMatrix3x3InPlace(R);
            n.Normalise();
            v.m_position[0] = p.x, v.m_position[1] = p.y, v.m_position[2] = p.z;
            v.m_normal[0] = n.x, v.m_normal[1] = n.y, v.m_normal[2] = n.z;
        }
        surface.VerticesChanged();
        for (lSceneMeshBone& bone : surface.m_bones) {
            // Re-expresses the bind matrix for the moved geometry, which needs Minv to be the true
            // inverse of M. The inverse bind is then derived from the new matrix so the pair stays
            // matched for skinning.
            bone.m_mBind = tree::Mul(tree::Mul(Minv, bone.m_mBind), M);
            bone.m_mBind.GetInverse(bone.m_mInvBind);
        }
    }
    for (lSceneMeshMorph& morph : m_morphs) {
        // Morph offsets are differences between positions, so they turn with the mesh but take no
        // translation.
        for (lSceneMeshMorph::Vertex& v : morph.m_vertices)
            v.m_vOffset.MulMatrix3x3InPlace(R);
    }
}

} // namespace Kelvane_lib
