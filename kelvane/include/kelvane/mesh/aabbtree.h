// The bounding-box tree over a collision mesh's triangles. It is built once as a complete binary tree
// with one triangle per leaf and kept in a compact no-leaf form: every stored node is an inner node
// whose two children are other nodes or, tagged, triangle indices, and node boxes are quantised to 16
// bits against two per-tree scales. The tree never stores triangles; it reads them through a callback
// that its owner installs. Queries report the triangles a volume touches, and never miss one.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmplane.h"
#include "kelvane/math/lmray.h"

#include <cstdint>

namespace Kelvane_lib {

class lOldArchive;

// The three vertices of one triangle, each three floats x, y, z, in the triangle's vertex order.
struct MeshTriangleVertices {
    const float* m_pVertex[3];
};

using MeshTriangleCallback = void (*)(uint32_t triangle, MeshTriangleVertices& out, void* userData);

// One stored node, also its archived form. A child word with bit 0 set is the triangle (word >> 1);
// otherwise it is the node at index (word >> 1) of the tree's array.
struct MeshAABBNode {
    int16_t m_centre[3];
    uint16_t m_extents[3];
    uint32_t m_posData;
    uint32_t m_negData;
};
static_assert(sizeof(MeshAABBNode) == 20);

// What a query reports. The caller starts from a zeroed record and owns it; queries only append.
struct MeshQueryResult {
    enum : uint32_t { kFlagReported = 2 };

    uint32_t m_uFlags = 0;
    lArray<uint32_t> m_indices;
    uint32_t m_uNodeTests = 0;
    uint32_t m_uTriangleTests = 0;
    uint32_t m_uSubtrees = 0;
    uint32_t m_uReserved = 0;
};

using lmPlane3f = lmPlane<3, float>;

// The interface a mesh keeps its tree through. The queries take the volume, the result, an optional
// matrix placing the volume in the world and an optional rotation-plus-translation placing the mesh.
class MeshCollisionTree {
public:
    virtual ~MeshCollisionTree() = default;
    virtual void Serialize(lOldArchive& archive) = 0;
    virtual void DebugDraw() = 0;
    virtual bool Build(MeshTriangleCallback callback, void* userData, uint32_t triangleCount, uint32_t rule) = 0;
    virtual void SetTriangleCallback(MeshTriangleCallback callback, void* userData) = 0;
    virtual bool QueryReserved() { return false; }
    virtual bool QueryCapsule(const lmVector3&, const lmVector3&, float, MeshQueryResult&, const lmMatrix4*,
                              const lmMatrix4*)
    {
        return false;
    }
    virtual bool QueryRay(const lmRay&, MeshQueryResult&, const lmMatrix4*, const lmMatrix4*) { return false; }
    virtual bool QueryPlanes(const lArray<lmPlane3f>&, MeshQueryResult&, const lmMatrix4*, const lmMatrix4*)
    {
        return false;
    }
    virtual bool QueryPlane(const lmPlane3f&, MeshQueryResult&, const lmMatrix4*, const lmMatrix4*) { return false; }
    virtual bool QueryBox(const lmAABox&, MeshQueryResult&, const lmMatrix4*, const lmMatrix4*) { return false; }
    virtual bool QuerySphere(const lmVector3&, float, MeshQueryResult&, const lmMatrix4*, const lmMatrix4*)
    {
        return false;
    }
};

class MeshAABBTree : public MeshCollisionTree {
public:
    // Draws one node box; the primitive drawer installs its box drawing here.
    using DrawBoxHook = void (*)(const lmAABox& box, uint32_t colour);
    static constexpr uint32_t kDebugColour = 0xff000099;
    static constexpr int kMaxPlanes = 31;

    MeshAABBTree() = default;
    MeshAABBTree(const MeshAABBTree&) = delete;
    MeshAABBTree& operator=(const MeshAABBTree&) = delete;
    ~MeshAABBTree() override;

    // Loading checks every node and child word; a bad record fails the archive and leaves no nodes.
    void Serialize(lOldArchive& archive) override;
    // Every node box, through the hook; nothing without one.
    void DebugDraw() override;
    static void SetDebugDrawHook(DrawBoxHook hook);
    // The rule word is not consulted: the split rule is fixed.
    bool Build(MeshTriangleCallback callback, void* userData, uint32_t triangleCount, uint32_t rule) override;
    void SetTriangleCallback(MeshTriangleCallback callback, void* userData) override;

