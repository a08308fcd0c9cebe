/*
 * Gives scene nodes their shared tree behaviour, largely through the helpers in ltree.h. A node's
 * world matrix is its local matrix times the parent's world matrix, cached behind a stale flag.
 * Setting a matrix marks the whole branch stale, and a later GetWorldMatrix call rebuilds the
 * cache of the node asked. Events climb the parent links, and a load ends by telling the parent
 * about its new child.
 */
#include "kelvane/scene/lscenenode.h"

#include "kelvane/math/lmray.h"
#include "kelvane/object/lclassids.h"
#include "kelvane/object/loldarchive.h"
#include "lscenearchive.h"
#include "ltree.h"

#include <algorithm>

namespace Kelvane_lib {

L_IMPLEMENT_ABSTRACT_CLASS(lSceneNode, lObject, lClassVersion_lSceneNode, lCLSID_lSceneNode);

lSceneNode::lSceneNode() : m_uFlags(kFlag_WorldStale), m_parent(nullptr)
{
    lmMatrix4::Identity(m_mLocal);
    lmMatrix4::Identity(m_mWorld);
    lmMatrix4::Identity(m_mAnimWorld);
}

lSceneNode::~lSceneNode()
{
    tree::DestroyBranch(this, "Kelvane_lib::lSceneNode::~lSceneNode", "lscenenode");
}

void lSceneNode::Notify(int32_t event, lSceneNode* node)
{
    if (m_parent)
        m_parent->Notify(event, node);
}

void lSceneNode::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    for (lSceneNode* child : m_children) {
        if (child)
            child->Transform(M, Minv);
    }
    // Both matrices become Minv x old x M. As the children get the same change, M and Minv cancel
    // between neighbours in the chain, so the cached worlds still equal the product of the locals.
    tree::TransformMatrices(this, M, Minv);
}

lmMatrix4& lSceneNode::GetWorldMatrix(lmMatrix4& out, lSceneNode* ancestor)
{
    // With an ancestor the product stops below it. That partial result also lands in m_mWorld, so
    // the node is left stale.
    return tree::WorldMatrix(this, out, ancestor);
}

void lSceneNode::SetLocalMatrix(const lmMatrix4& local)
{
    m_mLocal = local;
    // The descendants' cached worlds were built from the old local matrix, so they go stale too,
    // before listeners hear of the change.
    tree::MarkSubtreeStale(this);
    Notify(kEvent_LocalMatrixSet, this);
}

void lSceneNode::SetWorldMatrix(const lmMatrix4& world)
{
    if (!m_parent) {
        SetLocalMatrix(world);
        return;
    }
    lmMatrix4 parentWorld, inverse;
    m_parent->GetWorldMatrix(parentWorld, nullptr);
    parentWorld.GetInverse(inverse); // a singular parent gives a zero local matrix
    // From world = local x parentWorld follows local = world x inverse. With the parent at y 10
    // and a wanted world position of (3, 10, 0), the local translation is (3, 0, 0).
    SetLocalMatrix(tree::Mul(world, inverse));
}

bool lSceneNode::BranchDetach(lSceneNode* child) { return tree::BranchDetach(this, child); }

void lSceneNode::Serialize(lOldArchive& archive)
{
    {
        // The scope ends the record before the properties: its destructor resets the save slot
        // that decides which node may be written in full.
        tree::TreeRecord<lSceneNode> record(this, archive);
        record.Transfer();
    }
    // Records of class version 1 hold no properties.
    if (archive.GetClassVersion(lSceneNode::GetStaticClass()) > 1 &&
        scenearchive::Count(archive, m_properties, 8)) {
        for (Property& property : m_properties) {
            lString::Serialize(archive, property.m_name);
            lString::Serialize(archive, property.m_value);
        }
    }
    tree::FinishLoad(this, archive);
}

bool lSceneNode::RayCastBounds(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit)
{
    lmAABox box;
    GetBounds(box);
    const lmRay r(origin, ray);
    const float o[3] = {origin.x, origin.y, origin.z};
    const float u[3] = {r.m_vDirection.x, r.m_vDirection.y, r.m_vDirection.z};
    const float lo[3] = {box.m_vMin.x, box.m_vMin.y, box.m_vMin.z};
    const float hi[3] = {box.m_vMax.x, box.m_vMax.y, box.m_vMax.z};
    // Starting at 0 makes an origin inside the box hit at the origin itself; ending at the ray's
    // length rejects boxes beyond it.
    float tNear = 0.0f, tFar = r.m_fLength;
    for (int k = 0; k < 3; ++k) {
        // Nearly parallel to this pair of faces: dividing would blow up, so the origin must
        // already lie between them.
        if (lmFabs(u[k]) < 0.0001f) {
            if (o[k] < lo[k] || o[k] > hi[k])
                return false;
            continue;
        }
        const float t1 = (lo[k] - o[k]) / u[k];
        const float t2 = (hi[k] - o[k]) / u[k];
        // The ray is inside the box where all three intervals overlap. With x faces at 2 and 4,
        // origin 0 and direction +x, tNear is 2 and tFar 4; a ray of length 1 has tFar 1 and
        // misses.
        tNear = std::max(tNear, std::min(t1, t2));
        tFar = std::min(tFar, std::max(t1, t2));
        if (tFar < tNear)
            return false;
    }
    hit.m_vPosition = lmVector3(o[0] + u[0] * tNear, o[1] + u[1] * tNear, o[2] + u[2] * tNear);
    // The normal is the reversed ray at its full length, not the normal of the face that was hit.
    hit.m_vNormal = lmVector3(-ray.x, -ray.y, -ray.z);
    hit.m_pNode = this;
    return true;
}

} // namespace Kelvane_lib
