// The six queries of the mesh AABB tree: one traversal, and per volume a node test, an optional
// containment test (a contained node reports its whole subtree untested) and a triangle test.
#include "kelvane/mesh/aabbtree.h"

#include "kelvane/math/lmtri.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include "meshdistance.h"
#include "meshvec.h"

#include <cfloat>
#include <cmath>

namespace Kelvane_lib {

namespace {

enum NodeResult { kReject, kEnter, kContained };

constexpr int kLocalStack = 256;

// Node tests run once per node visited; the walk must not pay a call for each.
#define KL_NODE_TEST __attribute__((always_inline)) NodeResult

using lmVec4::Abs;
using lmVec4::Any3;
using lmVec4::Load;
using lmVec4::Positive;
using lmVec4::Splat;
using lmVec4::Sum3;
using lmVec4::Vec4;
using lmVectorOps::Vector3;
using lmVec4::YZX;
using lmVec4::ZXY;

// The inverse of a rotation-plus-translation, or identity without a mesh matrix.
lmMatrix4 InverseOrIdentity(const lmMatrix4* mesh)
{
    lmMatrix4 inv;
    if (mesh)
        lmMatrix4::InvertOrthonormal(inv, *mesh);
    else
        lmMatrix4::Identity(inv);
    return inv;
}

lmVector3 PointIntoMesh(const lmVector3& p, const lmMatrix4* volume, const lmMatrix4* mesh)
{
    lmVector3 out = p;
    if (volume)
        out.TransformBy(*volume);
    if (mesh)
        out.TransformBy(InverseOrIdentity(mesh));
    return out;
}

struct SphereQuery {
    lmVector3 centre;
    Vec4 c4;
    float r2;

    void Prepare() { c4 = Load(centre); }

    KL_NODE_TEST Node(Vec4 c, Vec4 e, uint32_t, uint32_t&) const
    {
        // Per axis how far the centre lies beyond the box's slab, and how far from its far side.
        const Vec4 d = Abs(c4 - c);
        const Vec4 out = Positive(d - e), far = d + e;
        if (Sum3(out * out) > r2)
            return kReject;
        // All eight corners strictly inside: the farthest is.
        return Sum3(far * far) < r2 ? kContained : kEnter;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        return lmSphereTouchesTriangle(centre, r2, Vector3(v.m_pVertex[0]), Vector3(v.m_pVertex[1]),
                                       Vector3(v.m_pVertex[2]));
    }
};

struct BoxQuery {
    lmOrientedBox box;  // in the mesh frame
    Vec4 centre, half;
    Vec4 R[3], AR[3];        // rows: box axis j in the mesh frame; |R| + 1e-6
    Vec4 Rcol[3], ARcol[3];  // the same by columns
    Vec4 absRcol[3];         // |R| by columns, for the containment test
    Vec4 meshAxisReach;      // the box's radius on each mesh axis
    Vec4 crossReach[3];      // the box's part of the radius on mesh axis i x box axis j, per j

    void Prepare()
    {
        centre = Load(box.m_vCentre);
        half = Vec4{box.m_fHalf[0], box.m_fHalf[1], box.m_fHalf[2], 0};
        for (int j = 0; j < 3; ++j) {
            R[j] = Vec4{box.m_R[j][0], box.m_R[j][1], box.m_R[j][2], 0};
            AR[j] = Abs(R[j]) + Splat(1e-6f);
            Rcol[j] = Vec4{box.m_R[0][j], box.m_R[1][j], box.m_R[2][j], 0};
            ARcol[j] = Abs(Rcol[j]) + Splat(1e-6f);
            absRcol[j] = Abs(Rcol[j]);
        }
        const float* E = box.m_fHalf;
        meshAxisReach = Splat(E[0]) * AR[0] + Splat(E[1]) * AR[1] + Splat(E[2]) * AR[2];
        for (int j = 0; j < 3; ++j)
            crossReach[j] = Splat(E[(j + 1) % 3]) * AR[(j + 2) % 3] + Splat(E[(j + 2) % 3]) * AR[(j + 1) % 3];
    }

