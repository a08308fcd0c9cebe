/*
 * Checks the class registry that archives rely on: ids and versions, lookup by id, derivation,
 * object creation and ownership by libraries. Class records exist before main and sit on one
 * linked list, which FindByCLSID and GetFirst give access to. CreateObject goes through
 * ClassConstructor, which allocates memory with an owner noted for it and then runs the class's
 * constructor. The list of libraries and the count of unnamed objects are shared by the whole
 * program, so the tests compare them with values taken beforehand.
 */
#include "kelvane/object/lclassids.h"
#include "kelvane/object/llibrary.h"
#include "kelvane/object/lobject.h"
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"
#include "test_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Gives the 16 bytes in the order an archive stores them, as upper-case pairs separated by spaces,
// to match the table below.
std::string Hex(const lCLSID& id)
{
    uint8_t b[16];
    id.ToBytes(b);
    std::string out;
    // Room for a space, two digits and the NUL.
    char text[4];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(text, sizeof text, i ? " %02X" : "%02X", b[i]);
        out += text;
    }
    return out;
}

constexpr lCLSID kThrowingObjectId{0x7E57DEAD, 1, 1, 1, 1};

struct ThrowingObject : lObject {
    L_DECLARE_CLASS(ThrowingObject)
public:
    // By the time this runs the memory has been allocated, so whoever creates the object has to
    // give it back before passing the exception on.
    ThrowingObject() { throw std::runtime_error("constructor failed"); }
};
L_IMPLEMENT_CLASS(ThrowingObject, lObject, 0, kThrowingObjectId);

} // namespace

