// The description tables, loaded from small ini files in a data root of their own.
#include "tempdir.h"
#include "data/cameradesc.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

#include "kelvane/config/lconfigfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

// Checks how GameData turns the ini files under config/ into tables of cameras, tracks, vehicles
// and cups. A fixture test writes its files into a temporary root, calls Load, and then compares
// the records, the captured log and, where hooks are set, the calls they received. Files and hooks
// have to be in place before Load. GameData's state is shared by the tests, so TearDown frees the
// tables and puts empty hooks back. The hooks append to g_events, which SetUp clears. The last two
// suites call the record types directly and need no root.
std::vector<std::string> g_events;

// A file that a test does not write is missing for GameData, and several tests count on that.
// Output from changing the root is captured, so it never mixes with the log that Load returns.
class DescriptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        CapturedOutput([&] { GameData::SetRoot(dir.Path().c_str()); });
    }
    void TearDown() override
    {
        // The tables are freed while the test's hooks and root are still set. The root moves off
        // the folder here because dir is destroyed only after TearDown has run.
        GameData::FreeDescriptions();
        GameData::SetHooks(GameDataHooks());
        CapturedOutput([] { GameData::SetRoot(""); });
    }
    void Write(const char* file, const std::string& text) { dir.Write(std::string("config/") + file, text); }
    std::string Load()
    {
        return CapturedOutput([] { GameData::LoadDescriptions(); });
    }
    // A plain substring search. Passing two lines in one string also proves that they follow each
    // other directly, which is how the tests check order.
    static bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

    TempDir dir;
};

TEST_F(DescriptionsTest, EntriesFollowFileOrderAndSkipTheDefaultSection)
{
    // The default section stands between the two tracks, so its keys must reach B, which comes
    // before it, as well as A after it. B has no numLaps and gets 5; A keeps its own 2 but takes
    // maxCpuPlayers from the default.
    Write("tracks.ini", "[B]\nname=b\n[default]\nnumLaps=5\nmaxCpuPlayers=2\n[A]\nname=a\nnumLaps=2\n");
    // Three spellings of the default section are used across these files, since its name is
    // matched in any case. Here it is the only section, so the camera table must stay empty.
    Write("cameras.ini", "[DEFAULT]\nfFOV=70\n");
    Write("engines.ini", "[v8]\nname=Big\n[Default]\nname=x\n");
    const std::string log = Load();

    ASSERT_EQ(GameData::GetLevelCount(), 2);
    EXPECT_STREQ(GameData::GetLevelDesc(0)->sectionName.CStr(), "B");
    EXPECT_STREQ(GameData::GetLevelDesc(1)->sectionName.CStr(), "A");
    EXPECT_EQ(GameData::GetLevelDesc(0)->numLaps, 5) << "from the default section";
    EXPECT_EQ(GameData::GetLevelDesc(1)->numLaps, 2) << "the entry's own key wins";
    EXPECT_EQ(GameData::GetLevelDesc(1)->maxCpuPlayers, 2);
    EXPECT_EQ(GameData::GetCameraCount(), 0);
    EXPECT_EQ(GameData::GetVehicleCount(), 0) << "a missing file gives an empty table";
    EXPECT_EQ(GameData::GetTournamentCount(), 0);
    EXPECT_TRUE(Has(log, "Engine: v8\n")) << log;
    // One string for both lines: B has to be logged directly before A, in file order and not
    // sorted by name.
    EXPECT_TRUE(Has(log, "Track: B\nTrack: A\n")) << log;
    EXPECT_FALSE(Has(log, "default")) << log;

    // An index outside the table gives null and one log line with the index and the table size.
    // The whole output is compared, so an extra line would fail as well. With two tracks, 2 is the
    // first index past the end.
    std::string out = CapturedOutput([] {
        EXPECT_EQ(GameData::GetLevelDesc(2), nullptr);
        EXPECT_EQ(GameData::GetLevelDesc(-1), nullptr);
        EXPECT_EQ(GameData::GetCameraDesc(0), nullptr);
    });
    EXPECT_EQ(out, "GameData::GetLevelDesc: No entry 2 in a table of 2\n"
                   "GameData::GetLevelDesc: No entry -1 in a table of 2\n"
                   "GameData::GetCameraDesc: No entry 0 in a table of 0\n");
}

