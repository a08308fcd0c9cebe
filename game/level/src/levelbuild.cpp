// The order of the level build, and its first steps: the scene, the model placement, and the special
// nodes taken out of the scene (race start and end, checkpoints, lights, props, pickups, intro camera).
#include "levelbuild.h"

#include "data/gamedata.h"
#include "data/trackdesc.h"

#include "kelvane/platform/lfile.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

namespace Kelvane_lib {

namespace {

// Compared with >=, so a scene of exactly 8000000 bytes passes without the warning and one byte
// more triggers it.
constexpr int32_t kLargeScene = 8000001;
// Radians in one degree: a model rotation of 90 in the track description becomes about 1.5708.
constexpr float kDegrees = 0.017453292f;

struct PickupPrefix {
    const char* prefix;
    int32_t type;
};
// A type of -1 stands for a random pickup, and is also what an unrecognised name gets. No prefix
// here begins another one, so the order of the entries does not affect the match.
constexpr PickupPrefix kPickupTypes[] = {
    {"pickup_random", -1}, {"pickup_boost", 0}, {"pickup_bully", 1},  {"pickup_shrinker", 2},
    {"pickup_mirror", 3},  {"pickup_bomb", 4},  {"pickup_rocket", 5},
};

lmVector3 Translation(const lmMatrix4& M) { return lmVector3(M[3][0], M[3][1], M[3][2]); }

lmMatrix4 Product(const lmMatrix4& a, const lmMatrix4& b)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, a, b);
    return out;
}

// The animation nodes of a tree in walk order.
lArray<lAnimNode*> AnimNodes(lAnimNode* root)
{
    // The walk is copied into an array first, so a caller can detach nodes from the tree while
    // looping without disturbing an iterator.
    lArray<lAnimNode*> nodes;
    for (lAnimNode::Iterator it(root); it.Current(); it.Next())
        nodes.Append(it.Current());
    return nodes;
}

} // namespace

bool Level::Build(LevelDesc* desc)
{
    if (!desc)
        return false;
    // The builder lives only for this call. Its destructor frees the track scene and the working
    // world mesh whether Run succeeds or fails, so nothing kept in the level may point into either
    // of them.
    LevelBuilder builder(*this, *desc);
    return builder.Run();
}

LevelBuilder::LevelBuilder(Level& level, LevelDesc& desc) : m_level(level), m_desc(desc)
{
    lmMatrix4::Identity(m_model);
}

LevelBuilder::~LevelBuilder()
{
    // Both pointers start as null, so this also holds for a build that stopped before the scene
    // was loaded.
    delete m_pScene;
    delete m_pWorld;
}

bool LevelBuilder::Run()
{
    lPrintf("Open %s...", m_desc.model.CStr());
    if (!LoadScene()) {
        lPrintf("ERROR: Failed to load level\n");
        return false;
    }
    lPrintf("Ok\n");

    lmMatrix4 scale;
    lmMatrix4::Identity(scale);
    scale[0][0] = m_desc.fModelScaleX;
    scale[1][1] = m_desc.fModelScaleY;
    scale[2][2] = m_desc.fModelScaleZ;
    scale.RotateEuler(lmVector3(m_desc.fModelRotateX * kDegrees, m_desc.fModelRotateY * kDegrees,
                                m_desc.fModelRotateZ * kDegrees));
    // The model matrix has to be final before the first Take step, because markers, lights, props,
    // pickups and the intro camera are all placed through it.
    m_model = scale;

    // The Take steps come before CollectWorldMesh, so the meshes that only stand for checkpoints,
    // props or pickups have left the scene by the time the world mesh is gathered.
    TakeMarkers();
    TakeLights();
    TakeProps();
    TakePickups();
    TakeIntroCamera();
    CollectWorldMesh();
    BuildCollision();
    RemoveHiddenSurfaces();
    if (!MergeSurfaces())
        return false;
    SetRoadAddressing();
    if (!CheckTextures())
        return false;
    BuildRaceLines();
    PlaceRaceEnds();
    PlaceCheckpoints();
    BuildBoxTree();
    Light();
    lPrintf("Done loading.\n\n");
    return true;
}

bool LevelBuilder::LoadScene()
{
    m_pScene = LevelScene::Load(m_desc.model.CStr());
    if (!m_pScene)
        return false;
    // The file is opened a second time only to measure it. If that fails the warning is skipped,
    // and the build goes on with the scene already loaded.
    const lString file = GameData::GetRoot() + m_desc.model;
    if (lPlatformFileHandle* handle = lPlatform_FileOpen(file.CStr(), lFileAccess_Read, lFileDisposition_Auto)) {
        if (lPlatform_FileLength(handle) >= kLargeScene)
            lPrintf("WARNING: Data size > 8Mb\n");
        lPlatform_FileClose(handle);
    }
    return true;
}

