// Registered classes for tests and fuzzing: a node with a name, flags, an array of floats, owned
// child nodes and one link to any object; a group node that adds a word after the node's record;
// and a leaf at class version 3.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/object/lclsid.h"
#include "kelvane/object/lobject.h"

namespace Kelvane_lib::test {

// Test objects alive now, so tests can see that a failed load frees what it made.
int& TestObjectsAlive();

inline constexpr lCLSID lCLSID_lTestNode{0x7E570001, 0x0001, 0x0001, 0x00000001, 0x7E57C1A5};
inline constexpr lCLSID lCLSID_lTestGroup{0x7E570002, 0x0002, 0x0002, 0x00000002, 0x7E57C1A5};
inline constexpr lCLSID lCLSID_lTestLeaf{0x7E570003, 0x0003, 0x0003, 0x00000003, 0x7E57C1A5};
inline constexpr lCLSID lCLSID_lTestAbstract{0x7E570004, 0x0004, 0x0004, 0x00000004, 0x7E57C1A5};

class lTestNode : public lObject {
    L_DECLARE_CLASS(lTestNode)
public:
    lTestNode() { ++TestObjectsAlive(); }
    ~lTestNode() override;
    void Serialize(lOldArchive& archive) override;

    lString m_name;
    uint32_t m_uFlags = 0;
    lArray<float> m_values;
    lArray<lTestNode*> m_children; // owned
    lObject* m_pLink = nullptr;    // not owned
    // What the archive said about the chain while this node's record was read or written.
    int32_t m_iSeenVersion = -1;
    int32_t m_iSeenNodeVersion = -1;
};

class lTestGroup : public lTestNode {
    L_DECLARE_CLASS(lTestGroup)
public:
    void Serialize(lOldArchive& archive) override;

    uint32_t m_uGroupWord = 0;
    // What the archive says after the base record, nested objects included, has been transferred.
    int32_t m_iVersionAfterBase = -1;
    int32_t m_iNodeVersionAfterBase = -1;
};

class lTestLeaf : public lObject {
    L_DECLARE_CLASS(lTestLeaf)
public:
    lTestLeaf() { ++TestObjectsAlive(); }
    ~lTestLeaf() override { --TestObjectsAlive(); }
    void Serialize(lOldArchive& archive) override;

    uint32_t m_uValue = 0;
    lString m_text;
};

// Registered without a create callback.
class lTestAbstract : public lObject {
    L_DECLARE_CLASS(lTestAbstract)
};

} // namespace Kelvane_lib::test
