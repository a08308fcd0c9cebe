// lInputPC over the real DirectInput and XInput stand-ins, driven end to end by scripted input: SDL
// events injected on time, through the devices, into the control table.
#include "kelvane/input/linputpc.h"

#include "input_test_support.h"
#include "scripted_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using Kelvane_lib::lInput;
using Kelvane_lib::lInputPC;

namespace {

// Everything the frames reported until the script's last key event arrived.
struct Replay {
    std::vector<int> events, typed;
    float mouse[3] = {};
};

// Runs frames until lastEvent has been reported, gathering what each one yields. On timeout the
// partial record is returned, so a caller that compares it fails instead of hanging.
Replay Play(lInputPC& input, int lastEvent)
{
    Replay run;
    // A guard against a script that never ends, not a measure of speed.
    for (const DWORD end = GetTickCount() + 20000; GetTickCount() < end;) {
        input.Update();
        int32_t n;
        // The count is read only when the returned pointer is not null.
        if (const int32_t* e = input.GetKeyEvents(&n))
            run.events.insert(run.events.end(), e, e + n);
        if (const uint8_t* t = input.GetTypedChars(&n))
            run.typed.insert(run.typed.end(), t, t + n);
        // Movement is summed over the frames, so the totals don't depend on how many frames the
        // script's motion was spread across.
        for (int i = 0; i < 3; ++i)
            run.mouse[i] += input.m_controls[0][lInput::kControlMouseX + i];
        if (std::find(run.events.begin(), run.events.end(), lastEvent) != run.events.end())
            break;
        Sleep(2);
    }
    return run;
}

} // namespace

TEST(ScriptedInput, KeysMouseAndPad)
{
    lInputPC input;
    lInput::SetCurrent(&input);
    ASSERT_TRUE(input.Init(TestWindow())) << "the script named by COMPAT_SCRIPTED_INPUT";
    const Replay run = Play(input, 0x01E);
    // A press has 0x100 added to the DirectInput scan code and a release is the bare code: 0x12A
    // is left Shift going down, 0x02A the same key coming up.
    EXPECT_EQ(run.events, (std::vector<int>{0x101, 0x001, 0x12A, 0x13B, 0x03B, 0x02A, 0x11E, 0x01E}));
    // A key without a character arrives as 0xC0 followed by its scan code, so F1 gives 0xC0, 0x3B.
    // The last letter is lower case because Shift was released before it.
    EXPECT_EQ(run.typed, (std::vector<int>{27, 0xC0, 0x2A, 0xC0, 0x3B, 'a'}));
    EXPECT_EQ(run.mouse[0], 5.0f);
    EXPECT_EQ(run.mouse[1], -3.0f);
    EXPECT_EQ(run.mouse[2], 120.0f);
    const float* slot = input.m_controls[0];
    EXPECT_EQ(slot[lInput::kControlMouseButton0], 128.0f);
    EXPECT_EQ(slot[0x1E], 0.0f);
    EXPECT_EQ(slot[538], 1.0f) << "pad A";
    EXPECT_LT(slot[513], -0.99f) << "stick up";
    EXPECT_EQ(input.GetDeviceType(0), 4);
    EXPECT_EQ(input.GetNumJoysticks(), 0) << "the game controller is XInput's";

    input.Rumble(0x12, 0x34);
    WORD low = 0, high = 0;
    // Each byte moves up eight bits, and the first argument drives the high motor: 0x12 becomes
    // 0x1200.
    ASSERT_TRUE(compat::sdl::ScriptedPadRumble(0, &low, &high));
    EXPECT_EQ(low, 0x3400);
    EXPECT_EQ(high, 0x1200);
    input.Shutdown();
    EXPECT_TRUE(compat::sdl::ScriptedPadRumble(0, &low, &high));
    EXPECT_EQ(low, 0) << "shutdown stops the vibration";
    // The current input is a local of this test, so it is unset before the object is destroyed.
    lInput::SetCurrent(nullptr);
}

TEST(ScriptedInput, Joystick)
{
    // The script must be loaded before Init, which is when the joystick is expected to be found.
    ASSERT_TRUE(compat::sdl::LoadScriptedInput(SCRIPTS_DIR "/joystick.txt", nullptr));
    lInputPC input;
    ASSERT_TRUE(input.Init(TestWindow()));
    EXPECT_EQ(input.GetNumJoysticks(), 1);
    // The record is dropped; the call only advances the control table to the state at the script's
    // last key press.
    Play(input, 0x12C);
    const float* slot = input.m_controls[0];
    // Full deflection of a signed 16-bit axis is divided by 32768, so it ends just short of 1.
    EXPECT_FLOAT_EQ(slot[512], 32767.0f / 32768.0f);
    EXPECT_EQ(slot[522], 1.0f) << "hat up";
    EXPECT_EQ(slot[525], 1.0f) << "hat right";
    EXPECT_EQ(slot[523] + slot[524], 0.0f);
    EXPECT_EQ(slot[540], 1.0f) << "button 2";
    compat::sdl::StopScriptedInput();
}
