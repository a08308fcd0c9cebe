// The game object over the real menu: the menu's bindings are the game's, and "-nomenu" reaches it.
#include "gamefakes.h"
#include "menutesting.h"
#include "app/game.h"
#include "data/bindings.h"
#include "data/controls.h"
#include "menu/menulink.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

namespace {

class MenuLinkTest : public test::MenuTest {
protected:
    // The base fixture is set up first and the game's own links are registered on top of it.
    // TearDown goes the other way round.
    void SetUp() override
    {
        MenuTest::SetUp();
        RegisterMenuLink();
        gamefakes::UseQuickMusicFades();
    }
    void TearDown() override
    {
        gamefakes::RestoreMusicFades();
        // Default-made links replace the registered ones, so the game's functions do not stay
        // connected for later tests.
        SetGameLinks(GameLinks());
        MenuTest::TearDown();
    }
};

TEST_F(MenuLinkTest, TheMenuReadsAndWritesTheGameBindingsInSaveOrder)
{
    const MenuServices& services = GetMenuServices();
    for (int slot = 0; slot < Binding_Count; ++slot)
        EXPECT_EQ(services.getBinding(slot), GetDefaultBinding(slot)) << "slot " << slot << ": the defaults agree";
    // Slots run from 0 to Binding_Count - 1. Reading just outside either end gives -1 instead of
    // touching a binding.
    EXPECT_EQ(services.getBinding(-1), -1);
    EXPECT_EQ(services.getBinding(Binding_Count), -1);

    services.setBinding(Binding_KeyBrake, 12);
    // One menu slot drives two game bindings: the 90 written here is read back from both the pad
    // and the extra camera mode.
    services.setBinding(Binding_PadCameraMode, 90);
    services.setBinding(Binding_Count, 5); // ignored
    EXPECT_EQ(GetKeyBrake(), 12);
    EXPECT_EQ(GetPadCameraMode(), 90);
    EXPECT_EQ(GetExtraCameraMode(), 90);
    SetKeyBrake(41);
    SetPadCameraMode(72);

    // A release needs two updates: the first sees control 30 held, the second sees it at 0. The
    // service then reports 27, the menu's value for the key, not the control index 30.
    gamefakes::FakeInput input;
    lInput::SetCurrent(&input);
    input.m_controls[0][30] = 1.0f;
    Controls::Update(0.0f);
    input.m_controls[0][30] = 0.0f;
    Controls::Update(0.0f);
    EXPECT_EQ(services.takeReleased(), 27) << "the release of A, through the game's controls";
    // The input object is local, so it must stop being the current one before the test returns.
    lInput::SetCurrent(nullptr);
}

TEST_F(MenuLinkTest, NoMenuStartsARaceAndWithoutARaceWorldComesBack)
{
    LoadData();
    // The override has to be set before the Game is built, because the constructor's menu already
    // shows the chosen race before any update.
    GetGameLinks().setMenuOverride(0, 0);
    Game* game = nullptr;
    log += CapturedOutput([&] { game = new Game(); });
    ASSERT_NE(game->GetMenu(), nullptr);
    EXPECT_EQ(game->GetMenu()->GetState(), MenuState_StartRace);
    EXPECT_EQ(game->GetMenu()->GetMode(), GameMode_QuickRace);
    EXPECT_EQ(game->GetMenu()->GetTrack(), 0);
    EXPECT_EQ(game->GetMenu()->GetCpuPlayers(), 0);

    // A failed race start is not the end of the game: Update still returns true, the menu falls
    // back to the front end and the reason goes to the log.
    bool running = false;
    log += CapturedOutput([&] { running = game->Update(0.02f); });
    EXPECT_TRUE(running);
    EXPECT_EQ(game->GetWorld(), nullptr);
    EXPECT_EQ(game->GetMenu()->GetState(), MenuState_FrontEnd);
    EXPECT_NE(log.find("no race world"), std::string::npos);
    CapturedOutput([&] { delete game; });
}

} // namespace
