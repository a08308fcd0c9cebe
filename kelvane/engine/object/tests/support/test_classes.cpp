/*
 * Implements the registered test classes and the records that three of them pass through an
 * archive. One Serialize body serves both saving and loading: a value goes out as bytes and is
 * rebuilt from the same bytes afterwards, while arrays are resized only when loading. A group
 * transfers its node part first and then its own word. The order of the calls is therefore the
 * stored format. Nodes and leaves share one counter of live objects.
 */
#include "test_classes.h"

#include "kelvane/object/loldarchive.h"

#include <cstring>

namespace Kelvane_lib::test {

L_IMPLEMENT_CLASS(lTestNode, lObject, 1, lCLSID_lTestNode);
L_IMPLEMENT_CLASS(lTestGroup, lTestNode, 0, lCLSID_lTestGroup);
L_IMPLEMENT_CLASS(lTestLeaf, lObject, 3, lCLSID_lTestLeaf);
L_IMPLEMENT_ABSTRACT_CLASS(lTestAbstract, lObject, 0, lCLSID_lTestAbstract);

namespace {

// A u32 count, checked against the bytes left before anything is allocated for it.
bool SerializeCount(lOldArchive& archive, int size, uint32_t minimumItemBytes, uint32_t& count)
{
    // The size matters only when saving; when loading, SerializeBytes overwrites these bytes and
    // count takes the stored number. The low byte comes first: 258 travels as 2, 1, 0, 0 whatever
    // the machine's byte order.
    uint8_t bytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    archive.SerializeBytes(bytes, 4);
    count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return archive.CheckCount(count, minimumItemBytes);
}

void SerializeWord(lOldArchive& archive, uint32_t& word)
{
    uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    archive.SerializeBytes(bytes, 4);
    word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

int& TestObjectsAlive()
{
    static int s_alive;
    return s_alive;
}

lTestNode::~lTestNode()
{
    --TestObjectsAlive();
    for (lTestNode* child : m_children)
        delete child;
}

void lTestNode::Serialize(lOldArchive& archive)
{
    m_iSeenVersion = archive.GetVersion();
    m_iSeenNodeVersion = archive.GetClassVersion(lTestNode::GetStaticClass());
    lString::Serialize(archive, m_name);
    SerializeWord(archive, m_uFlags);

    uint32_t count = 0;
    if (!SerializeCount(archive, m_values.Size(), 4, count))
        return;
    if (archive.IsLoading()) {
        m_values.Reset();
        if (m_values.AddDefault(int(count)) < 0)
            return;
    }
    for (float& value : m_values) {
        // The float travels as its bit pattern, so it comes back bit for bit.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        SerializeWord(archive, bits);
        std::memcpy(&value, &bits, 4);
    }

    // Every stored object takes at least a null record: 44 bytes of class record and the tag.
    if (!SerializeCount(archive, m_children.Size(), 48, count))
        return;
    if (archive.IsLoading()) {
        // The node owns its children, so they must be freed before Reset drops the only pointers
        // to them.
        for (lTestNode* child : m_children)
            delete child;
        m_children.Reset();
        if (m_children.AddDefault(int(count)) < 0)
            return;
    }
    for (lTestNode*& child : m_children)
        child = archive.SerializeOwned(child);
    m_pLink = archive.SerializeReference(m_pLink, nullptr);
}

void lTestGroup::Serialize(lOldArchive& archive)
{
    lTestNode::Serialize(archive);
    // The children just transferred can have other versions; asking again shows whether the
    // archive is back to this object's own.
    m_iVersionAfterBase = archive.GetVersion();
    m_iNodeVersionAfterBase = archive.GetClassVersion(lTestNode::GetStaticClass());
    SerializeWord(archive, m_uGroupWord);
}

void lTestLeaf::Serialize(lOldArchive& archive)
{
    SerializeWord(archive, m_uValue);
    lString::Serialize(archive, m_text);
}

} // namespace Kelvane_lib::test
