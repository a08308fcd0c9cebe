/*
 * These tests drive XInput with virtual SDL joysticks: a pad injects controller events, and the
 * state XInput reports is compared with what was injected. An environment object makes the first
 * XInput call before any test runs, so that pads attached later are noticed. Since XInput chooses
 * the user index itself, tests that attach a pad first find its index by pressing a button and
 * looking for it. Pads live in the scope of their test and leave when it ends, which the test that
 * counts connected pads depends on.
 */
#include "compat/xinput.h"
#include "input_test_support.h"

#include <gtest/gtest.h>

namespace {

// XInput starts following controllers at its first call.
struct StartXInput : testing::Environment {
    void SetUp() override
    {
        XINPUT_STATE state;
        XInputGetState(0, &state);
    }
};
// The variable exists for its initialiser, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* g_start = testing::AddGlobalTestEnvironment(new StartXInput);

struct Motors {
    Uint16 low = 0, high = 0;
    int calls = 0;
};

// SDL calls this when rumble is set on the virtual joystick, with the Motors object given at
// construction as the user pointer. Returning 0 tells SDL that the rumble was accepted.
int SDLCALL KeepRumble(void* user, Uint16 low, Uint16 high)
{
    auto* m = static_cast<Motors*>(user);
    m->low = low;
    m->high = high;
    ++m->calls;
    return 0;
}

// A game controller as SDL reports it, with events injected for it.
class TestPad : public VirtualJoystick {
public:
    // The axis and button counts are SDL's own maxima, so the device has a place for each
    // controller axis and button the tests use.
    explicit TestPad(Motors* motors = nullptr)
        : VirtualJoystick(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                          0x045E, 0x028E, KeepRumble, motors)
    {
    }
    void Button(SDL_GameControllerButton button, bool down) const
    {
        SDL_Event e;
        // Clears the whole union first, so that the fields not set below are zero and not whatever
        // was on the stack.
        SDL_zero(e);
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = Id();
        e.cbutton.button = static_cast<Uint8>(button);
        compat::sdl::Inject(e);
    }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) const
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = Id();
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        compat::sdl::Inject(e);
    }
};

// The user index XInput gave the pad: the one whose Back button follows the pad's.
DWORD UserIndexOf(const TestPad& pad)
{
    XINPUT_STATE state;
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
    // XUSER_MAX_COUNT is one past the last valid index and stands for not found; callers check
    // that the result is below it before using it.
    DWORD found = XUSER_MAX_COUNT;
    for (DWORD i = 0; i < XUSER_MAX_COUNT && found == XUSER_MAX_COUNT; ++i)
        if (XInputGetState(i, &state) == ERROR_SUCCESS && (state.Gamepad.wButtons & XINPUT_GAMEPAD_BACK))
            found = i;
    // Released again so that the caller starts with no buttons down; the first check in
    // ButtonsSticksAndTriggers expects exactly that.
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, false);
    return found;
}

} // namespace

TEST(XInput, ButtonsSticksAndTriggers)
{
    TestPad pad;
    const DWORD user = UserIndexOf(pad);
    ASSERT_LT(user, DWORD(XUSER_MAX_COUNT));
    XINPUT_STATE state;
    ASSERT_EQ(XInputGetState(user, &state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, 0);

    const struct {
        SDL_GameControllerButton button;
        WORD bit;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, 0x1000},           {SDL_CONTROLLER_BUTTON_B, 0x2000},
        {SDL_CONTROLLER_BUTTON_X, 0x4000},           {SDL_CONTROLLER_BUTTON_Y, 0x8000},
        {SDL_CONTROLLER_BUTTON_START, 0x0010},       {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},   {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    // The comparison is with the entire button word, so each button is released before the next is
    // pressed. The guide button has no bit here and must leave the word at 0.
    for (const auto& b : buttons) {
        pad.Button(b.button, true);
        ASSERT_EQ(XInputGetState(user, &state), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(state.Gamepad.wButtons, b.bit) << int(b.button);
        pad.Button(b.button, false);
    }

    // The rows build on each other: no axis is put back, so each row lists the new value together
    // with all those left by earlier rows. Vertical axes change sign, and as 32768 does not fit a
    // SHORT, -32768 becomes 32767. Triggers go from SDL's 0 to 32767 down to 0 to 255, so 16384
    // reads as 128.
    const struct {
        SDL_GameControllerAxis axis;
        Sint16 value;
        SHORT lx, ly, rx, ry;
        BYTE lt, rt;
    } axes[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, 0, 32767, 0, 0, 0, 0}, // SDL's up is XInput's up
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, 0, -32767, 0, 0, 0, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, -32768, -32767, 0, 0, 0, 0},
        {SDL_CONTROLLER_AXIS_RIGHTX, 1000, -32768, -32767, 1000, 0, 0, 0},
        {SDL_CONTROLLER_AXIS_RIGHTY, 200, -32768, -32767, 1000, -200, 0, 0},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, -32768, -32767, 1000, -200, 255, 0},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16384, -32768, -32767, 1000, -200, 255, 128},
    };
    for (const auto& a : axes) {
        pad.Axis(a.axis, a.value);
        ASSERT_EQ(XInputGetState(user, &state), DWORD(ERROR_SUCCESS));
        const XINPUT_GAMEPAD& g = state.Gamepad;
        EXPECT_EQ(g.sThumbLX, a.lx) << int(a.axis);
        EXPECT_EQ(g.sThumbLY, a.ly) << int(a.axis);
        EXPECT_EQ(g.sThumbRX, a.rx) << int(a.axis);
        EXPECT_EQ(g.sThumbRY, a.ry) << int(a.axis);
        EXPECT_EQ(g.bLeftTrigger, a.lt) << int(a.axis);
        EXPECT_EQ(g.bRightTrigger, a.rt) << int(a.axis);
    }

    const DWORD packet = state.dwPacketNumber;
    // 200 is what this axis was left at by the table, so the event changes nothing; the 201 that
    // follows differs by the smallest step and must give a new packet number.
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, 200);
    ASSERT_EQ(XInputGetState(user, &state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state.dwPacketNumber, packet) << "no change, same packet";
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, 201);
    ASSERT_EQ(XInputGetState(user, &state), DWORD(ERROR_SUCCESS));
    EXPECT_NE(state.dwPacketNumber, packet);

    XINPUT_CAPABILITIES caps;
    ASSERT_EQ(XInputGetCapabilities(user, XINPUT_FLAG_GAMEPAD, &caps), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(caps.Type, XINPUT_DEVTYPE_GAMEPAD);
    EXPECT_EQ(caps.Vibration.wLeftMotorSpeed, 0xFFFF) << "the pad has motors";
    // 2 is not a flag the call accepts, so it is refused even though the pad is connected.
    EXPECT_EQ(XInputGetCapabilities(user, 2, &caps), DWORD(ERROR_BAD_ARGUMENTS));
}