lArray<lSceneNode*> LevelBuilder::SceneNodes() const
{
    lArray<lSceneNode*> nodes;
    for (lSceneNode::Iterator it(m_pScene); it.Current(); it.Next())
        nodes.Append(it.Current());
    return nodes;
}

bool LevelBuilder::InScene(const lSceneNode* node) const
{
    // Climbs to the topmost ancestor. A node below a detached parent ends at that parent instead
    // of at m_pScene, so it counts as outside even though an older node list still holds it.
    while (node->m_parent)
        node = node->m_parent;
    return node == m_pScene;
}

lmVector3 LevelBuilder::WorldPoint(lSceneNode* node) const
{
    lmMatrix4 world;
    node->GetWorldMatrix(world);
    return Translation(Product(world, m_model));
}

// Taken nodes leave the scene for good, so later walks do not meet them.
void LevelBuilder::Detach(lSceneNode* node)
{
    if (node->m_parent)
        node->m_parent->BranchDetach(node);
}

void LevelBuilder::TakeMarkers()
{
    const lString& start = m_desc.raceStartName;
    const lString& end = m_desc.raceEndName;
    const lString& checkpoint = m_desc.checkPointName;
    for (lSceneNode* node : SceneNodes()) {
        if (!InScene(node) || node == m_pScene)
            continue;
        const char* name = node->m_name.CStr();
        // Start and end need the whole name, ignoring case, and the last match in walk order wins.
        // The tests are independent, so one node can serve as both. An empty name in the
        // description switches its test off.
        if (!start.IsEmpty() && EqualsIgnoringCase(name, start.CStr())) {
            m_vRaceStart = WorldPoint(node);
            m_bRaceStart = true;
        }
        if (!end.IsEmpty() && EqualsIgnoringCase(name, end.CStr())) {
            m_vRaceEnd = WorldPoint(node);
            m_bRaceEnd = true;
        }
        // Checkpoints match by prefix, so one description entry covers a whole numbered series,
        // and the points are kept in walk order. The point is read before the node is deleted.
        if (!checkpoint.IsEmpty() && StartsWith(name, checkpoint.CStr())) {
            m_checkpointPoints.Append(WorldPoint(node));
            // Only a mesh used as a checkpoint marker is removed; a node of another kind gives its
            // position and stays in the scene.
            if (node->IsKindOf(lSceneMesh::GetStaticClass())) {
                Detach(node);
                delete node;
            }
        }
    }
}

void LevelBuilder::TakeLights()
{
    lPrintf("Searching for lights...");
    for (lSceneNode* node : SceneNodes()) {
        if (!InScene(node) || node == m_pScene || !node->IsKindOf(lSceneLight::GetStaticClass()))
            continue;
        // The world matrix must be read before Detach, while the parents still contribute to it.
        // It is then written back, so the light keeps its place without them.
        lmMatrix4 world;
        node->GetWorldMatrix(world);
        world = Product(world, m_model);
        Detach(node);
        node->SetWorldMatrix(world);
        lSceneLight* light = static_cast<lSceneLight*>(node);
        // Ownership passes to the level here. The light is already out of the scene, so deleting
        // the scene later does not touch it.
        m_level.m_lights.Append(lSharedPtr<lSceneLight>(light));
        lAnimNode* animation = new lAnimNode;
        animation->m_name = light->m_name;
        animation->m_mLocal = world;
        // A plain pointer: the light itself is held by m_lights, and the animation node only
        // refers to it.
        animation->m_pSceneNode = light;
        m_level.m_lightNodes.Append(lSharedPtr<lAnimNode>(animation));
    }
    lPrintf("Found %d lights\n", m_level.m_lights.Size());
}

