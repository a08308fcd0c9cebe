// Collision geometry of a static triangle mesh (collision class 12): the track surface. The geometry
// keeps its own compact copies of the triangles in sub-meshes of 16-bit indexed vertices, numbers all
// triangles globally in the order they were added, and keeps a MeshAABBTree over those numbers.
// A caller may attach a TriangleCache: the triangles of a box, already in the caller's frame, which
// the ray and box colliders then test instead of querying the tree.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmtri.h"
#include "kelvane/mesh/aabbtree.h"

#include <cstdint>

namespace Kelvane_lib {

class lMeshGeom : public lmGeom {
    L_DECLARE_CLASS(lMeshGeom)

public:
    static constexpr int kMaxSubMeshes = 2000;
    static constexpr uint32_t kVertexStride = 12;
    static constexpr uint32_t kTriangleStride = 6;

    struct SubMesh {
        SubMesh() = default;
        SubMesh(const SubMesh&) = delete;
        SubMesh& operator=(const SubMesh&) = delete;
        ~SubMesh();

        uint8_t* m_pVertices = nullptr;
        uint32_t m_uVertexStride = 0;
        uint16_t* m_pTriangles = nullptr;
        uint32_t m_uTriangleStride = 0;
        // Hands the triangle's vertices out in reverse order.
        uint8_t m_bFlip = 0;
        uint32_t m_uVertexCount = 0;
        uint32_t m_uFirstTriangle = 0;
        uint32_t m_uTriangleCount = 0;
    };

    // The sub-mesh table, the user data of the tree's triangle callback.
    struct CallbackStruct {
        uint32_t m_uCount = 0;
        SubMesh m_subMeshes[kMaxSubMeshes];
        uint8_t m_bOwnsData = 1;

        uint32_t TriangleCount() const;
        // The sub-mesh holding global triangle g, or null.
        const SubMesh* Find(uint32_t g) const;

        // Where the last search ended: queries ask for runs of neighbouring triangles.
        mutable uint32_t m_uHint = 0;
    };

    // Edges B - A and C - A and the vertex A of one cached triangle, each with w = 1.
    struct CachedTri {
        lmVector4 m_vEdge1;
        lmVector4 m_vEdge2;
        lmVector4 m_vA;
    };

    class TriangleCache {
    public:
        static constexpr int kMaxTriangles = 256;

        TriangleCache() = default;
        TriangleCache(const TriangleCache&) = delete;
        TriangleCache& operator=(const TriangleCache&) = delete;

        // The matrix of the last query.
        lmMatrix4 m_matrix;
        lmAABox m_box;
        // Parallel arrays: entry i of each is the same triangle.
        lArray<lmTri<float>, CacheStaticMemArrayTrait<kMaxTriangles * sizeof(lmTri<float>)>> m_triangles;
        lArray<CachedTri, CacheStaticMemArrayTrait<kMaxTriangles * sizeof(CachedTri)>> m_cachedTris;
        lArray<int, CacheStaticMemArrayTrait<kMaxTriangles * sizeof(int)>> m_triangleNumbers;
    };

    explicit lMeshGeom(void* user = nullptr);
    ~lMeshGeom() override;

    void Serialize(lOldArchive& archive) override;
    // The bounds of the stored vertices in the geometry's own frame, exact or not.
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassMesh; }

    // Adds one sub-mesh copied from caller data (vertex records start with x, y, z floats; triangle
    // records with three u16 indices), optionally carried through a matrix, and with build set builds a
    // new tree over all triangles. Any call drops the current tree first. A sub-mesh past the table,
    // or one with an index outside its vertices, is refused.
    void BuildTree(const void* vertices, uint32_t vertexStride, uint32_t vertexCount, const void* triangles,
                   uint32_t triangleStride, uint32_t triangleCount, uint8_t flip, uint8_t build,
                   const lmMatrix4* matrix);
    MeshAABBTree* GetTree() const { return m_pTree; }
    const CallbackStruct* GetTable() const { return m_pTable; }
    uint32_t GetTriangleCount() const { return m_pTable ? m_pTable->TriangleCount() : 0; }
    TriangleCache* SetTriangleCache(TriangleCache* cache)
    {
        m_pCache = cache;
        return cache;
    }
    TriangleCache* GetTriangleCache() const { return m_pCache; }

    // The triangle's vertices carried through the matrix as points.
    void GetTriangle(uint32_t g, const lmMatrix4& matrix, lmTri<float>& out) const;
    // Fills the cache with the triangles that meet the box (given in the frame the matrix carries the
    // mesh into); keeps the first kMaxTriangles. The number cached, 0 when the tree query fails, -1
    // without a tree.
    int QueryTriangles(TriangleCache& cache, const lmMatrix4& matrix, const lmAABox& box) const;

    // Registers class 12 "Mesh" and its colliders; after lmGeom::InitCollision.
    static void RegisterColliders();

    // The colliders, mesh first; normals point toward the mesh (the way it must move to separate).
    static int CollideSphere(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                             const lmMatrix4& otherMatrix);
    static int CollideBox(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                          const lmMatrix4& otherMatrix);
    static int CollidePlane(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                            const lmMatrix4& otherMatrix);
    // One contact at the nearest hit, with the distance along the ray as its depth and the hit
    // triangle's face normal.
    static int CollideRay(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                          const lmMatrix4& otherMatrix);
    static int CollideCapsule(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                              const lmMatrix4& otherMatrix);

    // Opaque; no engine operation reads it.
    void* m_pUser;
    lmAABox m_bounds;
    CallbackStruct* m_pTable;
    MeshAABBTree* m_pTree;
    // Archived, otherwise unused.
    lmVector3 m_vReserved;
    // One byte per triangle, only ever from an archive; archived again, otherwise unused.
    uint8_t* m_pTriangleBytes;
    // The caller's; never freed here.
    TriangleCache* m_pCache;

private:
    // Reads the table record; false (the archive failed) for a table that cannot be trusted.
    bool LoadTable(lOldArchive& archive);
    void SaveTable(lOldArchive& archive);
};

// The tree's triangle callback: the user data is the geometry's sub-mesh table.
void meshCallback(uint32_t g, MeshTriangleVertices& out, void* userData);

} // namespace Kelvane_lib