// A missing file is named in the log; tables that can start no race say which file is to blame.
TEST_F(DescriptionsTest, WithoutAVehicleOrATrackNoRaceCanStartAndTheFileIsNamed)
{
    // Each case spoils at most one of the two files, so the expected reason is unambiguous. A file
    // holding only a default section counts as present but names no entry, which gives a different
    // message from a missing file. An empty reason means that a race can start.
    const struct {
        const char* vehicles; // null: no file
        const char* tracks;
        const char* why;
    } cases[] = {
        {nullptr, "[t]\nname=t\n", "No race can be started: the game data file \"config/vehicles.ini\" is missing."},
        {"[default]\nname=x\n", "[t]\nname=t\n",
         "No race can be started: the game data file \"config/vehicles.ini\" names no vehicle."},
        {"[v]\nname=v\n", nullptr, "No race can be started: the game data file \"config/tracks.ini\" is missing."},
        {"[v]\nname=v\n", "[DEFAULT]\nname=t\n",
         "No race can be started: the game data file \"config/tracks.ini\" names no track."},
        {"[v]\nname=v\n", "[t]\nname=t\n", ""},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so that a file written for one case cannot turn up in the
        // next. It replaces the fixture's root, and the fixture's Load then reads from it.
        TempDir root;
        if (c.vehicles)
            root.Write("config/vehicles.ini", c.vehicles);
        if (c.tracks)
            root.Write("config/tracks.ini", c.tracks);
        CapturedOutput([&] { GameData::SetRoot(root.Path().c_str()); });
        const std::string log = Load();
        for (const char* file : {"vehicles", "tracks"}) {
            // Only a null pointer means that no file was written. The file with nothing but a
            // default section must not be logged as not found.
            const bool missing = std::string(file) == "vehicles" ? !c.vehicles : !c.tracks;
            EXPECT_EQ(Has(log, std::string("GameData::LoadDescriptions: config/") + file + ".ini not found\n"), missing)
                << log;
        }
        // No case writes cameras.ini. It is always logged, yet the last case can still race, so a
        // missing camera file does not block one.
        EXPECT_TRUE(Has(log, "GameData::LoadDescriptions: config/cameras.ini not found\n")) << log;
        // The preset text shows whether CanRace touches its argument: it is overwritten with the
        // reason on failure and left alone on success.
        lString why("unchanged");
        EXPECT_EQ(GameData::CanRace(&why), !*c.why) << c.why;
        EXPECT_STREQ(why.CStr(), *c.why ? c.why : "unchanged");
        // Frees this case's tables before its folder goes out of scope and the next case loads.
        GameData::FreeDescriptions();
    }
}