    KL_NODE_TEST Node(Vec4 c, Vec4 e, uint32_t, uint32_t&) const
    {
        const Vec4 T = centre - c;
        // The three mesh axes, the three box axes, then the nine crosses of a mesh axis i and a box
        // axis j, one vector over i for each j.
        if (Any3(Abs(T) > e + meshAxisReach))
            return kReject;
        const Vec4 along = Splat(T[0]) * Rcol[0] + Splat(T[1]) * Rcol[1] + Splat(T[2]) * Rcol[2];
        if (Any3(Abs(along) > half + Splat(e[0]) * ARcol[0] + Splat(e[1]) * ARcol[1] + Splat(e[2]) * ARcol[2]))
            return kReject;
        const Vec4 Tyzx = YZX(T), Tzxy = ZXY(T), eyzx = YZX(e), ezxy = ZXY(e);
        for (int j = 0; j < 3; ++j) {
            const Vec4 lhs = Abs(Tzxy * YZX(R[j]) - Tyzx * ZXY(R[j]));
            if (Any3(lhs > eyzx * ZXY(AR[j]) + ezxy * YZX(AR[j]) + crossReach[j]))
                return kReject;
        }
        const Vec4 radius = Splat(e[0]) * absRcol[0] + Splat(e[1]) * absRcol[1] + Splat(e[2]) * absRcol[2];
        return Any3(Abs(along) + radius > half) ? kEnter : kContained;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        return box.TouchesTriangle(v.m_pVertex[0], v.m_pVertex[1], v.m_pVertex[2]);
    }
};

struct PlanesQuery {
    lmPlane3f planes[MeshAABBTree::kMaxPlanes];
    Vec4 normal[MeshAABBTree::kMaxPlanes], absNormal[MeshAABBTree::kMaxPlanes];

    void Prepare(int count)
    {
        for (int k = 0; k < count; ++k) {
            normal[k] = Load(planes[k].m_vNormal);
            absNormal[k] = Abs(normal[k]);
        }
    }

    KL_NODE_TEST Node(Vec4 c, Vec4 e, uint32_t mask, uint32_t& out) const
    {
        out = 0;
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            const float NP = Sum3(absNormal[k] * e);
            const float MP = Sum3(normal[k] * c) + planes[k].m_fD;
            if (NP < MP)
                return kReject;
            if (MP > -NP)
                out |= 1u << k;
        }
        return out == 0 ? kContained : kEnter;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t mask) const
    {
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            const lmPlane3f& p = planes[__builtin_ctz(bits)];
            bool allOutside = true;
            for (int k = 0; k < 3 && allOutside; ++k)
                allOutside = p.m_vNormal.Dot(Vector3(v.m_pVertex[k])) + p.m_fD > 0;
            if (allOutside)
                return false;
        }
        return true;
    }
};

struct RayQuery {
    lmRay ray;
    bool infinite;
    Vec4 origin, dir;  // an infinite ray
    Vec4 mid, half;    // a segment: midpoint and half-vector
    Vec4 reach;        // |direction|, or |half-vector| for a segment
    float margin;      // added to every segment comparison

    // The values of the node tests, once the ray is in the mesh's frame.
    void Prepare()
    {
        origin = Load(ray.m_vOrigin);
        dir = Load(ray.m_vDirection);
        half = dir * Splat(0.5f * ray.m_fLength);
        mid = origin + half;
        reach = Abs(infinite ? dir : half);
    }

    KL_NODE_TEST Node(Vec4 c, Vec4 e, uint32_t, uint32_t&) const
    {
        if (infinite) {
            // Outside a slab and moving away from it, or apart on a cross axis.
            const Vec4 D = origin - c;
            if (Any3((Abs(D) > e) & (D * dir >= 0.0f)))
                return kReject;
            const Vec4 cross = Abs(YZX(dir) * ZXY(D) - ZXY(dir) * YZX(D));
            return Any3(cross > YZX(e) * ZXY(reach) + ZXY(e) * YZX(reach)) ? kReject : kEnter;
        }
        const Vec4 margin = Splat(this->margin);
        const Vec4 D = mid - c;
        if (Any3(Abs(D) > reach + e + margin))
            return kReject;
        const Vec4 cross = Abs(YZX(half) * ZXY(D) - ZXY(half) * YZX(D));
        return Any3(cross > YZX(e) * ZXY(reach) + ZXY(e) * YZX(reach) + margin) ? kReject : kEnter;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        float t;
        return Hit(v, t);
    }

    // The triangle's hit and its distance along the ray.
    bool Hit(const MeshTriangleVertices& v, float& t) const
    {
        const lmTri<float> tri(Vector3(v.m_pVertex[0]), Vector3(v.m_pVertex[1]), Vector3(v.m_pVertex[2]));
        float u, w;
        if (!lmTri<float>::IntersectRay(ray, tri, t, u, w))
            return false;
        return infinite || t < ray.m_fLength;
    }
};

struct CapsuleQuery {
    lmVector3 p0, p1;
    float radius, r2;
    Vec4 lo, hi;  // the segment's box

