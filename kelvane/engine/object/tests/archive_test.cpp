/*
 * Checks that valid archives are written byte for byte as the format says and come back as the
 * same graph. Most tests save objects to a memory stream, compare the result with bytes built by
 * hand, load it again and look at the fields or save once more. An archive is an 8 byte header and
 * then one root object, with nested objects written inside their parent's body. An object read in
 * full takes the next index in a table, and later links name it by that index. The remaining tests
 * feed in hand-made bytes to cover version chains and a bad header.
 */
#include "archive_bytes.h"
#include "kelvane/object/lclassids.h"
#include "kelvane/object/llibrary.h"
#include "kelvane/object/loldarchive.h"
#include "test_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

lClass* const kObject = lObject::GetStaticClass();
lClass* const kNode = lTestNode::GetStaticClass();
lClass* const kGroup = lTestGroup::GetStaticClass();
lClass* const kLeaf = lTestLeaf::GetStaticClass();

// The archive's constructor writes the header, so the result is a whole file even for a null root.
// The caller keeps ownership of root.
std::vector<uint8_t> Save(lObject* root)
{
    MemoryStream stream;
    lOldArchive archive(&stream, lOldArchive::kSaving);
    archive.SerializeObject(root);
    EXPECT_FALSE(archive.IsFailed());
    return stream.Bytes();
}

// The cast holds because Load is given T's class and returns null for a root that is not a T. The
// caller owns the result.
template <class T>
std::unique_ptr<T> LoadAs(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    lObject* root = lObject::Load(T::GetStaticClass(), &stream);
    return std::unique_ptr<T>(static_cast<T*>(root));
}

// A root group with one float, one child whose link points back at the root, and a link to the child:
// the child is written in full once and then as a reference.
struct SampleGraph {
    lTestGroup root;
    // It must be on the heap, because the root's child list owns it; the two links own nothing.
    lTestNode* child = new lTestNode();
    SampleGraph()
    {
        root.m_name = "root";
        root.m_uFlags = 7;
        root.m_values.Append(1.5f);
        root.m_uGroupWord = 9;
        child->m_name = "a";
        child->m_pLink = &root;
        root.m_children.Append(child);
        root.m_pLink = child;
    }
    // The root takes index 0 before its body is written and the child takes index 1. The child's
    // link is therefore a reference to 0, and the root's link, which comes after its children, a
    // reference to 1.
    static ArchiveBytes Expected()
    {
        ArchiveBytes b;
        b.Header().New(kGroup);
        b.Str("root").U32(7).U32(1).F32(1.5f).U32(1);
        b.New(kNode).Str("a").U32(0).U32(0).U32(0).Ref(kGroup, 0);
        b.Ref(kNode, 1).U32(9);
        return b;
    }
};

} // namespace

TEST(OldArchive, NullObjectIsFortyEightBytes)
{
    const std::vector<uint8_t> bytes = Save(nullptr);
    // The null object is the record of lObject with a zero tag: 4 for the version, 16 for the id,
    // 4 for the chain length, 20 for the single chain entry and 4 for the tag.
    ASSERT_EQ(bytes.size(), 8u + 48u);
    EXPECT_EQ(bytes, ArchiveBytes().Header().Null().bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "LARC");

    MemoryStream stream(bytes);
    EXPECT_EQ(lObject::Load(nullptr, &stream), nullptr);
    // A failed load gives null as well, so the position is checked to show that the whole object
    // was read.
    EXPECT_EQ(stream.Tell(), int32_t(bytes.size()));
}

TEST(OldArchive, GraphIsWrittenExactlyAndReadsBack)
{
    SampleGraph graph;
    const std::vector<uint8_t> bytes = Save(&graph.root);
    EXPECT_EQ(bytes, SampleGraph::Expected().bytes);
    // The writer's chain is restored around the nested child, whose class version differs.
    EXPECT_EQ(graph.root.m_iVersionAfterBase, 0);

    auto loaded = LoadAs<lTestGroup>(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_name, "root");
    EXPECT_EQ(loaded->m_uFlags, 7u);
    ASSERT_EQ(loaded->m_values.Size(), 1);
    EXPECT_EQ(loaded->m_values[0], 1.5f);
    EXPECT_EQ(loaded->m_uGroupWord, 9u);
    ASSERT_EQ(loaded->m_children.Size(), 1);
    lTestNode* child = loaded->m_children[0];
    EXPECT_EQ(child->m_name, "a");
    // The link must lead to the new root, not to the one that was saved.
    EXPECT_EQ(child->m_pLink, loaded.get());
    EXPECT_EQ(loaded->m_pLink, child);
    EXPECT_EQ(Save(loaded.get()), bytes);
}