TEST_F(DescriptionsTest, BareSectionsGetTheBuiltInDefaults)
{
    // A section exists once it holds a key, so each gets one the records do not read.
    Write("cameras.ini", "[chase]\nx=1\n");
    Write("tracks.ini", "[t]\nx=1\n");
    Write("vehicles.ini", "[v]\nx=1\n");
    Write("tournaments.ini", "[c]\nx=1\n");
    const std::string log = Load();

    // A camera is named after its section, while a track, vehicle or cup without a name key gets a
    // placeholder and not its section name.
    const CameraDesc& cam = *GameData::GetCameraDesc(0);
    EXPECT_STREQ(cam.name.CStr(), "chase");
    EXPECT_FALSE(cam.bPointCamera);
    EXPECT_FALSE(cam.bFreeCamera);
    EXPECT_FLOAT_EQ(cam.fFOV, 65.0f);
    EXPECT_FLOAT_EQ(cam.fFrontPlane, 1.3f);
    EXPECT_FLOAT_EQ(cam.fBackPlane, 1500.0f);
    EXPECT_FLOAT_EQ(cam.fUpDist, 3.0f);
    EXPECT_FLOAT_EQ(cam.fBackDist, -14.0f);
    EXPECT_FLOAT_EQ(cam.fCamSpringMax, 1.0f);
    EXPECT_FLOAT_EQ(cam.fCamSpringK, 2.0f);
    EXPECT_FLOAT_EQ(cam.fTargetSpringMax, 1.0f);
    EXPECT_FLOAT_EQ(cam.fTargetSpringK, 2.0f);
    EXPECT_FLOAT_EQ(cam.fPointTargetZ, 0.0f);
    EXPECT_TRUE(cam.bFlic);

    const LevelDesc& t = *GameData::GetLevelDesc(0);
    EXPECT_STREQ(t.name.CStr(), "NoName");
    EXPECT_STREQ(t.defaultCameraName.CStr(), "default");
    EXPECT_STREQ(t.reverseCameraName.CStr(), "reverse");
    EXPECT_STREQ(t.leftSplineName.CStr(), "LeftLine");
    EXPECT_STREQ(t.rightSplineName.CStr(), "RightLine");
    EXPECT_STREQ(t.centerSplineName.CStr(), "CenterLine");
    EXPECT_FLOAT_EQ(t.skyDomeSHScale, 0.6f);
    EXPECT_TRUE(t.useSceneLights);
    EXPECT_EQ(t.numLaps, 1);
    EXPECT_EQ(t.numTimeTrialLaps, 1);
    EXPECT_FLOAT_EQ(t.fSplineGranularity, 100.0f);
    EXPECT_STREQ(t.raceStartName.CStr(), "Start");
    EXPECT_STREQ(t.raceEndName.CStr(), "Finish");
    EXPECT_STREQ(t.checkPointName.CStr(), "CheckPoint");
    EXPECT_FLOAT_EQ(t.fPlayerResetDistance, 30.0f);
    EXPECT_FLOAT_EQ(t.fCorridorResetDistance, 10.0f);
    EXPECT_FLOAT_EQ(t.fGridForwardSpacing, 1.0f);
    EXPECT_FLOAT_EQ(t.fGridTangentSpacing, 1.0f);
    EXPECT_FLOAT_EQ(t.fFogStart, 10.0f);
    EXPECT_FLOAT_EQ(t.fFogEnd, 70.0f);
    // One check on the sum of the three channels, which full white gives as 1 + 1 + 1.
    EXPECT_FLOAT_EQ(t.fFogColourR + t.fFogColourG + t.fFogColourB, 3.0f);
    EXPECT_FLOAT_EQ(t.fModelScaleY, 1.0f);
    EXPECT_FLOAT_EQ(t.fRaceFinishTimeOut, 10.0f);
    EXPECT_EQ(t.raceFinishPlayers, 4);
    EXPECT_FLOAT_EQ(t.minUVValue, 0.0f);
    EXPECT_FLOAT_EQ(t.maxUVValue, 4.0f);
    EXPECT_FLOAT_EQ(t.planarTolerance, 0.02f);
    EXPECT_FLOAT_EQ(t.minPolyDist, 0.00001f);
    EXPECT_FLOAT_EQ(t.maxPolyDist, 0.01f);
    EXPECT_FLOAT_EQ(t.fAIDifficulty, 0.5f);
    EXPECT_TRUE(t.unlocked);
    EXPECT_TRUE(t.unlockedAtStart);
    EXPECT_TRUE(t.bFullCollisionSet);

    const VehicleDesc& v = *GameData::GetVehicleDesc(0);
    EXPECT_STREQ(v.GetName(), "NoName");
    EXPECT_TRUE(v.unlocked);
    EXPECT_FALSE(v.hidden);
    EXPECT_FLOAT_EQ(v.GetBoostTime(), 3.0f);
    EXPECT_FLOAT_EQ(v.GetBoostRevsMin(), 0.6f);
    EXPECT_FLOAT_EQ(v.GetBoostRevsMax(), 0.8f);
    EXPECT_FLOAT_EQ(v.fShadowScale, 1.0f);
    EXPECT_FLOAT_EQ(v.fModelRotateY, 0.0f);
    EXPECT_FLOAT_EQ(v.fModelScaleZ, 1.0f);
    EXPECT_FLOAT_EQ(v.GetCameraOffset().y, 0.0f);
    // No hook is set to prepare a model, so InitData logs a failure after the name. The vehicle
    // still stays in the table, with no wheels, empty bounds and a shadow of size 0.
    EXPECT_TRUE(Has(log, "VehicleDesc::InitData: NoName\nVehicleDesc::InitData: Failed to load vehicle \n")) << log;
    EXPECT_EQ(v.GetWheelCount(), 0);
    EXPECT_TRUE(v.GetModelBounds().IsEmpty());
    EXPECT_EQ(v.GetShadowSize(), 0.0f);
    // Without a model the aspect is the neutral 1 and not 0.
    EXPECT_EQ(v.GetShadowAspect(), 1.0f);

    const TournamentDesc& c = *GameData::GetTournamentDesc(0);
    EXPECT_STREQ(c.name.CStr(), "NO NAME");
    EXPECT_TRUE(c.unlocked);
    EXPECT_EQ(c.numLaps, 3);
    // Sizes are not negative, so a sum of 0 means that all four lists are empty.
    EXPECT_EQ(c.tracks.Size() + c.unlockedCups.Size() + c.unlockedTracks.Size() + c.unlockedVehicles.Size(), 0);
}

