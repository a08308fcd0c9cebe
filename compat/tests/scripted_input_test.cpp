/*
 * These tests write a small text script, load it as scripted input and check the SDL events that
 * come out of the pump. Time is a variable read through a clock function, so each step sets a
 * moment, pumps once and looks at what was due by then. Events arrive through a sink that stores
 * them in a shared list, which is emptied before each pump. The sink has to be added before the
 * first pump, and removed at the end with the same function and user pointer it was added with.
 */
#include "router.h"
#include "scripted_input.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

DWORD g_now = 0;
// A plain function because the loader takes the clock as a function pointer; a test moves time by
// assigning g_now.
DWORD FakeClock() { return g_now; }

std::vector<SDL_Event> g_seen;

// Lets through the kinds of event the scripts produce and drops the rest, so that the exact counts
// in the tests are not upset by device-added or other events SDL sends of its own accord.
void Record(const SDL_Event& e, void*)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_QUIT: g_seen.push_back(e); break;
    case SDL_JOYAXISMOTION: // SDL reports the virtual devices' own axes when they open
        // 1000 is the value the script gives on its "axis 1 1000" line. Changing it there without
        // changing it here would drop the event and leave the step at 1025 one short.
        if (e.jaxis.value == 1000)
            g_seen.push_back(e);
        break;
    default: break;
    }
}

// Pumps at a time of the script's clock; the events that came.
std::vector<SDL_Event> At(DWORD time)
{
    g_now = time;
    // Cleared after the time is set and before the pump, so the result holds this pump's events
    // and none left from an earlier one.
    g_seen.clear();
    compat::sdl::PumpEvents();
    return g_seen;
}

// Looks a device up by the name it was attached under and gives its instance id, which is what
// events carry in "which"; a device index shifts as devices come and go. Gives -1 when there is no
// such device.
SDL_JoystickID IdOfDevice(const char* name)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (std::string(SDL_JoystickNameForIndex(i)) == name)
            return SDL_JoystickGetDeviceInstanceID(i);
    return -1;
}

} // namespace

