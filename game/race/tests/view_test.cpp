// The race view: its camera set-ups and their cycling, cuts and eased changes, shake, resets with
// fades and the reset binding, the wrong-way clock, the listener, what the overlay draws, and the
// racers the drawing leaves out.
#include "worldtesting.h"

#include "viewcanvas.h"
#include "data/bindings.h"
#include "data/cameradesc.h"
#include "data/inputnames.h"
#include "data/options.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/view.h"
#include "race/worldhooks.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib::test {

namespace {

// A canvas that keeps every text drawn with its place and colour; text is 0.01 wide per character and
// 0.05 high at scale 1.
class RecordingCanvas final : public OverlayCanvas {
public:
    struct Text {
        float x, y;
        std::string text;
        uint32_t colour;
    };

    // Registers itself on construction and clears the registration when destroyed, so a test must
    // declare its canvas before it renders and must not have two alive at once.
    RecordingCanvas() { SetOverlayCanvas(this); }
    ~RecordingCanvas() override { SetOverlayCanvas(nullptr); }

    void SetColour(uint32_t colour) override { m_colour = colour; }
    float GetScale() override { return m_scale; }
    void SetScale(float scale) override { m_scale = scale; }
    void SetScaleRelative(float scale, int32_t, int32_t) override { m_scale = scale; }
    // The width grows with the length and the scale, so the overlay's layout can be foretold:
    // "WRONG WAY" has 9 characters and measures 0.09 by 0.05 at scale 1.
    void GetTextExtent(float& width, float& height, const char* text) override
    {
        width = 0.01f * float(std::strlen(text)) * m_scale;
        height = 0.05f * m_scale;
    }
    void Print(float x, float y, const char* text) override { texts.push_back({x, y, text, m_colour}); }
    void DrawRect(uint32_t, float, float, float, float, uint32_t colour) override { rects.push_back(colour); }

