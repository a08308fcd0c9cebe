// What ground lies under a point: the drawn surface that a vertical ray from just above the point meets
// first, found through the box tree. Tests read it to see which ground the racers ride on.
#include "level/level.h"

#include "kelvane/scene/lscenemesh.h"

#include <algorithm>
#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr float kAbove = 1.0f;  // the ray starts this far above the point
constexpr float kDepth = 50.0f; // and reaches this far down
constexpr float kBoxSlack = 0.01f;

// The segment from origin along delta (t in [0, 1]) meets the box.
bool SegmentMeetsBox(const LevelObbBox& box, const lmVector3& origin, const lmVector3& delta)
{
    const lmMatrix4& M = box.inverseMatrix;
    float p[3], d[3];
    const float o[3] = {origin.x, origin.y, origin.z}, v[3] = {delta.x, delta.y, delta.z};
    for (int c = 0; c < 3; ++c) {
        p[c] = M[3][c];
        d[c] = 0.0f;
        for (int r = 0; r < 3; ++r) {
            p[c] += o[r] * M[r][c];
            d[c] += v[r] * M[r][c];
        }
    }
    const float h[3] = {box.halfExtents.x + kBoxSlack, box.halfExtents.y + kBoxSlack, box.halfExtents.z + kBoxSlack};
    float lo = 0.0f, hi = 1.0f;
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(d[c]) < 1e-9f) {
            if (std::fabs(p[c]) > h[c])
                return false;
            continue;
        }
        const float a = (-h[c] - p[c]) / d[c], b = (h[c] - p[c]) / d[c];
        lo = std::max(lo, std::min(a, b));
        hi = std::min(hi, std::max(a, b));
        if (lo > hi)
            return false;
    }
    return true;
}

struct SurfaceHit {
    float drop = 0.0f; // below the ray's origin
    const lSceneMeshMaterial* material = nullptr;
};

void Hit(lSceneMesh* mesh, const lmVector3& origin, const lmVector3& delta, SurfaceHit& best)
{
    lSceneRayHit hit;
    if (mesh->m_surfaceList.IsEmpty() || !mesh->RayCast(origin, delta, hit))
        return;
    const float drop = origin.y - hit.m_vPosition.y;
    if (!best.material || drop < best.drop) {
        best.drop = drop;
        best.material = mesh->m_surfaceList[0].m_pMaterial;
    }
}

void Walk(const LevelMeshTree& tree, int32_t index, const lmVector3& origin, const lmVector3& delta, SurfaceHit& best,
          int depth)
{
    // Checked loads give a tree whose children lie after their parents; the depth bounds a damaged one.
    if (index < 0 || index >= tree.boxes.Size() || depth > 64)
        return;
    const LevelObbBox& box = tree.boxes[index];
    if (!SegmentMeetsBox(box, origin, delta))
        return;
    if (box.childA != 0 || box.childB != 0) {
        if (box.childA)
            Walk(tree, box.childA, origin, delta, best, depth + 1);
        if (box.childB)
            Walk(tree, box.childB, origin, delta, best, depth + 1);
        return;
    }
    for (uint32_t i = 0; i < box.opaqueCount && int(box.firstOpaque + i) < tree.opaqueMeshes.Size(); ++i)
        Hit(tree.opaqueMeshes[int(box.firstOpaque + i)], origin, delta, best);
    for (uint32_t i = 0; i < box.blendedCount && int(box.firstBlended + i) < tree.blendedMeshes.Size(); ++i)
        Hit(tree.blendedMeshes[int(box.firstBlended + i)], origin, delta, best);
}

} // namespace

const lSceneMeshMaterial* Level::GetSurfaceBelow(const lmVector3& point) const
{
    if (!m_pMeshTree || m_pMeshTree->boxes.IsEmpty())
        return nullptr;
    const lmVector3 origin(point.x, point.y + kAbove, point.z);
    const lmVector3 delta(0.0f, -kDepth, 0.0f);
    SurfaceHit best;
    Walk(*m_pMeshTree, 0, origin, delta, best, 0);
    return best.material;
}

} // namespace Kelvane_lib
