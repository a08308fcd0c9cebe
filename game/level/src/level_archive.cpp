// The body of the track data file. Fields in file order: version, pickups (6), intro camera (5),
// props (4), checkpoints (3), race start and end (2), collision mesh, race lines, boxes, opaque and
// blended meshes, sky light, lights, light nodes. Reading refuses what no writer produces: unknown
// versions, counts beyond the bytes left, box links and mesh ranges outside their lists, stand-alone
// nodes that name a parent, pickups of no known type.
#include "level/level.h"
#include "level/levelarchive.h"

#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenodes.h"

#include <initializer_list>
#include <vector>

namespace Kelvane_lib {

namespace {

using namespace levelarchive;

// The least an object transfer takes: a class record of a one-class chain and its tag.
constexpr uint32_t kMinObjectBytes = 48;
constexpr uint32_t kPickupBytes = 16;
constexpr uint32_t kPropBytes = 64 + 4;
constexpr uint32_t kBoxBytes = 108;

// A node that stands alone in the level cannot have a parent; a file that says otherwise would have
// two owners free it.
template <class Node>
Node* StandAlone(lOldArchive& archive, Node* node)
{
    if (node && node->m_parent) {
        node->m_parent = nullptr;
        archive.Fail("LevelData: A stand-alone node names a parent\n");
    }
    return node;
}

template <class Node>
Node* ReadNode(lOldArchive& archive)
{
    return StandAlone(archive, archive.SerializeOwned<Node>(nullptr));
}

template <class Node>
void SerializeShared(lOldArchive& archive, lArray<lSharedPtr<Node>>& list)
{
    uint32_t count = uint32_t(list.Size());
    U32(archive, count);
    if (archive.IsLoading()) {
        list.Clear();
        if (archive.IsFailed() || !archive.CheckCount(count, kMinObjectBytes))
            return;
        for (uint32_t i = 0; i < count && !archive.IsFailed(); ++i)
            list.Append(lSharedPtr<Node>(ReadNode<Node>(archive)));
        return;
    }
    for (lSharedPtr<Node>& node : list)
        archive.SerializeOwned<Node>(node.Get());
}

void SerializeMeshes(lOldArchive& archive, lArray<lSceneMesh*>& list, int progressBase)
{
    uint32_t count = uint32_t(list.Size());
    U32(archive, count);
    if (archive.IsLoading()) {
        if (archive.IsFailed() || !archive.CheckCount(count, kMinObjectBytes))
            return;
        const int first = list.Size();
        if (count > 0 && list.AddDefault(int(count)) < 0) {
            archive.Fail("LevelData: Out of memory for the meshes\n");
            return;
        }
        for (uint32_t i = 0; i < count && !archive.IsFailed(); ++i) {
            list[first + int(i)] = ReadNode<lSceneMesh>(archive);
            if (i % 20 == 0)
                Level::Progress(progressBase + int(15 * uint64_t(i) / count));
        }
        return;
    }
    for (int i = 0; i < list.Size(); ++i) {
        archive.SerializeOwned<lSceneMesh>(list[i]);
        if (i % 20 == 0)
            Level::Progress(progressBase + int(15 * int64_t(i) / list.Size()));
    }
}

bool RangeInside(uint32_t first, uint32_t count, int size) { return uint64_t(first) + count <= uint64_t(size); }

// Deeper than any tree the build makes over a track's meshes.
constexpr int32_t kMaxBoxDepth = 512;

// Children come after their parent in the list, so walking the tree always ends.
bool ChildInside(int32_t child, int self, int size) { return child == 0 || (child > self && child < size); }

} // namespace

void SerializeLevelBox(lOldArchive& archive, LevelObbBox& box)
{
    Matrix(archive, box.inverseMatrix);
    Vector3(archive, box.halfExtents);
    U32(archive, box.firstOpaque);
    U32(archive, box.opaqueCount);
    U32(archive, box.firstBlended);
    U32(archive, box.blendedCount);
    I32(archive, box.childA);
    I32(archive, box.childB);
    F32(archive, box.trackMin);
    F32(archive, box.trackMax);
}

bool Level::Serialize(lOldArchive& archive)
{
    const bool loading = archive.IsLoading();
    Progress(0);
    uint32_t version = kFileVersion;
    U32(archive, version);
    if (loading && !archive.IsFailed() && version > kFileVersion) {
        lPrintf("LevelData: Version %u is newer than this program reads (%u)\n", version, kFileVersion);
        archive.Fail(nullptr);
    }

    if (version >= 6) {
        if (Count(archive, m_pickups, kPickupBytes)) {
            for (PickupData& pickup : m_pickups) {
                Vector3(archive, pickup.position);
                I32(archive, pickup.type);
            }
        }
    } else if (loading) {
        m_pickups.Clear();
    }

    if (version >= 5) {
        if (loading) {
            lSharedPtr<lSceneCamera> camera(ReadNode<lSceneCamera>(archive));
            lSharedPtr<lAnimNode> animation(ReadNode<lAnimNode>(archive));
            if (animation && !archive.IsFailed())
                animation->Update(0.0f);
            lmMatrix4 base;
            lmMatrix4::Identity(base);
            Matrix(archive, base);
            m_pIntroCamera = lSharedPtr<IntroCamera>(new IntroCamera(camera, animation, base));
        } else {
            // A level read from a file without an intro camera writes the default one a build makes
            // when the scene has none, so what it writes reads back.
            IntroCamera* intro = m_pIntroCamera.Get();
            lSceneCamera defaultCamera;
            lAnimNode defaultPath;
            lmMatrix4 base;
            lmMatrix4::Identity(base);
            archive.SerializeOwned<lSceneCamera>(intro && intro->camera ? intro->camera.Get() : &defaultCamera);
            archive.SerializeOwned<lAnimNode>(intro && intro->animation ? intro->animation.Get() : &defaultPath);
            Matrix(archive, intro ? intro->baseMatrix : base);
        }
    }

    if (version >= 4) {
        if (Count(archive, m_props, kPropBytes)) {
            for (PropData& prop : m_props) {
                Matrix(archive, prop.matrix);
                lString::Serialize(archive, prop.name);
            }
        }
    } else if (loading) {
        m_props.Clear();
    }

    if (version >= 3) {
        if (Count(archive, m_checkpoints, 4)) {
            for (float& distance : m_checkpoints)
                F32(archive, distance);
        }
    } else if (loading) {
        m_checkpoints.Clear();
    }

    if (version >= 2) {
        F32(archive, m_fRaceStart);
        F32(archive, m_fRaceEnd);
    } else if (loading) {
        m_fRaceStart = m_fRaceEnd = 0.0f;
    }

    if (loading) {
        m_pTrackSplines = lSharedPtr<TrackSplines>(new TrackSplines);
        m_pCollision = lSharedPtr<lMeshGeom>();
        if (m_pMeshTree) {
            for (lSceneMesh* mesh : m_pMeshTree->opaqueMeshes)
                delete mesh;
            for (lSceneMesh* mesh : m_pMeshTree->blendedMeshes)
                delete mesh;
        }
        m_pMeshTree = lSharedPtr<LevelMeshTree>(new LevelMeshTree);
        m_lightNodes.Clear();
        m_lights.Clear();
        m_pCollision = lSharedPtr<lMeshGeom>(archive.SerializeOwned<lMeshGeom>(nullptr));
    } else {
        archive.SerializeOwned<lMeshGeom>(m_pCollision.Get());
    }
    Progress(20);

    if (!m_pTrackSplines) {
        // A level whose build found no race lines still writes the empty record.
        TrackSplines none(nullptr, nullptr, nullptr, lmMatrix4(), false);
        none.Serialize(archive);
    } else {
        m_pTrackSplines->Serialize(archive);
    }
    Progress(25);

    lSharedPtr<LevelMeshTree> tree = m_pMeshTree ? m_pMeshTree : lSharedPtr<LevelMeshTree>(new LevelMeshTree);
    if (Count(archive, tree->boxes, kBoxBytes)) {
        for (LevelObbBox& box : tree->boxes)
            SerializeLevelBox(archive, box);
    }
    SerializeMeshes(archive, tree->opaqueMeshes, 25);
    SerializeMeshes(archive, tree->blendedMeshes, 40);

    Progress(55);
    for (lmVector3& coefficient : m_skyLight.m_L)
        Vector3(archive, coefficient);
    Progress(60);
    SerializeShared(archive, m_lights);
    Progress(65);
    SerializeShared(archive, m_lightNodes);
    Progress(70);

    if (!loading)
        return !archive.IsFailed();
    if (archive.IsFailed() || !Validate())
        return false;
    // The binding of a light node to its light is not in the file: they share a name.
    for (int i = 0; i < m_lightNodes.Size(); ++i) {
        lAnimNode* node = m_lightNodes[i].Get();
        if (i < m_lights.Size() && NameEquals(node->m_name.CStr(), m_lights[i]->m_name)) {
            node->m_pSceneNode = m_lights[i].Get();
            continue;
        }
        for (const lSharedPtr<lSceneLight>& light : m_lights) {
            if (NameEquals(node->m_name.CStr(), light->m_name)) {
                node->m_pSceneNode = light.Get();
                break;
            }
        }
    }
    return true;
}

bool Level::Validate() const
{
    const char* fault = nullptr;
    if (!m_pCollision)
        fault = "no collision mesh";
    for (const PickupData& pickup : m_pickups) {
        if (pickup.type < -1 || pickup.type > 5)
            fault = "a pickup of no known type";
    }
    if (m_pIntroCamera && (!m_pIntroCamera->camera || !m_pIntroCamera->animation))
        fault = "an intro camera without its camera or path";
    for (const lSharedPtr<lSceneLight>& light : m_lights) {
        if (!light)
            fault = "a missing light";
    }
    for (const lSharedPtr<lAnimNode>& node : m_lightNodes) {
        if (!node)
            fault = "a missing light node";
    }
    const LevelMeshTree& tree = *m_pMeshTree;
    for (const lArray<lSceneMesh*>* list : {&tree.opaqueMeshes, &tree.blendedMeshes}) {
        for (const lSceneMesh* mesh : *list) {
            if (!mesh || mesh->m_surfaceList.Size() != 1)
                fault = "a mesh that is not one surface";
        }
    }
    const int boxCount = tree.boxes.Size();
    // The walk recurses once per level and visits a box once per parent: a box named twice, or a chain
    // deeper than any built tree, would make drawing a frame endless or overrun the stack.
    std::vector<uint8_t> parents(size_t(boxCount), 0);
    std::vector<int32_t> depth(size_t(boxCount), 0);
    for (int i = 0; i < boxCount; ++i) {
        const LevelObbBox& box = tree.boxes[i];
        if (!ChildInside(box.childA, i, boxCount) || !ChildInside(box.childB, i, boxCount)) {
            fault = "a box whose child is outside the tree";
        } else {
            for (int32_t child : {box.childA, box.childB}) {
                if (child == 0)
                    continue;
                if (++parents[size_t(child)] > 1)
                    fault = "a box named as a child twice";
                depth[size_t(child)] = depth[size_t(i)] + 1;
                if (depth[size_t(child)] > kMaxBoxDepth)
                    fault = "a box tree too deep";
            }
        }
        if (!RangeInside(box.firstOpaque, box.opaqueCount, tree.opaqueMeshes.Size()) ||
            !RangeInside(box.firstBlended, box.blendedCount, tree.blendedMeshes.Size()))
            fault = "a box whose meshes are outside the lists";
    }
    if (fault)
        lPrintf("LevelData: The file holds %s\n", fault);
    return fault == nullptr;
}

} // namespace Kelvane_lib
