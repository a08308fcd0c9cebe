// lSceneNode: the abstract root of every scene-graph node. A node has a name, a flags word, one
// parent, owned children in order, a local matrix relative to its parent, a cached world matrix, the
// world matrix last written by animation (which the mesh renderer draws with) and name/value
// properties. Trees come from object archives; nodes leave a tree by BranchDetach, deletion or the
// iterator's delete request.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/lobject.h"
#include "kelvane/scene/ltreeiterator.h"

#include <cstdint>

namespace Kelvane_lib {

class lSceneNode;

struct lSceneRayHit {
    lmVector3 m_vPosition;
    lmVector3 m_vNormal;
    lSceneNode* m_pNode;
};

class lSceneNode : public lObject {
    L_DECLARE_CLASS(lSceneNode)
public:
    enum : uint32_t { kFlag_WorldStale = 1u << 0 };
    // Tree events passed up through Notify.
    enum : int32_t { kEvent_Loaded = 1, kEvent_Detach = 2, kEvent_LocalMatrixSet = 3 };

    struct Property {
        lString m_name;
        lString m_value;
    };
    using Iterator = lTreeIterator<lSceneNode>;

    lSceneNode();
    ~lSceneNode() override;
    void Serialize(lOldArchive& archive) override;

    // Forwards the event to the parent; dropped at a root.
    virtual void Notify(int32_t event, lSceneNode* node);
    // The node's own content in its local frame.
    virtual void GetBounds(lmAABox& out) = 0;
    virtual bool RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit) = 0;
    virtual void Draw() = 0;
    // True only for the abstract base; nothing calls it.
    virtual bool IsBaseNode() const { return true; }
    // Change of frame of the subtree: local = Minv x local x M (children first).
    virtual void Transform(const lmMatrix4& M, const lmMatrix4& Minv);

    // With no ancestor the world matrix; with one, the product of local matrices up to but not
    // including it (the cache then holds a partial product and stays marked stale).
    lmMatrix4& GetWorldMatrix(lmMatrix4& out, lSceneNode* ancestor = nullptr);
    void SetLocalMatrix(const lmMatrix4& local);
    void SetWorldMatrix(const lmMatrix4& world);
    // True when child was a direct child and is now a root.
    bool BranchDetach(lSceneNode* child);

    lString m_name;
    uint32_t m_uFlags;
    lSceneNode* m_parent;
    lArray<lSceneNode*> m_children; // owned
    lmMatrix4 m_mLocal;
    lmMatrix4 m_mWorld;     // cache, valid while kFlag_WorldStale is clear
    lmMatrix4 m_mAnimWorld; // written by animation
    lArray<Property> m_properties;

protected:
    // Slab test of the ray against the node's own bounds, for the box-shaped nodes.
    bool RayCastBounds(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit);
};

} // namespace Kelvane_lib