    // Compares whole strings and returns the first match, or null if there is none. The pointer
    // goes into texts and is dead after the next Print or clear, so look the text up again after
    // drawing.
    const Text* Find(const std::string& text) const
    {
        for (const Text& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    std::vector<Text> texts;
    std::vector<uint32_t> rects;
    uint32_t m_colour = 0xFFFFFFFFu;
    float m_scale = 1.0f;
};

class ViewTest : public WorldTest {
protected:
    // One frame with a binding held, then let go.
    std::string Tap(int32_t binding)
    {
        // The binding has to be down before the frame runs, as the frame reads the input. Letting
        // go afterwards makes the next Tap a new press.
        Press(binding, true);
        const std::string log = Frames(1);
        Press(binding, false);
        return log;
    }
    View& MainView() { return *world->GetMainView(); }
};

TEST_F(ViewTest, CameraSetUpsExceptTheReverseOneAreCycled)
{
    RingTrack track;
    track.keys["defaultCameraName"] = "HIGH";
    WriteData(track);
    MakeWorld(Settings(0, 1));
    View& view = MainView();
    // The reverse set-up is left out of the count and reached through GetReverseDesc, so cycling
    // has two entries: high to chase, then back to high.
    ASSERT_EQ(view.GetCameraCount(), 2) << "chase and high";
    ASSERT_NE(view.GetReverseDesc(), nullptr);
    EXPECT_EQ(view.GetReverseDesc()->name, lString("reverse"));
    EXPECT_EQ(view.GetCameraDesc()->name, lString("high")) << "names are matched ignoring case";

    RunToStart();
    Tap(GetKeyCameraMode());
    EXPECT_EQ(view.GetCameraDesc()->name, lString("chase"));
    EXPECT_EQ(input.m_controls[0][g_inputNames[GetKeyCameraMode()].m_iInputCode], 0.0f) << "consumed";
    Tap(GetKeyCameraMode());
    EXPECT_EQ(view.GetCameraDesc()->name, lString("high")) << "two presses of two set-ups come back";

    world->GetPlayer(0)->Finish(world->GetRaceTime());
    Tap(GetKeyCameraMode());
    EXPECT_EQ(view.GetCameraDesc()->name, lString("high")) << "no cycling once finished";
}

TEST_F(ViewTest, AFlicSetUpCutsAndOthersEaseOverTwoSeconds)
{
    WriteData();
    MakeWorld(Settings(0, 1));
    View& view = MainView();
    RunToStart();
    Tap(GetKeyCameraMode()); // to "high", which is no flic
    ASSERT_EQ(view.GetCameraDesc()->name, lString("high"));
    // The frame inside Tap both starts the change and takes one step of 0.02 s off it, which
    // leaves 1.98 s.
    EXPECT_NEAR(view.GetTransitionTime(), 2.0f - kStep, 1e-4f);
    EXPECT_TRUE(view.GetCamera().IsEyeBlending());
    Frames(99);
    EXPECT_GT(view.GetTransitionTime(), 0.0f);
    // The 2 s are 100 frames of 0.02 s. With the tap's own frame this makes 102, so the time must
    // have stopped at zero and not run below it.
    Frames(2);
    EXPECT_FLOAT_EQ(view.GetTransitionTime(), 0.0f);
    Frames(1);
    EXPECT_FALSE(view.GetCamera().IsEyeBlending()) << "springs once the change is done";

    Tap(GetKeyCameraMode()); // back to "chase", a flic
    EXPECT_FLOAT_EQ(view.GetTransitionTime(), 0.0f) << "a cut";
    // Even a cut blends the eye in the frame it happens in, although no time is left. The next
    // frame hands the eye back to the springs.
    EXPECT_TRUE(view.GetCamera().IsEyeBlending());
    Frames(1);
    EXPECT_FALSE(view.GetCamera().IsEyeBlending());
}

TEST_F(ViewTest, OnlyTheReverseSetUpLeavesTheBuiltInCamera)
{
    RingTrack track;
    // Only the reverse set-up is written, and as it is never cycled the count comes out as zero
    // and the view takes its built-in camera.
    track.camerasIni = "[reverse]\nfBackDist=14\n";
    WriteData(track);
    MakeWorld(Settings(0, 1));
    EXPECT_NE(setupLog.find("using the built-in one"), std::string::npos) << setupLog;
    View& view = MainView();
    EXPECT_EQ(view.GetCameraCount(), 0);
    EXPECT_FLOAT_EQ(view.GetCameraDesc()->fFOV, 65.0f);
    RunToStart();
    Tap(GetKeyCameraMode());
    Frames(10);
    EXPECT_FLOAT_EQ(view.GetCamera().GetFov(), 65.0f);
}

TEST_F(ViewTest, TheCameraFollowsTheBikeAndTheListenerTheCamera)
{
    WriteData();
    MakeWorld(Settings(0, 1));
    View& view = MainView();
    const lmVector3& bike = world->GetPlayer(0)->GetVehicle()->GetPosition();
    const lmVector3& target = view.GetCamera().GetTargetGoal();
    EXPECT_NEAR(target.x, bike.x, 0.5f);
    EXPECT_NEAR(target.z, bike.z, 0.5f);
    // Measured in the ground plane: the eye's height is left out, so the 14 is only how far back
    // it sits.
    const float back = std::sqrt((view.GetCamera().GetEyeGoal().x - bike.x) * (view.GetCamera().GetEyeGoal().x - bike.x) +
                                 (view.GetCamera().GetEyeGoal().z - bike.z) * (view.GetCamera().GetEyeGoal().z - bike.z));
    EXPECT_NEAR(back, 14.0f, 0.5f);
    const lmVector3& listener = world->GetRaceWorld().GetListenerPosition();
    EXPECT_FLOAT_EQ(listener.x, view.GetCamera().GetEyeGoal().x);
    EXPECT_FLOAT_EQ(listener.z, view.GetCamera().GetEyeGoal().z);
}

TEST_F(ViewTest, ShakeMovesTheTargetForItsDuration)
{
    WriteData();
    MakeWorld(Settings(0, 1));
    View& view = MainView();
    Frames(5);
    // A copy, not a reference as in the test above, because the goal changes with the next frames.
    // The bike still stands in the countdown, so a difference comes from the shake.
    const lmVector3 still = view.GetCamera().GetTargetGoal();
    world->GetRaceWorld().ShakeView(1.0f, 0.1f);
    EXPECT_FLOAT_EQ(view.GetShakeTime(), 0.1f);
    Frames(1);
    const lmVector3 shaken = view.GetCamera().GetTargetGoal();
    EXPECT_GT(std::fabs(shaken.y - still.y) + std::fabs(shaken.x - still.x) + std::fabs(shaken.z - still.z), 0.05f);
    // The shake lasts 0.1 s, five frames of 0.02 s. With the frame above this makes six, so the
    // time has to stop at zero.
    Frames(5);
    EXPECT_FLOAT_EQ(view.GetShakeTime(), 0.0f);
}

TEST_F(ViewTest, TheResetBindingWorksOnlyWhileRacingWithTheScreenClear)
{
    WriteData();
    MakeWorld(Settings(0, 1));
    Player& human = *world->GetPlayer(0);
    View& view = MainView();
    Tap(GetKeyResetVehicle());
    EXPECT_FALSE(human.IsResetRequested()) << "not before the start";

    RunToStart();
    Tap(GetKeyResetVehicle());
    EXPECT_TRUE(human.IsResetRequested());
    Frames(1);
    EXPECT_EQ(view.GetFadeState(), View::kFadingIn);
    // kFadingIn is the way to black and kFadingOut the way back. Black is reached after 0.25 s,
    // about 13 frames, so after 20 the reset is done and the way back is still running.
    Frames(20);
    EXPECT_FALSE(human.IsResetRequested()) << "reset while black";
    EXPECT_EQ(view.GetFadeState(), View::kFadingOut);
    Tap(GetKeyResetVehicle());
    EXPECT_FALSE(human.IsResetRequested()) << "not while a fade runs";
    Frames(20);
    ASSERT_EQ(view.GetFadeState(), View::kClear);

    human.Finish(world->GetRaceTime());
    Tap(GetKeyResetVehicle());
    EXPECT_FALSE(human.IsResetRequested()) << "not once finished";
    // A finished racer's reset waits a quarter second without a fade.
    human.RequestReset();
    Frames(1);
    // The frame that takes up the request sets the delay without using any of it. RequestReset is
    // called directly because the binding is refused after the finish.
    EXPECT_FLOAT_EQ(human.GetResetDelay(), 0.25f);
    EXPECT_EQ(view.GetFadeState(), View::kClear);
}

TEST_F(ViewTest, RidingTheWrongWay)
{
    WriteData();
    MakeWorld(Settings(0, 1));
    RunToStart();
    Player& human = *world->GetPlayer(0);
    View& view = MainView();
    // Turned round on the track and riding.
    lmMatrix4 M = human.GetVehicle()->GetTransform();
    // Negating the rows of two axes is a half turn about the third, the upright one. Negating a
    // single row would mirror the bike instead of turning it.
    for (int axis : {0, 2})
        for (int k = 0; k < 3; ++k)
            M[axis][k] = -M[axis][k];
    human.GetVehicle()->Reset(M);
    Press(GetKeyAccelerate(), true);
    // 150 frames are 3 s, which leaves the bike a second to get going before the clock has to pass
    // 2 s.
    Frames(150);
    EXPECT_GT(std::fabs(human.GetVehicle()->GetTravelSpeed()), 5.0f);
    EXPECT_GT(view.GetWrongWayTime(), 2.0f);

    RecordingCanvas canvas;
    SetWrongWayText("WRONG WAY");
    view.RenderHud();
    const RecordingCanvas::Text* text = canvas.Find("WRONG WAY");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->colour, 0xFFFF0900u);
    EXPECT_FLOAT_EQ(text->y, 0.25f);
    SetWrongWayText("");
    Press(GetKeyAccelerate(), false);
}

TEST_F(ViewTest, OverlayOfAFinishedQuickRace)
{
    WriteData();
    MakeWorld(Settings(2, 1));
    RunToStart();
    Frames(1);
    // A computer rider and the human finish.
    world->GetPlayer(1)->Finish(61.25f);
    // 75.456 s are 1 minute and 15.456 s, which the overlay cuts to 01:15.45. The rider's 61.25 s
    // become 01:01.25.
    world->GetPlayer(0)->Finish(75.456f);
    RecordingCanvas canvas;
    SetPlayerName("ACE");
    MainView().RenderHud();
    ASSERT_NE(canvas.Find("FINISHED"), nullptr);
    EXPECT_NE(canvas.Find("01:15.45"), nullptr);
    EXPECT_NE(canvas.Find("01:01.25"), nullptr);
    EXPECT_NE(canvas.Find("ACE"), nullptr);
    // Read back and not assumed, since a third racer is still riding. Places count from zero, so a
    // place of 1 looks for "2nd".
    const int place = world->GetPlayer(0)->GetPlace();
    EXPECT_NE(canvas.Find(GetOrdinalSuffix(place)), nullptr);
    EXPECT_EQ(canvas.Find("OUT OF BOUNDS"), nullptr);
    SetPlayerName("");
}

TEST_F(ViewTest, OverlayOfATimeTrialLapTable)
{
    RingTrack track;
    // The Time Trial takes its laps from the track data, so these 3 count and not the 1 passed to
    // Settings.
    track.keys["numTimeTrialLaps"] = "3";
    WriteData(track);
    MakeWorld(Settings(0, 1, GameMode_TimeTrial));
    Player& human = *world->GetPlayer(0);
    // Two checkpoints: three splits a lap.
    for (float t : {10.0f, 15.0f})
        human.PassCheckpoint(t);
    // The times are race times, not lap times: laps closed at 20, 38 and 60 s last 20, 18 and 22
    // s, so the second is the best.
    human.CompleteLap(20.0f);
    for (float t : {25.0f, 30.0f})
        human.PassCheckpoint(t);
    human.CompleteLap(38.0f);
    for (float t : {45.0f, 52.0f})
        human.PassCheckpoint(t);
    human.CompleteLap(60.0f);
    human.Finish(60.0f);
    RecordingCanvas canvas;
    MainView().RenderHud();
    const RecordingCanvas::Text* lap3 = canvas.Find("LAP 3");
    const RecordingCanvas::Text* total = canvas.Find("TOTAL");
    ASSERT_NE(lap3, nullptr);
    ASSERT_NE(total, nullptr);
    EXPECT_NEAR(total->y - lap3->y, 2.0f * 0.05f, 1e-5f) << "one empty row after the last lap";
    const RecordingCanvas::Text* best = canvas.Find("00:18.00");
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->colour, 0xFF00FF00u) << "the best lap beats a missing record";
    EXPECT_EQ(canvas.Find("00:20.00")->colour, 0xFF64821Eu);
    EXPECT_NE(canvas.Find("New Best Time"), nullptr);
    EXPECT_NE(canvas.Find("New Best Lap"), nullptr);
    EXPECT_EQ(canvas.Find("FINISHED"), nullptr) << "the Time Trial page instead";
}

TEST_F(ViewTest, OverlayFadesAndTheOutOfBoundsNotice)
{
    WriteData();
    MakeWorld(Settings(0, 1));
    RunToStart();
    View& view = MainView();
    view.ShowResetMessage();
    world->GetPlayer(0)->RequestReset();
    Frames(6); // the fade starts in the first, then 0.1 s of 0.25
    RecordingCanvas canvas;
    view.RenderHud();
    ASSERT_EQ(canvas.rects.size(), 1u);
    // 0.1 s of 0.25 s is 0.4, and 0.4 of 255 is 102, held in the top byte of the colour.
    EXPECT_NEAR(double(canvas.rects[0] >> 24), 102.0, 1.0) << "alpha 0.4 of black";
    EXPECT_EQ(canvas.rects[0] & 0xFFFFFFu, 0u);
    EXPECT_NE(canvas.Find("OUT OF BOUNDS"), nullptr);

    // The canvas goes on collecting, so without this the notice from the first drawing would still
    // be found below.
    canvas.texts.clear();
    world->GetPlayer(0)->Disqualify(1.0f);
    SetDisqualifiedText("DQ");
    view.RenderHud();
    EXPECT_EQ(canvas.Find("OUT OF BOUNDS"), nullptr);
    ASSERT_NE(canvas.Find("DQ"), nullptr);
    EXPECT_EQ(canvas.Find("DQ")->colour, 0xFFFF0000u);
    SetDisqualifiedText("");
}

TEST_F(ViewTest, AViewWithoutAPlayerShowsOnlyThat)
{
    RingTrack track;
    track.raceLines = false;
    WriteData(track);
    MakeWorld(Settings(0, 1));
    RecordingCanvas canvas;
    world->Render();
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "No player");
}

