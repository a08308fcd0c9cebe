// The loading screen: its settings from "config/splash.ini", the progress bar and its pieces, and what
// one frame draws and presents on the recording device, with and without the race preview.
#include "rendertesting.h"
#include "vehiclemodel.h"
#include "data/fontloader.h"
#include "data/loadingscreen.h"
#include "data/modelinstance.h"
#include "data/texturecache.h"
#include "data/vehicledesc.h"

#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lanimtrack.h"
#include "kelvane/scene/lscenenodes.h"

#include "font_file.h"
#include "scene_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Drives the LoadingScreen on a recording device and checks its settings, its progress and the
// number of draws and presents in a frame. LoadingScreen keeps its state between calls and so
// between tests, which is why the fixture resets it before and after each one. A test writes
// splash.ini and calls Init, sets progress, vehicle, cup or tracks, and then renders through
// Frame, which reports what was added. The geometry and alpha of the bar are checked as plain
// arithmetic, without a device.
constexpr uint32_t kClearGrey = 0xFF5A5A5A;

// Owns the cup and the vehicle that tests hand to the LoadingScreen by pointer, so the screen must
// let go of them before they are torn down.
class Loading : public RecordedDataFolder {
protected:
    void SetUp() override
    {
        RecordedDataFolder::SetUp();
        Reset();
        for (const char* name : {"2d/plain.lmg", "2d/race.lmg", "2d/bar.lmg", "2d/box.lmg", "2d/track.lmg"})
            ASSERT_TRUE(WriteSolid(dir, name, 8, 8, 0xFF3366CC));
    }
    void TearDown() override
    {
        // Comes first, so that the screen no longer points to the cup or the vehicle when their
        // scenes and animations are released below.
        Reset();
        vehicle.m_riderAnim.Build(lSharedPtr<lSceneNode>(), lSharedPtr<lAnimNode>(), lmMatrix4());
        vehicle.m_pModel = lSharedPtr<lSceneNode>();
        vehicle.m_pAnimation = lSharedPtr<lAnimNode>();
        cup.Release();
        CapturedOutput([] { GameData::LoadDefaultFont(""); });
        RecordedDataFolder::TearDown();
    }
    // The screen's state back to nothing shown, at progress 0, with its textures let go.
    static void Reset()
    {
        LoadingScreen::SetRaceLoading(false);
        LoadingScreen::SetCupModel(nullptr);
        LoadingScreen::SetVehicle(nullptr);
        LoadingScreen::SetTrackNames(lArray<lString>());
        LoadingScreen::SetTrackImage(RcPtr<lrTextureResourcePC>());
        // Setting the target alone does not move the bar. The shown value changes only in Render,
        // and a fall takes a single one, so the next line brings it to 0.
        LoadingScreen::SetProgress(0);
        LoadingScreen::Render(false);
        // Queued draws are flushed while the screen still holds its textures, before the next line
        // releases them.
        lrDrawHelp::Flush();
        LoadingScreen::ReleaseTextures();
    }
    // Init keeps textures that are already loaded, so it reads new names only after a Reset, such
    // as the one in SetUp.
    void Init(const std::string& ini)
    {
        dir.Write("config/splash.ini", ini);
        CapturedOutput([] { LoadingScreen::Init(); });
    }
    static std::string Settings(const std::string& bar)
    {
        return "[loading]\nloadingScreen=2d/plain\ngameLoadingScreen=2d/race\nselectionBox=2d/box\n"
               "loadingBarTexture=" + bar + "\nloadingBarColourR=16\n";
    }
    // Draws and presents of one frame.
    std::pair<int, int> Frame(bool present = true)
    {
        // The counters run on, so a frame's share is the difference. Flush belongs inside the
        // measured part, because batched draws reach the device only then.
        const int draws = Draws(), presents = Presents();
        CapturedOutput([&] {
            LoadingScreen::Render(present);
            lrDrawHelp::Flush();
        });
        return {Draws() - draws, Presents() - presents};
    }

