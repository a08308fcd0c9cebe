// One frame of the main loop on the recording Direct3D device, with the fake menu and world.
#include "gameclock.h"
#include "gamefakes.h"
#include "mainloop.h"
#include "recordedsurface.h"
#include "tempdir.h"
#include "app/game.h"
#include "data/music.h"
#include "data/options.h"

#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"
#include "window_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace gamefakes;
using compat::d3d9::Calls;

namespace {

// The second number is the colour: 4278190080 is 0xFF000000, opaque black. The 7 is target, depth
// and stencil together (1 + 2 + 4), so one Clear call resets all three.
const std::string kClearBlack = "Clear(0, null, 7, 4278190080, 1, 0)";
const std::string kClearWorld = "Clear(0, null, 7, 4279246896, 1, 0)"; // the fake world's 0xFF102030

class MainLoopTest : public testing::Test {
protected:
    // The surface must come first, because the next line asks lRender for its window. The fixed
    // step is set before the Game is built and before m_fPrevious is read. Each clock reading then
    // adds 0.02, so the first frame sees a time difference of exactly one step.
    void SetUp() override
    {
        surface.emplace();
        compat::SetForeground(lRender::GetWindow());
        lInput::SetCurrent(&input);
        UseQuickMusicFades();
        GetGameClock().SetFixedStep(0.02);
        InstallFakes();
        CapturedOutput([&] { game = new Game(); });
        state.m_fPrevious = GetTime();
    }
    // The game is deleted while the fakes and the surface still exist, and the surface goes last.
    // The Alt keys are released here too, since a test that stops at a failed assertion would
    // otherwise leave one held for the next test.
    void TearDown() override
    {
        CapturedOutput([&] { delete game; });
        RemoveFakes();
        GetGameClock().SetFixedStep(0.0);
        RestoreMusicFades();
        lInput::SetCurrent(nullptr);
        compat::SetKeyDown(VK_LMENU, false);
        compat::SetKeyDown(VK_RMENU, false);
        surface.reset();
    }

    // The cast holds only because InstallFakes ran before the Game was made, which gave it a
    // FakeMenu.
    FakeMenu& Menu() { return *static_cast<FakeMenu*>(game->GetMenu()); }
    // Returns a reference, so a test can press a key by assigning 1.0f and later see whether the
    // frame set it back to 0.
    float& Key(int control) { return input.m_controls[0][control]; }
    int Presents() { return compat::d3d9::PresentCount(lRender::GetDevice()); }

    // Runs one frame with the event list and the device calls emptied first, so checks afterwards
    // see that frame alone. The present count and input.m_iUpdates are not reset and keep adding
    // up over a test.
    bool Frame()
    {
        Events().clear();
        Calls().Clear();
        bool result = false;
        CapturedOutput([&] { result = MainLoopFrame(*game, state); });
        return result;
    }

    // One frame in MenuState_StartRace is enough for the game to build its world, and the events
    // and calls of that frame stay readable afterwards.
    void StartRace()
    {
        Menu().m_state = MenuState_StartRace;
        ASSERT_TRUE(Frame());
        ASSERT_NE(game->GetWorld(), nullptr);
    }

    FakeInput input;
    std::optional<Kelvane_lib::test::RecordedSurface> surface;
    Game* game = nullptr;
    MainLoopState state;
};

TEST_F(MainLoopTest, AFrameDrawsThenUpdatesThenPresentsAndClears)
{
    // The device counts presents from its creation, so the tests compare with a count taken
    // beforehand.
    const int presents = Presents();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(EventText(), "menu.Render menu.Update");
    EXPECT_FLOAT_EQ(Menu().m_fLastDt, 0.02f);
    EXPECT_EQ(input.m_iUpdates, 1);
    EXPECT_EQ(Presents(), presents + 1);
    EXPECT_GE(Calls().Find(kClearBlack), 0) << "black without a world";
}

TEST_F(MainLoopTest, TheClearColourFollowsTheWorld)
{
    StartRace();
    EXPECT_GE(Calls().Find(kClearWorld), 0) << "from the frame the world was built in";
    // The world is removed during this frame's update and the clear comes after it, so the same
    // frame already clears to black.
    Menu().m_state = MenuState_QuitRace;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(game->GetWorld(), nullptr);
    EXPECT_GE(Calls().Find(kClearBlack), 0);
}

TEST_F(MainLoopTest, AFrameThatEndsTheGameIsNotPresented)
{
    // The exit state makes the frame return false, and it leaves before both the present and the
    // clear.
    Menu().m_state = MenuState_Exit;
    const int presents = Presents();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Presents(), presents);
    EXPECT_EQ(Calls().Count("Clear"), 0);
}