TEST_F(ViewTest, HiddenVehicleCamerasLeaveTheHumanOut)
{
    // Static so that the hook can reach it without a capture. It outlives each turn of the loop,
    // which is why it is cleared before every render.
    static std::vector<int> drawn;
    WorldHooks hooks;
    hooks.drawPlayer = [](Player& player, const RaceRenderOptions& options) {
        drawn.push_back(player.GetNumber());
        EXPECT_EQ(options.drawKind, 1);
        EXPECT_EQ(options.flags, 0x220013u);
        EXPECT_TRUE(options.fog);
    };
    SetWorldHooks(hooks);
    for (const char* hide : {"false", "true"}) {
        RingTrack track;
        track.camerasIni = std::string("[chase]\nbHideVehicle=") + hide + "\n[reverse]\n";
        WriteData(track);
        MakeWorld(Settings(2, 1));
        RecordingCanvas canvas;
        drawn.clear();
        world->Render();
        // The lists compare in order: all three racers if the camera shows its vehicle, and all
        // but number 0, the human, if it hides it.
        EXPECT_EQ(drawn, (std::strcmp(hide, "true") == 0 ? std::vector<int>{1, 2} : std::vector<int>{0, 1, 2})) << hide;
    }
    // The hooks are not tied to one world, so empty ones replace them before another test renders.
    SetWorldHooks(WorldHooks());
}

TEST(ViewTexts, OrdinalsAndTimes)
{
    // Places count from zero and the text is the whole ordinal with its number, so place 3 gives
    // "4th".
    const struct {
        int place;
        const char* text;
    } ordinals[] = {{0, "1st"}, {1, "2nd"}, {2, "3rd"}, {3, "4th"}, {20, "21th"}, {21, "22th"}, {22, "23th"}};
    for (const auto& c : ordinals)
        EXPECT_STREQ(GetOrdinalSuffix(c.place), c.text);
    // Hundredths are cut, not rounded: 59.999 s stays at 00:59.99 and does not turn into a full
    // minute.
    const struct {
        float t;
        const char* text;
    } times[] = {{75.456f, "01:15.45"}, {0.0f, "00:00.00"}, {59.999f, "00:59.99"}, {600.5f, "10:00.50"}};
    for (const auto& c : times) {
        char text[32];
        FormatRaceTime(text, sizeof text, c.t);
        EXPECT_STREQ(text, c.text) << c.t;
    }
}

} // namespace

} // namespace Kelvane_lib::test
