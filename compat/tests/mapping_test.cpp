// SDL's game controller database decides what is an XInput pad, its environment variables included:
// this test runs with SDL_GAMECONTROLLERCONFIG naming a mapping for a joystick SDL would not know.
#include "compat/xinput.h"
#include "input_test_support.h"

#include <gtest/gtest.h>

TEST(ControllerDatabase, AMappedJoystickIsAnXInputPad)
{
    XINPUT_STATE state;
    XInputGetState(0, &state); // starts following controllers
    VirtualJoystick stick(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 8, 0, 0x1234, 0x9ABC); // the mapping's device
    ASSERT_GE(stick.Index(), 0);
    ASSERT_TRUE(SDL_IsGameController(stick.Index())) << "SDL_GAMECONTROLLERCONFIG is read";

    IDirectInput8A* di = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&di),
                                 nullptr),
              DI_OK);
    ComPtr<IDirectInput8A> owner(di);
    bool xinput = false;
    struct Search {
        SDL_JoystickID id;
        bool* xinput;
    } search = {stick.Id(), &xinput};
    di->EnumDevices(
        DI8DEVCLASS_GAMECTRL,
        [](LPCDIDEVICEINSTANCEA d, LPVOID ref) {
            auto* s = static_cast<Search*>(ref);
            if (d->guidInstance.Data1 == static_cast<uint32_t>(s->id))
                *s->xinput = compat_IsXInputDevice(d) != FALSE;
            return BOOL(DIENUM_CONTINUE);
        },
        &search, DIEDFL_ATTACHEDONLY);
    EXPECT_TRUE(xinput) << "DirectInput leaves it to XInput";

    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = stick.Id();
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    compat::sdl::Inject(e);
    bool pressed = false;
    for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
        pressed = pressed || (XInputGetState(i, &state) == ERROR_SUCCESS && (state.Gamepad.wButtons & XINPUT_GAMEPAD_A));
    EXPECT_TRUE(pressed);
}
