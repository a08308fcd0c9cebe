/*
 * Runs whole levels through build, save and load in a temporary directory, and checks the
 * collision chunking by itself. Most of the level tests write a small ring scene, construct a
 * Level from its description and judge it by the log, the accessors and the bytes of the track
 * file. A first construction builds and writes that file and a second one reads it, so the order
 * of constructions inside a test decides which path runs. Other tests skip the scene: they
 * describe a file field by field, write it out and load it into an empty Level. The game data root
 * and hooks are global state, which the tests set and put back.
 */
#include "leveltesting.h"
#include "tracktesting.h"

#include "levelbuild.h"
#include "tempdir.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"

#include "kelvane/math/lmgeom.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/scene/lanimnode.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Kelvane_lib {
namespace {

using test::RingDesc;
using test::SavedLevel;
using test::WriteRingScene;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Gives each test its own empty directory as the game data root, so a track file written by one
// test cannot be loaded by another.
class LevelFile : public testing::Test {
protected:
    // Runs once, ahead of the suite's first test, since building and tracing the collision mesh
    // needs the colliders registered.
    static void SetUpTestSuite()
    {
        lmGeom::InitCollision();
        lMeshGeom::RegisterColliders();
    }
    // m_dir is a member, so it exists before this body runs and is still there when the destructor
    // resets the root.
    LevelFile() { GameData::SetRoot(m_dir.Path().c_str()); }
    ~LevelFile() override { GameData::SetRoot(""); }