void LevelBuilder::TakeProps()
{
    lPrintf("Searching for props...");
    for (lSceneNode* node : SceneNodes()) {
        if (!InScene(node) || node == m_pScene || !node->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        const lString lower = LowerCase(node->m_name);
        if (!StartsWith(lower.CStr(), "prop-"))
            continue;
        // A negative index means no entry could be added; the node then stays in the scene.
        const int index = m_level.m_props.AddDefault();
        if (index < 0)
            continue;
        PropData& prop = m_level.m_props[index];
        prop.matrix = Product(node->m_mLocal, m_model);
        // Skips the five characters of "prop-": a node named "Prop-Cone" becomes
        // "3d/props/cone.scn".
        prop.name = lString("3d/props/") + lString(lower.CStr() + 5) + lString(".scn");
        Detach(node);
        delete node;
    }
    lPrintf("Found %d props\n", m_level.m_props.Size());
}

void LevelBuilder::TakePickups()
{
    const lString& key = m_desc.pickupName;
    if (key.IsEmpty())
        return;
    lPrintf("Looking for pickups (%s*)\n", key.CStr());
    // Every removal ends the walk and starts a new one from a fresh node list, because the old
    // list still holds the deleted node. The loop finishes when a full walk finds no further
    // pickup.
    for (bool restart = true; restart;) {
        restart = false;
        for (lSceneNode* node : SceneNodes()) {
            lPrintf("i %s\n", node->m_name.CStr());
            const lString lower = LowerCase(node->m_name);
            if (node == m_pScene || !node->IsKindOf(lSceneMesh::GetStaticClass()) ||
                !StartsWith(lower.CStr(), key.CStr()))
                continue;
            lPrintf("  Found pickup - %s ", lower.CStr());
            PickupData pickup;
            pickup.position = Translation(Product(node->m_mLocal, m_model));
            pickup.type = -1;
            // Kept apart from the type, since "pickup_random" and an unknown name both end as -1
            // and only the unknown one should be reported.
            bool known = false;
            for (const PickupPrefix& type : kPickupTypes) {
                if (StartsWith(lower.CStr(), type.prefix)) {
                    pickup.type = type.type;
                    known = true;
                    break;
                }
            }
            lPrintf("%s", known ? "Ok\n" : "Unrecognised type, setting to random\n");
            m_level.m_pickups.Append(pickup);
            Detach(node);
            delete node;
            restart = true;
            break;
        }
    }
    lPrintf("Found %d pickups\n", m_level.m_pickups.Size());
}

void LevelBuilder::TakeIntroCamera()
{
    lPrintf("Searching for introcam...");
    lAnimNode* animation = nullptr;
    const lString& model = m_desc.model;
    if (model.Length() >= 3) {
        // Swaps the last three characters of the model path, so "track.scn" leads to "track.anm"
        // beside it.
        animation = LevelScene::LoadAnimation((model.Left(model.Length() - 3) + lString("anm")).CStr());
    }
    lAnimNode* found = nullptr;
    lArray<lAnimNode*> superseded; // earlier matches: the last one wins
    if (animation) {
        // Binding to the scene has to come first: the loop below accepts a node only if it is
        // bound to a camera.
        animation->MatchToScene(m_pScene);
        animation->Update(0.0f);
        for (lAnimNode* node : AnimNodes(animation)) {
            if (!StartsWith(LowerCase(node->m_name).CStr(), "introcam") || !node->m_pSceneNode ||
                !node->m_pSceneNode->IsKindOf(lSceneCamera::GetStaticClass()))
                continue;
            // Cut out of the tree so that deleting the rest of the animation at the end leaves the
            // chosen path alive.
            if (node->m_parent)
                node->m_parent->BranchDetach(node);
            // A match that is the root itself is not listed, because the final delete of the
            // animation frees it. The others wait until the loop is over, as the node list may
            // still hold nodes below them.
            if (found && found != animation)
                superseded.Append(found);
            found = node;
        }
    }
    for (lAnimNode* node : superseded)
        delete node;
    lSharedPtr<lSceneCamera> camera(new lSceneCamera);
    if (found) {
        const lSceneCamera* source = static_cast<const lSceneCamera*>(found->m_pSceneNode);
        camera->m_fFov = source->m_fFov;
        camera->m_fNear = source->m_fNear;
        camera->m_fFar = source->m_fFar;
        // The path was bound into the track scene, which is freed with the build.
        for (lAnimNode* node : AnimNodes(found))
            node->m_pSceneNode = nullptr;
        // When the root itself is the path, the shared pointer below takes it over, and clearing
        // this pointer keeps the final delete from freeing it a second time.
        if (found == animation)
            animation = nullptr;
        m_level.m_pIntroCamera = lSharedPtr<IntroCamera>(new IntroCamera(camera, lSharedPtr<lAnimNode>(found), m_model));
        lPrintf("Found\n");
    } else {
        // Without a match the level still gets an intro camera, with default lens values and an
        // empty animation node.
        m_level.m_pIntroCamera =
            lSharedPtr<IntroCamera>(new IntroCamera(camera, lSharedPtr<lAnimNode>(new lAnimNode), m_model));
        lPrintf("Not found\n");
    }
    delete animation;
}

} // namespace Kelvane_lib