TEST(OldArchive, SerialiserSeesItsOwnChainAfterNestedObjects)
{
    // The file records lTestNode at version 5 in the root's chain (only a record's own version is
    // checked); the nested child records version 1.
    ArchiveBytes b;
    // The group's own version is 0, as in the code, while its chain claims 5 for lTestNode.
    b.Header().Record(kGroup, 0, {{0, kGroup}, {5, kNode}, {0, kObject}}).U32(2);
    b.Str("").U32(0).U32(0).U32(1);
    b.New(kNode).Str("").U32(0).U32(0).U32(0).Null();
    b.Null().U32(0);
    auto loaded = LoadAs<lTestGroup>(b.bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_iSeenNodeVersion, 5);
    EXPECT_EQ(loaded->m_children[0]->m_iSeenNodeVersion, 1);
    // The node part of the root asks for its version again after its child was read. Without
    // restoring the chain it would get the child's 1 in place of 5.
    EXPECT_EQ(loaded->m_iNodeVersionAfterBase, 5);
    EXPECT_EQ(loaded->m_iVersionAfterBase, 0);
    EXPECT_EQ(loaded->m_children[0]->m_iSeenVersion, 1);
}

TEST(OldArchive, Strings)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> stored;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"abc", {3, 0, 0, 0, 'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        {
            lOldArchive archive(&stream, lOldArchive::kSaving);
            lString text(c.text);
            EXPECT_TRUE(lString::Serialize(archive, text));
        }
        // The first 8 bytes are the header, which the string itself has no part in.
        EXPECT_EQ(std::vector<uint8_t>(stream.Bytes().begin() + 8, stream.Bytes().end()), c.stored) << c.text;

        // Back to the start and not to byte 8, since the loading archive reads the header again.
        stream.Seek(0, lSeek_Begin);
        lOldArchive archive(&stream, lOldArchive::kLoading);
        // The string starts with text so that loading an empty one has to clear it.
        lString text("something else");
        EXPECT_TRUE(lString::Serialize(archive, text));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.Length(), int(std::strlen(c.text)));
        EXPECT_EQ(text.CStr()[text.Length()], '\0');
    }
}

TEST(OldArchive, ClassRecordsTravelAsClasses)
{
    lTestNode node;
    node.m_pLink = lTestLeaf::GetStaticClass();
    const std::vector<uint8_t> bytes = Save(&node);
    ArchiveBytes expected;
    expected.Header().New(kNode).Str("").U32(0).U32(0).U32(0);
    expected.Record(lClass::GetStaticClass()).Record(kLeaf);
    EXPECT_EQ(bytes, expected.bytes);
    auto loaded = LoadAs<lTestNode>(bytes);
    ASSERT_NE(loaded, nullptr);
    // A class link resolves to the registered record itself; no new object is made and nobody has
    // to free it.
    EXPECT_EQ(loaded->m_pLink, kLeaf);
}

TEST(OldArchive, BadHeaderIsReportedAndStillRead)
{
    ArchiveBytes b;
    // Both header words are wrong, yet they have the right size, so the root after them is still
    // found.
    b.U32(0x12345678).U32(3).New(kLeaf).U32(42).Str("hi");
    testing::internal::CaptureStdout();
    auto leaf = LoadAs<lTestLeaf>(b.bytes);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "BAD ARCHIVE\nBAD ARCHIVE\n");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->m_uValue, 42u);
    EXPECT_EQ(leaf->m_text, "hi");
}

TEST(OldArchive, CoreClassesWithEmptyRecordsRoundTrip)
{
    for (lClass* cls : {lLibrary::GetStaticClass(), lClassMetaData::GetStaticClass()}) {
        std::unique_ptr<lObject> object(lClass::CreateObject(cls));
        const std::vector<uint8_t> bytes = Save(object.get());
        // These classes store no body: the bytes end right after the tag.
        EXPECT_EQ(bytes, ArchiveBytes().Header().New(cls).bytes) << cls->GetName();
        MemoryStream stream(bytes);
        std::unique_ptr<lObject> loaded(lObject::Load(cls, &stream));
        ASSERT_NE(loaded, nullptr) << cls->GetName();
        EXPECT_EQ(loaded->GetClass(), cls);
        // Load creates objects without naming a library, and such objects fall to the transient
        // one.
        EXPECT_EQ(loaded->GetOwner(), lLibrary::GetTransient());
    }
}

TEST(OldArchive, ReadsFromAStreamThatCannotSeek)
{
    SampleGraph graph;
    MemoryStream stream(Save(&graph.root));
    MemoryPipe pipe(stream);
    std::unique_ptr<lObject> loaded(lObject::Load(nullptr, &pipe));
    ASSERT_NE(loaded, nullptr);
    // The second save compares the whole graph at once, links included.
    EXPECT_EQ(Save(loaded.get()), SampleGraph::Expected().bytes);
}