    ModelInstance cup;
    VehicleDesc vehicle;
};

TEST(LoadingProgress, TheTargetIsClampedToZeroToHundred)
{
    // Runs without the fixture. The last pair leaves the shared target at 0.
    const std::pair<int, int> targets[] = {{150, 100}, {-5, 0}, {37, 37}, {100, 100}, {0, 0}};
    for (const auto& [given, kept] : targets) {
        LoadingScreen::SetProgress(given);
        EXPECT_EQ(LoadingScreen::GetTargetProgress(), kept) << given;
    }
}

TEST_F(Loading, TheBarRisesOnePercentARenderAndFallsAtOnce)
{
    Init(Settings(""));
    // The target jumps to 100 while the shown value starts from the 0 that Reset left, so three
    // renders give 1, 2 and 3. Lowering the target needs just one render.
    LoadingScreen::SetProgress(100);
    for (int i = 1; i <= 3; ++i) {
        Frame(false);
        EXPECT_EQ(LoadingScreen::GetShownProgress(), i);
    }
    LoadingScreen::SetProgress(0);
    Frame(false);
    EXPECT_EQ(LoadingScreen::GetShownProgress(), 0);
}

TEST_F(Loading, SettingsComeFromTheLoadingSectionWithOneByteAColour)
{
    // Green 256 must not spill into red.
    Init("[default]\nloadingBarColourB=7\n[Loading]\nloadingScreen=2d/plain\nloadingBarColourR=18\n"
         "loadingBarColourG=256\nloadingBarTexture=\n");
    // Red 18 is 0x12, green 256 keeps only its low byte, 0, and blue 7 comes from the default
    // section. The section is written as Loading here and still found.
    EXPECT_EQ(LoadingScreen::GetBarColour(), 0xFF120007u);
    EXPECT_FALSE(LoadingScreen::GetBarTexture()) << "an empty name loads no bar texture";
    // A texture that is not found is replaced by the default one, so being different from it
    // proves that the file was loaded.
    EXPECT_NE(LoadingScreen::GetBackground(false).Get(), GameData::GetDefaultTexture().Get());

    // The second Init keeps what the first loaded.
    const lrTextureResourcePC* first = LoadingScreen::GetBackground(false).Get();
    dir.Write("config/splash.ini", "[loading]\nloadingScreen=2d/race\n");
    CapturedOutput([] { LoadingScreen::Init(); });
    EXPECT_EQ(LoadingScreen::GetBackground(false).Get(), first);
}

TEST_F(Loading, WithoutItsSectionTheBarIsBlackAndTheDefaultsNameTheTextures)
{
    // The file exists but has no loading section, which is not the same as a section with keys
    // left out: the second half shows that case falling back to red and to named textures.
    Init("[1]\nsplashImage=2d/plain\n");
    EXPECT_EQ(LoadingScreen::GetBarColour(), 0xFF000000u);
    EXPECT_FALSE(LoadingScreen::GetBarTexture());

    // Without this Reset the second Init would keep the textures of the first and never look up
    // the default names.
    Reset();
    std::string log;
    dir.Write("config/splash.ini", "[loading]\nloadingBarX=0.1\n");
    log = CapturedOutput([] { LoadingScreen::Init(); });
    EXPECT_EQ(LoadingScreen::GetBarColour(), 0xFFFF0000u) << "red by default";
    // None of these default files exists in the test folder, so the log of missing textures
    // reveals which names were tried.
    for (const char* name : {"2d/screens/Loading", "2d/screens/gameload", "2d/menus/selectionbox", "2d/menus/loadingbar"})
        EXPECT_NE(log.find(std::string("Missing Texture: ") + name + "\n"), std::string::npos) << name << "\n" << log;
}

