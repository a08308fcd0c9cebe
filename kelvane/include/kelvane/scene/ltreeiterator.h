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
    int Depth() const { return m_stack.Size(); }

    void Next()
    {
        if (!m_pCurrent)
            return;
        if (!m_bSkipChildren && !m_bDeleteCurrent && !m_pCurrent->m_children.IsEmpty())
            m_stack.Append(Tree{m_pCurrent, 0});
        m_bSkipChildren = false;
        if (m_bDeleteCurrent) {
            m_bDeleteCurrent = false;
            if (!m_stack.IsEmpty()) {
                Tree& top = m_stack[m_stack.Size() - 1];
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
        while (!m_stack.IsEmpty()) {
            Tree& top = m_stack[m_stack.Size() - 1];
            const auto& children = top.m_pNode->m_children;
            // Null entries (a child the file did not hold) are stepped over, so later siblings are still visited.
            while (top.m_uNext < uint32_t(children.Size()) && !children[int(top.m_uNext)])
                ++top.m_uNext;
            if (top.m_uNext < uint32_t(children.Size())) {
                m_pCurrent = children[int(top.m_uNext)];
                ++top.m_uNext;
                return;
            }
            m_stack.Remove(m_stack.Size() - 1);
        }
        m_pCurrent = nullptr;
    }

    lArray<Tree> m_stack;
    Node* m_pCurrent;
    bool m_bSkipChildren;
    bool m_bDeleteCurrent;
};

} // namespace Kelvane_lib