    // Constructs the level, with the log it writes.
    std::unique_ptr<Level> Make(LevelDesc& desc, std::string* log = nullptr)
    {
        // The constructor does all the building or loading, so it has to run inside the capture.
        // `log` is replaced, not extended: after a second call with the same string it holds that
        // run's output alone.
        std::unique_ptr<Level> level;
        const std::string out = CapturedOutput([&] { level = std::make_unique<Level>(&desc); });
        if (log)
            *log = out;
        return level;
    }
    std::vector<uint8_t> File(const char* name = "ring.pc.trk") const
    {
        const std::string bytes = m_dir.Read(name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // Removing or replacing ring.pc.trk in here is what decides whether the next Make loads or
    // builds.
    TempDir m_dir;
};

TEST_F(LevelFile, TheRingTrackBuildsWritesItsDataAndReadsItBackIdentical)
{
    WriteRingScene(m_dir);
    LevelDesc desc = RingDesc();
    std::string log;
    std::unique_ptr<Level> built = Make(desc, &log);
    EXPECT_TRUE(Contains(log, "ring.pc.trk failed to load, building data\n")) << log;
    EXPECT_TRUE(Contains(log, "Saving LevelData to ring.pc.trk\n")) << log;
    EXPECT_TRUE(Contains(log, "Done loading.\n")) << log;
    ASSERT_TRUE(m_dir.Exists("ring.pc.trk"));
    // No partly written file may be left beside the finished one.
    EXPECT_FALSE(m_dir.Exists("ring.pc.trk.part"));
    ASSERT_TRUE(built->IsComplete());

    // What the build took out of the scene.
    lSharedPtr<TrackSplines> splines = built->GetTrackSplines();
    // The centre line runs along the chords of a regular polygon: n sides of 2 * R * sin(pi / n)
    // each, slightly less than the circle's circumference.
    EXPECT_NEAR(splines->GetLength(), 2.0f * test::kRingSegments * test::kRingRadius * std::sin(3.14159265f / test::kRingSegments),
                0.05f);
    for (const lmSplineTCBKey& key : splines->GetCentre()->m_keys)
        EXPECT_NEAR(key.m_vec[1], 0.0f, 1e-4f); // dropped onto the road
    // 0.17453292 is 10 degrees in radians, so the start lies 45 * 0.17453292 = 7.85 units along
    // the line. The tolerance leaves room for chords being shorter than the arc.
    EXPECT_NEAR(built->GetRaceStart(), 45.0f * 0.17453292f, 0.2f);
    EXPECT_EQ(built->GetRaceEnd(), built->GetRaceStart()); // looped
    const lArray<float> checkpoints = built->GetCheckpoints();
    ASSERT_EQ(checkpoints.Size(), 3);
    EXPECT_LT(checkpoints[0], checkpoints[1]);
    EXPECT_LT(checkpoints[1], checkpoints[2]);
    // Ten times the angle of the race start, 100 degrees: about 78.5 units along.
    EXPECT_NEAR(checkpoints[0], 45.0f * 1.7453292f, 0.5f);
    const lArray<PropData> props = built->GetProps();
    ASSERT_EQ(props.Size(), 1);
    EXPECT_STREQ(props[0].name.CStr(), "3d/props/barrel.scn");
    const lArray<PickupData> pickups = built->GetPickups();
    ASSERT_EQ(pickups.Size(), 3);
    EXPECT_EQ(pickups[0].type, 0);
    EXPECT_EQ(pickups[1].type, 4);
    // The third pickup's type is not recognised, so it becomes -1, the random type, and the build
    // goes on.
    EXPECT_EQ(pickups[2].type, -1);
    EXPECT_TRUE(Contains(log, "Unrecognised type, setting to random\n"));
    ASSERT_EQ(built->GetLights().Size(), 1);
    // The node must point at the very light object the level holds, not at an equal copy.
    EXPECT_EQ(built->GetLightNodes()[0]->m_pSceneNode, built->GetLights()[0].Get());
    ASSERT_TRUE(built->GetIntroCamera());
    EXPECT_EQ(built->GetIntroCamera()->camera->m_fFov, 60.0f);
    EXPECT_EQ(built->GetIntroCamera()->animation->m_pSceneNode, nullptr);
    EXPECT_TRUE(Contains(log, "matches!\nFound\n")) << log;

    // Drawing: the road and the tree opaque, the fence blended; occluders and collision walls are
    // not drawn but are collided with.
    lSharedPtr<LevelMeshTree> tree = built->GetMeshTree();
    ASSERT_EQ(tree->boxes.Size(), 1);
    ASSERT_EQ(tree->opaqueMeshes.Size(), 2);
    ASSERT_EQ(tree->blendedMeshes.Size(), 1);
    EXPECT_EQ(tree->boxes[0].opaqueCount, 2u);
    EXPECT_EQ(tree->boxes[0].blendedCount, 1u);
    // Two vertices per segment and no extra pair at the seam: the last segment shares the first
    // one's vertices.
    EXPECT_EQ(tree->opaqueMeshes[0]->m_surfaceList[0].m_vertices.Size(), 2 * test::kRingSegments);
    // The root box holds everything drawn.
    const LevelObbBox& rootBox = tree->boxes[0];
    for (const lArray<lSceneMesh*>* list : {&tree->opaqueMeshes, &tree->blendedMeshes}) {
        for (const lSceneMesh* mesh : *list) {
            for (const lSceneMeshVertex& v : mesh->m_surfaceList[0].m_vertices) {
                lmVector3 local;
                // Taken into the box's own frame, a vertex is inside when each coordinate is
                // within the half extent of that axis. The 1e-3 slack absorbs rounding in the
                // inverse matrix.
                lmMatrix4::TransformPoint(local, lmVector3(v.m_position[0], v.m_position[1], v.m_position[2]),
                                          rootBox.inverseMatrix);
                EXPECT_LE(std::fabs(local.x), rootBox.halfExtents.x + 1e-3f);
                EXPECT_LE(std::fabs(local.y), rootBox.halfExtents.y + 1e-3f);
                EXPECT_LE(std::fabs(local.z), rootBox.halfExtents.z + 1e-3f);
            }
        }
    }
    // The root's range along the track has to span the whole lap, from 0 to the length of the
    // line.
    EXPECT_LE(rootBox.trackMin, 0.0f);
    EXPECT_GE(rootBox.trackMax, splines->GetLength());
    EXPECT_EQ(tree->blendedMeshes[0]->m_surfaceList[0].m_pMaterial->m_uBlendMode, 1u);
    EXPECT_TRUE(tree->opaqueMeshes[1]->m_surfaceList[0].m_pMaterial->m_bMark); // "tree" material
    const lSceneMeshMaterial::Layer& road = tree->opaqueMeshes[0]->m_surfaceList[0].m_pMaterial->m_layers[1];
    EXPECT_STREQ(road.m_name.CStr(), "3d/tracks\\h_road");
    EXPECT_TRUE(road.m_bWrapV);
    EXPECT_FALSE(road.m_bWrapU);
    // Two triangles for each road segment, then two for each of the four other pieces that are
    // collided with, drawn or not.
    EXPECT_EQ(built->GetCollision()->GetTriangleCount(), uint32_t(2 * test::kRingSegments + 2 + 2 + 2 + 2));
    EXPECT_TRUE(Contains(log, "Removing collision surface"));
    EXPECT_FALSE(Contains(log, "WARNING: Unable to load texture 3d/tracks\\h_road")) << log;
    // A texture that cannot be loaded is only a warning; the level is complete all the same.
    EXPECT_TRUE(Contains(log, "WARNING: Unable to load texture 3d/tracks\\tree_tex")) << log;

    // The second time the file is read, not built, and holds the same level.
    std::unique_ptr<Level> loaded = Make(desc, &log);
    EXPECT_TRUE(Contains(log, "Loading LevelData from ring.pc.trk\n")) << log;
    EXPECT_FALSE(Contains(log, "building data")) << log;
    ASSERT_TRUE(loaded->IsComplete());
    // Saving both levels compares every stored field at once. The comparison with the file on disk
    // then shows that load followed by save changes no byte.
    EXPECT_EQ(SavedLevel(*loaded), SavedLevel(*built));
    EXPECT_EQ(SavedLevel(*loaded), File());
    EXPECT_EQ(loaded->GetLightNodes()[0]->m_pSceneNode, loaded->GetLights()[0].Get());
    EXPECT_TRUE(loaded->GetMeshTree()->opaqueMeshes[1]->m_surfaceList[0].m_pMaterial->m_bMark);
    // Beyond the stored bytes, tracking the same position must give equal results. The comparison
    // is exact, as the floats come back from the file bit for bit.
    TrackSample a, b;
    built->GetTrackSplines()->Track(lmVector3(10, 0, 47), a);
    loaded->GetTrackSplines()->Track(lmVector3(10, 0, 47), b);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.lateral, b.lateral);
}

// Each case replaces the file with a damaged copy and constructs the level again. The load has to
// fail, the build has to take over, and the new file must equal the first byte for byte, which
// also requires that building the same scene twice gives the same output.
TEST_F(LevelFile, DamagedDataIsRefusedAndRebuilt)
{
    WriteRingScene(m_dir);
    LevelDesc desc = RingDesc();
    Make(desc);
    const std::vector<uint8_t> good = File();
    // Byte 8 is the low byte of the version. Byte 15 is the top byte of the little-endian pickup
    // count, so the ring's three pickups turn into 0x7f000003, far more than the file could hold.
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    } cases[] = {
        {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }},
        {"half", [](std::vector<uint8_t> b) { return std::vector<uint8_t>(b.begin(), b.begin() + long(b.size() / 2)); }},
        {"one byte short", [](std::vector<uint8_t> b) { b.pop_back(); return b; }},
        {"no header", [](std::vector<uint8_t> b) { b[0] = 'X'; return b; }},
        {"a newer version", [](std::vector<uint8_t> b) { b[8] = 7; return b; }},
        {"a huge pickup count", [](std::vector<uint8_t> b) { b[15] = 0x7f; return b; }},
        {"garbage", [](std::vector<uint8_t> b) {
             // Starts at byte 12, past the header and version, so the refusal has to come from the
             // contents.
             for (size_t i = 12; i < b.size(); i += 7)
                 b[i] ^= 0x5a;
             return b;
         }},
    };
    for (const Case& c : cases) {
        // `damage` takes its vector by value, so `good` stays intact for the comparison and for
        // the next case.
        const std::vector<uint8_t> damaged = c.damage(good);
        m_dir.Write("ring.pc.trk", std::string(damaged.begin(), damaged.end()));
        std::string log;
        std::unique_ptr<Level> level = Make(desc, &log);
        EXPECT_TRUE(Contains(log, "failed to load, building data")) << c.what;
        EXPECT_TRUE(level->IsComplete()) << c.what;
        EXPECT_EQ(File(), good) << c.what;
    }
}