TEST_F(DescriptionsTest, TrackNameListsEndAtTheFirstGapAndAreLowerCased)
{
    // Lists are read from numbered keys starting at 0 until a key is missing. In partial,
    // collisionMaterial2 does not exist, so collisionMaterial3 is never reached and two items
    // remain. The default section's flipObject keys serve both tracks, key by key.
    Write("tracks.ini",
          "[default]\nflipObject0=DefaultFirst\nflipObject1=Default_Second\n"
          "[partial]\nbFullCollisionSet=false\ncollisionMaterial0=Mud\ncollisionMaterial1=ROCK_2\n"
          "collisionMaterial3=never\ncollisionObject0=Wall\nflipObject0=Own\n"
          "[full]\ncollisionMaterial0=ignored\nflipMaterial0=Water\n");
    Load();
    const LevelDesc& partial = *GameData::GetLevelDesc(0);
    ASSERT_EQ(partial.collisionMaterial.Size(), 2);
    EXPECT_STREQ(partial.collisionMaterial[0].CStr(), "mud");
    EXPECT_STREQ(partial.collisionMaterial[1].CStr(), "rock_2");
    ASSERT_EQ(partial.collisionObject.Size(), 1);
    EXPECT_STREQ(partial.collisionObject[0].CStr(), "wall");
    // Fallback works for each key and not for the list as a whole: flipObject0 is the track's own,
    // flipObject1 comes from the default section, and flipObject2 is in neither, which ends the
    // list at 2.
    ASSERT_EQ(partial.flipObject.Size(), 2);
    EXPECT_STREQ(partial.flipObject[0].CStr(), "own");
    EXPECT_STREQ(partial.flipObject[1].CStr(), "default_second") << "the default section fills the gap";

    // This section does not set bFullCollisionSet, whose default is true. Its collision lists then
    // stay empty even though collisionMaterial0 is given, while the flip lists are read
    // regardless.
    const LevelDesc& full = *GameData::GetLevelDesc(1);
    EXPECT_EQ(full.collisionMaterial.Size(), 0);
    EXPECT_EQ(full.collisionObject.Size(), 0);
    ASSERT_EQ(full.flipMaterial.Size(), 1);
    EXPECT_STREQ(full.flipMaterial[0].CStr(), "water");
    // Both items come from the default section, since this track has no flipObject key of its own.
    EXPECT_EQ(full.flipObject.Size(), 2);
}

