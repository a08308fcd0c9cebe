// The six queries of the mesh AABB tree: one traversal, and per volume a node test, an optional
// containment test (a contained node reports its whole subtree untested) and a triangle test.
#include "kelvane/mesh/aabbtree.h"

#include "kelvane/math/lmtri.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include "meshdistance.h"

#include <cfloat>
#include <cmath>

namespace Kelvane_lib {

namespace {

enum NodeResult { kReject, kEnter, kContained };

constexpr int kLocalStack = 256;

lmVector3 ToVector(const float* v)
{
    return lmVector3(v[0], v[1], v[2]);
}

const float* Components(const lmVector3& v)
{
    return &v.x;
}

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
    float r2;

    NodeResult Node(const lmVector3& c, const lmVector3& e, uint32_t, uint32_t&) const
    {
        const float* S = Components(centre);
        const float* C = Components(c);
        const float* E = Components(e);
        float sum = 0, far = 0;
        for (int i = 0; i < 3; ++i) {
            const float d = S[i] - C[i];
            if (d < -E[i])
                sum += (d + E[i]) * (d + E[i]);
            else if (d > E[i])
                sum += (d - E[i]) * (d - E[i]);
            if (sum > r2)
                return kReject;
            const float corner = std::fabs(d) + E[i];
            far += corner * corner;
        }
        return far < r2 ? kContained : kEnter;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        return lmSphereTouchesTriangle(centre, r2, ToVector(v.m_pVertex[0]), ToVector(v.m_pVertex[1]),
                                       ToVector(v.m_pVertex[2]));
    }
};

struct BoxQuery {
    lmOrientedBox box;  // in the mesh frame
    float AR[3][3];     // |R| + 1e-6

    NodeResult Node(const lmVector3& c, const lmVector3& ext, uint32_t, uint32_t&) const
    {
        const float* C = Components(c);
        const float* e = Components(ext);
        const auto& R = box.m_R;
        const float* E = box.m_fHalf;
        const float T[3] = {box.m_vCentre.x - C[0], box.m_vCentre.y - C[1], box.m_vCentre.z - C[2]};
        for (int i = 0; i < 3; ++i)
            if (std::fabs(T[i]) > e[i] + E[0] * AR[0][i] + E[1] * AR[1][i] + E[2] * AR[2][i])
                return kReject;
        float along[3];
        for (int j = 0; j < 3; ++j) {
            along[j] = T[0] * R[j][0] + T[1] * R[j][1] + T[2] * R[j][2];
            if (std::fabs(along[j]) > E[j] + e[0] * AR[j][0] + e[1] * AR[j][1] + e[2] * AR[j][2])
                return kReject;
        }
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            for (int j = 0; j < 3; ++j) {
                const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                const float lhs = std::fabs(T[i2] * R[j][i1] - T[i1] * R[j][i2]);
                const float rhs = e[i1] * AR[j][i2] + e[i2] * AR[j][i1] + E[j1] * AR[j2][i] + E[j2] * AR[j1][i];
                if (lhs > rhs)
                    return kReject;
            }
        }
        for (int j = 0; j < 3; ++j) {
            const float radius = e[0] * std::fabs(R[j][0]) + e[1] * std::fabs(R[j][1]) + e[2] * std::fabs(R[j][2]);
            if (std::fabs(along[j]) + radius > E[j])
                return kEnter;
        }
        return kContained;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        return box.TouchesTriangle(v.m_pVertex[0], v.m_pVertex[1], v.m_pVertex[2]);
    }
};

struct PlanesQuery {
    lmPlane3f planes[MeshAABBTree::kMaxPlanes];
    float absNormal[MeshAABBTree::kMaxPlanes][3];

    NodeResult Node(const lmVector3& c, const lmVector3& e, uint32_t mask, uint32_t& out) const
    {
        out = 0;
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            const float NP = absNormal[k][0] * e.x + absNormal[k][1] * e.y + absNormal[k][2] * e.z;
            const float MP = planes[k].m_vNormal.Dot(c) + planes[k].m_fD;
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
                allOutside = p.m_vNormal.Dot(ToVector(v.m_pVertex[k])) + p.m_fD > 0;
            if (allOutside)
                return false;
        }
        return true;
    }
};

