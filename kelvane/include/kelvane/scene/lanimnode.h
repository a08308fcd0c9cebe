// lAnimNode: a node of an animation hierarchy, a tree loaded beside the scene graph it moves. Each
// node may carry a track; after MatchToScene binds nodes to scene nodes of the same name and depth,
// Update samples the tracks and writes each world matrix into the bound scene node's animated
// world matrix.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/lobject.h"
#include "kelvane/scene/ltreeiterator.h"

#include <cstdint>

namespace Kelvane_lib {

class lAnimTrack;
class lSceneNode;
struct lSceneRayHit;

class lAnimNode : public lObject {
    L_DECLARE_CLASS(lAnimNode)
public:
    enum : uint32_t { kFlag_WorldStale = 1u << 0 };
    using Iterator = lTreeIterator<lAnimNode>;

    lAnimNode();
    ~lAnimNode() override;
    void Serialize(lOldArchive& archive) override;

    virtual void Notify(int32_t event, lAnimNode* node);
    virtual void Update(float time);
    virtual float GetDuration() const;
    // Those of the bound scene node: empty, false and nothing without one.
    virtual void GetBounds(lmAABox& out);
    virtual bool RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit);
    virtual void Draw();
    virtual bool IsQuery() const { return true; }
    virtual void Transform(const lmMatrix4& M, const lmMatrix4& Minv);

    lmMatrix4& GetWorldMatrix(lmMatrix4& out, lAnimNode* ancestor = nullptr);
    bool BranchDetach(lAnimNode* child);
    // A deep copy of names, flags, bound scene nodes and local matrices, without tracks.
    static lAnimNode* Clone(const lAnimNode* node);
    // Called on an animation root. True when every scene node found a match.
    bool MatchToScene(lSceneNode* sceneRoot);

    // Tracks read with the node are owned by it; a track set by the caller stays the caller's.
    void SetAnimation(lAnimTrack* track, bool owned);

    lString m_name;
    uint32_t m_uFlags;
    lAnimNode* m_parent;
    lArray<lAnimNode*> m_children; // owned
    lAnimTrack* m_pAnimation;
    lSceneNode* m_pSceneNode; // not owned
    lmMatrix4 m_mLocal;
    lmMatrix4 m_mWorld;

private:
    bool m_bOwnsAnimation;
};

} // namespace Kelvane_lib