TEST_F(DescriptionsTest, CupListsHoldExactlyTheirCountOfValidItems)
{
    // Three tracks and one vehicle fix the valid indices: 0 to 2 for tracks and only 0 for
    // vehicles. The cup lists below are checked against these counts.
    Write("tracks.ini", "[t0]\nx=1\n[t1]\nx=1\n[t2]\nx=1\n");
    Write("vehicles.ini", "[v0]\nx=1\n");
    // In gaps, the count rules and not the keys: track1 is missing and read as 0, while track3
    // lies past a count of 3 and is ignored. In huge, the counts lie outside the allowed range on
    // both sides. In bad, indices past the end and below zero are mixed with valid ones.
    Write("tournaments.ini",
          "[gaps]\nqtyTracks=3\ntrack0=2\ntrack2=1\ntrack3=1\n"
          "[huge]\nqtyTracks=2000000000\nqtyUnlockedCups=-4\n"
          "[bad]\nname=Bad\nqtyTracks=3\ntrack0=1\ntrack1=7\ntrack2=-1\n"
          "qtyUnlockedVehicles=2\nunlockedVehicle0=5\nunlockedVehiclePlace0=1\nunlockedVehicle1=0\nunlockedVehiclePlace1=3\n"
          "qtyUnlockedCups=1\nunlockedCup0=2\nunlockedCupPlace0=1\n");
    const std::string log = Load();
    ASSERT_EQ(GameData::GetTournamentCount(), 3);

    const TournamentDesc& gaps = *GameData::GetTournamentDesc(0);
    ASSERT_EQ(gaps.tracks.Size(), 3);
    EXPECT_EQ(gaps.tracks[0], 2);
    EXPECT_EQ(gaps.tracks[1], 0) << "a missing item is track 0";
    EXPECT_EQ(gaps.tracks[2], 1);

    const TournamentDesc& huge = *GameData::GetTournamentDesc(1);
    // The count is clamped from 2000000000 to 100 before the list is filled. No track key exists,
    // so each of the 100 items is read as track 0, which is valid, and none is dropped.
    EXPECT_EQ(huge.qtyTracks, TournamentDesc::kMaxListItems);
    EXPECT_EQ(huge.tracks.Size(), TournamentDesc::kMaxListItems);
    // A negative count becomes 0.
    EXPECT_EQ(huge.qtyUnlockedCups, 0);
    EXPECT_TRUE(Has(log, "WARN    : Tournament NO NAME: qtyTracks of 2000000000 clamped to 100\n")) << log;

    const TournamentDesc& bad = *GameData::GetTournamentDesc(2);
    // Tracks 7 and -1 are dropped and only track 1 is left. The stored count follows, from 3 down
    // to 1, so that it still agrees with the size of the list.
    ASSERT_EQ(bad.tracks.Size(), 1);
    EXPECT_EQ(bad.tracks[0], 1);
    EXPECT_EQ(bad.qtyTracks, 1);
    ASSERT_EQ(bad.unlockedVehicles.Size(), 1);
    EXPECT_EQ(bad.unlockedVehicles[0], 0);
    // Items and places are parallel lists. Dropping vehicle 5 takes its place 1 along, so vehicle
    // 0 moves to index 0 together with place 3. If only the item went, vehicle 0 would end up with
    // place 1.
    ASSERT_EQ(bad.unlockedVehiclePlaces.Size(), 1);
    EXPECT_EQ(bad.unlockedVehiclePlaces[0], 3) << "the place goes with its item";
    // Index 2 is this very section. The check must use the size of the complete cup table, or a
    // cup could not name itself or a later one.
    EXPECT_EQ(bad.unlockedCups.Size(), 1) << "cup 2 exists";
    EXPECT_TRUE(Has(log, "WARN    : Tournament Bad: track 7 does not exist (3 entries), dropped\n")) << log;
    EXPECT_TRUE(Has(log, "WARN    : Tournament Bad: unlocked vehicle 5 does not exist (1 entries), dropped\n")) << log;
}