struct RayQuery {
    lmRay ray;
    bool infinite;
    lmVector3 mid;     // segment midpoint
    lmVector3 half;    // segment half-vector
    float absDir[3];   // |direction|, or |half-vector| for a segment

    NodeResult Node(const lmVector3& c, const lmVector3& e, uint32_t, uint32_t&) const
    {
        if (infinite) {
            const lmVector3& o = ray.m_vOrigin;
            const lmVector3& d = ray.m_vDirection;
            const float D[3] = {o.x - c.x, o.y - c.y, o.z - c.z};
            const float* dir = Components(d);
            const float* E = Components(e);
            for (int i = 0; i < 3; ++i)
                if (std::fabs(D[i]) > E[i] && D[i] * dir[i] >= 0)
                    return kReject;
            if (std::fabs(d.y * D[2] - d.z * D[1]) > E[1] * absDir[2] + E[2] * absDir[1])
                return kReject;
            if (std::fabs(d.z * D[0] - d.x * D[2]) > E[0] * absDir[2] + E[2] * absDir[0])
                return kReject;
            if (std::fabs(d.x * D[1] - d.y * D[0]) > E[0] * absDir[1] + E[1] * absDir[0])
                return kReject;
            return kEnter;
        }
        constexpr float kMargin = 0.1f;
        const float D[3] = {mid.x - c.x, mid.y - c.y, mid.z - c.z};
        const float* E = Components(e);
        for (int i = 0; i < 3; ++i)
            if (std::fabs(D[i]) > absDir[i] + E[i] + kMargin)
                return kReject;
        const lmVector3& H = half;
        if (std::fabs(H.y * D[2] - H.z * D[1]) > E[1] * absDir[2] + E[2] * absDir[1] + kMargin)
            return kReject;
        if (std::fabs(H.z * D[0] - H.x * D[2]) > E[0] * absDir[2] + E[2] * absDir[0] + kMargin)
            return kReject;
        if (std::fabs(H.x * D[1] - H.y * D[0]) > E[0] * absDir[1] + E[1] * absDir[0] + kMargin)
            return kReject;
        return kEnter;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        const lmTri<float> tri(ToVector(v.m_pVertex[0]), ToVector(v.m_pVertex[1]), ToVector(v.m_pVertex[2]));
        float t, u, w;
        if (!lmTri<float>::IntersectRay(ray, tri, t, u, w))
            return false;
        return infinite || t < ray.m_fLength;
    }
};

struct CapsuleQuery {
    lmVector3 p0, p1;
    float radius, r2;
    float lo[3], hi[3];  // the segment's box

    NodeResult Node(const lmVector3& c, const lmVector3& e, uint32_t, uint32_t&) const
    {
        // A gap wider than the radius on one axis settles it without the distance.
        const float* C = Components(c);
        const float* E = Components(e);
        for (int i = 0; i < 3; ++i)
            if (lo[i] - (C[i] + E[i]) > radius || (C[i] - E[i]) - hi[i] > radius)
                return kReject;
        return lmSegmentBoxDistanceSq(p0, p1, c, e) < r2 ? kEnter : kReject;
    }

    bool Triangle(const MeshTriangleVertices& v, uint32_t) const
    {
        float u, s, t;
        return lmSegmentTriangleDistanceSq(p0, p1, ToVector(v.m_pVertex[0]), ToVector(v.m_pVertex[1]),
                                           ToVector(v.m_pVertex[2]), u, s, t) < r2;
    }
};

} // namespace

