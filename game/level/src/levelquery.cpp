// What the race reads of a level besides its members: the name matching of the build, and the culling
// walk that picks the meshes one view draws. The walk skips boxes far along the track from the camera
// and boxes outside the view, draws the opaque meshes at once and keeps the blended ones for a second
// pass after all of them.
#include "level/level.h"

#include "data/trackdesc.h"

#include "kelvane/platform/lfile.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

namespace {

// Reach of the window to each side of the camera along the track: a camera at 500 draws leaves
// whose range touches 300 to 700, and the margin below widens the reported range to 200 to 800.
constexpr float kTrackWindow = 200.0f;
constexpr float kDrawnMargin = 100.0f;

// The blended meshes met by the walk, drawn after it. One per program: views draw one at a time.
lArray<lSceneMesh*> g_deferred;

struct Range {
    float lo, hi;
};

// A range brought into [0, length] on a looped track: one or two parts.
int SplitRange(float lo, float hi, float length, Range out[2])
{
    // The range covers more than a lap, so the whole track is the answer and no second part is
    // needed.
    if (lo < 0.0f && hi > length) {
        out[0] = {0.0f, length};
        return 1;
    }
    // The part before the start line is moved to the end of the lap. On a track of 1000, -150 to
    // 250 becomes 0 to 250 and 850 to 1000.
    if (lo < 0.0f) {
        out[0] = {0.0f, hi};
        out[1] = {lo + length, length};
        return 2;
    }
    if (hi > length) {
        out[0] = {lo, length};
        out[1] = {0.0f, hi - length};
        return 2;
    }
    out[0] = {lo, hi};
    return 1;
}

// Ranges that merely touch at an end count as overlapping.
bool Overlap(const Range& a, const Range& b) { return !(a.lo > b.hi || b.lo > a.hi); }

// Points are row vectors here, so the dot product of a point with column j gives its transformed
// coordinate j.
lmVector4 Column(const lmMatrix4& M, int j) { return lmVector4(M[0][j], M[1][j], M[2][j], M[3][j]); }

// Scales the plane so that its normal has length 1, which makes the plane equation give a true
// distance that can be compared with a box's size. A zero normal is left as it is to avoid
// dividing by zero.
lmVector4 Plane(const lmVector4& a, const lmVector4& b, float sign)
{
    lmVector4 p(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w);
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (length > 0.0f) {
        p.x /= length;
        p.y /= length;
        p.z /= length;
        p.w /= length;
    }
    return p;
}

// Tests the box against one plane at a time. A box near a corner of the view can lie outside
// without being wholly behind a single plane; it is then kept and drawn, which costs time but
// loses nothing visible.
bool OutsideFrustum(const LevelObbBox& box, const LevelFrustum& frustum)
{
    lmMatrix4 world;
    lmMatrix4::InvertOrthonormal(world, box.inverseMatrix);
    const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    for (const lmVector4& plane : frustum.planes) {
        // Half the box's thickness along the plane's normal, summed over its three axes. With a
        // reach of 2, a centre 1.5 behind the plane still leaves the box partly inside, while one
        // 2.5 behind puts it outside.
        float reach = 0.0f;
        for (int k = 0; k < 3; ++k)
            reach += lmFabs(world[k][0] * plane.x + world[k][1] * plane.y + world[k][2] * plane.z) * half[k];
        const float distance = world[3][0] * plane.x + world[3][1] * plane.y + world[3][2] * plane.z + plane.w;
        if (distance + reach < 0.0f)
            return true;
    }
    return false;
}

} // namespace

// Case matters here, unlike in EqualsIgnoringCase.
bool NameEquals(const char* a, const lString& b) { return std::strcmp(a, b.CStr()) == 0; }

bool WildcardMatch(const char* pattern, const char* text)
{
    return lPlatform_WildcardMatch(pattern, std::strlen(pattern), text, nullptr);
}

// On a looped track both ranges are split at the start line and every pair of parts is compared.
// With a lap of 1000 and a window of -150 to 250, a box at 900 to 950 meets the part 850 to 1000;
// on an open track the same box is skipped.
bool TrackRangesOverlap(float lo, float hi, float boxMin, float boxMax, bool looped, float length)
{
    if (!looped)
        return !(lo > boxMax || hi < boxMin);
    Range window[2], box[2];
    const int nw = SplitRange(lo, hi, length, window);
    const int nb = SplitRange(boxMin, boxMax, length, box);
    for (int i = 0; i < nw; ++i) {
        for (int j = 0; j < nb; ++j) {
            if (Overlap(window[i], box[j]))
                return true;
        }
    }
    return false;
}

