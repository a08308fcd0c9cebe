/*
 * Builds a complete race in a temporary folder and runs the real World over it. WriteData
 * generates the ring scene, pickup and prop scenes and the ini tables, then loads them; MakeWorld
 * needs that done first. The frame helpers advance the world and return what it logged, while
 * Press and Autopilot set controls that stay in force across frames. Random sources are pinned in
 * SetUp, so HashRace can compare whole runs.
 */
#include "worldtesting.h"

#include "leveltesting.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "data/inputnames.h"
#include "data/options.h"
#include "effects/pickup.h"
#include "race/player.h"
#include "race/racerhooks.h"
#include "race/vehicle.h"

#include "kelvane/physics/lphysicsbody.h"
#include "kelvane/platform/lrandom.h"
#include "kelvane/scene/lscenenodes.h"
#include "kelvane/storage/lstorage.h"
#include "lpodeinternal.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Kelvane_lib::test {

namespace {

constexpr float kDegrees = 0.017453292f;
// The ground is 260 m a side in 10 m cells, so a ring's radius plus half width must stay below 130
// to keep its outer line over it.
constexpr float kGroundHalf = 130.0f;
constexpr int kGroundCells = 26;
// 72 points put one every 5 degrees; the first is not repeated at the end.
constexpr int kLinePoints = 72;

lmVector3 OnRing(float radius, float degrees, float y)
{
    // Angle 0 lies on +x and angles grow towards +z: radius 100 at 90 degrees is about (0, y,
    // 100).
    return lmVector3(radius * std::cos(degrees * kDegrees), y, radius * std::sin(degrees * kDegrees));
}

// Links both directions, so a walk down from the root and a walk up from the child agree.
void Adopt(lSceneNode* parent, lSceneNode* child)
{
    parent->m_children.Append(child);
    child->m_parent = parent;
}

lSceneNode* NullAt(const char* name, const lmVector3& at)
{
    lSceneNull* node = new lSceneNull;
    node->m_name = name;
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    M[3][0] = at.x, M[3][1] = at.y, M[3][2] = at.z;
    node->SetLocalMatrix(M);
    return node;
}

lSceneShape* Line(const char* name, float radius)
{
    lSceneShape* shape = new lSceneShape;
    shape->m_name = name;
    for (int i = 0; i < kLinePoints; ++i)
        shape->m_points.Append(OnRing(radius, 360.0f * float(i) / float(kLinePoints), 1.0f));
    return shape;
}

// A flat square of quads facing up.
lSceneMesh* Ground()
{
    std::vector<lmVector3> corners;
    const float cell = 2.0f * kGroundHalf / float(kGroundCells);
    // Makes 26 x 26 = 676 quads with four corners apiece, in the corner order that Box also uses.
    for (int j = 0; j < kGroundCells; ++j)
        for (int i = 0; i < kGroundCells; ++i) {
            const float x = -kGroundHalf + cell * float(i), z = -kGroundHalf + cell * float(j);
            corners.insert(corners.end(), {{x, 0, z}, {x + cell, 0, z}, {x, 0, z + cell}, {x + cell, 0, z + cell}});
        }
    return MeshNode("Ground", lmVector3(0, 0, 0), {QuadSurface(corners, "ground", "ground")});
}

// A box from its lower corner to its upper corner, as its top and bottom faces.
lSceneMesh* Box(const char* name, const lmVector3& lo, const lmVector3& hi)
{
    // The first four corners are the face at lo.y and the last four the face at hi.y. There are no
    // side walls.
    return MeshNode(name, lmVector3(0, 0, 0),
                    {QuadSurface({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                                  {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}},
                                 "model", "")});
}

// Takes over the root and deletes it once its bytes are written, so the caller must not touch the
// node afterwards.
void WriteScene(const TempDir& dir, const char* name, lSceneNode* root)
{
    dir.Write(name, ArchiveBytes(root));
    delete root;
}

std::string Ini(const std::map<std::string, std::string>& keys)
{
    std::ostringstream out;
    // The map iterates in key order, so equal settings give identical text whatever order they
    // were added in.
    for (const auto& [key, value] : keys)
        out << key << " = " << value << "\n";
    return out.str();
}

uint32_t FixedSeed() { return 20240611u; }

} // namespace

