// Animation nodes.
#include "kelvane/object/lclassids.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lanimtrack.h"
#include "kelvane/scene/lscenenode.h"
#include "lscenearchive.h"
#include "ltree.h"

#include <strings.h>

#include <cfloat>
#include <cstdint>

namespace Kelvane_lib {

// Moves a scene through a parallel tree of animation nodes, each with an optional track and an
// optional link to a scene node. MatchToScene sets the links by name and depth. Update then
// samples the tracks into local matrices from the root down and writes the resulting world
// matrices into the linked scene nodes. Bounds, ray casts and drawing are passed to the linked
// node, and Serialize stores the tree together with its tracks.
L_IMPLEMENT_CLASS(lAnimNode, lObject, lClassVersion_lAnimNode, lCLSID_lAnimNode);

lAnimNode::lAnimNode()
    : m_uFlags(kFlag_WorldStale), m_parent(nullptr), m_pAnimation(nullptr), m_pSceneNode(nullptr), m_bOwnsAnimation(false)
{
    lmMatrix4::Identity(m_mLocal);
    lmMatrix4::Identity(m_mWorld);
}

lAnimNode::~lAnimNode()
{
    tree::DestroyBranch(this, "Kelvane_lib::lAnimNode::~lAnimNode", "lanim");
    // Frees the track only if this node owns it; a borrowed one is left to its owner.
    SetAnimation(nullptr, false);
}

// Giving the track already held does not delete it and only updates ownership, so SetAnimation(t,
// true) followed by SetAnimation(t, false) hands it back to the caller. A null track is never
// marked as owned.
void lAnimNode::SetAnimation(lAnimTrack* track, bool owned)
{
    if (m_bOwnsAnimation && m_pAnimation != track)
        delete m_pAnimation;
    m_pAnimation = track;
    m_bOwnsAnimation = track && owned;
}

// Climbs parent by parent with the node first passed in, and ends without effect at a node that
// has no parent.
void lAnimNode::Notify(int32_t event, lAnimNode* node)
{
    if (m_parent)
        m_parent->Notify(event, node);
}

void lAnimNode::Update(float time)
{
    if (m_pAnimation) {
        m_pAnimation->SampleMatrix(time, m_mLocal);
        // The nodes below move with this one, tracks or not.
        tree::MarkSubtreeStale(this);
    }
    // Comes after this node's local matrix is set and the subtree is marked stale, because a
    // linked child asks for its world matrix during its own Update and that depends on the nodes
    // above it.
    for (lAnimNode* child : m_children) {
        if (child)
            child->Update(time);
    }
    if (!m_pSceneNode)
        return;
    GetWorldMatrix(m_pSceneNode->m_mAnimWorld, nullptr);
}

// Only this node's own track counts; the children's may run longer.
float lAnimNode::GetDuration() const { return m_pAnimation ? m_pAnimation->GetDuration() : 0.0f; }

void lAnimNode::GetBounds(lmAABox& out)
{
    if (m_pSceneNode)
        m_pSceneNode->GetBounds(out);
    else
        out.SetEmpty();
}

bool lAnimNode::RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit)
{
    return m_pSceneNode && m_pSceneNode->RayCast(origin, ray, hit);
}

void lAnimNode::Draw()
{
    if (m_pSceneNode)
        m_pSceneNode->Draw();
}

void lAnimNode::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    for (lAnimNode* child : m_children) {
        if (child)
            child->Transform(M, Minv);
    }
    tree::TransformMatrices(this, M, Minv);
    // The track must change along with the matrices, or the next Update would overwrite m_mLocal
    // with a sample from before the transform.
    if (m_pAnimation)
        m_pAnimation->Transform(M, Minv);
}

lmMatrix4& lAnimNode::GetWorldMatrix(lmMatrix4& out, lAnimNode* ancestor) { return tree::WorldMatrix(this, out, ancestor); }

bool lAnimNode::BranchDetach(lAnimNode* child) { return tree::BranchDetach(this, child); }

// Copies the branch recursively without its tracks; the copies point at the same scene nodes as
// the originals.
lAnimNode* lAnimNode::Clone(const lAnimNode* node)
{
    if (!node)
        return nullptr;
    lAnimNode* copy = static_cast<lAnimNode*>(lClass::ClassConstructor(GetStaticClass(), nullptr, nullptr));
    if (!copy)
        return nullptr;
    copy->m_name = node->m_name;
    // m_mWorld is not copied, so the stale flag has to be set whatever the source's flags say.
    copy->m_uFlags = node->m_uFlags | kFlag_WorldStale;
    copy->m_pSceneNode = node->m_pSceneNode;
    copy->m_mLocal = node->m_mLocal;
    for (const lAnimNode* child : node->m_children) {
        if (lAnimNode* childCopy = Clone(child)) {
            childCopy->m_parent = copy;
            copy->m_children.Append(childCopy);
        }
    }
    return copy;
}

bool lAnimNode::MatchToScene(lSceneNode* sceneRoot)
{
    lPrintf("Matching animation hierarchy to scene hierarchy\n");
    int matches = 0, sceneCount = 0, animCount = 0;
    for (lSceneNode::Iterator scene(sceneRoot); scene.m_pCurrent; scene.Next()) {
        ++sceneCount;
        lSceneNode* s = scene.m_pCurrent;
        for (Iterator anim(this); anim.m_pCurrent; anim.Next()) {
            lAnimNode* a = anim.m_pCurrent;
            // Names compare without regard to case, and the depth must agree too, so an equal name
            // at another level of the tree is passed over.
            if (anim.Depth() == scene.Depth() && strcasecmp(a->m_name.CStr(), s->m_name.CStr()) == 0) {
                a->m_pSceneNode = s;
                lPrintf(" Matched %s(%d) + %s(%d)\n", s->m_name.CStr(), scene.Depth(), a->m_name.CStr(), anim.Depth());
                ++matches;
                break;
            }
        }
    }
    // Counted in a separate pass, because the search above stops at the first match.
    for (Iterator anim(this); anim.m_pCurrent; anim.Next())
        ++animCount;
    lPrintf("Matched anim scene %x (%d nodes) to node scene %x (%d nodes) - %d matches!\n",
            unsigned(reinterpret_cast<uintptr_t>(this)), animCount, unsigned(reinterpret_cast<uintptr_t>(sceneRoot)),
            sceneCount, matches);
    // True when every scene node found a partner. Spare animation nodes do not matter: 5 scene
    // nodes, 7 animation nodes and 5 matches give true.
    return matches == sceneCount;
}

void lAnimNode::Serialize(lOldArchive& archive)
{
    {
        // The inner braces destroy the record before the track type is transferred.
        tree::TreeRecord<lAnimNode> record(this, archive);
        record.Transfer();
    }
    uint32_t type = m_pAnimation ? m_pAnimation->GetType() : lAnimTrack::kType_None;
    scenearchive::U32(archive, type);
    if (archive.IsLoading()) {
        // Whatever track the node had goes first, so loading a node without animation also clears
        // it.
        SetAnimation(nullptr, false);
        lAnimTrack* track = nullptr;
        // Any other type is a node without animation, and no track bytes follow it.
        if (type == lAnimTrack::kType_Simple)
            track = new lSimpleAnimation;
        else if (type == lAnimTrack::kType_Spline)
            track = new lSplineAnimation;
        if (track) {
            // The node takes ownership before the track reads its data.
            SetAnimation(track, true);
            track->Serialize(archive);
        }
    } else if (m_pAnimation && type > 0) {
        m_pAnimation->Serialize(archive);
    }
    tree::FinishLoad(this, archive);
}

} // namespace Kelvane_lib