TEST(XInput, VibrationReachesTheMotors)
{
    // Declared before the pad so that it is destroyed after it, as the pad's rumble callback
    // writes to it.
    Motors motors;
    TestPad pad(&motors);
    const DWORD user = UserIndexOf(pad);
    ASSERT_LT(user, DWORD(XUSER_MAX_COUNT));
    XINPUT_VIBRATION vibration = {0x4B00, 0x1200};
    ASSERT_EQ(XInputSetState(user, &vibration), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(motors.low, 0x4B00) << "the left motor is the low-frequency one";
    EXPECT_EQ(motors.high, 0x1200);
    // Zero speeds must reach the motors as well, since this is how a program stops the vibration.
    vibration = {0, 0};
    ASSERT_EQ(XInputSetState(user, &vibration), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(motors.low, 0);
    EXPECT_EQ(motors.high, 0);
}

TEST(XInput, PadsComeAndGo)
{
    XINPUT_STATE state;
    // The index one past the end and a null state are bad arguments, a different error from a
    // valid index with no pad on it.
    EXPECT_EQ(XInputGetState(XUSER_MAX_COUNT, &state), DWORD(ERROR_BAD_ARGUMENTS));
    EXPECT_EQ(XInputGetState(0, nullptr), DWORD(ERROR_BAD_ARGUMENTS));
    // Kept outside the block so that the index of the first pad can be compared with that of the
    // second.
    DWORD user;
    {
        TestPad pad;
        user = UserIndexOf(pad);
        ASSERT_LT(user, DWORD(XUSER_MAX_COUNT));
        // A is left held when the pad goes, so that the later check on a new pad at the same index
        // would show any state carried over.
        pad.Button(SDL_CONTROLLER_BUTTON_A, true);
        pad.Detach();
        EXPECT_EQ(XInputGetState(user, &state), DWORD(ERROR_DEVICE_NOT_CONNECTED));
        XINPUT_VIBRATION vibration = {1, 1};
        EXPECT_EQ(XInputSetState(user, &vibration), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    }
    TestPad again;
    EXPECT_EQ(UserIndexOf(again), user) << "a new pad takes the free index";
    ASSERT_EQ(XInputGetState(user, &state), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, 0) << "nothing of the old pad remains";

    // Attached while the second pad is still there, so exactly one of the indexes may answer; a
    // count of two would mean the plain joystick had been taken for a pad.
    VirtualJoystick stick(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    int connected = 0;
    for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
        connected += XInputGetState(i, &state) == ERROR_SUCCESS;
    EXPECT_EQ(connected, 1) << "a joystick that is no game controller is not a pad";
}

TEST(XInput, LoadedAsAModuleAfterDirectInput)
{
    IDirectInput8A* di = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&di),
                                 nullptr),
              DI_OK);
    // DirectInput is created and released first, so the module is loaded and its exports looked up
    // after DirectInput has come and gone.
    di->Release();
    // The extra 32 bytes leave room after the directory for the backslash, the module name and the
    // NUL; n is the length without the NUL, so the name is written over it.
    char path[MAX_PATH + 32];
    const UINT n = GetSystemDirectoryA(path, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::snprintf(path + n, sizeof path - n, "\\%s", XINPUT_DLL_A);
    HMODULE module = LoadLibraryA(path);
    ASSERT_NE(module, nullptr);
    // The exports must be the very functions this program links to, so that calls made either way
    // share one set of controllers.
    EXPECT_EQ(GetProcAddress(module, "XInputGetState"), reinterpret_cast<FARPROC>(&XInputGetState));
    EXPECT_EQ(GetProcAddress(module, "XInputSetState"), reinterpret_cast<FARPROC>(&XInputSetState));
    EXPECT_EQ(GetProcAddress(module, "XInputGetCapabilities"), reinterpret_cast<FARPROC>(&XInputGetCapabilities));
}