template <class Query>
void MeshAABBTree::Walk(Query& query, MeshQueryResult& result, uint32_t rootMask) const
{
    if (!m_pfnCallback)
        return;
    struct Entry {
        uint32_t word;
        uint32_t mask;
    };
    const auto test = [&](uint32_t triangle, uint32_t mask) {
        MeshTriangleVertices v;
        m_pfnCallback(triangle, v, m_pUserData);
        ++result.m_uTriangleTests;
        if (query.Triangle(v, mask)) {
            result.m_uFlags |= MeshQueryResult::kFlagReported;
            result.m_indices.Append(triangle);
        }
    };
    if (m_uNodeCount == 0) {
        // A single triangle has no inner node to hold it.
        if (m_uTriangleCount == 1)
            test(0, rootMask);
        return;
    }

    Entry local[kLocalStack];
    const uint32_t need = m_uDepth + 2;
    Entry* stack = need <= uint32_t(kLocalStack) ? local : static_cast<Entry*>(lPlatform_MemAlloc(need * sizeof(Entry)));
    if (!stack)
        return;
    uint32_t top = 0;
    stack[top++] = {0, rootMask};
    while (top > 0) {
        const Entry entry = stack[--top];
        if (entry.word & 1) {
            test(entry.word >> 1, entry.mask);
            continue;
        }
        const uint32_t index = entry.word >> 1;
        const MeshAABBNode& node = m_pNodes[index];
        lmVector3 c, e;
        GetNodeBox(index, c, e);
        ++result.m_uNodeTests;
        uint32_t mask = entry.mask;
        const NodeResult r = query.Node(c, e, entry.mask, mask);
        if (r == kReject)
            continue;
        if (r == kContained) {
            result.m_uFlags |= MeshQueryResult::kFlagReported;
            ++result.m_uSubtrees;
            const uint32_t base = top;
            stack[top++] = {entry.word, 0};
            while (top > base) {
                const uint32_t word = stack[--top].word;
                if (word & 1) {
                    result.m_indices.Append(word >> 1);
                } else {
                    stack[top++] = {m_pNodes[word >> 1].m_negData, 0};
                    stack[top++] = {m_pNodes[word >> 1].m_posData, 0};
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
            stack[top++] = {neg, (neg & 1) ? entry.mask : mask};
            stack[top++] = {pos, mask};
        }
    }
    if (stack != local)
        lPlatform_MemFree(stack);
}

bool MeshAABBTree::QuerySphere(const lmVector3& centre, float radius, MeshQueryResult& result,
                               const lmMatrix4* volumeMatrix, const lmMatrix4* meshMatrix)
{
    SphereQuery q;
    q.centre = PointIntoMesh(centre, volumeMatrix, meshMatrix);
    q.r2 = radius * radius * 1.05f;
    Walk(q, result, 0);
    return true;
}

bool MeshAABBTree::QueryBox(const lmAABox& box, MeshQueryResult& result, const lmMatrix4* boxMatrix,
                            const lmMatrix4* meshMatrix)
{
    lmMatrix4 place;
    const lmMatrix4 inv = InverseOrIdentity(meshMatrix);
    if (boxMatrix)
        lmMatrix4::Multiply(place, *boxMatrix, inv);
    else
        place = inv;
    BoxQuery q;
    q.box.Place(box, place);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            q.AR[j][i] = std::fabs(q.box.m_R[j][i]) + 1e-6f;
    Walk(q, result, 0);
    return true;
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
        q.absNormal[k][0] = std::fabs(q.planes[k].m_vNormal.x);
        q.absNormal[k][1] = std::fabs(q.planes[k].m_vNormal.y);
        q.absNormal[k][2] = std::fabs(q.planes[k].m_vNormal.z);
    }
    Walk(q, result, (1u << count) - 1);
    return true;
}

bool MeshAABBTree::QueryRay(const lmRay& ray, MeshQueryResult& result, const lmMatrix4* volumeMatrix,
                            const lmMatrix4* meshMatrix)
{
    RayQuery q;
    q.ray = ray;
    q.infinite = ray.m_fLength == FLT_MAX;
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
    const lmVector3& d = q.ray.m_vDirection;
    if (q.infinite) {
        q.absDir[0] = std::fabs(d.x);
        q.absDir[1] = std::fabs(d.y);
        q.absDir[2] = std::fabs(d.z);
    } else {
        lmVector3::Scale(q.half, d, 0.5f * q.ray.m_fLength);
        lmVector3::Add(q.mid, q.ray.m_vOrigin, q.half);
        q.absDir[0] = std::fabs(q.half.x);
        q.absDir[1] = std::fabs(q.half.y);
        q.absDir[2] = std::fabs(q.half.z);
    }
    Walk(q, result, 0);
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
    const float* a = Components(q.p0);
    const float* b = Components(q.p1);
    for (int i = 0; i < 3; ++i) {
        q.lo[i] = std::fmin(a[i], b[i]);
        q.hi[i] = std::fmax(a[i], b[i]);
    }
    Walk(q, result, 0);
    return true;
}

} // namespace Kelvane_lib
