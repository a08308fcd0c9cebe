// Empty, grouping, marker-box, bone and point-list nodes.
#include "kelvane/scene/lscenenodes.h"

#include "kelvane/object/lclassids.h"
#include "kelvane/scene/lscenedebugdraw.h"
#include "lscenearchive.h"

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lSceneNull, lSceneNode, lClassVersion_lSceneNull, lCLSID_lSceneNull);
L_IMPLEMENT_CLASS(lSceneGroup, lSceneNull, lClassVersion_lSceneGroup, lCLSID_lSceneGroup);
L_IMPLEMENT_CLASS(lSceneDummy, lSceneNull, lClassVersion_lSceneDummy, lCLSID_lSceneDummy);
L_IMPLEMENT_CLASS(lSceneBone, lSceneNull, lClassVersion_lSceneBone, lCLSID_lSceneBone);
L_IMPLEMENT_CLASS(lSceneShape, lSceneNode, lClassVersion_lSceneShape, lCLSID_lSceneShape);

// An empty box, no hit and no drawing are the defaults for nodes without a shape, and derived
// classes override what they need.
void lSceneNull::GetBounds(lmAABox& out) { out.SetEmpty(); }
bool lSceneNull::RayCast(const lmVector3&, const lmVector3&, lSceneRayHit&) { return false; }
void lSceneNull::Draw() {}

void lSceneBoxNode::Serialize(lOldArchive& archive)
{
    // The base record comes first, then the two corners; this order is the file layout for loading
    // and saving alike.
    lSceneNode::Serialize(archive);
    scenearchive::Vector3(archive, m_vMin);
    scenearchive::Vector3(archive, m_vMax);
}

bool lSceneBoxNode::RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit)
{
    // No node matrix is applied here, so the ray has to be in the space in which GetBounds
    // answers.
    return RayCastBounds(origin, ray, hit);
}

void lSceneDummy::GetBounds(lmAABox& out) { out = lmAABox(m_vMin, m_vMax); }

void lSceneDummy::Draw()
{
    // Get may return null, in which case nothing is drawn.
    if (lSceneDebugDraw* draw = lSceneDebugDraw::Get())
        draw->DrawAABox(lmAABox(m_vMin, m_vMax), 0xff808080);
}

void lSceneBone::GetBounds(lmAABox& out)
{
    // Growing an empty box by both corners gives ordered limits even if the corners are swapped on
    // an axis: x values 3 and 1 give 1 to 3.
    out.SetEmpty();
    out.Extend(m_vMin);
    out.Extend(m_vMax);
}

void lSceneBone::Draw()
{
    if (lSceneDebugDraw* draw = lSceneDebugDraw::Get()) {
        lmAABox box;
        GetBounds(box);
        draw->DrawAABox(box, 0xff00ff00);
    }
}

void lSceneShape::Serialize(lOldArchive& archive)
{
    lSceneNode::Serialize(archive);
    // The points are only transferred when Count returns true.
    if (!scenearchive::Count(archive, m_points, 12))
        return;
    for (lmVector3& p : m_points)
        scenearchive::Vector3(archive, p);
}

void lSceneShape::GetBounds(lmAABox& out)
{
    out.SetEmpty();
    for (const lmVector3& p : m_points)
        out.Extend(p);
}

bool lSceneShape::RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit)
{
    // The test is against the box around the points, so a hit need not lie on the line itself.
    return RayCastBounds(origin, ray, hit);
}

void lSceneShape::Draw()
{
    lSceneDebugDraw* draw = lSceneDebugDraw::Get();
    if (!draw)
        return;
    // Draws an open line: four points give three segments, and none or one gives nothing. Writing
    // the test as i + 1 keeps the second index in range.
    for (int i = 0; i + 1 < m_points.Size(); ++i)
        draw->DrawSeg(m_points[i], m_points[i + 1], 0xffffffff);
}

void lSceneShape::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    // The base turns the local matrix L into Minv x L x M. Multiplying the points by M cancels
    // that Minv, so in world space each point ends up at its old place moved by M.
    lSceneNode::Transform(M, Minv);
    for (lmVector3& p : m_points)
        p.TransformBy(M);
}

} // namespace Kelvane_lib