// The ids and versions that archives store, as the table of classes gives them.
TEST(ClassRegistry, ClassIdTable)
{
    // The parent is named without its namespace, and "none" stands for a class without one. The id
    // and version constant come from the header, the other columns are written out by hand to
    // check them.
    struct Row {
        const char* name;
        const char* parent;
        int32_t version;
        bool creatable;
        const char* storedBytes;
        lCLSID id;
        int32_t versionConstant;
    };
    const Row rows[] = {
        {"lObject", "none", 0, false, "7A CB 69 F3 2E 88 68 42 94 BC 82 17 F8 6F 47 5B", lCLSID_lObject, lClassVersion_lObject},
        {"lClass", "none", 0, false, "BF DC DA 56 61 76 FE 4F 9D 53 1D D8 D1 58 1E 13", lCLSID_lClass, lClassVersion_lClass},
        {"lClassMetaData", "lObject", 0, true, "0C B1 6E 58 67 7E C8 49 BA 5C 1A EB 4A 2A D7 E8", lCLSID_lClassMetaData, lClassVersion_lClassMetaData},
        {"lLibrary", "lObject", 0, true, "F6 32 62 B6 FE AB 68 48 AE 4E 9E 73 B2 44 2C 92", lCLSID_lLibrary, lClassVersion_lLibrary},
        {"lmGeom", "lObject", 0, false, "E7 76 79 EF A4 07 63 4E B6 33 86 0B 9A 3A EE EE", lCLSID_lmGeom, lClassVersion_lmGeom},
        {"lAnimNode", "lObject", 0, true, "DD 18 B8 59 8C 72 E2 49 98 F0 07 3E 5E A1 0E D2", lCLSID_lAnimNode, lClassVersion_lAnimNode},
        {"lSceneNode", "lObject", 2, false, "F8 5E 96 8A 86 E4 CE 4B 84 33 C6 C5 5D A0 D3 30", lCLSID_lSceneNode, lClassVersion_lSceneNode},
        {"lSceneNull", "lSceneNode", 0, true, "DB 7E 77 C0 E4 75 6E 4B A7 5A 21 2E 47 8F E2 62", lCLSID_lSceneNull, lClassVersion_lSceneNull},
        {"lSceneGroup", "lSceneNull", 0, true, "EC 62 41 A0 D4 89 AD 44 AC B4 1F 38 DB 06 8F 99", lCLSID_lSceneGroup, lClassVersion_lSceneGroup},
        {"lSceneDummy", "lSceneNull", 0, true, "35 87 B1 E8 1F 23 2A 4F B3 A6 AE 98 19 81 A4 6A", lCLSID_lSceneDummy, lClassVersion_lSceneDummy},
        {"lSceneBone", "lSceneNull", 0, true, "BD 27 15 61 14 F1 C3 42 A3 71 E9 37 76 79 C9 51", lCLSID_lSceneBone, lClassVersion_lSceneBone},
        {"lSceneShape", "lSceneNode", 0, true, "BA 16 CA 4B E8 A5 D1 4E B6 DD 1C E0 A8 86 FE 29", lCLSID_lSceneShape, lClassVersion_lSceneShape},
        {"lSceneCamera", "lSceneNode", 0, true, "F2 CD 6D F0 55 67 79 43 AA F0 F1 85 9D CD 1E 1E", lCLSID_lSceneCamera, lClassVersion_lSceneCamera},
        {"lSceneLight", "lSceneNode", 0, true, "6D E0 2A 6E 55 B1 63 4C A6 E2 02 51 35 A7 04 E9", lCLSID_lSceneLight, lClassVersion_lSceneLight},
        {"lSceneMesh", "lSceneNode", 0, true, "9E E9 8C 88 80 3A D6 47 AC FE D7 1F 83 DE FD 79", lCLSID_lSceneMesh, lClassVersion_lSceneMesh},
        {"lmBoxGeom", "lmGeom", 0, true, "F5 96 FF D7 87 90 9F 4A 84 09 0F B2 04 D4 5B 9A", lCLSID_lmBoxGeom, lClassVersion_lmBoxGeom},
        {"lObbTree", "lObject", 0, true, "DA 5E 4F 70 DA A2 FD 45 A7 DF BC AD 5F 5C FF 6E", lCLSID_lObbTree, lClassVersion_lObbTree},
        {"lmSphereGeom", "lmGeom", 0, true, "27 F8 75 D7 FC 5C D3 43 B0 30 D4 44 CD 27 F8 1A", lCLSID_lmSphereGeom, lClassVersion_lmSphereGeom},
        {"lmCapsuleGeom", "lmGeom", 0, true, "43 66 C9 B7 A0 66 98 4C B9 F1 BF C5 3E FD 27 2F", lCLSID_lmCapsuleGeom, lClassVersion_lmCapsuleGeom},
        {"lmPlaneGeom", "lmGeom", 0, true, "FA ED 2B C6 0A 5D 2E 46 95 E9 D4 67 35 78 87 46", lCLSID_lmPlaneGeom, lClassVersion_lmPlaneGeom},
        {"lmRayGeom", "lmGeom", 0, true, "5B AA 09 66 F4 1A 62 46 AC E4 37 21 AD 21 AC 72", lCLSID_lmRayGeom, lClassVersion_lmRayGeom},
        {"lMeshGeom", "lmGeom", 0, true, "73 F5 9A 82 23 61 4F 4C 85 1A 0D B0 13 EA 3C 63", lCLSID_lMeshGeom, lClassVersion_lMeshGeom},
        {"lmCompositeGeom", "lmGeom", 0, true, "6A 47 08 2D EF C6 1C 41 9E 9A B5 E4 13 12 5C F0", lCLSID_lmCompositeGeom, lClassVersion_lmCompositeGeom},
        {"lmOffsetGeom", "lmGeom", 0, true, "51 BE 21 B1 3C 3F E8 43 85 50 1B C1 FB 0D 35 5B", lCLSID_lmOffsetGeom, lClassVersion_lmOffsetGeom},
        {"lmCylinderGeom", "lmGeom", 0, true, "7E 84 20 EC C4 D0 B7 4A A6 C4 EF D4 50 DB 66 00", lCLSID_lmCylinderGeom, lClassVersion_lmCylinderGeom},
    };
    // Counts the rows that had a record, so that the checks inside the loop cannot all be skipped
    // unnoticed.
    int registered = 0;
    for (const Row& row : rows) {
        // Ids and version constants can be compared for every row, whether or not the class is
        // linked in.
        EXPECT_EQ(Hex(row.id), row.storedBytes) << row.name;
        EXPECT_EQ(row.versionConstant, row.version) << row.name;
        uint8_t bytes[16];
        row.id.ToBytes(bytes);
        // Reading the stored bytes back must give the same id, or an archive could not find the
        // class it names.
        EXPECT_TRUE(lCLSID::FromBytes(bytes) == row.id) << row.name;

        // Classes of modules linked into this program are checked against the rest of the row.
        lClass* cls = lClass::FindByCLSID(row.id);
        // A class whose module is not linked into this program has no record, and that is no
        // failure.
        if (!cls)
            continue;
        ++registered;
        EXPECT_EQ(std::string(cls->GetName()), std::string("Kelvane_lib::") + row.name);
        EXPECT_EQ(cls->GetVersion(), row.version) << row.name;
        EXPECT_EQ(cls->CanCreate(), row.creatable) << row.name;
        // lObject and lClass are both roots with a null parent, so the name is fetched only after
        // a check.
        const std::string parent = cls->GetParent() ? cls->GetParent()->GetName() : "none";
        EXPECT_EQ(parent, std::string(row.parent) == "none" ? "none" : "Kelvane_lib::" + std::string(row.parent))
            << row.name;
    }
    EXPECT_GE(registered, 4); // the object module's own classes register before main
    // The first three fields are stored low byte first and the last eight bytes high byte first:
    // 0xF369CB7A becomes 7A CB 69 F3, while 0x94BC8217 stays 94 BC 82 17. The fifth argument holds
    // the earlier four of those eight bytes, so it comes after the fourth here but before it in
    // the file.
    const lCLSID expected(0xF369CB7A, 0x882E, 0x4268, 0xF86F475B, 0x94BC8217);
    EXPECT_TRUE(lCLSID_lObject == expected);
}