void WorldTest::SetUp()
{
    InitCollisionOnce();
    GameDataHooks hooks;
    hooks.prepareVehicleModel = [](VehicleDesc& desc) {
        FillBikeModel(desc);
        return true;
    };
    GameData::SetHooks(hooks);
    // Pickup seeds, the global generator and the solver's shuffle all start from fixed values, so
    // a test repeats its run. MakeWorld does not set them again, so a second world in one test
    // need not start from the same random state.
    Pickup::SetSeedSource(FixedSeed);
    RegisterPickupHooks();
    g_random = lRandom(4357);
    lPhysics_SetShuffleSeed(1);
    // A menu made in a test saves into the test's own documents folder.
    setenv("XDG_DATA_HOME", (dir / "documents").c_str(), 1);
    CapturedOutput([] { lStorage_Get()->Init(); });
}

void WorldTest::TearDown()
{
    CapturedOutput([&] {
        // The world is destroyed before the descriptions it was built from are freed.
        world.reset();
        GameData::FreeDescriptions();
        GameData::SetRoot("");
    });
    GameData::SetHooks(GameDataHooks());
    Pickup::SetSeedSource(nullptr);
    SetDebugKeys(false);
}

void WorldTest::WriteData(const RingTrack& track)
{
    ring = track;
    const float R = track.radius, w = track.halfWidth;
    lSceneNode* root = new lSceneGroup;
    root->m_name = "ring";
    Adopt(root, Ground());
    if (track.raceLines) {
        // The ring is run with increasing angle, turning left, so the left line is the inner one:
        // radius 100 and half width 6 give 94 and 106.
        Adopt(root, Line("CenterLine", R));
        Adopt(root, Line("LeftLine", R - w));
        Adopt(root, Line("RightLine", R + w));
    }
    // Start and Finish share the point at angle 0, so one lap is the full circle.
    Adopt(root, NullAt("Start", OnRing(R, 0.0f, 0.0f)));
    Adopt(root, NullAt("Finish", OnRing(R, 0.0f, 0.0f)));
    for (size_t i = 0; i < track.checkpoints.size(); ++i) {
        // Numbering starts at one, so the first angle in the list becomes CheckPoint01.
        const std::string name = "CheckPoint0" + std::to_string(i + 1);
        Adopt(root, NullAt(name.c_str(), OnRing(R, track.checkpoints[i], 0.0f)));
    }
    for (const auto& [name, angle] : track.pickups)
        Adopt(root, MeshNode(name.c_str(), OnRing(R, angle, 1.0f)));
    for (float angle : track.props)
        Adopt(root, MeshNode("prop-barrel", OnRing(R, angle, 0.6f)));
    WriteScene(dir, "3d/tracks/ring.scn", root);

    // Writes a scene under the name of each pickup type, so whichever type is chosen finds a file
    // in the test folder.
    for (int type = 0; type < Pickup::kTypeCount; ++type) {
        lSceneNode* scene = new lSceneGroup;
        Adopt(scene, Box("Model", lmVector3(-24, -24, -24), lmVector3(24, 24, 24)));
        WriteScene(dir, Pickup::GetSceneName(type), scene);
    }
    lSceneNode* barrel = new lSceneGroup;
    Adopt(barrel, Box("Barrel", lmVector3(-0.4f, 0.0f, -0.4f), lmVector3(0.4f, 1.2f, 0.4f)));
    // The collision box has the same corners as the visible barrel, 0.8 x 1.2 x 0.8 m.
    Adopt(barrel, Box("Collision01", lmVector3(-0.4f, 0.0f, -0.4f), lmVector3(0.4f, 1.2f, 0.4f)));
    WriteScene(dir, "3d/props/barrel.scn", barrel);

    std::map<std::string, std::string> keys = {
        {"name", "Ring"},
        {"model", "3d/tracks/ring.scn"},
        {"loopedTrack", "true"},
        {"numLaps", "2"},
        {"numTimeTrialLaps", "2"},
        {"defaultCameraName", "chase"},
        {"reverseCameraName", "reverse"},
        {"pickupName", "pickup_"},
        {"maxTotalVerts", "100000"},
        {"maxTotalTris", "100000"},
        {"maxTotalTexelCount", "1000000"},
        {"fGridForwardSpacing", "3"},
        {"fGridTangentSpacing", "1"},
        {"fPlayerResetDistance", "30"},
        {"fCorridorResetDistance", "10"},
        {"fAIDifficulty", "0.7"},
        {"fFogColourR", "0.5"},
        {"fFogColourG", "0.25"},
        {"fFogColourB", "1.0"},
    };
    // The test's keys go in last and win: numLaps = 3 in track.keys replaces the 2 above, and
    // unknown names are added.
    for (const auto& [key, value] : track.keys)
        keys[key] = value;
    dir.Write("config/tracks.ini", "[ring]\n" + Ini(keys));
    dir.Write("config/vehicles.ini", track.vehiclesIni);
    dir.Write("config/cameras.ini", track.camerasIni);
    dir.Write("config/tournaments.ini", "[cup]\nname=Cup\nqtyTracks=1\ntrack0=0\nnumLaps=1\n");
    // Loading comes after all tables are on disk, since a file written later would not be seen by
    // this load.
    CapturedOutput([&] {
        GameData::SetRoot(dir.Path().c_str());
        GameData::LoadDescriptions();
    });
}

