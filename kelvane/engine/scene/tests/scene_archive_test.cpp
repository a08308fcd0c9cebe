// Scene archives: every class written and read back, the stored layout, and damaged files.
#include "archive_bytes.h"
#include "quiet_log.h"
#include "scene_fixtures.h"
#include "scene_test_util.h"

#include "kelvane/object/lclassids.h"

#include <cstring>

namespace Kelvane_lib::test {
namespace {

// Checks the class by record identity, so an object of a class derived from T does not pass. A
// failed check carries the index i in its message, which tells the many calls from one test apart.
template <class T>
T* ChildAs(lSceneNode* parent, int i)
{
    EXPECT_LT(i, parent->m_children.Size());
    lSceneNode* child = parent->m_children[i];
    EXPECT_TRUE(child && child->GetClass() == T::GetStaticClass()) << i;
    return static_cast<T*>(child);
}

// Compares bit patterns, not values: 0.0f and -0.0f count as different here, which ExpectNear
// would let through.
void ExpectSameMatrix(const lmMatrix4& a, const lmMatrix4& b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

// Goes from objects to bytes to objects and back to bytes. The byte comparison covers fields with
// no check of their own, but a field that neither the writer nor the reader handled would still
// pass it, so the values set in BuildScene are checked as well.
TEST(SceneArchive, EveryClassReadsBackAsWrittenAndWritesTheSameBytes)
{
    lSceneGroup* original = BuildScene();
    const std::vector<uint8_t> bytes = Save(original);
    ASSERT_FALSE(bytes.empty());
    lSceneGroup* root = Load<lSceneGroup>(bytes);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Save(root), bytes);

    EXPECT_STREQ(root->m_name.CStr(), "root");
    EXPECT_EQ(root->m_uFlags, 0x31u);
    ExpectSameMatrix(root->m_mLocal, original->m_mLocal);
    ASSERT_EQ(root->m_properties.Size(), 2);
    EXPECT_STREQ(root->m_properties[0].m_value.CStr(), "track");
    // The property with an empty name must keep its place and must not be dropped or end the list.
    EXPECT_STREQ(root->m_properties[1].m_name.CStr(), "");
    ASSERT_EQ(root->m_children.Size(), 6);
    for (lSceneNode* child : root->m_children)
        EXPECT_EQ(child->m_parent, root);

    // The child indices from here on are the order of the Attach calls in BuildScene: skeleton 0,
    // box 1, path 2, cam 3, sun 4, body 5.
    lSceneNull* skeleton = ChildAs<lSceneNull>(root, 0);
    lSceneBone* bone = ChildAs<lSceneBone>(skeleton, 0);
    EXPECT_EQ(bone->m_parent, skeleton);
    EXPECT_EQ(bone->m_vMax.z, 3.0f);
    // BuildScene sets no flags on the bone, so this bit comes from construction and must survive
    // the round trip.
    EXPECT_TRUE(bone->m_uFlags & 1);
    lSceneDummy* dummy = ChildAs<lSceneDummy>(root, 1);
    EXPECT_EQ(dummy->m_vMax.y, 5.0f);
    EXPECT_EQ(ChildAs<lSceneShape>(root, 2)->m_points.Size(), 3);
    lSceneCamera* camera = ChildAs<lSceneCamera>(root, 3);
    EXPECT_EQ(camera->m_fFov, 60.0f);
    EXPECT_EQ(camera->m_mCamera[3][1], 1.0f);

    lSceneLight* light = ChildAs<lSceneLight>(root, 4);
    lSceneLight* builtLight = static_cast<lSceneLight*>(original->m_children[4]);
    EXPECT_EQ(light->m_uType, lSceneLight::kType_Spot);
    EXPECT_EQ(light->m_uParam11, 0xdeadbeefu);
    EXPECT_EQ(std::memcmp(light->m_aParam12, builtLight->m_aParam12, 16), 0);
    EXPECT_EQ(light->m_fParam5, 2.5f);
    EXPECT_EQ(light->m_aParams6to10[4], 10u);
    EXPECT_EQ(light->m_uParam2, 12u);
    EXPECT_EQ(light->m_uParam14, 14u);
    // A to D alternate between false and true, so two neighbours among them read in the wrong
    // order would be noticed.
    EXPECT_FALSE(light->m_bFlagA);
    EXPECT_TRUE(light->m_bFlagB);
    EXPECT_FALSE(light->m_bFlagC);
    EXPECT_TRUE(light->m_bFlagD);
    EXPECT_TRUE(light->m_bFlagE);
    ASSERT_EQ(light->m_linkedNodes.Size(), 2);
    // A link must resolve to the very object that was loaded as child 1, not to a second copy. The
    // null link stays in the list as an entry, hence the size of 2.
    EXPECT_EQ(light->m_linkedNodes[0], dummy);
    EXPECT_EQ(light->m_linkedNodes[1], nullptr);
    ExpectSameMatrix(light->m_mLight, builtLight->m_mLight);

    lSceneMesh* mesh = ChildAs<lSceneMesh>(root, 5);
    ASSERT_EQ(mesh->m_surfaceList.Size(), 2);
    const lSceneMeshSurface& skinned = mesh->m_surfaceList[0];
    EXPECT_EQ(skinned.m_uCullMode, 2u);
    ASSERT_EQ(skinned.m_bones.Size(), 1);
    // The palette entry points into the loaded tree. This works because the skeleton is child 0
    // and is read before the mesh, child 5.
    EXPECT_EQ(skinned.m_bones[0].m_pNode, bone);
    EXPECT_EQ(skinned.m_boneWeights.Size(), 4);
    ASSERT_NE(skinned.m_pMaterial, nullptr);
    EXPECT_STREQ(skinned.m_pMaterial->m_layers[1].m_name.CStr(), "rider_skin");
    EXPECT_TRUE(skinned.m_pMaterial->m_layers[1].m_bWrapU);
    EXPECT_TRUE(skinned.m_pMaterial->m_layers[1].m_bMirrorV);
    EXPECT_FALSE(skinned.m_pMaterial->m_layers[1].m_bMirrorU);
    EXPECT_EQ(skinned.m_pMaterial->m_uBlendMode, 2u);
    EXPECT_EQ(mesh->m_surfaceList[1].m_pMaterial, nullptr);
    // 0x108 is the strip bit 8 plus 0x100, a bit without a topology meaning that has to come
    // through unchanged.
    EXPECT_EQ(mesh->m_surfaceList[1].m_flags, 0x108u);
    ASSERT_EQ(mesh->m_morphs.Size(), 1);
    EXPECT_EQ(mesh->m_morphs[0].m_vertices[0].m_uValue1, 3u);
    EXPECT_EQ(mesh->m_morphs[0].m_vertices[0].m_vOffset.z, 0.3f);

    delete root;
    delete original;
}

// The body of a node without fields of its own: name, flags, parent, children, identity matrix, properties.
ArchiveBytes NodeBody(const std::string& name, const ArchiveBytes& parent, const std::vector<ArchiveBytes>& children,
                      bool withProperties = true)
{
    ArchiveBytes b;
    b.Str(name).U32(1).Append(parent).U32(uint32_t(children.size()));
    for (const ArchiveBytes& child : children)
        b.Append(child);
    // Elements 0, 5, 10 and 15 of the sixteen are the diagonal.
    for (int i = 0; i < 16; ++i)
        b.F32(i % 5 == 0 ? 1.0f : 0.0f);
    // Left out for nodes of version 1, and where a test appends a property count of its own.
    if (withProperties)
        b.U32(0);
    return b;
}

ArchiveBytes Group(const std::string& name, const ArchiveBytes& parent, const std::vector<ArchiveBytes>& children = {})
{
    return ArchiveBytes().New(lSceneGroup::GetStaticClass()).Append(NodeBody(name, parent, children));
}

// The index counts objects in the order in which their reading starts, from 0: in a group "r" with
// a child "a", r is 0 and a is 1.
ArchiveBytes RefTo(lClass* cls, uint32_t index) { return ArchiveBytes().Ref(cls, index); }
ArchiveBytes Null() { return ArchiveBytes().Null(); }

// Compares Save with bytes put together by hand, since a round trip alone would pass if writer and
// reader shared a mistake. The size check pins the builder itself: 8 + 24 + 80 + 4 + 129 = 245
// bytes, 48 of them for the null parent.
TEST(SceneArchive, ALoneGroupIsStoredAsTheFormatSays)
{
    lSceneGroup* group = Make<lSceneGroup>("g");
    ArchiveBytes expected;
    expected.Header().Append(Group("g", Null()));
    // The chain of the record: group, null, node at version 2, object.
    EXPECT_EQ(expected.bytes.size(), 8u + 24 + 4 * 20 + 4 + (4 + 1 + 4 + 48 + 4 + 64 + 4));
    EXPECT_EQ(Save(group), expected.bytes);
    delete group;
}

TEST(SceneArchive, AVersionOneNodeHasNoProperties)
{
    lClass* group = lSceneGroup::GetStaticClass();
    ArchiveBytes bytes;
    // Only the lSceneNode entry of the chain differs from what is written today, 1 in place of 2.
    // The body ends with the matrix, so a reader that ignored the version and looked for a
    // property count would run off the end of the file.
    bytes.Header()
        .Record(group, 0,
                {{0, group}, {0, lSceneNull::GetStaticClass()}, {1, lSceneNode::GetStaticClass()}, {0, lObject::GetStaticClass()}})
        .U32(2)
        .Append(NodeBody("old", Null(), {}, false));
    lSceneGroup* root = Load<lSceneGroup>(bytes.bytes);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->m_name.CStr(), "old");
    EXPECT_TRUE(root->m_properties.IsEmpty());
    delete root;
}

ArchiveBytes MeshWithSurface(const ArchiveBytes& surface)
{
    // One mesh "m" with a null parent, six zero floats, a surface count of 1, the given surface
    // and a morph count of 0.
    ArchiveBytes b;
    b.New(lSceneMesh::GetStaticClass()).Append(NodeBody("m", Null(), {}));
    for (int i = 0; i < 6; ++i)
        b.F32(0.0f);
    return b.U32(1).Append(surface).U32(0);
}

// A surface of three vertices with the given indices, weights and bone count.
ArchiveBytes Surface(std::vector<uint16_t> indices, uint32_t weights, uint8_t boneIndex, uint32_t bones,
                     const ArchiveBytes& boneRef = ArchiveBytes().Null())
{
    ArchiveBytes b;
    // Triangle-list flag, cull mode 0, three vertices. Each vertex is 12 floats: position 3,
    // normal 3, colour 4, texture coordinates 2.
    b.U32(4).U32(0).U32(3);
    for (int v = 0; v < 3; ++v)
        for (int f = 0; f < 12; ++f)
            b.F32(float(v));
    b.U32(uint32_t(indices.size()));
    // Indices are 16 bits wide and stored low byte first.
    for (uint16_t index : indices) {
        b.bytes.push_back(uint8_t(index));
        b.bytes.push_back(uint8_t(index >> 8));
    }
    b.U32(weights);
    // Four weights, then four one-byte bone indices packed in one word. boneIndex lands in the low
    // byte and so belongs to the first weight, the only one that is not zero.
    for (uint32_t w = 0; w < weights; ++w)
        b.F32(1).F32(0).F32(0).F32(0).U32(boneIndex);
    b.U32(bones);
    for (uint32_t i = 0; i < bones; ++i) {
        b.Append(boneRef);
        // Two matrices of 16 floats, the bind matrix and its inverse.
        for (int f = 0; f < 32; ++f)
            b.F32(0.0f);
    }
    b.bytes.push_back(0); // no material
    return b;
}

TEST(SceneArchive, DamagedFilesFailCleanly)
{
    Kelvane_lib::test::QuietLog();
    lClass* group = lSceneGroup::GetStaticClass();
    struct Case {
        const char* what;
        ArchiveBytes root;
    };
    ArchiveBytes hugeChildren;
    // The file ends with this count, so not one of the promised children is there.
    hugeChildren.New(group).Str("r").U32(1).Append(Null()).U32(0xffffffff);
    ArchiveBytes hugeName;
    hugeName.New(group).U32(0x7fffffff);
    // The body is built without its property count so that the huge one takes that place.
    ArchiveBytes hugeProperties = ArchiveBytes().New(group).Append(NodeBody("r", Null(), {}, false)).U32(50000000);
    // The fields match NodeBody without properties; the track type comes straight after the
    // matrix.
    ArchiveBytes badTrack; // a node record with track type 7
    badTrack.New(lAnimNode::GetStaticClass()).Str("a").U32(1).Append(Null()).U32(0);
    for (int i = 0; i < 16; ++i)
        badTrack.F32(0.0f);
    badTrack.U32(7);
    // Each case breaks one rule. Three vertices allow indices 0 to 2, so 3 is refused; two weights
    // do not match three vertices; bone 1 is past a palette of one. The last count, 0x10000000
    // vertices of 48 bytes, makes 0x300000000 bytes, whose low 32 bits are zero, so a size worked
    // out in 32 bits would look like nothing to read.
    const Case cases[] = {
        {"a child count past the end", hugeChildren},
        {"a name longer than the file", hugeName},
        {"a property count past the end", hugeProperties},
        {"a node that is its own parent", Group("r", RefTo(group, 0))},
        {"a child naming another node as parent", Group("r", Null(), {Group("a", Null())})},
        {"a child that was already read", Group("r", Null(), {Group("a", RefTo(group, 0)), RefTo(group, 1)})},
        {"a parent that is read there for the first time", Group("r", Group("p", Null()))},
        {"an index past the vertices", MeshWithSurface(Surface({0, 1, 3}, 0, 0, 0))},
        {"weights that are not one per vertex", MeshWithSurface(Surface({0, 1, 2}, 2, 0, 1))},
        {"a weight naming a bone past the palette", MeshWithSurface(Surface({0, 1, 2}, 3, 1, 1))},
        {"a bone reference to an object not read before", MeshWithSurface(Surface({0, 1, 2}, 3, 0, 1, Group("b", Null())))},
        {"a vertex count past the end", MeshWithSurface(ArchiveBytes().U32(4).U32(0).U32(0x10000000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBytes file;
        file.Header().Append(c.root);
        EXPECT_EQ(Load<lObject>(file.bytes), nullptr);
    }

    // A track type that no track has leaves the node without animation, and reads nothing for it.
    {
        // The file stops right after the type, so the load can succeed only if no track data is
        // asked for.
        ArchiveBytes file;
        file.Header().Append(badTrack);
        lAnimNode* loaded = Load<lAnimNode>(file.bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_pAnimation, nullptr);
        EXPECT_EQ(loaded->GetDuration(), 0.0f);
        EXPECT_STREQ(loaded->m_name.CStr(), "a");
        delete loaded;
    }

    // The same shapes with sound values load.
    const Case sound[] = {
        {"a child with its parent", Group("r", Null(), {Group("a", RefTo(group, 0))})},
        {"a skinned surface", MeshWithSurface(Surface({0, 1, 2}, 3, 0, 1))},
        {"an incomplete last triangle", MeshWithSurface(Surface({0, 1, 2, 2}, 0, 0, 0))},
    };
    // These differ from refused cases in a single value, which shows that the value, and not the
    // hand-built layout, caused the refusal. Four indices are accepted although they are no
    // multiple of three.
    for (const Case& c : sound) {
        SCOPED_TRACE(c.what);
        ArchiveBytes file;
        file.Header().Append(c.root);
        lObject* root = Load<lObject>(file.bytes);
        EXPECT_NE(root, nullptr);
        delete root;
    }
}

TEST(SceneArchive, EveryTruncationOfAGoodFileFailsCleanly)
{
    Kelvane_lib::test::QuietLog();
    lSceneGroup* scene = BuildScene();
    lAnimNode* animation = BuildAnimation();
    // Both pointers are cast to lObject* because the elements of a braced list in a range-for must
    // have one type.
    for (lObject* root : {static_cast<lObject*>(scene), static_cast<lObject*>(animation)}) {
        const std::vector<uint8_t> bytes = Save(root);
        ASSERT_FALSE(bytes.empty());
        // Starts with an empty file and stops one byte short of the whole, the only length that is
        // meant to load. This cuts through the header and every field in turn.
        for (size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            ASSERT_EQ(Load<lObject>(prefix), nullptr) << n;
        }
    }
    delete scene;
    delete animation;
}

// Save returns no bytes when the archive has failed, so an empty result stands for a refused save.
TEST(SceneArchive, SavesThatLoadingWouldRefuseFail)
{
    Kelvane_lib::test::QuietLog();
    {
        // A subtree below its root would write its parent as a new object.
        lSceneGroup* scene = BuildScene();
        EXPECT_TRUE(Save(scene->m_children[0]).empty());
        // The same scene saves from its root, so the refusal above comes from the starting point
        // and not from the contents.
        EXPECT_FALSE(Save(scene).empty());
        delete scene;
    }
    {
        // A mesh whose bone comes later in the tree would write the bone outside its parent.
        lSceneGroup* scene = BuildScene();
        lSceneNode* skeleton = scene->m_children[0];
        // Remove takes out the entry and leaves the node alive, so it can be appended again. The
        // mesh now comes just before the skeleton, and its palette names a bone not yet written.
        scene->m_children.Remove(0);
        scene->m_children.Append(skeleton);
        EXPECT_TRUE(Save(scene).empty());
        delete scene;
    }
    {
        lSceneGroup* root = Make<lSceneGroup>("r");
        lSceneNode* a = Attach<lSceneNode>(root, Make<lSceneGroup>("a"));
        // Lists the same node twice. The second entry could only be stored as a reference to an
        // object already written, which loading refuses as a child.
        root->m_children.Append(a);
        EXPECT_TRUE(Save(root).empty());
        // Takes the duplicate out again so that the list names the node once when root is deleted.
        root->m_children.Remove(1);
        delete root;
    }
}

} // namespace
} // namespace Kelvane_lib::test