TEST(ScriptedInput, ReplaysTimedEventsInOrder)
{
    TempDir dir;
    // Good lines are mixed with four bad ones, 7, 12, 18 and 19, counted from 1 with the opening
    // comment line included. The errors checked further down quote these numbers, so a line added
    // here moves them. The line for time 5 stands after those for 20 to show that order in the
    // file does not matter.
    dir.Write("script.txt", "# keys, mouse, a pad and a joystick\n"
                            "0 key down Left Shift\n"
                            "0 pad 0 attach\n"
                            "0 joystick 1 attach 2 4 1\n"
                            "10 key up Left Shift   # with a comment\n"
                            "10 mouse move 3 -4\n"
                            "twelve mouse wheel 2\n"
                            "12 mouse wheel 2\n"
                            "12 mouse down left\n"
                            "15 pad 0 down a\n"
                            "15 pad 0 axis lefty -32768\n"
                            "15 pad 3 down a\n"
                            "20 joystick 1 hat 0 rightup\n"
                            "20 joystick 1 axis 1 1000\n"
                            "20 joystick 1 down 3\n"
                            "5 key down Return\n"
                            "30 quit\n"
                            "40 key down NoSuchKey\n"
                            "40 joystick 1 hat 0 sideways\n");
    compat::sdl::AddEventSink(Record, nullptr);
    g_now = 1000; // the script's clock starts at load
    // Capture begins before the load because the complaints may come either while the script is
    // parsed or while it is replayed; it ends after the last event.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(compat::sdl::LoadScriptedInput((dir / "script.txt").c_str(), FakeClock));

    // No pump has run since the load, so finding both devices here shows that the load itself
    // attached them.
    const SDL_JoystickID pad = IdOfDevice("Scripted pad 0");
    const SDL_JoystickID stick = IdOfDevice("Scripted joystick 1");
    ASSERT_GE(pad, 0) << "devices at time 0 are there at once";
    ASSERT_GE(stick, 0);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == pad) {
            EXPECT_TRUE(SDL_IsGameController(i));
        }
    }

    // 1000 on the clock is 0 of the script's time: the key press is due, and the two attach lines
    // of the same time add nothing that Record keeps.
    auto events = At(1000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Uint32(SDL_KEYDOWN));
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(events[0].key.keysym.sym, SDLK_LSHIFT);
    // The modifier state has to include the very key that is going down, as it does for a real
    // keyboard.
    EXPECT_NE(events[0].key.keysym.mod & KMOD_LSHIFT, 0);

    events = At(1009);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_RETURN) << "lines are sorted by time";
    EXPECT_NE(events[0].key.keysym.mod & KMOD_LSHIFT, 0) << "Shift is still held";

    events = At(1010);
    // Two lines share time 10 and must come out in the order they were written, the key up before
    // the mouse motion.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Uint32(SDL_KEYUP));
    EXPECT_EQ(events[0].key.keysym.mod & KMOD_LSHIFT, 0);
    EXPECT_EQ(events[1].motion.xrel, 3);
    EXPECT_EQ(events[1].motion.yrel, -4);

    events = At(1016);
    // 16 of the script's time covers the lines at 12 and 15. Of those five good-looking lines four
    // give events; the press on pad 3, which was never attached, gives an error instead.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].wheel.y, 2);
    EXPECT_EQ(events[1].button.button, SDL_BUTTON_LEFT);
    EXPECT_EQ(events[2].cbutton.which, pad);
    EXPECT_EQ(events[2].cbutton.button, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(events[3].caxis.axis, SDL_CONTROLLER_AXIS_LEFTY);
    EXPECT_EQ(events[3].caxis.value, -32768);

    events = At(1025);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].jhat.which, stick);
    EXPECT_EQ(events[0].jhat.value, SDL_HAT_RIGHTUP);
    EXPECT_EQ(events[1].jaxis.axis, 1);
    EXPECT_EQ(events[2].jbutton.button, 3);

    EXPECT_TRUE(At(1029).empty());
    events = At(1100);
    // Everything after 29 is due by now, but the two lines at 40 are malformed, so the quit at 30
    // stands alone.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Uint32(SDL_QUIT));
    EXPECT_TRUE(At(2000).empty());

    const std::string errors = testing::internal::GetCapturedStderr();
    for (const char* line : {"line 7: bad time", "line 12: the device is not attached", "line 18: bad key event",
                             "line 19: bad hat"})
        EXPECT_NE(errors.find(line), std::string::npos) << line << " in\n" << errors;

    // The vibration a program asks of a scripted pad is kept for the test to see.
    SDL_GameController* controller = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == pad)
            controller = SDL_GameControllerOpen(i);
    // Rumble needs an opened controller, so the pad is opened by its device index, found again
    // through its instance id.
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(SDL_GameControllerRumble(controller, 0x4B00, 0x1200, 100), 0);
    WORD low = 0, high = 0;
    ASSERT_TRUE(compat::sdl::ScriptedPadRumble(0, &low, &high));
    EXPECT_EQ(low, 0x4B00);
    EXPECT_EQ(high, 0x1200);
    // Number 1 was attached as a joystick, not a pad, so there is no rumble to report.
    EXPECT_FALSE(compat::sdl::ScriptedPadRumble(1, &low, &high));
    SDL_GameControllerClose(controller);

    compat::sdl::StopScriptedInput();
    // The device list is read again only after a pump has let SDL deal with the removal.
    compat::sdl::PumpEvents();
    EXPECT_LT(IdOfDevice("Scripted pad 0"), 0) << "stopping detaches the devices";
    compat::sdl::RemoveEventSink(Record, nullptr);
}

TEST(ScriptedInput, MissingFile)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(compat::sdl::LoadScriptedInput("/nonexistent/script.txt", FakeClock));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
    compat::sdl::PollScriptedInput(); // nothing to replay
}

namespace {
DWORD g_frames = 0;
DWORD FrameClock() { return g_frames; }
} // namespace

TEST(ScriptedInput, MovingToAnotherClockKeepsTheTimeElapsed)
{
    TempDir dir;
    dir.Write("script.txt", "10 key down Return\n30 key up Return\n");
    compat::sdl::AddEventSink(Record, nullptr);
    // Loading at 500 makes 512 on this clock 12 of the script's time, enough for the line at 10
    // but not the one at 30.
    g_now = 500;
    ASSERT_TRUE(compat::sdl::LoadScriptedInput((dir / "script.txt").c_str(), FakeClock));
    EXPECT_EQ(At(512).size(), 1u) << "the key down at 10";

    // 12 of the script's time has gone; the new clock reads 1000 and counts on from there.
    g_frames = 1000;
    compat::sdl::SetScriptedInputClock(FrameClock);
    // On the old clock 5000 would be 4500 of the script's time and the key up would have come. On
    // the new one nothing has elapsed since the change, so the script still stands at 12.
    EXPECT_TRUE(At(5000).empty()) << "the old clock no longer counts";
    g_frames = 1017;
    EXPECT_TRUE(At(5000).empty()) << "29 of the script's time";
    // 12 already elapsed plus 18 on the new clock makes 30, the exact time of the key up; a line
    // is due as soon as its time is reached.
    g_frames = 1018;
    EXPECT_EQ(At(5000).size(), 1u) << "the key up at 30";

    compat::sdl::SetScriptedInputClock(nullptr);
    compat::sdl::StopScriptedInput();
    compat::sdl::RemoveEventSink(Record, nullptr);
}