LevelFrustum Level::SetupFrustum(const lmMatrix4& view, const lmMatrix4& projection)
{
    LevelFrustum f;
    // Recovers the distances from the depth terms of a perspective matrix. With [2][2] = 1.01,
    // [3][2] = -1.01 and [2][3] = 1, near is 1 and far is 1 + 1 / 0.01 = 101.
    f.nearDistance = -projection[3][2] / projection[2][2];
    f.farDistance = f.nearDistance + f.nearDistance / (projection[2][2] - projection[2][3]);
    f.nearHalfWidth = f.nearDistance / projection[0][0];
    f.nearHalfHeight = f.nearDistance / projection[1][1];
    f.farOverNear = f.farDistance / f.nearDistance;
    lmMatrix4 camera;
    // The inverse of the view matrix holds the camera's axes in its first three rows and its world
    // position in the fourth.
    view.GetInverse(camera);
    f.right = lmVector3(camera[0][0], camera[0][1], camera[0][2]);
    f.up = lmVector3(camera[1][0], camera[1][1], camera[1][2]);
    f.forward = lmVector3(camera[2][0], camera[2][1], camera[2][2]);
    f.position = lmVector3(camera[3][0], camera[3][1], camera[3][2]);
    lmMatrix4 combined;
    lmMatrix4::Multiply(combined, view, projection);
    const lmVector4 w = Column(combined, 3);
    // Each pass adds the two planes on which transformed coordinate j equals -w and w. Their
    // normals point into the view, so a negative distance means outside, as OutsideFrustum
    // expects.
    for (int j = 0; j < 3; ++j) {
        f.planes[2 * j] = Plane(w, Column(combined, j), 1.0f);
        f.planes[2 * j + 1] = Plane(w, Column(combined, j), -1.0f);
    }
    return f;
}

void Level::RenderBox(const LevelMeshTree& tree, int32_t index, const LevelFrustum& frustum, LevelDrawMesh draw,
                      void* context, float windowMin, float windowMax)
{
    const LevelObbBox& box = tree.boxes[index];
    const bool leaf = box.childA == 0 && box.childB == 0;
    // DrawVisible passes -1 to switch the track test off. Inner boxes skip the test too and are
    // judged by the view alone; their leaves are tested one by one.
    if (leaf && windowMin != -1.0f) {
        const TrackSplines* splines = m_pTrackSplines.Get();
        const bool looped = m_pDesc && m_pDesc->loopedTrack;
        const float length = splines ? splines->GetLength() : 0.0f;
        if (!TrackRangesOverlap(windowMin, windowMax, box.trackMin, box.trackMax, looped, length))
            return;
    }
    // For an inner box this drops everything below it, so the children's boxes are not visited.
    if (OutsideFrustum(box, frustum))
        return;
    if (!leaf) {
        if (box.childA)
            RenderBox(tree, box.childA, frustum, draw, context, windowMin, windowMax);
        if (box.childB)
            RenderBox(tree, box.childB, frustum, draw, context, windowMin, windowMax);
        return;
    }
    for (uint32_t i = 0; i < box.opaqueCount; ++i) {
        lSceneMesh* mesh = tree.opaqueMeshes[int(box.firstOpaque + i)];
        draw(mesh, false, context);
        for (const lSceneMeshSurface& surface : mesh->m_surfaceList) {
            m_iTrianglesDrawn += surface.m_indices.Size() / 3;
            m_iVerticesDrawn += surface.m_vertices.Size();
        }
    }
    for (uint32_t i = 0; i < box.blendedCount; ++i) {
        // Every mesh of the tree is one surface (the load and the build see to it).
        g_deferred.Append(tree.blendedMeshes[int(box.firstBlended + i)]);
    }
    // The blended meshes are left out of the mesh, triangle and vertex totals; they are merely
    // queued here.
    m_iMeshesDrawn += int32_t(box.opaqueCount);
    ++m_iLeavesDrawn;
}

void Level::DrawVisible(const lmMatrix4& view, const lmMatrix4& projection, LevelDrawMesh draw, void* context)
{
    const LevelFrustum frustum = SetupFrustum(view, projection);
    float distance = 0.0f;
    if (m_pTrackSplines)
        distance = m_pTrackSplines->FindDistance(m_cameraTrackState, frustum.position);
    // The totals cover one call, so they are cleared before the walk adds to them.
    m_iLeavesDrawn = m_iMeshesDrawn = m_iTrianglesDrawn = m_iVerticesDrawn = 0;
    float lo = distance - kTrackWindow;
    float hi = distance + kTrackWindow;
    // Set before the window may be switched off below, so the reported range follows the camera
    // even when nothing is skipped by track distance. It is not wrapped to the lap: a camera at 50
    // reports -250 to 350.
    m_fDrawnMin = lo - kDrawnMargin;
    m_fDrawnMax = hi + kDrawnMargin;
    if (!m_pTrackSplines || (m_pDesc && m_pDesc->bNoTCull))
        lo = hi = -1.0f;
    if (m_pMeshTree && !m_pMeshTree->boxes.IsEmpty())
        RenderBox(*m_pMeshTree, 0, frustum, draw, context, lo, hi);
    // Blended meshes come out in the order the walk met them, not sorted by depth.
    for (lSceneMesh* mesh : g_deferred)
        draw(mesh, true, context);
    g_deferred.DestroyElements(); // keeps its memory for the next frame
}

} // namespace Kelvane_lib
