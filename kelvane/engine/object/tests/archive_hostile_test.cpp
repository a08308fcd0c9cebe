// Archives we did not write: damaged, truncated, stale or built to break the reader.
#include "archive_bytes.h"
#include "kelvane/iff/liff.h"
#include "kelvane/object/loldarchive.h"
#include "test_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// A group's chain is lTestGroup, lTestNode, lObject and a leaf's is lTestLeaf, lObject, so a group
// may stand where a node is expected and a leaf may not.
lClass* const kObject = lObject::GetStaticClass();
lClass* const kNode = lTestNode::GetStaticClass();
lClass* const kGroup = lTestGroup::GetStaticClass();
lClass* const kLeaf = lTestLeaf::GetStaticClass();

// Raw memory is checked by the sanitizer build; here the objects a load made are counted.
int LiveAllocations() { return TestObjectsAlive(); }

// The caller owns root and has to delete it; root is null when the load failed or the archive
// holds a null object, and log tells the two apart.
struct LoadResult {
    lObject* root;
    std::string log;
};

// Loads from a copy in memory and gathers what the reader prints to stdout. A null expected class
// accepts a root of any class. Only one stdout capture can be open at a time, so don't call this
// between another CaptureStdout and its GetCapturedStdout.
LoadResult LoadLogged(const std::vector<uint8_t>& bytes, const lClass* expected = nullptr)
{
    MemoryStream stream(bytes);
    testing::internal::CaptureStdout();
    lObject* root = lObject::Load(expected, &stream);
    return {root, testing::internal::GetCapturedStdout()};
}

// A node whose body throws while it is read, as a serialiser of chunked data would.
constexpr lCLSID kThrowingNodeId{0x7E57BEEF, 1, 1, 1, 1};

struct ThrowingNode : lTestNode {
    L_DECLARE_CLASS(ThrowingNode)
public:
    void Serialize(lOldArchive& archive) override
    {
        // The throw comes after the class record and tag were read but before any of the body, so
        // the object exists, half loaded, when the exception leaves the serialiser.
        if (archive.IsLoading())
            throw lIFFException(lIFFError_BadFormat);
    }
};
L_IMPLEMENT_CLASS(ThrowingNode, lTestNode, 0, kThrowingNodeId);

// A root node (empty name, flags, no values) with the given children, then a null link.
ArchiveBytes NodeWithChildren(const ArchiveBytes& children, uint32_t count)
{
    // The count is written as given and not derived from the bytes, so it has to match the number
    // of objects in children. The children must come without a header, since this one writes it.
    ArchiveBytes b;
    b.Header().New(kNode).Str("").U32(0).U32(0).U32(count).Append(children);
    return b.Null();
}

// A complete childless node for use inside another object, hence no header. It takes 132 bytes: 64
// for the record with its two chain entries, 4 for the tag, 16 for four zero words and 48 for the
// null link.
ArchiveBytes EmptyNode() { return ArchiveBytes().New(kNode).Str("").U32(0).U32(0).U32(0).Null(); }

} // namespace

TEST(OldArchiveHostile, ReferenceOfTheWrongClassGivesNull)
{
    // The root's link says lTestLeaf but index 0 is the root group itself.
    ArchiveBytes b;
    // After the tag come the name, flags, value count and child count, then the link and the
    // group's own word. The 5 at the end shows whether the reader consumed the whole refused
    // reference, index included.
    b.Header().New(kGroup).Str("g").U32(0).U32(0).U32(0).Ref(kLeaf, 0).U32(5);
    const LoadResult result = LoadLogged(b.bytes);
    std::unique_ptr<lObject> root(result.root);
    ASSERT_NE(root, nullptr);
    auto* group = static_cast<lTestGroup*>(root.get());
    EXPECT_EQ(group->m_pLink, nullptr);
    EXPECT_EQ(group->m_uGroupWord, 5u); // still in step after the refused reference
    EXPECT_NE(result.log.find("Error deserialising object reference, expecting Kelvane_lib::lTestLeaf, got "
                              "Kelvane_lib::lTestGroup\n"
                              "Reference index = 0\n-- Reference table\n  0 : "),
              std::string::npos)
        << result.log;
    // The log is searched in two pieces because the text between the table index and the class
    // name is not compared.
    EXPECT_NE(result.log.find(", Kelvane_lib::lTestGroup\n-- end\nError deserialising object reference, see log"),
              std::string::npos)
        << result.log;
}

TEST(OldArchiveHostile, ReferenceOutsideTheTableGivesNull)
{
    ArchiveBytes b;
    // The root is the only object read so far, so the table holds index 0 alone and 7 lies past
    // its end. That costs the link but not the load.
    b.Header().New(kNode).Str("").U32(0).U32(0).U32(0).Ref(kNode, 7);
    const LoadResult result = LoadLogged(b.bytes);
    std::unique_ptr<lObject> root(result.root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<lTestNode*>(root.get())->m_pLink, nullptr);
}