    // The segment start-end swept by the radius; the radius is not scaled by the matrices.
    bool QueryCapsule(const lmVector3& start, const lmVector3& end, float radius, MeshQueryResult& result,
                      const lmMatrix4* volumeMatrix, const lmMatrix4* meshMatrix) override;
    // A length of exactly FLT_MAX is an infinite ray; any other a segment.
    bool QueryRay(const lmRay& ray, MeshQueryResult& result, const lmMatrix4* volumeMatrix,
                  const lmMatrix4* meshMatrix) override;
    // A point is inside when n.p + d <= 0 for every plane. No planes matrix, and at most kMaxPlanes.
    bool QueryPlanes(const lArray<lmPlane3f>& planes, MeshQueryResult& result, const lmMatrix4* planesMatrix,
                     const lmMatrix4* meshMatrix) override;
    bool QueryPlane(const lmPlane3f& plane, MeshQueryResult& result, const lmMatrix4* planesMatrix,
                    const lmMatrix4* meshMatrix) override;
    // The box is given in its own frame; the box matrix places it.
    bool QueryBox(const lmAABox& box, MeshQueryResult& result, const lmMatrix4* boxMatrix,
                  const lmMatrix4* meshMatrix) override;
    bool QuerySphere(const lmVector3& centre, float radius, MeshQueryResult& result, const lmMatrix4* volumeMatrix,
                     const lmMatrix4* meshMatrix) override;

    // For colliders that test every candidate themselves: the triangles the query of the same name
    // reports, handed over one by one in the same order instead of collected in a list.
    using TriangleVisitor = void (*)(uint32_t triangle, const MeshTriangleVertices& v, void* user);
    void VisitSphere(const lmVector3& centre, float radius, const lmMatrix4* volumeMatrix, const lmMatrix4* meshMatrix,
                     TriangleVisitor visit, void* user) const;
    void VisitBox(const lmAABox& box, const lmMatrix4* boxMatrix, const lmMatrix4* meshMatrix, TriangleVisitor visit,
                  void* user) const;
    // For a caller that keeps only the nearest hit of a ray: the visitor gets each hit with its distance
    // along the ray in the mesh's frame and returns the distance beyond which hits no longer matter;
    // the walk leaves out boxes wholly past it.
    using RayHitVisitor = float (*)(uint32_t triangle, const MeshTriangleVertices& v, float t, void* user);
    void VisitRayNearest(const lmRay& ray, const lmMatrix4* meshMatrix, RayHitVisitor visit, void* user) const;

    // A loaded tree does not record how many triangles it covers when it has no node (0 or 1); the
    // owner, which knows, checks the tree against its count. False when they disagree.
    bool MatchTriangleCount(uint32_t triangleCount);

    uint32_t GetNodeCount() const { return m_uNodeCount; }
    const MeshAABBNode* GetNodes() const { return m_pNodes; }
    uint32_t GetTriangleCount() const { return m_uTriangleCount; }
    const lmVector3& GetCentreScale() const { return m_vCentreScale; }
    const lmVector3& GetExtentScale() const { return m_vExtentScale; }
    // The node's box in the mesh's frame.
    void GetNodeBox(uint32_t node, lmVector3& centre, lmVector3& extents) const
    {
        const MeshAABBNode& n = m_pNodes[node];
        centre = lmVector3(n.m_centre[0] * m_vCentreScale.x, n.m_centre[1] * m_vCentreScale.y,
                           n.m_centre[2] * m_vCentreScale.z);
        extents = lmVector3(n.m_extents[0] * m_vExtentScale.x, n.m_extents[1] * m_vExtentScale.y,
                            n.m_extents[2] * m_vExtentScale.z);
    }

private:
    // The traversal shared by all queries, handing what it finds to the sink; the mask is the planes
    // query's, one bit per plane.
    template <class Query, class Sink>
    void Walk(Query& query, Sink& sink, MeshQueryResult& result, uint32_t rootMask) const;
    template <class Query>
    void Collect(Query& query, MeshQueryResult& result, uint32_t rootMask) const;
    template <class Query>
    void Visit(Query& query, TriangleVisitor visit, void* user) const;
    bool RunPlanes(const lmPlane3f* planes, int count, MeshQueryResult& result, const lmMatrix4* planesMatrix,
                   const lmMatrix4* meshMatrix);
    void FreeNodes();
    // Checks the child words of loaded nodes and measures the depth; false for a record that is not a
    // pre-order tree over the triangles 0 .. N.
    bool CheckLoadedNodes();

    MeshTriangleCallback m_pfnCallback = nullptr;
    void* m_pUserData = nullptr;
    uint32_t m_uNodeCount = 0;
    MeshAABBNode* m_pNodes = nullptr;
    lmVector3 m_vCentreScale = lmVector3(0, 0, 0);
    lmVector3 m_vExtentScale = lmVector3(0, 0, 0);
    // Not archived: the triangles under the tree and its longest root-to-node path, which sizes the
    // traversal stack.
    uint32_t m_uTriangleCount = 0;
    uint32_t m_uDepth = 0;
};

} // namespace Kelvane_lib