TEST(ClassRegistry, FindByCLSID)
{
    // An id that no class registered gives null and not an error; the archive reader turns that
    // into its own message.
    EXPECT_EQ(lClass::FindByCLSID(lCLSID()), nullptr);
    EXPECT_EQ(lClass::FindByCLSID(lCLSID(1, 2, 3, 4, 5)), nullptr);
    EXPECT_EQ(lClass::FindByCLSID(lCLSID_lObject), lObject::GetStaticClass());
    EXPECT_EQ(lClass::FindByCLSID(lCLSID_lClass), lClass::GetStaticClass());
    EXPECT_EQ(lClass::FindByCLSID(lCLSID_lTestGroup), lTestGroup::GetStaticClass());

    // Each record is on the list exactly once.
    int objectRecords = 0, groupRecords = 0;
    for (lClass* c = lClass::GetFirst(); c; c = c->GetNext()) {
        // Adds 1 for each match, so a record linked twice would show as 2.
        objectRecords += c == lObject::GetStaticClass();
        groupRecords += c == lTestGroup::GetStaticClass();
    }
    EXPECT_EQ(objectRecords, 1);
    EXPECT_EQ(groupRecords, 1);
}

TEST(ClassRegistry, KindAndDerivation)
{
    lTestGroup group;
    struct Case {
        const lClass* cls;
        bool expected;
    };
    // A null class stands for any class, which is why Load accepts null as the expected class.
    // lClass is false because it is a root of its own and not an ancestor of the group.
    const Case cases[] = {
        {nullptr, true},
        {lTestGroup::GetStaticClass(), true},
        {lTestNode::GetStaticClass(), true},
        {lObject::GetStaticClass(), true},
        {lTestLeaf::GetStaticClass(), false},
        {lClass::GetStaticClass(), false},
    };
    for (const Case& c : cases) {
        const char* name = c.cls ? c.cls->GetName() : "null";
        EXPECT_EQ(group.IsKindOf(c.cls), c.expected) << name;
        EXPECT_EQ(lTestGroup::GetStaticClass()->IsDerivedFrom(c.cls), c.expected) << name;
    }
    // Derivation goes one way only: a node is not a group.
    EXPECT_FALSE(lTestNode::GetStaticClass()->IsDerivedFrom(lTestGroup::GetStaticClass()));
    EXPECT_EQ(group.GetClass(), group.GetRuntimeClass());
    // A class record is itself an object, and its class is lClass. That is what lets an archive
    // store a class where a link is expected.
    EXPECT_TRUE(lClass::GetStaticClass()->IsKindOf(lClass::GetStaticClass()));
    EXPECT_EQ(lTestGroup::GetStaticClass()->GetSize(), int32_t(sizeof(lTestGroup)));
}

TEST(ClassRegistry, CreateObject)
{
    EXPECT_EQ(lClass::CreateObject(nullptr), nullptr);
    // Taken after the call with null, so just the three classes below count towards the
    // difference.
    const int asserts = lPlatform_AssertCount();
    for (lClass* cls : {lObject::GetStaticClass(), lClass::GetStaticClass(), lTestAbstract::GetStaticClass()}) {
        // None of these can be created, and each attempt raises one assert and returns null; the
        // asserts are counted here and do not end the program.
        EXPECT_EQ(lClass::CreateObject(cls), nullptr) << cls->GetName();
    }
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 3);
    EXPECT_NE(std::string(lPlatform_AssertLastText()).find("ClassConstructor"), std::string::npos);

    lObject* object = lClass::CreateObject(lTestGroup::GetStaticClass());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClass(), lTestGroup::GetStaticClass());
    EXPECT_STREQ(object->GetName(), "");
    // The caller owns what CreateObject returns and frees it with a plain delete.
    delete object;

    // The memory goes back (the sanitizer build checks) and the exception passes on.
    EXPECT_THROW(lClass::CreateObject(ThrowingObject::GetStaticClass()), std::runtime_error);
}

