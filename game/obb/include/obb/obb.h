// A hierarchy of oriented bounding boxes over a triangle soup. Meshes are added, the tree is built once,
// and its users walk the node array: each node carries its box (axes, centre, half extents), the matrix
// that carries world points into the box's frame, its run of triangles and its two children. Box axes
// are the principal axes of the area-weighted covariance of the triangles; a node splits at the mean
// along its longest axis. Below the root, a node's axes and centre are given in its parent's frame.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/lobject.h"

#include <cstdint>

namespace Kelvane_lib {

struct lObbTri {
    int32_t m_iVertex[3];
    // The triangle's own number: its place in the triangle array.
    int32_t m_iNumber;
};

struct lObbVertex {
    lmVector3 m_vPosition;
};

class lObbTree : public lObject {
    L_DECLARE_CLASS(lObbTree)

public:
    struct Node {
        // World point to box frame: the inverse of the box's world transform.
        lmMatrix4 m_matrix;
        // Rows are the unit axes: world directions for the root, the parent's frame for the others.
        float m_axes[3][3];
        // World for the root, the parent's box frame for the others.
        lmVector3 m_vCentre;
        lmVector3 m_vHalfExtents;
        // The node's run of the triangle order (null in the one node of a tree without triangles).
        int32_t* m_pTriangles;
        int32_t m_iTriangleCount;
        // Both or neither.
        Node* m_pFirstChild;
        Node* m_pSecondChild;
    };

    // Area, centroid and second moments of one triangle, or their sums over a set.
    struct Moments {
        float m_fArea;
        float m_vCentroid[3];
        float m_second[3][3];
    };

    // The levels a loaded tree may have (the root alone is one): far more than the game builds, few
    // enough for walks that recurse once per level.
    static constexpr int32_t kMaxDepth = 512;

    lObbTree();
    ~lObbTree() override;

    // Loading checks every index, run and child; a record that does not hold together fails the archive.
    void Serialize(lOldArchive& archive) override;
    virtual bool SerializeChecked(lOldArchive& archive);

    // Appends indexCount / 3 triangles of three u16 indices each; flip exchanges each triangle's first
    // and third vertex. Returns the number of the first triangle appended.
    int32_t AddMesh(const void* vertices, uint32_t vertexStride, uint32_t vertexCount, const void* triangles,
                    uint32_t triangleStride, uint32_t indexCount, int32_t flip);
    // Builds over all triangles added so far, replacing any earlier build. A node at depth d splits when
    // d + 1 < maximumDepth and it holds at least leafMinimum (and two) triangles.
    void Build(int32_t leafMinimum, int32_t maximumDepth);

    Node* m_pNodes;
    // 2n after a build over n >= 1 triangles (at most 2n - 1 used), 1 over none, 0 before any.
    int32_t m_iNodeCount;
    lArray<lObbTri, TArrayTrait<3, 8, 16>> m_triangles;
    lArray<lObbVertex, TArrayTrait<3, 8, 16>> m_vertices;
    // A permutation of the triangle numbers in which every node's triangles are one run.
    int32_t* m_pTriangleOrder;

private:
    void FreeBuild();
    void UpdateMatrices(Node& node, const lmMatrix4& parentWorld);
    void LoadNodes(lOldArchive& archive, uint32_t count, bool withMatrices);
};

// Cyclic Jacobi in single precision on the symmetric matrix a (its diagonal and the entries below it,
// which are overwritten): eigenvectors as the rows of vectors, eigenvalues in values. Returns the
// sweeps it took; 50, with the outputs untouched, when it did not converge.
int calcEigen(float a[3][3], float vectors[3][3], float values[3]);

} // namespace Kelvane_lib