    void Prepare()
    {
        const Vec4 a = Load(p0), b = Load(p1);
        lo = a < b ? a : b;
        hi = a < b ? b : a;
    }

    KL_NODE_TEST Node(Vec4 c, Vec4 e, uint32_t, uint32_t&) const
    {
        // A gap wider than the radius on one axis settles it without the distance.
        const Vec4 r = Splat(radius);
        if (Any3(lo - (c + e) > r) || Any3((c - e) - hi > r))
            return kReject;
        return lmSegmentBoxDistanceSq(p0, p1, lmVector3(c[0], c[1], c[2]), lmVector3(e[0], e[1], e[2])) < r2 ? kEnter
                                                                                                           : kReject;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        float u, s, t;
        return lmSegmentTriangleDistanceSq(p0, p1, Vector3(v.m_pVertex[0]), Vector3(v.m_pVertex[1]),
                                           Vector3(v.m_pVertex[2]), u, s, t) < r2;
    }
};

// Where the triangles a walk finds go: into the result's index list, or to a collider's visitor.
struct CollectSink {
    MeshQueryResult& result;

    void Report(uint32_t triangle, const MeshTriangleVertices&) { result.m_indices.Append(triangle); }
    // A triangle of a subtree reported whole.
    void ReportWhole(uint32_t triangle) { result.m_indices.Append(triangle); }
};

struct VisitSink {
    MeshAABBTree::TriangleVisitor visit;
    void* user;
    MeshTriangleCallback callback;
    void* userData;

    void Report(uint32_t triangle, const MeshTriangleVertices& v) { visit(triangle, v, user); }
    void ReportWhole(uint32_t triangle)
    {
        MeshTriangleVertices v;
        callback(triangle, v, userData);
        visit(triangle, v, user);
    }
};

} // namespace

template <class Query, class Sink>
void MeshAABBTree::Walk(Query& query, Sink& sink, MeshQueryResult& result, uint32_t rootMask) const
{
    if (!m_pfnCallback)
        return;
    // Counted in locals, so that no store through the result can be taken to change the query.
    uint32_t nodeTests = 0, triangleTests = 0, subtrees = 0, reported = 0;
    const auto test = [&](uint32_t triangle, uint32_t mask) {
        MeshTriangleVertices v;
        m_pfnCallback(triangle, v, m_pUserData);
        ++triangleTests;
        if (query.Triangle(v, mask)) {
            ++reported;
            sink.Report(triangle, v);
        }
    };
    const auto finish = [&] {
        result.m_uNodeTests += nodeTests;
        result.m_uTriangleTests += triangleTests;
        result.m_uSubtrees += subtrees;
        if (reported || subtrees)
            result.m_uFlags |= MeshQueryResult::kFlagReported;
    };
    if (m_uNodeCount == 0) {
        // A single triangle has no inner node to hold it.
        if (m_uTriangleCount == 1)
            test(0, rootMask);
        finish();
        return;
    }

    struct Entry {
        uint32_t word;
        uint32_t mask;
    };
    Entry local[kLocalStack];
    const uint32_t need = m_uDepth + 2;
    Entry* stack = need <= uint32_t(kLocalStack) ? local : static_cast<Entry*>(lPlatform_MemAlloc(need * sizeof(Entry)));
    if (!stack)
        return;
    const MeshAABBNode* nodes = m_pNodes;
    const Vec4 cs = Load(m_vCentreScale), es = Load(m_vExtentScale);
    uint32_t top = 0;
    stack[top++] = {0, rootMask};
    while (top > 0) {
        const Entry entry = stack[--top];
        if (entry.word & 1) {
            test(entry.word >> 1, entry.mask);
            continue;
        }
        const MeshAABBNode& node = nodes[entry.word >> 1];
        Vec4 c, e;
        meshvec::Dequantise(node, cs, es, c, e);
        ++nodeTests;
        uint32_t mask = entry.mask;
        const NodeResult r = query.Node(c, e, entry.mask, mask);
        if (r == kReject)
            continue;
        if (r == kContained) {
            ++subtrees;
            const uint32_t base = top;
            stack[top++] = {entry.word, 0};
            while (top > base) {
                const uint32_t word = stack[--top].word;
                if (word & 1) {
                    sink.ReportWhole(word >> 1);
                } else {
                    stack[top++] = {nodes[word >> 1].m_negData, 0};
                    stack[top++] = {nodes[word >> 1].m_posData, 0};
                }
            }
            continue;
        }
        // Triangles are tested against the planes the node was entered with; nodes get the planes
        // that still cut this node.
        const uint32_t pos = node.m_posData, neg = node.m_negData;
        if (pos & 1) {
            test(pos >> 1, entry.mask);
            if (neg & 1)
                test(neg >> 1, entry.mask);
            else
                stack[top++] = {neg, mask};
        } else {
            // The negative child is reached only after the positive subtree: fetch it meanwhile.
            if (!(neg & 1))
                __builtin_prefetch(nodes + (neg >> 1));
            stack[top++] = {neg, (neg & 1) ? entry.mask : mask};
            stack[top++] = {pos, mask};
        }
    }
    if (stack != local)
        lPlatform_MemFree(stack);
    finish();
}