// Every cut of a valid archive fails cleanly and frees what was read.
TEST(OldArchiveHostile, TruncatedArchiveGivesNullAndFreesThePartialGraph)
{
    ArchiveBytes children;
    // The second child is a group named "deep" with flags 1, two floats and one child of its own.
    // Its link goes back to index 0, the root still being read, so cuts fall inside strings,
    // arrays, nested objects and a reference.
    children.Append(EmptyNode()).New(kGroup).Str("deep").U32(1).U32(2).F32(1).F32(2).U32(1);
    children.Append(EmptyNode()).Ref(kNode, 0).U32(3);
    const std::vector<uint8_t> full = NodeWithChildren(children, 2).bytes;
    {
        // The uncut bytes must load first; otherwise the cuts below could fail because the sample
        // itself is wrong.
        const LoadResult whole = LoadLogged(full);
        ASSERT_NE(whole.root, nullptr) << whole.log;
        delete whole.root;
    }
    const int live = LiveAllocations();
    // Cut 0 is an empty stream and the last cut lacks one byte of the root's null link, when
    // nearly the whole graph has been built and has to be freed.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const LoadResult result = LoadLogged(std::vector<uint8_t>(full.begin(), full.begin() + cut));
        EXPECT_EQ(result.root, nullptr) << cut;
        EXPECT_NE(result.log.find("lObject::Load: The archive is damaged\n"), std::string::npos) << cut;
        EXPECT_EQ(LiveAllocations(), live) << cut;
    }
}

// Each of these stops the reader: the load gives null, frees what was read and logs why.
TEST(OldArchiveHostile, DamagedArchivesFail)
{
    // The last two arguments are the low half and then the high half of the final eight bytes, so
    // this id prints as ending in 090A0B0C0D0E0F10.
    const lCLSID unknown(0x01020304, 0x0506, 0x0708, 0x0D0E0F10, 0x090A0B0C);
    // The log text is a fragment to be found anywhere in the output. A null expected class lets
    // any root through, so that a case fails for its own reason.
    struct Case {
        const char* name;
        ArchiveBytes bytes;
        const char* log;
        const lClass* expected = nullptr;
    };
    ArchiveBytes unknownRoot;
    unknownRoot.Header().U32(0).Id(unknown).U32(0).U32(2);
    ArchiveBytes staleLeaf;
    // The body is well formed, a value and a string, so the version is the one thing that can stop
    // this load: the file says 2 and the code has 3.
    staleLeaf.Header().Record(kLeaf, 2, {{2, kLeaf}, {0, kObject}}).U32(2).U32(1).Str("x");
    ArchiveBytes unknownChild = NodeWithChildren(ArchiveBytes().U32(0).Id(unknown).U32(0).U32(2), 1);
    ArchiveBytes longChain;
    // A chain entry is a 4 byte version and a 16 byte id, so 0x10000000 entries would need
    // 5368709120 bytes. The count must be refused before room is made for it.
    longChain.Header().U32(1).Id(*kNode->GetCLSID()).U32(0x10000000);
    ArchiveBytes longString;
    // As a signed int this length is -16, so lString::Serialize has to check it before passing
    // int(length) to create.
    longString.Header().New(kLeaf).U32(0).U32(0xFFFFFFF0u);
    ArchiveBytes manyValues;
    // 0x40000000 floats of 4 bytes make exactly 2^32, which is 0 in 32 bits; the size test must
    // not be done on a wrapped product.
    manyValues.Header().New(kNode).Str("").U32(0).U32(0x40000000u).F32(1);
    ArchiveBytes badTag;
    badTag.Header().Record(kNode).U32(7);
    ArchiveBytes abstractObject;
    abstractObject.Header().New(lTestAbstract::GetStaticClass());
    // A class is stored as the record of lClass followed by the record of the class meant, with no
    // tag. That form is good for a link but not for a child, which must be a new object.
    ArchiveBytes classInOwnedSlot =
        NodeWithChildren(ArchiveBytes().Record(lClass::GetStaticClass()).Record(kNode), 1);
    ArchiveBytes leafInOwnedSlot = NodeWithChildren(ArchiveBytes().New(kLeaf).U32(1).Str(""), 1);
    ArchiveBytes newObjectAsLink;
    newObjectAsLink.Header().New(kNode).Str("").U32(0).U32(0).U32(0).New(kLeaf).U32(1).Str("");

    const Case cases[] = {
        {"unknown root class", unknownRoot,
         "Unknown class in archive, 'lCLSID<0x01020304,0x0506,0x0708,0x090A0B0C0D0E0F10>'\nUnknownClass\n"},
        {"version the code cannot read", staleLeaf,
         "Kelvane_lib::lTestLeaf: file version v2, code version v3, object doesn't support old versions\n"},
        {"unknown class inside", unknownChild, "UnknownClass\n"},
        {"class chain longer than the file", longChain, "268435456 items of 20 bytes cannot be in the"},
        {"string longer than the file", longString, "4294967280 items of 1 bytes cannot be in the"},
        {"array longer than the file", manyValues, "1073741824 items of 4 bytes cannot be in the"},
        {"unknown tag", badTag, "Unknown object tag\n"},
        {"object of a class that cannot be created", abstractObject, "Cannot create an object of Kelvane_lib::lTestAbstract"},
        {"class record in an owned slot", classInOwnedSlot, "A class record where an object was expected"},
        {"object of another class in an owned slot", leafInOwnedSlot,
         "A Kelvane_lib::lTestLeaf where a Kelvane_lib::lTestNode was expected"},
        {"new object where only a reference may stand", newObjectAsLink, "A new object stands where only a reference"},
        {"root of another class than asked for", ArchiveBytes().Header().Append(EmptyNode()), "Root is Kelvane_lib::lTestNode, expecting Kelvane_lib::lTestLeaf", kLeaf},
    };
    // The baseline is taken once, so an object leaked by one case also fails the cases after it.
    const int live = LiveAllocations();
    for (const Case& c : cases) {
        const LoadResult result = LoadLogged(c.bytes.bytes, c.expected);
        EXPECT_EQ(result.root, nullptr) << c.name;
        EXPECT_NE(result.log.find(c.log), std::string::npos) << c.name << "\n" << result.log;
        EXPECT_EQ(LiveAllocations(), live) << c.name;
    }
}