TEST_F(MainLoopTest, AltWithEnterEscapeOrTabPausesAndTheGameNeverSeesTheKey)
{
    // Scan codes of Enter, Escape and Tab. Tab is paired with the right Alt key and the others
    // with the left, so both Alt keys are covered.
    for (int key : {28, 1, 15}) {
        SCOPED_TRACE(key);
        StartRace();
        compat::SetKeyDown(key == 15 ? VK_RMENU : VK_LMENU, true);
        Key(key) = 1.0f;
        EXPECT_TRUE(Frame());
        EXPECT_EQ(Key(key), 0.0f);
        EXPECT_EQ(Menu().m_state, MenuState_Paused);
        EXPECT_TRUE(HasEvent("world.PausePlay"));
        compat::SetKeyDown(VK_LMENU, false);
        compat::SetKeyDown(VK_RMENU, false);
        // Quitting takes the world away again, so the next key starts from the front end with a
        // newly built race.
        Menu().m_state = MenuState_QuitRace;
        Frame();
    }
}

TEST_F(MainLoopTest, AltKeysInTheFrontEndAreOnlyConsumed)
{
    // The key is still zeroed without a race, but the events show no pause: only the normal render
    // and update of the menu.
    compat::SetKeyDown(VK_LMENU, true);
    Key(1) = 1.0f;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Key(1), 0.0f);
    EXPECT_EQ(EventText(), "menu.Render menu.Update");

    compat::SetKeyDown(VK_LMENU, false);
    Key(1) = 1.0f;
    Frame();
    EXPECT_EQ(Key(1), 1.0f) << "without Alt the key stays for the game";
}

TEST_F(MainLoopTest, LosingTheForegroundPausesOnlyARace)
{
    // A second real window takes the foreground, which the frame notices by comparing with the
    // render window.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    compat::SetForeground(other);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(EventText(), "menu.Render menu.Update") << "nothing happens in the menus";

    compat::SetForeground(lRender::GetWindow());
    StartRace();
    compat::SetForeground(other);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Menu().m_state, MenuState_Paused);
    EXPECT_EQ(Events().front(), "world.PausePlay") << "before anything is drawn";
    compat::SetForeground(lRender::GetWindow());
    DestroyWindow(other);
}

std::vector<float> g_musicVolumes; // what the music front end was given, in order

TEST_F(MainLoopTest, ALostDeviceSleepsAndUpdatesNothingAndTheMusicVolumeComesBackAfter)
{
    // The option is global, so it is saved here and put back at the end. Setting 7 happens before
    // the listener is installed, which keeps that change out of the recorded volumes.
    const int32_t option = GetMusicVolume();
    CapturedOutput([] { SetMusicVolume(7); });
    g_musicVolumes.clear();
    Music::SetVolumeListener([](float v) { g_musicVolumes.push_back(v); });
    IDirect3DDevice9* device = lRender::GetDevice();
    ASSERT_TRUE(compat::d3d9::SimulateLoss(device, compat::d3d9::Loss::Lost));
    const int presents = Presents();
    // Two frames, so that a loss that goes on is handled like the first one. This is the test's
    // first use of Frame, so an update count of 0 means input was not read at all.
    for (int lost = 0; lost < 2; ++lost) {
        EXPECT_TRUE(Frame());
        EXPECT_EQ(EventText(), "");
        EXPECT_EQ(input.m_iUpdates, 0);
        EXPECT_EQ(Presents(), presents);
        EXPECT_TRUE(state.m_bDeviceLost);
    }
    EXPECT_TRUE(g_musicVolumes.empty()) << "nothing while the device is lost";

    // In the NotReset state the device can be recovered. The frame that finds it so also updates
    // and presents, without waiting for another frame.
    ASSERT_TRUE(compat::d3d9::SimulateLoss(device, compat::d3d9::Loss::NotReset));
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(state.m_bDeviceLost);
    EXPECT_EQ(EventText(), "menu.Render menu.Update");
    EXPECT_EQ(Presents(), presents + 1);
    EXPECT_EQ(g_musicVolumes, (std::vector<float>{0.0f, 1.0f, 7 * 0.1f})) << "silent, full, then the option's";

    g_musicVolumes.clear();
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(g_musicVolumes.empty()) << "once, on the first frame the device is back";
    Music::SetVolumeListener(nullptr);
    CapturedOutput([&] { SetMusicVolume(option); });
}

} // namespace
