// Operations that scene trees and animation trees share. Node has m_name, m_uFlags, m_parent,
// m_children (owned), m_mLocal, m_mWorld, a virtual Notify (event, node) and BranchDetach.
#pragma once

#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/lassert.h"
#include "lscenearchive.h"

namespace Kelvane_lib::tree {

inline constexpr uint32_t kStale = 1u << 0;
inline constexpr int32_t kEventLoaded = 1;
inline constexpr int32_t kEventDetach = 2;

// a x b into a fresh matrix (Multiply needs distinct operands).
inline lmMatrix4 Mul(const lmMatrix4& a, const lmMatrix4& b)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, a, b);
    return out;
}

template <class Node>
lmMatrix4& WorldMatrix(Node* node, lmMatrix4& out, const Node* ancestor)
{
    if (!ancestor && !(node->m_uFlags & kStale)) {
        out = node->m_mWorld;
        return out;
    }
    lmMatrix4 product;
    lmMatrix4::Identity(product);
    for (const Node* n = node; n && n != ancestor; n = n->m_parent)
        product = Mul(product, n->m_mLocal);
    node->m_mWorld = product;
    if (ancestor)
        node->m_uFlags |= kStale;
    else
        node->m_uFlags &= ~kStale;
    out = product;
    return out;
}

// Calls f on the node and every node below it, skipping null entries.
template <class Node, class F>
void ForSubtree(Node* node, const F& f)
{
    f(node);
    for (Node* child : node->m_children) {
        if (child)
            ForSubtree(child, f);
    }
}

template <class Node>
void MarkSubtreeStale(Node* node)
{
    ForSubtree(node, [](Node* n) { n->m_uFlags |= kStale; });
}

template <class Node>
bool BranchDetach(Node* parent, Node* child)
{
    if (!child || child->m_parent != parent)
        return false;
    parent->Notify(kEventDetach, child);
    auto& children = parent->m_children;
    int index = -1;
    for (int i = 0; i < children.Size(); ++i) {
        if (children[i] == child) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    children.Remove(index);
    child->m_parent = nullptr;
    // The branch takes this node's flags word; marked stale, since its cached world matrices are now wrong.
    const uint32_t flags = parent->m_uFlags | kStale;
    ForSubtree(child, [flags](Node* n) { n->m_uFlags = flags; });
    return true;
}

// The destructor's part: leave the parent, then destroy the children first to last.
template <class Node>
void DestroyBranch(Node* node, const char* function, const char* file)
{
    if (node->m_parent && !node->m_parent->BranchDetach(node))
        lPlatform_AssertFailed(function, file, __LINE__, "m_parent->BranchDetach(this)");
    auto& children = node->m_children;
    while (!children.IsEmpty()) {
        Node* child = children[0];
        if (child && child->m_parent == node) {
            delete child; // detaches itself from this list
            continue;
        }
        // A null entry, or one whose parent link says otherwise: it cannot leave this list by itself.
        children.Remove(0);
        if (child) {
            child->m_parent = nullptr;
            delete child;
        }
    }
}

template <class Node>
void TransformMatrices(Node* node, const lmMatrix4& M, const lmMatrix4& Minv)
{
    node->m_mLocal = Mul(Mul(Minv, node->m_mLocal), M);
    node->m_mWorld = Mul(Mul(Minv, node->m_mWorld), M);
}

// Saving: which node's child list is being written, so that a node is written in full only as a
// child of its own parent, or as the root of the save. Anything else (a node first met through a
// bone or link reference, a subtree below its root, a child listed twice) would give a file that
// loading refuses, so the save fails instead.
template <class Node>
struct SaveSlot {
    enum class State { Root, Child, None };
    static inline State s_state = State::Root;
    static inline const Node* s_pOwner = nullptr;
};

// Fields 1 to 6 of the scene node and animation node records: name, flags, parent, children, local
// matrix. Loading checks that the tree read is a tree: the parent link of every child names the
// node that lists it, and no node is its own parent.
template <class Node>
class TreeRecord {
public:
    TreeRecord(Node* node, lOldArchive& archive) : m_pNode(node), m_archive(archive)
    {
        if (archive.IsSaving()) {
            using S = SaveSlot<Node>;
            m_entry = S::s_state;
            const Node* owner = S::s_state == S::State::Child ? S::s_pOwner : nullptr;
            const bool valid = (S::s_state == S::State::Root && !node->m_parent) ||
                               (S::s_state == S::State::Child && owner == node->m_parent);
            S::s_state = S::State::None;
            if (!valid)
                archive.Fail("Scene archive: A node would be written outside its parent's child list\n");
        }
    }
    ~TreeRecord()
    {
        if (m_archive.IsSaving()) {
            using S = SaveSlot<Node>;
            S::s_state = m_entry == S::State::Root ? S::State::Root : S::State::None;
        }
    }

    void Transfer()
    {
        lOldArchive& archive = m_archive;
        Node* node = m_pNode;
        lString::Serialize(archive, node->m_name);
        scenearchive::U32(archive, node->m_uFlags);

        Node* parent = archive.template SerializeRef<Node>(node->m_parent);
        if (archive.IsLoading()) {
            if (parent == node) {
                archive.Fail("Scene archive: A node names itself as its parent\n");
                parent = nullptr;
            }
            node->m_parent = parent;
        }

        if (archive.IsLoading()) {
            while (!node->m_children.IsEmpty())
                DestroyOneChild(node);
        }
        if (scenearchive::Count(archive, node->m_children, scenearchive::kMinObjectBytes)) {
            for (Node*& child : node->m_children)
                TransferChild(child);
        }
        scenearchive::Matrix(archive, node->m_mLocal);
    }

private:
    static void DestroyOneChild(Node* node)
    {
        Node* child = node->m_children[0];
        node->m_children.Remove(0);
        if (child) {
            child->m_parent = nullptr;
            delete child;
        }
    }

    void TransferChild(Node*& child)
    {
        lOldArchive& archive = m_archive;
        if (archive.IsSaving()) {
            using S = SaveSlot<Node>;
            S::s_state = S::State::Child;
            S::s_pOwner = m_pNode;
            archive.template SerializeOwned<Node>(child);
            if (child && S::s_state == S::State::Child)
                archive.Fail("Scene archive: A node is listed as a child twice\n");
            S::s_state = S::State::None;
            return;
        }
        child = archive.template SerializeOwned<Node>(nullptr);
        if (child && child->m_parent != m_pNode) {
            archive.Fail("Scene archive: A child names another node as its parent\n");
            child->m_parent = m_pNode; // so that freeing the partial tree stays consistent
        }
    }

    Node* m_pNode;
    lOldArchive& m_archive;
    typename SaveSlot<Node>::State m_entry = SaveSlot<Node>::State::None;
};

// A reference to a node (a bone, a light's link) on saving is never the slot that writes it in full.
template <class Node>
Node* TransferReference(lOldArchive& archive, Node* node)
{
    using S = SaveSlot<Node>;
    const auto saved = S::s_state;
    S::s_state = S::State::None;
    Node* result = archive.template SerializeRef<Node>(node);
    S::s_state = saved;
    return result;
}

// The end of a load: the cache is stale and the parent hears of the new child.
template <class Node>
void FinishLoad(Node* node, lOldArchive& archive)
{
    if (!archive.IsLoading())
        return;
    node->m_uFlags |= kStale;
    if (node->m_parent)
        node->m_parent->Notify(kEventLoaded, node);
}

} // namespace Kelvane_lib::tree