TEST(LoadingBar, PiecesRevealTheTextureWithASoftFrontEdge)
{
    struct Case {
        float p;
        int count;
        LoadingScreen::BarPiece pieces[2];
    };
    // A bar from 0.2, 0.5 wide.
    const Case cases[] = {
        {0.0f, 1, {{0.2f, 0.225f, 0.0f, 0.05f, 0, 0}}},
        {0.03f, 1, {{0.2f, 0.24f, 0.0f, 0.08f, 153, 0}}},
        {0.5f, 2, {{0.2f, 0.425f, 0.0f, 0.45f, 255, 255}, {0.425f, 0.475f, 0.45f, 0.55f, 255, 0}}},
        {0.98f, 2, {{0.2f, 0.665f, 0.0f, 0.93f, 255, 255}, {0.665f, 0.7f, 0.93f, 1.0f, 255, 153}}},
        {1.0f, 2, {{0.2f, 0.675f, 0.0f, 0.95f, 255, 255}, {0.675f, 0.7f, 0.95f, 1.0f, 255, 255}}},
    };
    for (const Case& c : cases) {
        LoadingScreen::BarPiece got[2];
        ASSERT_EQ(LoadingScreen::GetBarPieces(c.p, 0.2f, 0.5f, got), c.count) << c.p;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_NEAR(got[i].x0, c.pieces[i].x0, 1e-5f) << c.p << " piece " << i;
            EXPECT_NEAR(got[i].x1, c.pieces[i].x1, 1e-5f) << c.p << " piece " << i;
            EXPECT_NEAR(got[i].u0, c.pieces[i].u0, 1e-5f) << c.p << " piece " << i;
            EXPECT_NEAR(got[i].u1, c.pieces[i].u1, 1e-5f) << c.p << " piece " << i;
            EXPECT_NEAR(double(got[i].leftAlpha), double(c.pieces[i].leftAlpha), 1.0) << c.p << " piece " << i;
            EXPECT_NEAR(double(got[i].rightAlpha), double(c.pieces[i].rightAlpha), 1.0) << c.p << " piece " << i;
        }
    }
    // Only the top byte is scaled: 0x80 times 0.5 is 0x40. Factor 2 gives 256, of which the byte
    // keeps 0, so the alpha wraps and does not stop at 255. The colour bytes stay as they are.
    const std::pair<float, uint32_t> alphas[] = {{1.0f, 0x80123456}, {0.5f, 0x40123456}, {2.0f, 0x00123456},
                                                 {0.0f, 0x00123456}};
    for (const auto& [f, want] : alphas)
        EXPECT_EQ(LoadingScreen::ScaleAlpha(0x80123456, f), want) << f;
}

TEST_F(Loading, AFrameClearsDrawsTheBackgroundAndTheBarAndPresents)
{
    Init(Settings("2d/bar"));
    LoadingScreen::SetProgress(60);
    // The bar gains one percent a render, so 60 frames are needed before it shows 60 and has both
    // of its pieces.
    for (int i = 0; i < 60; ++i)
        Frame(false);
    // Empties the record, so that position 0 below means the clear is the first call of the frame.
    compat::d3d9::Calls().Clear();
    EXPECT_EQ(Frame(true), std::make_pair(2, 1)) << "background, then the bar's two pieces in one run";
    EXPECT_EQ(compat::d3d9::Calls().Find("Clear(0, null, 7, " + std::to_string(kClearGrey) + ", 1, 0)"), 0);

    // Drawn over something else: no clear, no present.
    compat::d3d9::Calls().Clear();
    EXPECT_EQ(Frame(false), std::make_pair(2, 0));
    EXPECT_EQ(Count("Clear"), 0);
}