TEST_F(LevelFile, DataOlderThanItsSceneIsRebuilt)
{
    WriteRingScene(m_dir);
    LevelDesc desc = RingDesc();
    Make(desc);
    namespace fs = std::filesystem;
    const fs::path scene = fs::path(m_dir.Path()) / test::kRingModel;
    // The time is set relative to the scene's own, ten seconds earlier, so the result does not
    // hang on the clock or on how finely the file system stores times.
    fs::last_write_time(fs::path(m_dir / "ring.pc.trk"), fs::last_write_time(scene) - std::chrono::seconds(10));
    std::string log;
    Make(desc, &log);
    EXPECT_TRUE(Contains(log, "LevelData ring.pc.trk is older than its scene 3d/tracks/ring.scn\n")) << log;
    EXPECT_TRUE(Contains(log, "building data")) << log;
    // The rebuild has written a fresh file, so this third construction loads it.
    Make(desc, &log);
    EXPECT_FALSE(Contains(log, "building data")) << log;
}

TEST_F(LevelFile, OlderVersionsLeaveOutTheirMissingFields)
{
    // Each row drops one more field than the version above it: pickups need version 6, the intro
    // camera 5, props 4, checkpoints 3 and the race ends 2. A change of format that adds a field
    // needs a new row here.
    struct Case {
        uint32_t version;
        bool pickups, intro, props, checkpoints, raceEnds;
    } cases[] = {
        {6, true, true, true, true, true},     {5, false, true, true, true, true},
        {4, false, false, true, true, true},   {3, false, false, false, true, true},
        {2, false, false, false, false, true}, {1, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The spec is filled alike for every version, so a difference in what comes back is due to
        // the version alone.
        test::LevelFileSpec spec;
        spec.version = c.version;
        spec.pickups = {{lmVector3(1, 2, 3), -1}};
        PropData prop;
        lmMatrix4::Identity(prop.matrix);
        prop.name = "3d/props/cone.scn";
        spec.props = {prop};
        spec.checkpoints = {10.0f, 20.0f};
        spec.raceStart = 5.0f;
        spec.raceEnd = 50.0f;
        // A Level made from a null description builds nothing and serves as an empty target for
        // the load.
        Level level(nullptr);
        ASSERT_TRUE(test::LoadLevel(level, m_dir, test::WriteLevelFile(spec))) << c.version;
        EXPECT_EQ(level.GetPickups().Size(), c.pickups ? 1 : 0) << c.version;
        if (c.pickups) {
            EXPECT_EQ(level.GetPickups()[0].type, -1);
        }
        EXPECT_EQ(bool(level.GetIntroCamera()), c.intro) << c.version;
        EXPECT_EQ(level.GetProps().Size(), c.props ? 1 : 0) << c.version;
        EXPECT_EQ(level.GetCheckpoints().Size(), c.checkpoints ? 2 : 0) << c.version;
        // A field the version lacks keeps its default, zero here, and is no reason to refuse the
        // file.
        EXPECT_EQ(level.GetRaceStart(), c.raceEnds ? 5.0f : 0.0f) << c.version;
        EXPECT_EQ(level.GetRaceEnd(), c.raceEnds ? 50.0f : 0.0f) << c.version;
        // Loading and completeness are separate answers: the file was accepted, yet the level is
        // not complete.
        EXPECT_FALSE(level.IsComplete());
        // Whatever was read, the writer puts out the current version with every field.
        const std::vector<uint8_t> saved = SavedLevel(level);
        EXPECT_EQ(saved[8], Level::kFileVersion);
        // Loading the upgraded file and saving it again must give the same bytes, so a second pass
        // changes nothing.
        Level again(nullptr);
        ASSERT_TRUE(test::LoadLevel(again, m_dir, saved)) << c.version;
        EXPECT_EQ(SavedLevel(again), saved) << c.version;
    }
}

TEST_F(LevelFile, LoadingReportsItsProgress)
{
    // Static, so that the hook's lambda can reach it without a capture. Being static it also
    // outlives the test, hence the clear before use.
    static std::vector<int> s_progress;
    s_progress.clear();
    GameDataHooks hooks;
    hooks.setLoadingProgress = [](int percent) { s_progress.push_back(percent); };
    GameData::SetHooks(hooks);
    // The whole sequence is compared, repeats included. With 21 meshes four more reports appear:
    // 25 and 39 ahead of 55, and 70 and 93 ahead of 95. The values never fall.
    struct Case {
        int meshes;
        std::vector<int> progress;
    } cases[] = {
        {0, {0, 20, 25, 55, 60, 65, 70, 70, 95}},
        {21, {0, 20, 25, 25, 39, 55, 60, 65, 70, 70, 70, 93, 95}},
    };
    for (const Case& c : cases) {
        test::LevelFileSpec spec;
        for (int i = 0; i < c.meshes; ++i) {
            spec.opaque.push_back(test::MeshNode(
                "m", lmVector3(0, 0, 0), {test::QuadSurface({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, "m", "t")}));
        }
        spec.boxes = {test::RootBox(uint32_t(c.meshes), 0)};
        // Cleared right before the load so that each case sees only its own reports.
        s_progress.clear();
        Level level(nullptr);
        ASSERT_TRUE(test::LoadLevel(level, m_dir, test::WriteLevelFile(spec)));
        EXPECT_EQ(s_progress, c.progress) << c.meshes;
    }
    // The hooks are global; without this, later tests would go on reporting into s_progress.
    GameData::SetHooks(GameDataHooks());
}

// With markInvalidUVRanges set, the vertex colours carry the diagnosis, so the lighting step must
// not run and overwrite them.
TEST_F(LevelFile, DiagnosticsTakeThePlaceOfLighting)
{
    WriteRingScene(m_dir);
    LevelDesc desc = RingDesc();
    desc.markInvalidUVRanges = true;
    std::string log;
    std::unique_ptr<Level> level = Make(desc, &log);
    EXPECT_TRUE(Contains(log, "Fading all verts...OK\n")) << log;
    EXPECT_TRUE(Contains(log, "WARNING: Vertex data contains 54 UV overlimits\n")) << log;
    EXPECT_FALSE(Contains(log, "Lighting world mesh")) << log;
    const lSceneMeshSurface& road = level->GetMeshTree()->opaqueMeshes[0]->m_surfaceList[0];
    // The third colour channel is 1.0 where v is above 4 and 0.2 elsewhere; a v of exactly 4.0 is
    // still within range.
    for (const lSceneMeshVertex& v : road.m_vertices)
        EXPECT_EQ(v.m_colour[2], v.m_v > 4.0f ? 1.0f : 0.2f) << v.m_v;
}

// Each case starts from the default spec and spoils one thing, so the refusal can be traced to it.
// Besides failing, the load must leave neither a mesh tree nor a collision mesh in the level.
TEST_F(LevelFile, FieldsNoWriterProducesAreRefused)
{
    auto mesh = [](int surfaces) {
        std::vector<lSceneMeshSurface> list(size_t(surfaces), test::QuadSurface({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, "m", "t"));
        return test::MeshNode("m", lmVector3(0, 0, 0), list);
    };
    struct Case {
        const char* what;
        std::function<void(test::LevelFileSpec&)> make;
    } cases[] = {
        {"a pickup type past the rocket", [](test::LevelFileSpec& s) { s.pickups = {{lmVector3(0, 0, 0), 6}}; }},
        {"a pickup type below random", [](test::LevelFileSpec& s) { s.pickups = {{lmVector3(0, 0, 0), -2}}; }},
        {"no collision mesh", [](test::LevelFileSpec& s) { s.collision = false; }},
        {"an intro camera without its objects", [](test::LevelFileSpec& s) { s.introCamera = false; }},
        {"a box past the opaque meshes", [&](test::LevelFileSpec& s) {
             s.opaque = {mesh(1)};
             // The box claims two opaque meshes where the file has one.
             s.boxes = {test::RootBox(2, 0)};
         }},
        {"a box past the blended meshes", [&](test::LevelFileSpec& s) {
             s.boxes = {test::RootBox(0, 1)};
             // 0xffffffff + 1 wraps round to 0 in 32 bits, so a bounds check that simply adds
             // first and count would let this box through.
             s.boxes[0].firstBlended = 0xffffffffu;
         }},
        {"a child outside the tree", [](test::LevelFileSpec& s) {
             s.boxes = {test::RootBox(0, 0)};
             // The tree has one box, so index 3 names nothing.
             s.boxes[0].childA = 3;
         }},
        {"a child before its parent", [](test::LevelFileSpec& s) {
             s.boxes = {test::RootBox(0, 0), test::RootBox(0, 0)};
             s.boxes[0].childA = 1;
             // Box 1 names itself. A child must come later in the list than its parent, which
             // rules out cycles.
             s.boxes[1].childB = 1;
         }},
        {"a box that is the child of two boxes", [](test::LevelFileSpec& s) {
             // Each box names the next as both children: 2^n paths through a short file.
             s.boxes = std::vector<LevelObbBox>(4, test::RootBox(0, 0));
             // The order rule holds here, so what must be refused is the second mention of a box.
             // With four boxes a walk would already reach the last one by 2 * 2 * 2 = 8 paths.
             for (int i = 0; i < 3; ++i)
                 s.boxes[size_t(i)].childA = s.boxes[size_t(i)].childB = i + 1;
         }},
        {"a chain of boxes deeper than any built tree", [](test::LevelFileSpec& s) {
             // Every child follows its parent and has only one, so depth is the sole reason left
             // to refuse these 600 levels.
             s.boxes = std::vector<LevelObbBox>(600, test::RootBox(0, 0));
             for (int i = 0; i + 1 < 600; ++i)
                 s.boxes[size_t(i)].childA = i + 1;
         }},
        {"a mesh of two surfaces", [&](test::LevelFileSpec& s) { s.opaque = {mesh(2)}; }},
        {"a mesh count past the bytes", [](test::LevelFileSpec& s) {
             s.damage = [](std::vector<uint8_t>& b) {
                 // The opaque mesh count sits after the boxes' count (0) near the end.
                 const size_t at = b.size() - (4 + 4 + 27 * 4 + 4 + 4);
                 // `at` lies 4 + 4 + 108 + 4 + 4 = 124 bytes before the end. Setting the count's
                 // top byte turns 0 into 0x40000000, which the load must reject against the bytes
                 // that remain.
                 b[at + 3] = 0x40;
             };
         }},
    };
    for (const Case& c : cases) {
        test::LevelFileSpec spec;
        c.make(spec);
        Level level(nullptr);
        // Starts as true, so the test fails unless the load really reports a refusal.
        bool loaded = true;
        CapturedOutput([&] { loaded = test::LoadLevel(level, m_dir, test::WriteLevelFile(spec)); });
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_FALSE(level.GetMeshTree()) << c.what;
        EXPECT_FALSE(level.GetCollision()) << c.what;
    }
    // The same shapes within bounds load.
    test::LevelFileSpec sound;
    sound.opaque = {mesh(1)};
    sound.boxes = {test::RootBox(1, 0)};
    // Type 5 is accepted and 6 is refused above, which pins the upper limit.
    sound.pickups = {{lmVector3(0, 0, 0), 5}};
    Level level(nullptr);
    EXPECT_TRUE(test::LoadLevel(level, m_dir, test::WriteLevelFile(sound)));
}

// A build that stops at an error writes nothing, so the next run tries again; one that ends without
// race lines or collision writes its level, which then cannot be raced on.
TEST_F(LevelFile, BuildsThatCannotGiveARaceSayWhy)
{
    // Two meshes of one texture that together pass 16-bit indices.
    auto big = [](const char* name, float x) {
        std::vector<lmVector3> corners;
        // 10000 separate quads make 40000 vertices. One such mesh fits 16-bit indices, two
        // together make 80000 and do not.
        for (int q = 0; q < 10000; ++q) {
            const float z = float(q) * 0.5f;
            for (lmVector3 c : {lmVector3(x, -5, z), lmVector3(x + 0.2f, -5, z), lmVector3(x, -5, z + 0.2f),
                                lmVector3(x + 0.2f, -5, z + 0.2f)})
                corners.push_back(c);
        }
        return test::MeshNode(name, lmVector3(0, 0, 0), {test::QuadSurface(corners, "big", "big_tex")});
    };
    // `line` must appear in the log. `saved` covers both the \"Done loading\" message and the file
    // on disk, which have to agree; `complete` is separate, as a level may be saved and still lack
    // what a race needs. A missing intro camera is the one case here that leaves the level
    // complete.
    struct Case {
        const char* what;
        std::function<void(LevelDesc&, test::RingScene&)> make;
        const char* line;
        bool saved;
        bool complete;
    } cases[] = {
        {"no scene", [](LevelDesc& d, test::RingScene&) { d.model = "3d/tracks/none.scn"; },
         "ERROR: Failed to load level\n", false, false},
        {"no race lines", [](LevelDesc&, test::RingScene& s) { s.raceLines = false; },
         "ERROR: Unable to create race line (are race lines named correctly in INI file?)\n", true, false},
        {"no collision surface", [](LevelDesc& d, test::RingScene&) { d.bFullCollisionSet = false; },
         "Point 0, did not collapse onto surface\n", true, false},
        {"no intro camera", [](LevelDesc&, test::RingScene& s) { s.introCamera = false; },
         "Searching for introcam...Not found\n", true, true},
        {"vertex budget", [](LevelDesc& d, test::RingScene&) { d.maxTotalVerts = 10; },
         "ERROR: Total Vert Count 72 is more than total vert count allowed 10\n", false, false},
        {"triangle budget", [](LevelDesc& d, test::RingScene&) { d.maxTotalTris = 10; },
         "ERROR: Total Tri Count 68 is more than total tri count allowed 10\n", false, false},
        {"texel budget", [](LevelDesc& d, test::RingScene&) { d.maxTotalTexelCount = 100; },
         "ERROR: Total Texel Count 2050 is more than total texel count allowed 100\nTex 3d/tracks\\h_road : 64x32 = 2048 texels\n",
         false, false},
        {"a strip", [](LevelDesc&, test::RingScene& s) {
             lSceneMesh* mesh = test::MeshNode("strip", lmVector3(0, 0, 0),
                                               {test::QuadSurface({{0, 9, 0}, {1, 9, 0}, {0, 9, 1}, {1, 9, 1}}, "s", "s")});
             // The same kind of quad as elsewhere, only flagged as a strip: the build takes
             // triangle lists and stops at anything flagged so.
             mesh->m_surfaceList[0].m_flags = lSceneMeshSurface::LMESH_SURFACE_TRISTRIP;
             s.extra = {mesh};
         },
         "ERROR: (surf.m_flags & lSceneMeshSurface::LMESH_SURFACE_TRISTRIP) != 0\n", false, false},
        {"16-bit indices", [&](LevelDesc& d, test::RingScene& s) {
             s.extra = {big("a", 100.0f), big("b", 200.0f)};
             // The budgets are raised so that they do not stop the build before the index limit
             // does.
             d.maxTotalVerts = d.maxTotalTris = 1000000;
         },
         "ERROR: index + firstVertex > 0xffff\n", false, false},
    };
    for (const Case& c : cases) {
        // A directory for each case: with a shared one, a file saved by an earlier case would be
        // loaded and the build under test would not run.
        TempDir dir;
        GameData::SetRoot(dir.Path().c_str());
        LevelDesc desc = RingDesc();
        test::RingScene scene;
        // Has to come before the scene is written and the level made, as it changes the inputs of
        // both.
        c.make(desc, scene);
        WriteRingScene(dir, scene);
        std::string log;
        std::unique_ptr<Level> level = Make(desc, &log);
        EXPECT_TRUE(Contains(log, c.line)) << c.what << "\n" << log;
        EXPECT_EQ(Contains(log, "Done loading"), c.saved) << c.what;
        EXPECT_EQ(dir.Exists("ring.pc.trk"), c.saved) << c.what;
        EXPECT_EQ(level->IsComplete(), c.complete) << c.what;
        // Everything the race asks of a level answers without a track to answer with.
        TrackSample sample;
        // There may be no splines object at all after a build that stopped early. These calls
        // carry no expectations; it is enough that they return.
        if (level->GetTrackSplines())
            level->GetTrackSplines()->Track(lmVector3(1, 2, 3), sample);
        level->ResetTrackState();
        level->GetCheckpoints();
    }
}

// On an open track, reversing the line puts the race start behind the race end, and the build then
// reverses the line once more. On a line of length 100, a start of 10 and an end of 90 become 90
// and 10, and the second reversal brings back 10 and 90. Both levels must therefore agree on the
// race ends.
TEST_F(LevelFile, AnOpenTrackAskedToRunBackwardsEndsUpForwardsAgain)
{
    WriteRingScene(m_dir);
    LevelDesc forward = RingDesc();
    forward.loopedTrack = false;
    // The section name forms the file name, so the two levels in this directory do not load each
    // other's data.
    forward.sectionName = "forward";
    std::unique_ptr<Level> plain = Make(forward);
    LevelDesc backward = forward;
    backward.sectionName = "backward";
    backward.bReverseTrack = true;
    std::string log;
    std::unique_ptr<Level> reversed = Make(backward, &log);
    EXPECT_TRUE(Contains(log, "Reversing track spline\n")) << log;
    EXPECT_TRUE(Contains(log, "Race start is more than race end, reversing race line\n")) << log;
    EXPECT_NEAR(reversed->GetRaceStart(), plain->GetRaceStart(), 1e-3f);
    EXPECT_NEAR(reversed->GetRaceEnd(), plain->GetRaceEnd(), 1e-3f);
    EXPECT_LT(plain->GetRaceStart(), plain->GetRaceEnd());
    EXPECT_TRUE(m_dir.Exists("backward.pc.trk"));
    EXPECT_TRUE(m_dir.Exists("forward.pc.trk"));
}

TEST(LevelCollision, VerticesWithinFiveCentimetresAreShared)
{
    // The offset applies to every axis. At 0.04 the corners are about 0.069 apart in a straight
    // line and must still be shared, so the five centimetres are a limit for each axis, not for
    // the distance.
    struct Case {
        float apart;
        int vertices;
    } cases[] = {{0.04f, 4}, {0.06f, 6}, {0.0f, 4}};
    for (const Case& c : cases) {
        lArray<lSceneMeshSurface> surfaces;
        // Two triangles sharing an edge, the second's corners moved by `apart` on every axis.
        lSceneMeshSurface a = test::QuadSurface({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, "m", "t");
        a.m_indices.Remove(3, 3);
        lSceneMeshSurface b = a;
        // Triangle 1, 2, 3 shares the edge between corners 1 and 2 with the first surface. Merged,
        // that gives 3 + 1 = 4 vertices; unmerged, 3 + 3 = 6.
        b.m_indices[0] = 1, b.m_indices[1] = 2, b.m_indices[2] = 3;
        for (lSceneMeshVertex& v : b.m_vertices)
            for (float& p : v.m_position)
                p += c.apart;
        // Set after the shift, so x is exactly 5 in every case and identifies this corner in the
        // check below.
        b.m_vertices[3].m_position[0] = 5.0f; // the far corner stays apart
        surfaces.Append(a);
        surfaces.Append(b);
        lArray<int32_t> collision;
        collision.Append(0);
        collision.Append(1);
        // One flag per entry of `collision`, in the same order: the second surface is flipped.
        lArray<bool> flip;
        flip.Append(false);
        flip.Append(true);
        lArray<Triset> trisets;
        // A failed assertion in here leaves only the lambda; the size check that follows is what
        // ends the test.
        CapturedOutput([&] { ASSERT_TRUE(BuildCollisionChunks(trisets, surfaces, collision, flip)); });
        ASSERT_EQ(trisets.Size(), 1);
        EXPECT_EQ(trisets[0].vertexList.Size(), c.vertices) << c.apart;
        // Indices 3 to 5 are the second triangle. Unflipped it would start at corner 1; reversed,
        // it starts at corner 3, the one with x = 5.
        ASSERT_EQ(trisets[0].indexList.Size(), 6);
        // The flipped triangle runs the other way round.
        const lmVector3 first = trisets[0].vertexList[trisets[0].indexList[3]];
        EXPECT_NEAR(first.x, 5.0f, 1e-6f);
    }
}

TEST(LevelCollision, ChunksStopGrowingAtSixtyThousandVertices)
{
    lArray<lmVector3> positions;
    lArray<int32_t> indices;
    // 21000 triangles of three distinct points each give 63000 vertices, none of which can be
    // merged.
    for (int t = 0; t < 21000; ++t) {
        for (int k = 0; k < 3; ++k) {
            // The size is read before the point is appended, so it is that point's index.
            indices.Append(positions.Size());
            positions.Append(lmVector3(float(t), float(k), 0.0f));
        }
    }
    // A last triangle reusing the very first vertices lands in the second chunk with copies of them.
    for (int k = 0; k < 3; ++k)
        indices.Append(k);
    lArray<Triset> trisets;
    ASSERT_TRUE(SplitIntoTrisets(trisets, positions, indices));
    ASSERT_EQ(trisets.Size(), 2);
    // 60000 is a multiple of three, so the first chunk fills up exactly at the end of a triangle,
    // within reach of 16-bit indices. The other 3000 vertices go to the second chunk, followed by
    // three copies for the last triangle.
    EXPECT_EQ(trisets[0].vertexList.Size(), 60000);
    EXPECT_EQ(trisets[1].vertexList.Size(), 3000 + 3);
    // The last triangle has to use the copies, which follow local vertices 0 to 2999, and not its
    // original indices 0 to 2.
    EXPECT_EQ(trisets[1].indexList[trisets[1].indexList.Size() - 3], 3000);
    // Indices are local to their chunk, so each must be below that chunk's own vertex count.
    for (const Triset& chunk : trisets) {
        for (uint16_t index : chunk.indexList)
            EXPECT_LT(index, chunk.vertexList.Size());
    }
}

} // namespace
} // namespace Kelvane_lib