template <class Query>
void MeshAABBTree::Collect(Query& query, MeshQueryResult& result, uint32_t rootMask) const
{
    CollectSink sink{result};
    Walk(query, sink, result, rootMask);
}

template <class Query>
void MeshAABBTree::Visit(Query& query, TriangleVisitor visit, void* user) const
{
    VisitSink sink{visit, user, m_pfnCallback, m_pUserData};
    MeshQueryResult counts;
    Walk(query, sink, counts, 0);
}

namespace {

SphereQuery MakeSphere(const lmVector3& centre, float radius, const lmMatrix4* volumeMatrix, const lmMatrix4* meshMatrix)
{
    SphereQuery q;
    q.centre = PointIntoMesh(centre, volumeMatrix, meshMatrix);
    q.r2 = radius * radius * 1.05f;
    q.Prepare();
    return q;
}

// The box placed by the box matrix, then carried into the mesh's frame.
BoxQuery MakeBox(const lmAABox& box, const lmMatrix4* boxMatrix, const lmMatrix4* meshMatrix)
{
    lmMatrix4 place;
    const lmMatrix4 inv = InverseOrIdentity(meshMatrix);
    if (boxMatrix)
        lmMatrix4::Multiply(place, *boxMatrix, inv);
    else
        place = inv;
    BoxQuery q;
    q.box.Place(box, place);
    q.Prepare();
    return q;
}

RayQuery MakeRay(const lmRay& ray, const lmMatrix4* volumeMatrix, const lmMatrix4* meshMatrix)
{
    RayQuery q;
    q.ray = ray;
    q.infinite = ray.m_fLength == FLT_MAX;
    // Segments get a margin of 0.1 on every axis.
    q.margin = 0.1f;
    if (volumeMatrix) {
        q.ray.m_vOrigin.TransformBy(*volumeMatrix);
        if (q.infinite) {
            ray.m_vDirection.MulMatrix3(q.ray.m_vDirection, *volumeMatrix);
            q.ray.m_vDirection.Normalise();
        } else {
            lmVector3 delta;
            lmVector3::Scale(delta, ray.m_vDirection, ray.m_fLength);
            delta.MulMatrix3(q.ray.m_vDirection, *volumeMatrix);
            q.ray.m_fLength = q.ray.m_vDirection.Normalise();
        }
    }
    if (meshMatrix) {
        const lmMatrix4 inv = InverseOrIdentity(meshMatrix);
        q.ray.m_vOrigin.TransformBy(inv);
        const lmVector3 d = q.ray.m_vDirection;
        d.MulMatrix3(q.ray.m_vDirection, inv);
    }
    q.Prepare();
    return q;
}

// The ray's tests until a hit is found, then those of the segment up to the nearest hit so far. No
// box that the segment misses holds a nearer hit, and a box it meets that the ray's test would have
// left out holds none either (a hit on the segment is a point of the ray), so the hits kept are the
// ray query's.
struct NearestRayQuery {
    RayQuery query;
    RayQuery nearer;
    bool limited = false;
    mutable float hit = 0;  // the distance of the last triangle hit, for the sink

    KL_NODE_TEST Node(Vec4 c, Vec4 e, uint32_t mask, uint32_t& out) const
    {
        return limited ? nearer.Node(c, e, mask, out) : query.Node(c, e, mask, out);
    }
    bool Triangle(const MeshTriangleVertices& v, uint32_t) const { return query.Hit(v, hit); }
    void Limit(float length)
    {
        if (!(length < (limited ? nearer.ray.m_fLength : query.ray.m_fLength)))
            return;
        nearer = query;
        nearer.infinite = false;
        nearer.ray.m_fLength = length;
        nearer.Prepare();
        limited = true;
    }
};

struct NearestSink {
    NearestRayQuery& query;
    MeshAABBTree::RayHitVisitor visit;
    void* user;

