// The depth-first pre-order walk shared by scene trees and animation trees. Callers read the current
// node and may set the two flags before Next: skip the current node's children, or remove the current
// node from its tree and destroy it (the walk then goes on with the node that followed it).
#pragma once

#include "kelvane/containers/larray.h"

#include <cstdint>

namespace Kelvane_lib {

template <class Node>
class lTreeIterator {
public:
    struct Tree {
        Node* m_pNode;
        uint32_t m_uNext; // index of the next child of m_pNode to visit
    };

    explicit lTreeIterator(Node* start) : m_pCurrent(start), m_bSkipChildren(false), m_bDeleteCurrent(false) {}

    Node* Current() const { return m_pCurrent; }
    // 0 at the start node.
    int Depth() const { return m_iDepth; }

    void Next()
    {
        if (!m_pCurrent)
            return;
        if (!m_bSkipChildren && !m_bDeleteCurrent && !m_pCurrent->m_children.IsEmpty())
            Push(Tree{m_pCurrent, 0});
        m_bSkipChildren = false;
        if (m_bDeleteCurrent) {
            m_bDeleteCurrent = false;
            if (m_iDepth > 0) {
                Tree& top = Top();
                const auto& siblings = top.m_pNode->m_children;
                for (int k = 0; k < siblings.Size(); ++k) {
                    if (siblings[k] == m_pCurrent) {
                        top.m_pNode->BranchDetach(m_pCurrent);
                        if (top.m_uNext >= uint32_t(k))
                            --top.m_uNext;
                        break;
                    }
                }
            }
            delete m_pCurrent;
        }
        while (m_iDepth > 0) {
            Tree& top = Top();
            const auto& children = top.m_pNode->m_children;
            // Null entries (a child the file did not hold) are stepped over, so later siblings are still visited.
            while (top.m_uNext < uint32_t(children.Size()) && !children[int(top.m_uNext)])
                ++top.m_uNext;
            if (top.m_uNext < uint32_t(children.Size())) {
                m_pCurrent = children[int(top.m_uNext)];
                ++top.m_uNext;
                return;
            }
            Pop();
        }
        m_pCurrent = nullptr;
    }

    Node* m_pCurrent;
    bool m_bSkipChildren;
    bool m_bDeleteCurrent;

private:
    // The path from the start node: its first levels in the iterator, deeper ones on the heap, so the
    // walks of a frame's models allocate nothing.
    static constexpr int kInlineDepth = 16;

    Tree& Top() { return m_iDepth <= kInlineDepth ? m_inline[m_iDepth - 1] : m_deeper[m_iDepth - kInlineDepth - 1]; }
    void Push(const Tree& tree)
    {
        if (m_iDepth < kInlineDepth)
            m_inline[m_iDepth] = tree;
        else if (m_deeper.Append(tree) < 0)
            return; // no room: the children are not visited
        ++m_iDepth;
    }
    void Pop()
    {
        --m_iDepth;
        if (m_iDepth >= kInlineDepth)
            m_deeper.Remove(m_deeper.Size() - 1);
    }

    Tree m_inline[kInlineDepth] = {}; // cleared, so copying an iterator reads no unset levels
    lArray<Tree> m_deeper;
    int m_iDepth = 0;
};

} // namespace Kelvane_lib
