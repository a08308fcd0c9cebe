// The frame update: navigation repeat on injected frame times, the stick, presses dropped during
// transitions, and the first frame of the fade-in.
#include "menutesting.h"

#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

using MenuInput = MenuTest;

TEST_F(MenuInput, HeldDirectionRepeatsAfterTheDelayThenAtTheRate)
{
    Menu& m = Make();
    m.EnterPage(&g_configPage); // seven visible rows
    fake().controls[MenuControl_Down] = 1.0f;
    // Frame k runs at k x 0.05 s of holding; checks stay clear of the move times 0, 0.65, 0.85, 1.05.
    const struct {
        // Frames 13, 17 and 21 are left out because summed float times may land on either side of
        // a move time. Frames 12 and 14 enclose the first repeat.
        int frame;
        int selected;
    } checks[] = {{0, 1}, {6, 1}, {12, 1}, {14, 2}, {16, 2}, {18, 3}, {20, 3}, {22, 4}};
    int frame = 0;
    for (const auto& c : checks) {
        // The frame counter carries on from one check to the next, so the key is held without a
        // break through the whole table.
        for (; frame <= c.frame; ++frame)
            Frame(0.05f);
        EXPECT_EQ(g_configPage.selected, c.selected) << "after frame " << c.frame;
    }
    // Released and pressed again: a move at once.
    fake().controls[MenuControl_Down] = 0.0f;
    // One frame with the key up is needed for the menu to see the release; otherwise the next
    // press would count as the same hold.
    Frame(0.05f);
    fake().controls[MenuControl_Down] = 1.0f;
    Frame(0.05f);
    EXPECT_EQ(g_configPage.selected, 5);
    // The new press has started the long delay again, so another frame does not move the
    // selection.
    Frame(0.05f);
    EXPECT_EQ(g_configPage.selected, 5);
}

// The stick counts as pressed from 0.75 in either direction, the limit included; 0.74 does
// nothing. The vertical axis moves the selection, the horizontal one changes the value, and the
// pad directions act alike.
TEST_F(MenuInput, StickThresholds)
{
    const struct {
        int control;
        float value;
        int selectedDelta;
        int volumeDelta;
    } cases[] = {
        {MenuControl_StickY, -0.75f, -1, 0}, {MenuControl_StickY, -0.74f, 0, 0}, {MenuControl_StickY, 0.75f, 1, 0},
        {MenuControl_StickY, 0.74f, 0, 0},   {MenuControl_StickX, -0.75f, 0, -1}, {MenuControl_StickX, 0.75f, 0, 1},
        {MenuControl_StickX, -0.74f, 0, 0},  {MenuControl_PadUp, 1.0f, -1, 0},    {MenuControl_PadRight, 1.0f, 0, 1},
    };
    Menu& m = Make();
    m.EnterPage(&g_optionsPage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        SCOPED_TRACE(c.value);
        g_optionsPage.selected = OptionsItem_SoundVolume;
        // The value 5 lies in the middle of 0 to 10, so a step either way has room and is not lost
        // at a limit.
        g_optionsPage.SetItemValue(OptionsItem_SoundVolume, 5);
        fake().controls[c.control] = c.value;
        Frame();
        fake().controls[c.control] = 0.0f;
        // A frame at rest ends the hold; otherwise the next case could fall into the repeat delay
        // and show no move.
        Frame();
        EXPECT_EQ(g_optionsPage.selected, OptionsItem_SoundVolume + c.selectedDelta);
        EXPECT_EQ(g_optionsPage.GetItemValue(OptionsItem_SoundVolume), 5 + c.volumeDelta);
    }
}

// Up, Enter and Escape arrive in the same frame and only the move counts. Enter would have opened
// the key prompt and changed the state, and Escape would have left the page.
TEST_F(MenuInput, AMoveWinsOverSelectAndBack)
{
    Menu& m = Make();
    m.EnterPage(&g_configPage);
    g_configPage.selected = 3;
    fake().controls[MenuControl_Up] = 1.0f;
    fake().controls[MenuControl_Enter] = 1.0f;
    fake().controls[MenuControl_Escape] = 1.0f;
    Frame();
    EXPECT_EQ(g_configPage.selected, 2);
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd) << "no key prompt";
    EXPECT_EQ(m.m_pCurrentPage, &g_configPage) << "no way back";
}

TEST_F(MenuInput, PressesDuringTransitionsAreDropped)
{
    Menu& m = Make();
    m.GoToPage(&g_rankingsPage);
    fake().controls[MenuControl_Enter] = 1.0f;
    Frame();
    // The menu consumes a press by writing zero back to the control. A value left standing would
    // act as soon as the fade ended.
    EXPECT_EQ(fake().controls[MenuControl_Enter], 0.0f) << "consumed, not kept for later";
    Settle();
    EXPECT_EQ(m.m_pCurrentPage, &g_rankingsPage);
    EXPECT_EQ(m.m_iStackTop, 1);

    m.EnterPage(&g_trackPage);
    // A carousel spin that has not reached zero counts as a transition too, so the button must not
    // pick a track.
    m.m_fCarouselSpin = 1.0f;
    fake().controls[MenuControl_Button1] = 1.0f;
    Frame();
    EXPECT_EQ(fake().controls[MenuControl_Button1], 0.0f);
    Settle();
    EXPECT_EQ(m.m_pCurrentPage, &g_trackPage) << "the spin ended with no track chosen";
    EXPECT_EQ(g_trackPage.selected, 1);
}

TEST_F(MenuInput, TheFirstFrameOfTheFadeInIsShort)
{
    Menu& m = Make(false);
    ASSERT_FLOAT_EQ(m.m_fFadeInTimer, 0.5f);
    // However long the first frame was, only 0.00001 s is taken off, so a slow load cannot use up
    // the fade. Later frames count in full, and the timer stops at zero rather than going below
    // it.
    Frame(2.0f);
    EXPECT_FLOAT_EQ(m.m_fFadeInTimer, 0.49999f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(m.m_fFadeInTimer, 0.39999f);
    Frame(1.0f);
    EXPECT_EQ(m.m_fFadeInTimer, 0.0f);
}

} // namespace