    void Report(uint32_t triangle, const MeshTriangleVertices& v) { query.Limit(visit(triangle, v, query.hit, user)); }
    // Ray queries report no subtree whole.
    void ReportWhole(uint32_t) {}
};

} // namespace

bool MeshAABBTree::QuerySphere(const lmVector3& centre, float radius, MeshQueryResult& result,
                               const lmMatrix4* volumeMatrix, const lmMatrix4* meshMatrix)
{
    SphereQuery q = MakeSphere(centre, radius, volumeMatrix, meshMatrix);
    Collect(q, result, 0);
    return true;
}

void MeshAABBTree::VisitSphere(const lmVector3& centre, float radius, const lmMatrix4* volumeMatrix,
                               const lmMatrix4* meshMatrix, TriangleVisitor visit, void* user) const
{
    SphereQuery q = MakeSphere(centre, radius, volumeMatrix, meshMatrix);
    Visit(q, visit, user);
}

bool MeshAABBTree::QueryBox(const lmAABox& box, MeshQueryResult& result, const lmMatrix4* boxMatrix,
                            const lmMatrix4* meshMatrix)
{
    BoxQuery q = MakeBox(box, boxMatrix, meshMatrix);
    Collect(q, result, 0);
    return true;
}

void MeshAABBTree::VisitBox(const lmAABox& box, const lmMatrix4* boxMatrix, const lmMatrix4* meshMatrix,
                            TriangleVisitor visit, void* user) const
{
    BoxQuery q = MakeBox(box, boxMatrix, meshMatrix);
    Visit(q, visit, user);
}

bool MeshAABBTree::QueryRay(const lmRay& ray, MeshQueryResult& result, const lmMatrix4* volumeMatrix,
                            const lmMatrix4* meshMatrix)
{
    RayQuery q = MakeRay(ray, volumeMatrix, meshMatrix);
    Collect(q, result, 0);
    return true;
}

void MeshAABBTree::VisitRayNearest(const lmRay& ray, const lmMatrix4* meshMatrix, RayHitVisitor visit, void* user) const
{
    NearestRayQuery q;
    q.query = MakeRay(ray, nullptr, meshMatrix);
    // Only hits matter here, and a hit lies inside every box above its triangle, at least a
    // quantisation step from the faces: the exact test finds the same hits as the one with a margin.
    q.query.margin = 0;
    NearestSink sink{q, visit, user};
    MeshQueryResult counts;
    Walk(q, sink, counts, 0);
}

bool MeshAABBTree::QueryPlanes(const lArray<lmPlane3f>& planes, MeshQueryResult& result,
                               const lmMatrix4* planesMatrix, const lmMatrix4* meshMatrix)
{
    return RunPlanes(planes.Data(), planes.Size(), result, planesMatrix, meshMatrix);
}

bool MeshAABBTree::QueryPlane(const lmPlane3f& plane, MeshQueryResult& result, const lmMatrix4* planesMatrix,
                              const lmMatrix4* meshMatrix)
{
    return RunPlanes(&plane, 1, result, planesMatrix, meshMatrix);
}

bool MeshAABBTree::RunPlanes(const lmPlane3f* planes, int count, MeshQueryResult& result,
                             const lmMatrix4* planesMatrix, const lmMatrix4* meshMatrix)
{
    if (planesMatrix) {
        lPrintf("Planes collider doesnt accept matrix for planes!\n");
        return false;
    }
    // One mask bit per plane.
    if (count > kMaxPlanes) {
        lPrintf("MeshAABBTree::QueryPlanes: %d planes, at most %d are taken\n", count, kMaxPlanes);
        return false;
    }
    PlanesQuery q;
    const lmMatrix4 inv = InverseOrIdentity(meshMatrix);
    for (int k = 0; k < count; ++k) {
        q.planes[k] = planes[k];
        if (meshMatrix)
            q.planes[k].Transform(inv);
    }
    q.Prepare(count);
    Collect(q, result, (1u << count) - 1);
    return true;
}

bool MeshAABBTree::QueryCapsule(const lmVector3& start, const lmVector3& end, float radius, MeshQueryResult& result,
                                const lmMatrix4* volumeMatrix, const lmMatrix4* meshMatrix)
{
    CapsuleQuery q;
    q.p0 = PointIntoMesh(start, volumeMatrix, meshMatrix);
    q.p1 = PointIntoMesh(end, volumeMatrix, meshMatrix);
    q.radius = radius;
    q.r2 = radius * radius;
    q.Prepare();
    Collect(q, result, 0);
    return true;
}

} // namespace Kelvane_lib