TEST_F(Loading, ThePreviewShowsOnlyWhileARaceIsLoading)
{
    Init(Settings(""));
    // The cup is a single mesh and so adds one draw to the counts below.
    auto* scene = Make<lSceneGroup>("Cup");
    Attach<lSceneNode>(scene, QuadMesh("Cup", -1, 0, 1, 1.4f, 0, nullptr));
    cup.SetScene(scene);
    const std::vector<uint8_t> font = font_test::FontFile().Bytes();
    dir.Write("fonts/f.fnt", std::string(font.begin(), font.end()));
    CapturedOutput([] { GameData::LoadDefaultFont("fonts/f.fnt"); });
    lArray<lString> names;
    names.Append(lString("Demo Loop"));
    LoadingScreen::SetCupModel(&cup);
    LoadingScreen::SetTrackNames(names);
    CapturedOutput([] { LoadingScreen::SetTrackImage(GameData::GetTexture("2d/track")); });
    // Cup, name and image are all set by now, but a race is not loading yet, so only the
    // background counts.
    const int screen = Frame().first; // the background (the bar is empty at 0 %)
    EXPECT_EQ(screen, 1);

    LoadingScreen::SetRaceLoading(true);
    EXPECT_EQ(Frame().first, screen + 1 + 2) << "then the cup's mesh, the track name and the track image";

    // Without names or an image the list is not drawn.
    LoadingScreen::SetTrackNames(lArray<lString>());
    // The track image is still set, yet it disappears along with the names: background and cup
    // make 2 draws.
    EXPECT_EQ(Frame().first, screen + 1);
    LoadingScreen::SetRaceLoading(false);
    EXPECT_EQ(Frame().first, screen);
}

// A bike whose animation matches it, so that the rider animation has its graph.
void WriteAnimatedBike(const TempDir& dir)
{
    auto* scene = Make<lSceneGroup>("Bike");
    // Three meshes give the three draws that the preview test expects. The animation nodes below
    // repeat their names, which is how the animation matches the model.
    Attach<lSceneNode>(scene, BoxMesh("Frame", lmVector3(-0.3f, 0.2f, -1), lmVector3(0.3f, 1, 1), nullptr));
    Attach<lSceneNode>(scene, BoxMesh("FWheel", lmVector3(-0.1f, 0, 0.4f), lmVector3(0.1f, 0.6f, 1), nullptr));
    Attach<lSceneNode>(scene, BoxMesh("RWheel", lmVector3(-0.1f, 0, -1), lmVector3(0.1f, 0.6f, -0.4f), nullptr));
    WriteScene(dir, "3d/bike.scn", scene);
    auto* anim = Make<lAnimNode>("Bike");
    auto* clock = new lSimpleAnimation;
    // Two equal keys give the animation a length of 30 without moving anything.
    clock->AddKey(0.0f).m_mMatrix = Identity();
    clock->AddKey(30.0f).m_mMatrix = Identity();
    anim->SetAnimation(clock, true);
    for (const char* name : {"Frame", "FWheel", "RWheel"})
        Attach(anim, Make<lAnimNode>(name));
    WriteScene(dir, "3d/bike.anm", anim);
}

TEST_F(Loading, TheChosenVehicleStandsInThePreview)
{
    Init(Settings(""));
    WriteAnimatedBike(dir);
    vehicle.model = "3d/bike.scn";
    vehicle.anim = "3d/bike.anm";
    // The vehicle is filled by hand and not read from an ini file, where the scales would default
    // to 1.
    vehicle.fModelScaleX = vehicle.fModelScaleY = vehicle.fModelScaleZ = 1.0f;
    std::string log;
    bool ok = false;
    log = CapturedOutput([&] { ok = PrepareVehicleModel(vehicle); });
    ASSERT_TRUE(ok) << log;
    // Stops here if the animation did not match the model, since the pose checked at the end comes
    // from this graph.
    ASSERT_TRUE(vehicle.m_riderAnim.HasGraph()) << log;
    const int screen = Frame().first;
    LoadingScreen::SetVehicle(&vehicle);
    EXPECT_EQ(Frame().first, screen) << "not while no race is loading";
    LoadingScreen::SetRaceLoading(true);
    EXPECT_EQ(Frame().first, screen + 3) << "the frame and both wheels";
    EXPECT_EQ(vehicle.m_riderAnim.GetCurrentPose(), 5) << "standing still";
}

} // namespace