TEST_F(DescriptionsTest, HooksSeeProgressRedrawsSoundsAndModels)
{
    // The lambdas capture nothing and write to g_events, so calls to different hooks end up in one
    // sequence whose order can be compared.
    GameDataHooks hooks;
    hooks.loadDefaultFont = [](const char* name) { g_events.push_back(std::string("font ") + name); };
    hooks.setLoadingProgress = [](int p) { g_events.push_back("progress " + std::to_string(p)); };
    hooks.renderLoading = [](bool) { g_events.push_back("render"); };
    hooks.preloadSound = [](const char* name) { g_events.push_back(std::string("sound ") + name); };
    // A failed model returns before any bounds are set. A good one gets a box 1 wide along x and 2
    // long along z, the numbers behind the shadow checks at the end.
    hooks.prepareVehicleModel = [](VehicleDesc& v) {
        g_events.push_back(std::string("model ") + v.model.CStr());
        if (v.model == "broken.scn")
            return false;
        v.m_modelBounds = lmAABox(lmVector3(-0.5f, 0.0f, -1.0f), lmVector3(0.5f, 1.0f, 1.0f));
        return true;
    };
    hooks.loadCupModel = [](TournamentDesc& c) { g_events.push_back(std::string("cup ") + c.model.CStr()); };
    // The hooks have to be set before Load, which makes all the calls recorded here.
    GameData::SetHooks(hooks);

    Write("vehicles.ini", "[default]\nfShadowScale=2\n[bike]\nmodel=bike.scn\nengineSound=engine.wav\n"
                          "boostStartSound=boost.wav\n[wreck]\nmodel=broken.scn\n");
    Write("tracks.ini", "[t]\n3Sound=three.wav\nplayerFinishedLowSound=low.wav\n");
    Write("tournaments.ini", "[c]\nmodel=cup.scn\n[plain]\nx=1\n");
    Write("menu.ini", "[default]\nselectSound=select.wav\n[page]\nbackSound=back.wav\n");
    const std::string log = Load();

    // Each progress step is followed by a redraw. The other redraws up to step 40 match the
    // sections of each file: three for the vehicles, with the default section counted, one for the
    // tracks and two for the cups. The cup without a model gets its redraw but no model call.
    // Sounds come only after step 40, once the tables are read.
    std::vector<std::string> expected = {"font fonts/font30.fnt", "progress 0", "render",
                                         "render", "render", "model bike.scn", "render", "model broken.scn", // vehicles
                                         "progress 25", "render",
                                         "render",                     // tracks
                                         "render", "cup cup.scn", "render", // cups
                                         "progress 40", "render",
                                         "render", "sound select.wav", "sound back.wav"};
    // The menu page passes on seven sound names. Two are set, one of them through the default
    // section, and the other five reach the hook as empty names.
    for (int i = 0; i < 5; ++i)
        expected.push_back("sound ");
    expected.push_back("render");
    // A track passes on nine names, with 3Sound first and playerFinishedLowSound last. The seven
    // between are unset.
    for (const char* s : {"three.wav", "", "", "", "", "", "", "", "low.wav"})
        expected.push_back(std::string("sound ") + s);
    // The empty string stands for the wreck, which sets no sounds. Its model failed to load, yet
    // its whole sound set is still requested.
    for (const char* vehicle : {"engine.wav", ""}) {
        expected.push_back("render");
        // Slot 0 is the engine sound and slot 12 the boost start. The test on *vehicle limits
        // boost.wav to the bike, so the wreck expects an empty name in every slot.
        for (int i = 0; i < VehicleSoundSet::kCount; ++i)
            expected.push_back(std::string("sound ") + (i == 0 ? vehicle : i == 12 && *vehicle ? "boost.wav" : ""));
    }
    expected.push_back("progress 50");
    expected.push_back("render");
    // Compares the whole sequence, so a call that is missing, added or moved fails the test.
    EXPECT_EQ(g_events, expected);

    // The size is the z extent 2 times the scale 2, halved: 2. The aspect is length over width, 2
    // / 1 = 2.
    const VehicleDesc& bike = *GameData::GetVehicleDesc(0);
    EXPECT_FLOAT_EQ(bike.GetShadowSize(), 2.0f) << "extent 2 along z, scale 2, halved";
    EXPECT_FLOAT_EQ(bike.GetShadowAspect(), 2.0f);
    EXPECT_TRUE(Has(log, "VehicleDesc::InitData: NoName completed\n")) << log;
    // The scale of 2 from the default section has no effect here, because the shadow keeps its
    // initial values when the model fails.
    const VehicleDesc& wreck = *GameData::GetVehicleDesc(1);
    EXPECT_EQ(wreck.GetShadowSize(), 0.0f);
    EXPECT_EQ(wreck.GetShadowAspect(), 1.0f);
}

TEST_F(DescriptionsTest, ShadowOfAFlatModelStaysFinite)
{
    GameDataHooks hooks;
    hooks.prepareVehicleModel = [](VehicleDesc& v) {
        // The box has no width along x, so length over width would divide 2 by 0. The aspect must
        // fall back to 1, while the size still comes from the z extent: 2 * 1 / 2 = 1.
        v.m_modelBounds = lmAABox(lmVector3(0.0f, 0.0f, -1.0f), lmVector3(0.0f, 1.0f, 1.0f));
        return true;
    };
    GameData::SetHooks(hooks);
    Write("vehicles.ini", "[flat]\nx=1\n[unscaled]\nfShadowScale=0\n");
    Load();
    EXPECT_FLOAT_EQ(GameData::GetVehicleDesc(0)->GetShadowSize(), 1.0f);
    EXPECT_EQ(GameData::GetVehicleDesc(0)->GetShadowAspect(), 1.0f);
    // A scale of 0 gives a size of 0, and the aspect has to stay finite here too.
    EXPECT_EQ(GameData::GetVehicleDesc(1)->GetShadowSize(), 0.0f);
    EXPECT_EQ(GameData::GetVehicleDesc(1)->GetShadowAspect(), 1.0f);
}