RaceSettings WorldTest::Settings(int cpuPlayers, int laps, int32_t mode) const
{
    RaceSettings settings;
    settings.m_mode = mode;
    settings.m_numCpuPlayers = cpuPlayers;
    settings.m_numLaps = laps;
    return settings;
}

World& WorldTest::MakeWorld(const RaceSettings& settings)
{
    setupLog = CapturedOutput([&] {
        // Destroys the old world first; assigning alone would construct the new one while the old
        // was still alive. References from an earlier MakeWorld end here.
        world.reset();
        world = std::make_unique<World>();
        world->Init(settings, nullptr);
        world->BeginPlay();
    });
    return *world;
}

std::string WorldTest::Frames(int count, float dt)
{
    return CapturedOutput([&] {
        for (int i = 0; i < count; ++i)
            world->Update(dt);
    });
}

std::string WorldTest::RunToStart()
{
    return CapturedOutput([&] {
        // The cap is 500 * 0.02 = 10 s of frames. Reaching it raises no failure, so callers should
        // check IsRaceStarted themselves.
        for (int i = 0; i < 500 && !world->IsRaceStarted(); ++i)
            world->Update(kStep);
    });
}

std::string WorldTest::RunToEnd(float limit)
{
    return CapturedOutput([&] {
        // The limit is compared with the world's play clock, not real time. The loop also ends
        // quietly there, so a returned log does not prove that the race finished.
        while (!world->IsRaceOver() && world->GetPlayClock() < limit)
            world->Update(kStep);
    });
}

void WorldTest::PlaceAt(Player& player, float distance, float lateral)
{
    CapturedOutput([&] { player.Reset(distance, lateral); });
}

void WorldTest::Press(int32_t binding, bool down)
{
    // A failed assertion leaves this helper but not the calling test, which goes on with the
    // control unchanged.
    ASSERT_TRUE(binding >= 0 && binding < kNumInputNames);
    // The binding is a position in g_inputNames, translated here to the input code that indexes
    // the controls. The value stays until a call with down false.
    input.m_controls[0][g_inputNames[binding].m_iInputCode] = down ? 1.0f : 0.0f;
}

void WorldTest::Autopilot(bool on)
{
    // The debug option and the control are switched together; TearDown turns the option off again
    // if a test leaves it on.
    SetDebugKeys(on);
    input.m_controls[0][16] = on ? 1.0f : 0.0f;
}

uint64_t WorldTest::HashRace() const
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    // Players are mixed in index order, since the hash depends on the order of its bytes.
    for (int i = 0; i < world->GetPlayerCount(); ++i) {
        const Player& p = *world->GetPlayer(i);
        lmMatrix4 M;
        p.GetVehicle()->GetBody()->GetTransform(M);
        mix(&M, sizeof M);
        const float values[] = {p.GetDistanceCovered(), p.GetTrackDistance(), p.GetFinishTime()};
        mix(values, sizeof values);
        // The boost flag is widened to an int32_t so that the array has no padding, whose bytes
        // could differ between equal races.
        const int32_t counts[] = {p.GetLapCount(), p.GetPlace(), p.GetSplitTimes().Size(), p.IsBoosting() ? 1 : 0};
        mix(counts, sizeof counts);
    }
    // The step remainder counts too, so two runs with equal positions but a different leftover
    // fraction of a step hash differently.
    const float clocks[] = {world->GetRaceTime(), world->GetCountdownLeft(), world->GetStepRemainder()};
    mix(clocks, sizeof clocks);
    return h;
}

// Needs a world from MakeWorld, as the length is read from its track splines.
float WorldTest::Length() const { return world->GetRaceWorld().GetTrackSplines()->GetLength(); }

} // namespace Kelvane_lib::test
