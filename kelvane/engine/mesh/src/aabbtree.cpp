// Building, quantising and archiving the mesh AABB tree. The queries are in aabbtree_query.cpp.
#include "kelvane/mesh/aabbtree.h"

#include "kelvane/math/lmvectorops.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <cstring>

namespace Kelvane_lib {

namespace {

using lmVectorOps::Max;
using lmVectorOps::Min;

MeshAABBTree::DrawBoxHook g_pfnDrawBox = nullptr;

// What the build needs of each triangle, read once through the callback.
struct TriangleInfo {
    float lo[3];
    float hi[3];
    float centroid[3];
    float vertexSum[3];
};

// A node of the complete build tree. Children are the pool records firstChild and firstChild + 1; the
// root is record 0, so firstChild 0 marks a leaf.
struct BuildNode {
    float lo[3];
    float hi[3];
    uint32_t firstChild;
    uint32_t count;
    uint32_t start;
};

// An inner node in its final place, before quantisation.
struct FloatNode {
    float lo[3];
    float hi[3];
    uint32_t posData;
    uint32_t negData;
};

template <class T>
T* AllocArray(size_t n)
{
    return static_cast<T*>(lPlatform_MemAlloc(n * sizeof(T)));
}

// Beyond this (or not a number at all) a corner gives boxes whose centres and sizes the quantisation
// cannot compute or store: no tree is built over it.
constexpr float kMaxCoordinate = 1e30f;

// False when a corner lies outside the coordinates a tree can hold.
bool ReadTriangles(MeshTriangleCallback callback, void* userData, uint32_t n, TriangleInfo* out)
{
    bool inside = true;
    for (uint32_t t = 0; t < n; ++t) {
        MeshTriangleVertices v;
        callback(t, v, userData);
        TriangleInfo& info = out[t];
        for (int i = 0; i < 3; ++i) {
            const float a = v.m_pVertex[0][i], b = v.m_pVertex[1][i], c = v.m_pVertex[2][i];
            info.lo[i] = Min(a, Min(b, c));
            info.hi[i] = Max(a, Max(b, c));
            info.vertexSum[i] = a + b + c;
            info.centroid[i] = info.vertexSum[i] * 0.33333334f;
            inside = inside && std::fabs(a) <= kMaxCoordinate && std::fabs(b) <= kMaxCoordinate &&
                     std::fabs(c) <= kMaxCoordinate;
        }
    }
    return inside;
}

// Splits one build node by the mean centroid on the axis of largest centroid variance; returns the
// size of the positive side (centroids strictly above the mean), forced to k / 2 when one side is empty.
uint32_t Split(const TriangleInfo* tris, uint32_t* run, uint32_t k)
{
    float mean[3] = {0, 0, 0};
    for (uint32_t i = 0; i < k; ++i)
        for (int a = 0; a < 3; ++a)
            mean[a] += tris[run[i]].centroid[a];
    for (float& m : mean)
        m /= float(k);
    float var[3] = {0, 0, 0};
    for (uint32_t i = 0; i < k; ++i)
        for (int a = 0; a < 3; ++a) {
            const float d = tris[run[i]].centroid[a] - mean[a];
            var[a] += d * d;
        }
    int axis = 0;
    if (var[1] > var[0])
        axis = 1;
    if (var[2] > Max(var[0], var[1]))
        axis = 2;
    // The variances' common divisor k - 1 does not change which is largest.
    float sum = 0;
    for (uint32_t i = 0; i < k; ++i)
        sum += tris[run[i]].vertexSum[axis];
    const float split = sum / (3.0f * float(k));

    uint32_t p = 0;
    for (uint32_t i = 0; i < k; ++i)
        if (tris[run[i]].centroid[axis] > split) {
            const uint32_t t = run[i];
            run[i] = run[p];
            run[p] = t;
            ++p;
        }
    if (p == 0 || p == k)
        p = k / 2;
    return p;
}

// Subdivides the whole pool, depth first with the positive child before the negative one. Returns the
// number of pool records used and the depth of the deepest inner node.
uint32_t Subdivide(const TriangleInfo* tris, uint32_t* indices, BuildNode* pool, uint32_t n, uint32_t& depth)
{
    struct Pending {
        uint32_t node;
        uint32_t depth;
    };
    // At most one pending sibling per triangle.
    Pending* stack = AllocArray<Pending>(n);
    if (!stack)
        return 0;
    uint32_t top = 0;
    pool[0].count = n;
    pool[0].start = 0;
    stack[top++] = {0, 0};
    uint32_t used = 1;
    depth = 0;
    while (top > 0) {
        const Pending p = stack[--top];
        BuildNode& node = pool[p.node];
        uint32_t* run = indices + node.start;
        for (int a = 0; a < 3; ++a) {
            node.lo[a] = FLT_MAX;
            node.hi[a] = -FLT_MAX;
        }
        for (uint32_t i = 0; i < node.count; ++i)
            for (int a = 0; a < 3; ++a) {
                node.lo[a] = Min(node.lo[a], tris[run[i]].lo[a]);
                node.hi[a] = Max(node.hi[a], tris[run[i]].hi[a]);
            }
        if (node.count == 1)
            continue;
        if (p.depth > depth)
            depth = p.depth;
        const uint32_t positive = Split(tris, run, node.count);
        node.firstChild = used;
        BuildNode& pos = pool[used];
        BuildNode& neg = pool[used + 1];
        pos.start = node.start;
        pos.count = positive;
        neg.start = node.start + positive;
        neg.count = node.count - positive;
        stack[top++] = {used + 1, p.depth + 1};
        stack[top++] = {used, p.depth + 1};
        used += 2;
    }
    lPlatform_MemFree(stack);
    return used;
}

// Lays the inner build nodes out in pre-order: a node's positive subtree follows it, then its negative
// subtree. A subtree over c triangles holds c - 1 inner nodes, so each child's place is known at once.
bool Flatten(const BuildNode* pool, const uint32_t* indices, FloatNode* out, uint32_t n)
{
    struct Place {
        uint32_t build;
        uint32_t record;
    };
    if (n < 2)
        return true;
    Place* stack = AllocArray<Place>(n);
    if (!stack)
        return false;
    uint32_t top = 0;
    stack[top++] = {0, 0};
    while (top > 0) {
        const Place p = stack[--top];
        const BuildNode& node = pool[p.build];
        FloatNode& rec = out[p.record];
        std::memcpy(rec.lo, node.lo, sizeof rec.lo);
        std::memcpy(rec.hi, node.hi, sizeof rec.hi);
        const BuildNode& pos = pool[node.firstChild];
        const BuildNode& neg = pool[node.firstChild + 1];
        const uint32_t posRecord = p.record + 1;
        const uint32_t negRecord = p.record + pos.count;
        if (pos.count == 1) {
            rec.posData = indices[pos.start] * 2 + 1;
        } else {
            rec.posData = posRecord * 2;
            stack[top++] = {node.firstChild, posRecord};
        }
        if (neg.count == 1) {
            rec.negData = indices[neg.start] * 2 + 1;
        } else {
            rec.negData = negRecord * 2;
            stack[top++] = {node.firstChild + 1, negRecord};
        }
    }
    lPlatform_MemFree(stack);
    return true;
}

// The smallest step s with s * steps >= span, so that every extent up to span fits in the steps.
float StepFor(float span, float steps)
{
    float s = span / steps;
    while (s * steps < span)
        s = std::nextafter(s, FLT_MAX);
    return s;
}

} // namespace

MeshAABBTree::~MeshAABBTree()
{
    FreeNodes();
}

void MeshAABBTree::FreeNodes()
{
    lPlatform_MemFree(m_pNodes);
    m_pNodes = nullptr;
    m_uNodeCount = 0;
}

void MeshAABBTree::SetTriangleCallback(MeshTriangleCallback callback, void* userData)
{
    m_pfnCallback = callback;
    m_pUserData = userData;
}

void MeshAABBTree::SetDebugDrawHook(DrawBoxHook hook)
{
    g_pfnDrawBox = hook;
}

void MeshAABBTree::DebugDraw()
{
    if (!g_pfnDrawBox)
        return;
    for (uint32_t i = 0; i < m_uNodeCount; ++i) {
        lmVector3 c, e;
        GetNodeBox(i, c, e);
        lmAABox box;
        lmVector3::Sub(box.m_vMin, c, e);
        lmVector3::Add(box.m_vMax, c, e);
        g_pfnDrawBox(box, kDebugColour);
    }
}

bool MeshAABBTree::Build(MeshTriangleCallback callback, void* userData, uint32_t n, uint32_t /*rule*/)
{
    if (n == 0 || !callback || n > 0x7fffffffu) {
        lPrintf("BLA\n");
        return false;
    }
    const uint32_t poolSize = 2 * n - 1;
    TriangleInfo* tris = AllocArray<TriangleInfo>(n);
    uint32_t* indices = AllocArray<uint32_t>(n);
    BuildNode* pool = AllocArray<BuildNode>(poolSize);
    FloatNode* flat = AllocArray<FloatNode>(n - 1 ? n - 1 : 1);
    const auto release = [&] {
        lPlatform_MemFree(tris);
        lPlatform_MemFree(indices);
        lPlatform_MemFree(pool);
        lPlatform_MemFree(flat);
    };
    if (!tris || !indices || !pool || !flat) {
        lPrintf("BLA\n");
        release();
        return false;
    }
    std::memset(pool, 0, poolSize * sizeof(BuildNode));
    for (uint32_t i = 0; i < n; ++i)
        indices[i] = i;
    if (!ReadTriangles(callback, userData, n, tris)) {
        lPrintf("MeshAABBTree::Build: a triangle has a corner that is not a finite point within 1e30\n");
        release();
        return false;
    }

    uint32_t depth = 0;
    const uint32_t used = Subdivide(tris, indices, pool, n, depth);
    lPrintf("%d nodes created (%d alloced)\n", int(used), int(poolSize));
    if (used != poolSize) {
        lPrintf("BLA\n");
        release();
        return false;
    }

    const uint32_t count = n - 1;
    MeshAABBNode* nodes = Flatten(pool, indices, flat, n) ? AllocArray<MeshAABBNode>(count ? count : 1) : nullptr;
    if (!nodes) {
        lPrintf("BLA\n");
        release();
        return false;
    }
    lPrintf("Allocated final tree %d nodes = %d bytes\n", int(count), int(count * sizeof(MeshAABBNode)));

    // Centres are truncated to 16 bits as they always were; the extents are then rounded outward
    // to cover the node's true box around its stored centre, with one step to spare for the rounding
    // of the query arithmetic, so a query never misses a triangle its volume touches.
    float cmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (uint32_t i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) {
            const float c = (flat[i].lo[a] + flat[i].hi[a]) * 0.5f;
            cmax[a] = Max(cmax[a], std::fabs(c));
        }
    float cscale[3], escale[3], need[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        const float factor = count && cmax[a] > 0 ? 32767.0f / cmax[a] : 0.0f;
        cscale[a] = factor != 0 ? 1.0f / factor : 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            const float c = (flat[i].lo[a] + flat[i].hi[a]) * 0.5f;
            float q = std::trunc(c * factor);
            q = Max(-32767.0f, Min(32767.0f, q));
            nodes[i].m_centre[a] = int16_t(q);
            const float stored = nodes[i].m_centre[a] * cscale[a];
            need[a] = Max(need[a], Max(stored - flat[i].lo[a], flat[i].hi[a] - stored));
        }
    }
    // An axis along which the whole mesh is flat still gets a step of a few units in the last place
    // of the largest coordinate, so its boxes keep a margin too.
    const float span = Max(Max(need[0], need[1]), need[2]);
    const float magnitude = Max(Max(cmax[0], cmax[1]), Max(cmax[2], span));
    const float floorSpan = magnitude * 0x1p-5f;
    for (int a = 0; a < 3; ++a) {
        escale[a] = StepFor(Max(need[a], floorSpan), 65534.0f);
        for (uint32_t i = 0; i < count; ++i) {
            const float stored = nodes[i].m_centre[a] * cscale[a];
            const float e = Max(stored - flat[i].lo[a], flat[i].hi[a] - stored);
            double q = escale[a] > 0 ? std::ceil(double(e) / escale[a]) + 1.0 : 0.0;
            q = Min(q, 65535.0);
            while (q < 65535.0 && float(q) * escale[a] < e)
                q += 1.0;
            nodes[i].m_extents[a] = uint16_t(q);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        nodes[i].m_posData = flat[i].posData;
        nodes[i].m_negData = flat[i].negData;
    }
    release();

    FreeNodes();
    m_pfnCallback = callback;
    m_pUserData = userData;
    m_pNodes = nodes;
    m_uNodeCount = count;
    m_vCentreScale = lmVector3(cscale[0], cscale[1], cscale[2]);
    m_vExtentScale = lmVector3(escale[0], escale[1], escale[2]);
    m_uTriangleCount = n;
    m_uDepth = depth;
    return true;
}

bool MeshAABBTree::CheckLoadedNodes()
{
    const uint32_t n = m_uNodeCount;
    if (n == 0) {
        m_uDepth = 0;
        return true;
    }
    // depth of each node, 0 while it has no parent yet; the root has no parent by definition.
    uint32_t* depth = AllocArray<uint32_t>(n);
    uint8_t* leafSeen = AllocArray<uint8_t>(size_t(n) + 1);
    if (!depth || !leafSeen) {
        lPlatform_MemFree(depth);
        lPlatform_MemFree(leafSeen);
        return false;
    }
    std::memset(depth, 0, n * sizeof(uint32_t));
    std::memset(leafSeen, 0, size_t(n) + 1);
    bool ok = true;
    uint32_t deepest = 0;
    for (uint32_t i = 0; i < n && ok; ++i) {
        for (const uint32_t word : {m_pNodes[i].m_posData, m_pNodes[i].m_negData}) {
            const uint32_t k = word >> 1;
            if (word & 1) {
                // N nodes hold the N + 1 triangles 0 .. N, each exactly once.
                ok = k <= n && !leafSeen[k];
                if (ok)
                    leafSeen[k] = 1;
            } else {
                // Children come after their parent, and each has one parent: a tree, walked in finite time.
                ok = k > i && k < n && depth[k] == 0;
                if (ok) {
                    depth[k] = depth[i] + 1;
                    deepest = depth[k] > deepest ? depth[k] : deepest;
                }
            }
            if (!ok)
                break;
        }
    }
    lPlatform_MemFree(depth);
    lPlatform_MemFree(leafSeen);
    m_uDepth = deepest;
    return ok;
}

bool MeshAABBTree::MatchTriangleCount(uint32_t triangleCount)
{
    if (m_uNodeCount > 0)
        return triangleCount == m_uNodeCount + 1;
    if (triangleCount > 1)
        return false;
    m_uTriangleCount = triangleCount;
    return true;
}

void MeshAABBTree::Serialize(lOldArchive& archive)
{
    uint32_t version = 1;
    uint32_t count = m_uNodeCount;
    archive.SerializeBytes(&version, 4);
    archive.SerializeBytes(&count, 4);
    float scales[6] = {m_vCentreScale.x, m_vCentreScale.y, m_vCentreScale.z,
                       m_vExtentScale.x, m_vExtentScale.y, m_vExtentScale.z};
    archive.SerializeBytes(scales, sizeof scales);
    if (archive.IsSaving()) {
        if (count)
            archive.SerializeBytes(m_pNodes, int32_t(count * sizeof(MeshAABBNode)));
        return;
    }

    FreeNodes();
    m_pfnCallback = nullptr;
    m_pUserData = nullptr;
    m_uTriangleCount = 0;
    m_uDepth = 0;
    if (archive.IsFailed() || !archive.CheckCount(count, sizeof(MeshAABBNode)))
        return;
    if (count > 0x7fffffffu / sizeof(MeshAABBNode)) {
        archive.Fail("MeshAABBTree: node count too large\n");
        return;
    }
    m_vCentreScale = lmVector3(scales[0], scales[1], scales[2]);
    m_vExtentScale = lmVector3(scales[3], scales[4], scales[5]);
    if (count == 0)
        return;
    m_pNodes = AllocArray<MeshAABBNode>(count);
    if (!m_pNodes) {
        archive.Fail("MeshAABBTree: out of memory\n");
        return;
    }
    m_uNodeCount = count;
    archive.SerializeBytes(m_pNodes, int32_t(count * sizeof(MeshAABBNode)));
    if (archive.IsFailed() || !CheckLoadedNodes()) {
        FreeNodes();
        archive.Fail("MeshAABBTree: a child word does not form a tree over the triangles\n");
        return;
    }
    m_uTriangleCount = count + 1;
}

} // namespace Kelvane_lib