TEST(VehicleWheelDesc, WheelNodesGiveTheirFlagsInAnyCase)
{
    // The flags add up from the letters: F gives 8 and R gives 17, then a second letter L adds 2
    // and R adds 4, so FLWHEEL is 8 + 2 = 10 and RRWheel is 17 + 4 = 21. The whole name has to
    // match: FWheel2 gives 0, as do an empty name and null.
    const std::vector<std::pair<const char*, uint32_t>> cases = {
        {"FWheel", 8}, {"rwheel", 17}, {"FLWHEEL", 10}, {"RLWheel", 19}, {"frWheel", 12},
        {"RRWheel", 21}, {"Wheel", 0}, {"FWheel2", 0}, {"", 0}, {nullptr, 0}};
    // A null name cannot be streamed as a C string, so the failure message puts a word in its
    // place.
    for (auto [name, flags] : cases)
        EXPECT_EQ(VehicleWheelDesc::FlagsForName(name), flags) << (name ? name : "null");
}

// Writing a record and reading it back gives the same record: both directions use the same keys.
TEST(DescriptionSerialize, WrittenKeysReadBack)
{
    lConfigFile config;
    // This config is built in memory, so the name of its default section is set by hand.
    config.m_defaultSection = "default";

    LevelDesc track;
    // With false, Serialize reads. The section does not exist, so the record is filled with its
    // built-in defaults, and the later write has a value for each field that the test does not
    // set.
    CapturedOutput([&] { track.Serialize(config, false, "none"); });
    track.name = "Quarry";
    track.numLaps = 4;
    // Needed for the list below: a track with the full collision set would read back without its
    // collisionObject items.
    track.bFullCollisionSet = false;
    // The items are in lower case already, because reading lowers them and a capital would not
    // survive the round trip.
    track.collisionObject.Append(lString("rock"));
    track.flipMaterial.Append(lString("ice"));
    track.fFogEnd = 120.5f;
    track.sound1 = "one.wav";
    track.Serialize(config, true, "quarry");
    LevelDesc back;
    back.Serialize(config, false, "quarry");
    EXPECT_STREQ(back.name.CStr(), "Quarry");
    EXPECT_EQ(back.numLaps, 4);
    ASSERT_EQ(back.collisionObject.Size(), 1);
    EXPECT_STREQ(back.collisionObject[0].CStr(), "rock");
    ASSERT_EQ(back.flipMaterial.Size(), 1);
    EXPECT_FLOAT_EQ(back.fFogEnd, 120.5f);
    EXPECT_STREQ(back.sound1.CStr(), "one.wav");
    // Looks at the config itself: the member sound1 is stored under the key 1Sound, the spelling
    // that the ini files use.
    EXPECT_STREQ(config.GetString("quarry", "1Sound", ""), "one.wav");

    TournamentDesc cup;
    cup.Serialize(config, false, "none");
    cup.name = "Gold";
    // The count is set by hand to match the two items appended, since reading takes its length
    // from the count.
    cup.qtyTracks = 2;
    cup.tracks.Append(3);
    cup.tracks.Append(1);
    cup.qtyUnlockedVehicles = 1;
    cup.unlockedVehicles.Append(2);
    cup.unlockedVehiclePlaces.Append(1);
    cup.Serialize(config, true, "gold");
    TournamentDesc cupBack;
    cupBack.Serialize(config, false, "gold");
    EXPECT_STREQ(cupBack.name.CStr(), "Gold");
    // Tracks 3 and 1 come back although this test loads no track table, so reading a cup does not
    // by itself drop unknown indices.
    ASSERT_EQ(cupBack.tracks.Size(), 2);
    EXPECT_EQ(cupBack.tracks[0], 3);
    EXPECT_EQ(cupBack.tracks[1], 1);
    ASSERT_EQ(cupBack.unlockedVehiclePlaces.Size(), 1);
    EXPECT_EQ(cupBack.unlockedVehiclePlaces[0], 1);

    CameraDesc cam;
    cam.Serialize(config, false, "none");
    cam.fFOV = 80.0f;
    cam.bFlic = false;
    cam.Serialize(config, true, "wide");
    CameraDesc camBack;
    camBack.Serialize(config, false, "wide");
    // The name was never assigned here; it comes from the section that the record is read from.
    EXPECT_STREQ(camBack.name.CStr(), "wide");
    EXPECT_FLOAT_EQ(camBack.fFOV, 80.0f);
    EXPECT_FALSE(camBack.bFlic);
}

} // namespace