TEST(ClassRegistry, OwnerOfAllocatedObjects)
{
    lLibrary* transient = lLibrary::GetTransient();
    ASSERT_NE(transient, nullptr);
    // The transient library is where objects without a library go, so it has no owner itself.
    EXPECT_EQ(transient->GetOwner(), nullptr);
    EXPECT_EQ(lLibrary::GetTransient(), transient);

    // Declared before the objects it will own, so it outlives them.
    lLibrary own;
    struct Case {
        const char* label;
        lLibrary* library;
        const char* name;
        lLibrary* owner;
        int unnamed;
    };
    // Without a library the owner is the transient one, except for the name "Transient", which
    // gives no owner at all. With a library given, that name is like any other. The unnamed count
    // goes up by 1 when neither a library nor a name is passed.
    const Case cases[] = {
        {"no library, Transient", nullptr, "Transient", nullptr, 0},
        {"no library, other name", nullptr, "thing", transient, 0},
        {"no library, no name", nullptr, nullptr, transient, 1},
        {"a library", &own, "Transient", &own, 0},
    };
    lClass* cls = lTestLeaf::GetStaticClass();
    for (const Case& c : cases) {
        // The count belongs to the class and keeps growing, so only the difference over one call
        // is meaningful.
        const int unnamed = cls->GetUnnamedCount();
        lObject* object = lClass::ClassConstructor(cls, c.library, c.name);
        ASSERT_NE(object, nullptr) << c.label;
        EXPECT_EQ(object->GetOwner(), c.owner) << c.label;
        // The name passed in steers the choice of owner but does not become the object's name.
        EXPECT_STREQ(object->GetName(), "") << c.label;
        EXPECT_EQ(cls->GetUnnamedCount() - unnamed, c.unnamed) << c.label;
        delete object;
    }

    // AllocateObject followed by the caller's own construction.
    void* memory = lClass::AllocateObject(cls, &own, "x");
    // The owner was noted when the memory was allocated, and the constructor picks it up. The
    // global placement new builds in that memory without allocating again.
    lTestLeaf* placed = ::new (memory) lTestLeaf();
    EXPECT_EQ(placed->GetOwner(), &own);
    // Destruction and release are two steps here, in this order, because the caller constructed
    // the object in memory it got separately.
    placed->~lTestLeaf();
    lPlatform_MemFree(memory);

    lTestLeaf plain;
    // An object on the stack has no owner, even right after one that had: the noted owner must not
    // carry over.
    EXPECT_EQ(plain.GetOwner(), nullptr);
}

TEST(ClassRegistry, LibrariesJoinAndLeaveTheList)
{
    // Counts how often a library is on the list, so a double entry is found as well as a missing
    // one.
    auto count = [](const lLibrary* library) {
        int n = 0;
        for (const lLibrary* l : lLibrary::GetAll())
            n += l == library;
        return n;
    };
    const int before = lLibrary::GetAll().Size();
    lLibrary* library = new lLibrary();
    EXPECT_EQ(count(library), 1);
    EXPECT_EQ(lLibrary::GetAll().Size(), before + 1);
    delete library;
    // The destructor has to take the library off the list, or the list would keep a pointer to
    // freed memory.
    EXPECT_EQ(lLibrary::GetAll().Size(), before);
    EXPECT_EQ(count(lLibrary::GetTransient()), 1);
}

TEST(ClassRegistry, PrintId)
{
    testing::internal::CaptureStdout();
    // The argument is text to print right after the closing bracket. An empty one adds nothing,
    // not even a line break, so the second id follows on the same line.
    lCLSID_lObject.Print("");
    lCLSID_lmCylinderGeom.Print("'\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "lCLSID<0xF369CB7A,0x882E,0x4268,0x94BC8217F86F475B>"
              "lCLSID<0xEC20847E,0xD0C4,0x4AB7,0xA6C4EFD450DB6600>'\n");
}