// A child stored as a reference to its own ancestor would be freed twice by its owners.
TEST(OldArchiveHostile, OwnedSlotRefusesAReference)
{
    // Index 0 already resolves while the root's children are read, because an object enters the
    // table before its body. The slot itself therefore has to turn the reference down.
    const LoadResult result = LoadLogged(NodeWithChildren(ArchiveBytes().Ref(kNode, 0), 1).bytes);
    EXPECT_EQ(result.root, nullptr);
    EXPECT_NE(result.log.find("An object already read stands where a new one is owned"), std::string::npos);
}

TEST(OldArchiveHostile, NestingDeeperThanTheLimitFails)
{
    // Each level is a node with one child; the innermost has none.
    auto chain = [](int depth) {
        // Children precede the link in a node's body, so the null links of the outer nodes follow
        // the innermost node, from the inside out. A depth of 3 gives two open nodes, one empty
        // node and two null links.
        ArchiveBytes b;
        b.Header();
        for (int i = 0; i < depth - 1; ++i)
            b.New(kNode).Str("").U32(0).U32(0).U32(1);
        b.Append(EmptyNode());
        for (int i = 0; i < depth - 1; ++i)
            b.Null();
        return b.bytes;
    };
    // The innermost node's null link is one level deeper than the node itself.
    const LoadResult fits = LoadLogged(chain(lOldArchive::kMaxDepth - 1));
    EXPECT_NE(fits.root, nullptr) << fits.log;
    delete fits.root;
    const int live = LiveAllocations();
    const LoadResult deep = LoadLogged(chain(lOldArchive::kMaxDepth + 10));
    EXPECT_EQ(deep.root, nullptr);
    EXPECT_NE(deep.log.find("nested too deeply"), std::string::npos);
    EXPECT_EQ(LiveAllocations(), live);
}

TEST(OldArchiveHostile, ExceptionFromASerialiserFreesThePartialGraph)
{
    const int live = LiveAllocations();
    // The second child throws after the first has been read.
    const ArchiveBytes b = NodeWithChildren(ArchiveBytes().Append(EmptyNode()).New(ThrowingNode::GetStaticClass()), 2);
    // The exception must not escape from Load, which turns it into a null result and a log line.
    const LoadResult result = LoadLogged(b.bytes);
    EXPECT_EQ(result.root, nullptr);
    // Only the end of the log is compared, as other text may come before it.
    EXPECT_EQ(result.log.substr(result.log.size() - std::string("lObject::Load: Bad format IFF\n").size()),
              "lObject::Load: Bad format IFF\n");
    EXPECT_EQ(LiveAllocations(), live);
}

TEST(OldArchiveHostile, AfterAFailureReadsGiveZeroBytes)
{
    ArchiveBytes b;
    // The archive's constructor takes the 8 header bytes, which leaves 4 for the read of 8 below.
    b.Header().U32(5);
    MemoryStream stream(b.bytes);
    testing::internal::CaptureStdout();
    lOldArchive archive(&stream, lOldArchive::kLoading);
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(archive.SerializeBytes(buffer, 8), 4);
    EXPECT_TRUE(archive.IsFailed());
    // The bytes that were there are kept and the rest of the buffer is cleared, so a caller that
    // ignores the count sees zeros and not its old contents.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
    buffer[0] = 9;
    EXPECT_EQ(archive.SerializeBytes(buffer, 2), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(archive.SerializeObject(nullptr), nullptr);
    // Once the archive has failed even a count of zero is refused, so a loop guarded by CheckCount
    // stops at once.
    EXPECT_FALSE(archive.CheckCount(0, 1));
    testing::internal::GetCapturedStdout();
}

TEST(OldArchiveHostile, LoadFileOfAMissingFileIsNull)
{
    EXPECT_EQ(lObject::LoadFile(nullptr, "/nonexistent/dir/file.scn"), nullptr);
}
