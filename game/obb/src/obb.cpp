/*
 * Fits a binary tree of boxes to a set of triangles and carries it to and from an archive. Build
 * computes the moments of each triangle and the root's axes, then Builder reorders one shared
 * array of triangle numbers in place, so that each node owns a run of it, and takes child nodes in
 * pairs from an array allocated up front. The recursion works in world space and turns each
 * finished child into its parent's frame; UpdateMatrices needs those relative frames and so runs
 * last. Files hold runs and children as indices, which loading checks before making pointers of
 * them. Build has to follow the last AddMesh.
 */
#include "obb/obb.h"

#include "kelvane/object/lclassids.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lObbTree, lObject, lClassVersion_lObbTree, lCLSID_lObbTree);

namespace {

using Moments = lObbTree::Moments;
using Node = lObbTree::Node;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The result is read as three floats in a row, so x, y and z must lie next to each other in
// lmVector3.
const float* Point(const lObbTree& tree, int32_t vertex)
{
    return &tree.m_vertices[vertex].m_vPosition.x;
}

// The products go through locals, so out may be the same array as a or b.
void Cross(const float* a, const float* b, float* out)
{
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void SetIdentity(float axes[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axes[i][j] = i == j ? 1.0f : 0.0f;
}

// The centroid is weighted by the area here, while the second moments already carry that weight
// from TriangleMoments. m must therefore be a single triangle and not another sum, whose centroid
// would be weighted twice. Mean undoes the weight.
void Add(Moments& sum, const Moments& m)
{
    sum.m_fArea += m.m_fArea;
    for (int i = 0; i < 3; ++i) {
        sum.m_vCentroid[i] += m.m_fArea * m.m_vCentroid[i];
        for (int j = 0; j < 3; ++j)
            sum.m_second[i][j] += m.m_second[i][j];
    }
}

// The second moments are the integral of x[i] * x[j] over the triangle: area / 12 times (9 *
// centroid products + vertex products). For (0,0,0), (1,0,0), (0,1,0) the area is 0.5 and the
// centroid 1/3, so entry [0][0] is 0.5 * (1 + 1) / 12 = 1/12. A triangle without area keeps the
// bare vertex products, which would otherwise vanish with the factor.
Moments TriangleMoments(const float* p, const float* q, const float* r)
{
    Moments m;
    float e1[3], e2[3], n[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = q[i] - p[i];
        e2[i] = r[i] - p[i];
    }
    Cross(e1, e2, n);
    m.m_fArea = std::sqrt(Dot(n, n)) / 2;
    for (int i = 0; i < 3; ++i)
        m.m_vCentroid[i] = (p[i] + q[i] + r[i]) * 0.33333334f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float s = p[i] * p[j] + q[i] * q[j] + r[i] * r[j];
            m.m_second[i][j] =
                m.m_fArea != 0 ? m.m_fArea * (9 * m.m_vCentroid[i] * m.m_vCentroid[j] + s) * 0.083333336f : s;
        }
    return m;
}

// Without any area the mean is the origin. Should that put all triangles on one side of the split,
// Recurse halves the run instead.
void Mean(const Moments& sum, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = sum.m_fArea > 0 ? sum.m_vCentroid[i] / sum.m_fArea : 0.0f;
}

void Covariance(const Moments& sum, float out[3][3])
{
    // The result is not divided by the area, which scales the eigenvalues but leaves the axes
    // alone. For the single triangle worked out in TriangleMoments, entry [0][0] is 1/12 - (1/6 *
    // 1/6) / 0.5 = 1/36.
    const float inv = sum.m_fArea > 0 ? 1 / sum.m_fArea : 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = sum.m_second[i][j] - sum.m_vCentroid[i] * sum.m_vCentroid[j] * inv;
}

// Principal axes as rows, the axis of the largest eigenvalue first; the identity when the
// decomposition took more than 30 sweeps.
void ComputeAxes(float covariance[3][3], float axes[3][3])
{
    float e[3];
    // This also catches the 50 of a failed run, in which axes was not written.
    if (calcEigen(covariance, axes, e) > 30) {
        SetIdentity(axes);
        return;
    }
    // Finds the row of the largest eigenvalue: values 1, 3, 2 give 1, and a tie of the first two
    // at the top also gives 1. The other two rows stay in no particular order, as only row 0
    // matters for splitting.
    int swap = 0;
    if (e[2] > e[0] && e[2] > e[1])
        swap = 2;
    else if ((e[2] > e[0] && e[2] <= e[1]) || (e[2] <= e[0] && e[0] <= e[1]))
        swap = 1;
    if (swap)
        for (int k = 0; k < 3; ++k) {
            const float t = axes[0][k];
            axes[0][k] = axes[swap][k];
            axes[swap][k] = t;
        }
}

void PrintClass(float sm)
{
    // The sign and the quiet bit, the top bit of the fraction, are read from the raw bits because
    // comparisons cannot tell them for a NaN. Zero and normal values print nothing.
    uint32_t bits;
    std::memcpy(&bits, &sm, 4);
    const bool negative = bits >> 31;
    switch (std::fpclassify(sm)) {
    case FP_NAN:
        lPrintf((bits & 0x00400000u) ? "sm == Quiet NaN\n" : "sm == NaN\n");
        break;
    case FP_INFINITE:
        lPrintf(negative ? "sm == Negative infinity ( \x96INF) \n" : "sm == Positive infinity (+INF) \n");
        break;
    case FP_SUBNORMAL:
        lPrintf(negative ? "sm == Negative denormalized \n" : "sm == Positive denormalized \n");
        break;
    default:
        break;
    }
}

// The box of a set of vertices along three axes: centre in world coordinates, half extents.
struct Projection {
    // Undefined until the first Add, so Box needs at least one point before it.
    float lo[3], hi[3];
    bool started = false;

    void Add(const float* p, const float axes[3][3])
    {
        for (int k = 0; k < 3; ++k) {
            const float d = Dot(p, axes[k]);
            // The first point sets both ends. From then on lo <= hi, so a point can pass only one
            // of them and the else chain is enough.
            if (!started) {
                lo[k] = hi[k] = d;
            } else if (d < lo[k]) {
                lo[k] = d;
            } else if (d > hi[k]) {
                hi[k] = d;
            }
        }
        started = true;
    }
    void Box(const float axes[3][3], Node& node) const
    {
        // The middle of each range is a coordinate along its axis; summing axis times middle leads
        // back to world space, which works because the axes are orthonormal. A range from -1 to 3
        // gives a middle of 1 and a half extent of 2.
        float c[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                c[i] += axes[k][i] * (lo[k] + hi[k]) / 2;
        node.m_vCentre = lmVector3(c[0], c[1], c[2]);
        node.m_vHalfExtents = lmVector3((hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2);
    }
};

// State shared by the whole recursion. nextFree starts at 1, after the root, and is not checked
// against the array: n triangles allow at most n - 1 splits of two nodes each, so at most 2n - 1
// of the 2n nodes are used. moments belongs to Build and is indexed by triangle number, not by
// place in the order.
struct Builder {
    lObbTree& tree;
    int32_t leafMinimum;
    int32_t maximumDepth;
    int32_t nextFree;
    Moments* moments;

    const lObbTri& Tri(int32_t t) const { return tree.m_triangles[t]; }

    // Fits a single triangle directly instead of through its covariance: the longest edge is the
    // first axis, the normal the third and their cross product the second. The box is left in
    // world space, as Recurse leaves it.
    void LeafBox(Node& node)
    {
        const lObbTri& tri = Tri(node.m_pTriangles[0]);
        const float* p = Point(tree, tri.m_iVertex[0]);
        const float* q = Point(tree, tri.m_iVertex[1]);
        const float* r = Point(tree, tri.m_iVertex[2]);
        float pq[3], qr[3], rp[3];
        for (int i = 0; i < 3; ++i) {
            pq[i] = p[i] - q[i];
            qr[i] = q[i] - r[i];
            rp[i] = r[i] - p[i];
        }
        const float a = Dot(pq, pq), b = Dot(qr, qr), c = Dot(rp, rp);
        // Picks by squared length, so 9, 16 and 25 give rp. On a tie for the longest the later
        // edge is taken, which is just as long.
        const float* edge = (a > b && a > c) ? pq : (a <= b && b > c) ? qr : rp;
        float(&axes)[3][3] = node.m_axes;
        // A zero length is not divided by, so coinciding points give zero axes and not NaN.
        const float len = std::sqrt(Dot(edge, edge));
        for (int i = 0; i < 3; ++i)
            axes[0][i] = len > 0 ? edge[i] / len : edge[i];
        Cross(pq, qr, axes[2]);
        const float nl = std::sqrt(Dot(axes[2], axes[2]));
        if (nl > 0)
            for (float& x : axes[2])
                x /= nl;
        Cross(axes[2], axes[0], axes[1]);
        Projection box;
        box.Add(p, axes);
        box.Add(q, axes);
        box.Add(r, axes);
        box.Box(axes, node);
        node.m_iTriangleCount = 1;
        node.m_pFirstChild = node.m_pSecondChild = nullptr;
    }

    // The node's axes hold those of its triangles and its centre their mean.
    void Recurse(Node& node, int32_t depth)
    {
        // On entry the axes and the centre are in world space, and the centre is the mean to split
        // at. On return it is the centre of the box, so the mean has to be read out before box.Box
        // below.
        const int32_t n = node.m_iTriangleCount;
        if (n == 1) {
            LeafBox(node);
            return;
        }
        node.m_pFirstChild = node.m_pSecondChild = nullptr;
        const float centre[3] = {node.m_vCentre.x, node.m_vCentre.y, node.m_vCentre.z};
        const float split = Dot(centre, node.m_axes[0]);
        Projection box;
        for (int32_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                box.Add(Point(tree, Tri(node.m_pTriangles[i]).m_iVertex[k]), node.m_axes);

        Moments sums[2] = {};
        int32_t first = 0;
        int32_t* run = node.m_pTriangles;
        // Partitions the run in place, low side first, and sums each side's moments on the way, so
        // that the children need no pass of their own. Two triangles are parted one to each side
        // whatever their centroids.
        for (int32_t i = 0; i < n; ++i) {
            const Moments& m = moments[run[i]];
            const bool low = n == 2 ? i == 0 : Dot(m.m_vCentroid, node.m_axes[0]) < split;
            if (low) {
                const int32_t t = run[i];
                run[i] = run[first];
                run[first] = t;
                ++first;
            }
            Add(sums[low ? 0 : 1], m);
        }
        // All centroids fell on one side, for instance because they coincide. The run is cut in
        // the middle by place, 5 into 2 and 3, and the sums are made again to match. Both sides
        // then hold a triangle, so the recursion ends.
        if (first == 0 || first == n) {
            first = n / 2;
            sums[0] = sums[1] = Moments{};
            for (int32_t i = 0; i < n; ++i)
                Add(sums[i < first ? 0 : 1], moments[run[i]]);
        }
        box.Box(node.m_axes, node);
        // Here the node stays a leaf with its whole run. A maximumDepth of 1 leaves the root
        // alone, as 0 + 1 < 1 fails.
        if (!(depth + 1 < maximumDepth && n >= leafMinimum))
            return;

        // Taken after their parent, so a child's index is greater than its parent's; LoadNodes
        // relies on this order.
        Node* children[2] = {&tree.m_pNodes[nextFree], &tree.m_pNodes[nextFree + 1]};
        nextFree += 2;
        node.m_pFirstChild = children[0];
        node.m_pSecondChild = children[1];
        children[0]->m_pTriangles = run;
        children[0]->m_iTriangleCount = first;
        children[1]->m_pTriangles = run + first;
        children[1]->m_iTriangleCount = n - first;
        // The new box centre, the origin of this node's frame, and no longer the mean used for the
        // split.
        const float C[3] = {node.m_vCentre.x, node.m_vCentre.y, node.m_vCentre.z};
        for (int g = 0; g < 2; ++g) {
            Node& child = *children[g];
            if (child.m_iTriangleCount == 1) {
                LeafBox(child);
            } else {
                float mean[3], cov[3][3];
                Mean(sums[g], mean);
                // Only the split point for the call below, which replaces it by the box centre.
                child.m_vCentre = lmVector3(mean[0], mean[1], mean[2]);
                Covariance(sums[g], cov);
                ComputeAxes(cov, child.m_axes);
                Recurse(child, depth + 1);
            }
            // Into this node's frame.
            float axes[3][3];
            // Done after the recursion, because the child's own children are turned into its frame
            // by its world axes. This node's axes are still world directions here; its own parent
            // converts them after this call returns.
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    axes[i][k] = Dot(child.m_axes[i], node.m_axes[k]);
            std::memcpy(child.m_axes, axes, sizeof axes);
            const float rel[3] = {child.m_vCentre.x - C[0], child.m_vCentre.y - C[1], child.m_vCentre.z - C[2]};
            child.m_vCentre = lmVector3(Dot(rel, node.m_axes[0]), Dot(rel, node.m_axes[1]), Dot(rel, node.m_axes[2]));
        }
    }
};

void TransferU32(lOldArchive& archive, uint32_t& v)
{
    archive.SerializeBytes(&v, 4);
}

void TransferFloats(lOldArchive& archive, float* f, int n)
{
    archive.SerializeBytes(f, int32_t(n * sizeof(float)));
}

void TransferVector(lOldArchive& archive, lmVector3& v)
{
    // The copy serves both directions: loading fills f, and saving writes the same values back
    // into v.
    float f[3] = {v.x, v.y, v.z};
    TransferFloats(archive, f, 3);
    v = lmVector3(f[0], f[1], f[2]);
}

// A node record up to its triangles and children, both ways.
void TransferBox(lOldArchive& archive, Node& n, bool withMatrix)
{
    if (withMatrix)
        lmMatrix4::Serialize(archive, n.m_matrix);
    TransferFloats(archive, &n.m_axes[0][0], 9);
    TransferVector(archive, n.m_vCentre);
    TransferVector(archive, n.m_vHalfExtents);
}

Node* NewNodes(int32_t n)
{
    Node* nodes = static_cast<Node*>(lPlatform_MemAlloc(size_t(n) * sizeof(Node)));
    if (!nodes)
        return nullptr;
    // Nodes a build leaves unused hold zeros and no children, in memory and in files.
    std::memset(nodes, 0, size_t(n) * sizeof(Node));
    for (int32_t i = 0; i < n; ++i)
        lmMatrix4::Identity(nodes[i].m_matrix);
    return nodes;
}

} // namespace

int calcEigen(float a[3][3], float vectors[3][3], float values[3])
{
    float V[3][3], d[3] = {a[0][0], a[1][1], a[2][2]};
    SetIdentity(V);
    // The off-diagonal entries below the diagonal, by the pair they join.
    float* off[3][3] = {{nullptr, &a[1][0], &a[2][0]}, {&a[1][0], nullptr, &a[2][1]}, {&a[2][0], &a[2][1], nullptr}};
    // Each rotation below clears the entry that joins one pair and disturbs the entries joining it
    // to the third index, hence the repeated sweeps.
    constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const float sm = std::fabs(a[1][0]) + std::fabs(a[2][0]) + std::fabs(a[2][1]);
        PrintClass(sm);
        // Only an exact zero counts as converged. It can be reached because negligible entries are
        // set to 0 below.
        if (sm == 0) {
            std::memcpy(vectors, V, sizeof V);
            std::memcpy(values, d, sizeof d);
            return sweep;
        }
        // The first three sweeps leave small entries for later: a sum of 0.9 skips those up to
        // 0.02. Afterwards any entry other than zero is turned.
        const float threshold = sweep < 3 ? float(sm * 0.022222222222222223) : 0.0f;
        for (const auto& pair : kPairs) {
            const int p = pair[0], q = pair[1], r = 3 - p - q;
            float& apq = *off[p][q];
            const float g = float(100 * std::fabs(apq));
            // From the fifth sweep on, an entry so small that a hundred times its size does not
            // change either diagonal value in float precision is dropped without a rotation.
            if (sweep >= 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
                apq = 0;
                continue;
            }
            // Written as a negation so that a NaN is skipped as well.
            if (!(std::fabs(apq) > threshold))
                continue;
            float h = d[q] - d[p];
            float t;
            // For a very large h the square of theta could overflow, so t takes its limit apq / h.
            if (std::fabs(h) + g == std::fabs(h)) {
                t = apq / h;
            } else {
                // t is the tangent of the rotation, the smaller root, which keeps the angle within
                // 45 degrees. With both diagonal values 2 and apq 1, theta is 0 and t is 1, so h
                // becomes 1 and the values turn into 1 and 3.
                const float theta = h / (2 * apq);
                t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                if (theta < 0)
                    t = -t;
            }
            const float c = 1 / std::sqrt(t * t + 1), s = t * c, tau = s / (1 + c);
            h = t * apq;
            d[p] -= h;
            d[q] += h;
            apq = 0;
            // The two entries that join p and q to the third index r. Both new values need both
            // old ones, hence the copies.
            float& x = *off[r][p];
            float& y = *off[r][q];
            const float xr = x, yr = y;
            x = xr - s * (yr + tau * xr);
            y = yr + s * (xr - tau * yr);
            for (int k = 0; k < 3; ++k) {
                const float vp = V[p][k], vq = V[q][k];
                V[p][k] = vp - s * (vq + tau * vp);
                V[q][k] = vq + s * (vp - tau * vq);
            }
        }
    }
    lPlatform_AssertFailed("calcEigen", __FILE__, __LINE__, "!(calcEigen: Too many iterations in Jacobi transform)");
    return 50;
}

lObbTree::lObbTree() : m_pNodes(nullptr), m_iNodeCount(0), m_pTriangleOrder(nullptr) {}

lObbTree::~lObbTree()
{
    FreeBuild();
    m_triangles.Clear();
    m_vertices.Clear();
}

void lObbTree::FreeBuild()
{
    lPlatform_MemFree(m_pTriangleOrder);
    lPlatform_MemFree(m_pNodes);
    m_pTriangleOrder = nullptr;
    m_pNodes = nullptr;
    m_iNodeCount = 0;
}

// The strides are in bytes, and records are copied out with memcpy, so they need no alignment.
// Indices count within the mesh and have to be below vertexCount; base moves them behind the
// vertices already there, so index 2 after 8 vertices becomes 10. An indexCount of 7 gives two
// triangles and the rest is ignored.
int32_t lObbTree::AddMesh(const void* vertices, uint32_t vertexStride, uint32_t vertexCount, const void* triangles,
                          uint32_t triangleStride, uint32_t indexCount, int32_t flip)
{
    const int32_t base = m_vertices.Size(), first = m_triangles.Size();
    const int32_t m = int32_t(indexCount / 3);
    if (m_triangles.AddDefault(m) < 0 || m_vertices.AddDefault(int32_t(vertexCount)) < 0) {
        lPrintf("lObbTree::AddMesh: out of memory\n");
        return first;
    }
    const auto* v = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        float p[3];
        std::memcpy(p, v + size_t(i) * vertexStride, sizeof p);
        m_vertices[base + int32_t(i)].m_vPosition = lmVector3(p[0], p[1], p[2]);
    }
    const auto* t = static_cast<const uint8_t*>(triangles);
    for (int32_t k = 0; k < m; ++k) {
        uint16_t idx[3];
        std::memcpy(idx, t + size_t(k) * triangleStride, sizeof idx);
        lObbTri& tri = m_triangles[first + k];
        tri.m_iVertex[0] = base + (flip ? idx[2] : idx[0]);
        tri.m_iVertex[1] = base + idx[1];
        tri.m_iVertex[2] = base + (flip ? idx[0] : idx[2]);
        tri.m_iNumber = first + k;
    }
    return first;
}

void lObbTree::Build(int32_t leafMinimum, int32_t maximumDepth)
{
    FreeBuild();
    const int32_t n = m_triangles.Size();
    // An empty tree still gets a root with zero extents and no triangles.
    if (n == 0) {
        m_pNodes = NewNodes(1);
        if (m_pNodes) {
            m_iNodeCount = 1;
            SetIdentity(m_pNodes[0].m_axes);
        }
        return;
    }
    m_pTriangleOrder = static_cast<int32_t*>(lPlatform_MemAlloc(size_t(n) * sizeof(int32_t)));
    m_pNodes = NewNodes(2 * n);
    Moments* moments = static_cast<Moments*>(lPlatform_MemAlloc(size_t(n) * sizeof(Moments)));
    if (!m_pTriangleOrder || !m_pNodes || !moments) {
        lPrintf("lObbTree::Build: out of memory\n");
        lPlatform_MemFree(moments);
        FreeBuild();
        return;
    }
    // The unused nodes at the end are counted too, and are written to files with the rest.
    m_iNodeCount = 2 * n;
    Moments sum = {};
    for (int32_t i = 0; i < n; ++i) {
        m_pTriangleOrder[i] = i;
        const lObbTri& t = m_triangles[i];
        moments[i] = TriangleMoments(Point(*this, t.m_iVertex[0]), Point(*this, t.m_iVertex[1]),
                                     Point(*this, t.m_iVertex[2]));
        Add(sum, moments[i]);
    }
    Node& root = m_pNodes[0];
    float mean[3], cov[3][3];
    Mean(sum, mean);
    root.m_vCentre = lmVector3(mean[0], mean[1], mean[2]);
    Covariance(sum, cov);
    ComputeAxes(cov, root.m_axes);
    root.m_pTriangles = m_pTriangleOrder;
    root.m_iTriangleCount = n;
    Builder builder{*this, leafMinimum, maximumDepth, 1, moments};
    builder.Recurse(root, 0);
    lPlatform_MemFree(moments);
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    // Runs after the recursion, when the frames below the root are relative to their parents.
    UpdateMatrices(root, identity);
}

// Points are row vectors, so the translation sits in row 3 and a node's world transform is local
// times parent. The children are given that transform and not the stored inverse. With plain axes,
// a root at x = 10 and a child at 2 put the child at 12 in the world, and its matrix carries 12 to
// 0.
void lObbTree::UpdateMatrices(Node& node, const lmMatrix4& parentWorld)
{
    lmMatrix4 local, world;
    lmMatrix4::Identity(local);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            local[i][j] = node.m_axes[i][j];
        local[i][3] = 0;
    }
    local[3][0] = node.m_vCentre.x;
    local[3][1] = node.m_vCentre.y;
    local[3][2] = node.m_vCentre.z;
    local[3][3] = 1;
    lmMatrix4::Multiply(world, local, parentWorld);
    lmMatrix4::InvertOrthonormal(node.m_matrix, world);
    if (node.m_pFirstChild)
        UpdateMatrices(*node.m_pFirstChild, world);
    if (node.m_pSecondChild)
        UpdateMatrices(*node.m_pSecondChild, world);
}

bool lObbTree::SerializeChecked(lOldArchive& archive)
{
    Serialize(archive);
    return true;
}

void lObbTree::Serialize(lOldArchive& archive)
{
    const bool loading = archive.IsLoading();
    if (loading) {
        FreeBuild();
        m_triangles.Clear();
        m_vertices.Clear();
    }
    uint32_t V = uint32_t(m_vertices.Size());
    TransferU32(archive, V);
    // 12 is the size of a vertex in the file. The count is checked before the array grows by it.
    if (loading && (!archive.CheckCount(V, 12) || V > 0x7fffffffu || m_vertices.AddDefault(int32_t(V)) < 0))
        return archive.Fail("lObbTree: vertex count\n");
    for (lObbVertex& v : m_vertices)
        TransferVector(archive, v.m_vPosition);

    uint32_t T = uint32_t(m_triangles.Size());
    TransferU32(archive, T);
    if (loading && (!archive.CheckCount(T, 16) || T > 0x7fffffffu || m_triangles.AddDefault(int32_t(T)) < 0))
        return archive.Fail("lObbTree: triangle count\n");
    for (lObbTri& t : m_triangles) {
        // Written as raw bytes, so the 16 bytes of lObbTri, three indices and the number, are part
        // of the file format.
        archive.SerializeBytes(&t, sizeof t);
        if (loading)
            for (const int32_t v : t.m_iVertex)
                if (v < 0 || uint32_t(v) >= V)
                    return archive.Fail("lObbTree: a triangle indexes past the vertices\n");
    }

    uint32_t N = uint32_t(m_iNodeCount);
    TransferU32(archive, N);
    const bool withMatrices = archive.GetVersion() >= 1;
    // 140 bytes with the matrix and 76 without; the last 16 are the triangle count, the first
    // triangle and two children.
    const uint32_t nodeBytes = (withMatrices ? 64 : 0) + 36 + 12 + 12 + 16;
    if (loading) {
        if (!archive.CheckCount(T, 4) || N > 0x7fffffffu)
            return archive.Fail("lObbTree: node count\n");
        // At least one entry, so that a tree without triangles does not ask for zero bytes.
        m_pTriangleOrder = static_cast<int32_t*>(lPlatform_MemAlloc(size_t(T ? T : 1) * sizeof(int32_t)));
        if (!m_pTriangleOrder)
            return archive.Fail("lObbTree: out of memory\n");
        archive.SerializeBytes(m_pTriangleOrder, int32_t(T * 4));
        for (uint32_t i = 0; i < T; ++i)
            if (m_pTriangleOrder[i] < 0 || uint32_t(m_pTriangleOrder[i]) >= T)
                return archive.Fail("lObbTree: the triangle order names a triangle that is not there\n");
        if (!archive.CheckCount(N, nodeBytes))
            return;
        LoadNodes(archive, N, withMatrices);
        return;
    }

    // A tree that was never built still writes a triangle order, in plain order.
    for (uint32_t i = 0; i < T; ++i) {
        int32_t entry = m_pTriangleOrder ? m_pTriangleOrder[i] : int32_t(i);
        archive.SerializeBytes(&entry, 4);
    }
    for (uint32_t i = 0; i < N; ++i) {
        Node& n = m_pNodes[i];
        TransferBox(archive, n, withMatrices);
        uint32_t count = uint32_t(n.m_iTriangleCount);
        // Pointers are stored as places in their arrays. A node without triangles may have a null
        // pointer, so it writes 0 without subtracting.
        uint32_t first = count ? uint32_t(n.m_pTriangles - m_pTriangleOrder) : 0;
        int32_t children[2] = {n.m_pFirstChild ? int32_t(n.m_pFirstChild - m_pNodes) : -1,
                               n.m_pSecondChild ? int32_t(n.m_pSecondChild - m_pNodes) : -1};
        TransferU32(archive, count);
        TransferU32(archive, first);
        archive.SerializeBytes(children, sizeof children);
    }
}

// Children come after their parent and have one parent each, so one pass in order finds the nodes
// below the root and their depths; those are checked, the others (unused by the build) cleared. The
// matrices, and the users' walks, recurse once per level: a tree deeper than kMaxDepth is refused.
void lObbTree::LoadNodes(lOldArchive& archive, uint32_t count, bool withMatrices)
{
    const uint32_t T = uint32_t(m_triangles.Size());
    // The links as read, kept apart from the nodes until they are checked, so no pointer is made
    // from an index out of range.
    struct Links {
        uint32_t count, first;
        int32_t children[2];
        bool reached;
        int32_t depth;
    };
    if (count == 0)
        return;
    m_pNodes = NewNodes(int32_t(count));
    Links* links = static_cast<Links*>(lPlatform_MemAlloc(size_t(count) * sizeof(Links)));
    if (!m_pNodes || !links) {
        lPlatform_MemFree(links);
        return archive.Fail("lObbTree: out of memory\n");
    }
    m_iNodeCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        Node& n = m_pNodes[i];
        TransferBox(archive, n, withMatrices);
        TransferU32(archive, links[i].count);
        TransferU32(archive, links[i].first);
        archive.SerializeBytes(links[i].children, sizeof links[i].children);
        links[i].reached = i == 0;
        links[i].depth = 0;
    }
    if (archive.IsFailed()) {
        lPlatform_MemFree(links);
        return;
    }
    const char* fault = nullptr;
    bool ok = true;
    // A parent marks its children before the loop comes to them, so a node not marked by its turn
    // belongs to no parent.
    for (uint32_t i = 0; i < count && ok; ++i) {
        Node& n = m_pNodes[i];
        const Links& l = links[i];
        if (!l.reached) {
            n.m_iTriangleCount = 0;
            continue;
        }
        // The subtraction cannot wrap, while first + count could: with 10 triangles and a count of
        // 4, first may be at most 6.
        ok = l.count <= T && l.first <= T - l.count;
        const bool leaf = l.children[0] == -1 && l.children[1] == -1;
        // A child must lie after its parent, which rules out cycles, and must not have a parent
        // yet. The range tests come first so that links[c] is read only for a valid c. A node with
        // one child fails, as -1 is not greater than i.
        for (const int32_t c : l.children)
            ok = ok && (leaf || (c > int32_t(i) && uint32_t(c) < count && !links[c].reached));
        // The loop above would pass the same child twice, because it is marked as reached only
        // further down.
        ok = ok && (leaf || l.children[0] != l.children[1]);
        if (!ok) {
            fault = "lObbTree: a node's triangles or children do not hold together\n";
            break;
        }
        // With a limit of 512 a node at depth 511 has to be a leaf.
        if (!leaf && l.depth + 1 >= kMaxDepth) {
            lPrintf("lObbTree: the tree has more than %d levels\n", kMaxDepth);
            ok = false;
            break;
        }
        n.m_iTriangleCount = int32_t(l.count);
        n.m_pTriangles = l.count ? m_pTriangleOrder + l.first : nullptr;
        if (!leaf) {
            for (const int32_t c : l.children) {
                links[c].reached = true;
                links[c].depth = l.depth + 1;
            }
            n.m_pFirstChild = &m_pNodes[l.children[0]];
            n.m_pSecondChild = &m_pNodes[l.children[1]];
        }
    }
    lPlatform_MemFree(links);
    if (!ok)
        return archive.Fail(fault);
    // Records without matrices hold all that is needed to compute them: the axes and centres.
    if (!withMatrices) {
        lmMatrix4 identity;
        lmMatrix4::Identity(identity);
        UpdateMatrices(m_pNodes[0], identity);
    }
}

} // namespace Kelvane_lib
