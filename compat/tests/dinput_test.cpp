#include "input_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class DirectInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        IDirectInput8A* di = nullptr;
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                     reinterpret_cast<LPVOID*>(&di), nullptr),
                  DI_OK);
        m_di.reset(di);
        compat::SetForeground(TestWindow());
    }

    ComPtr<IDirectInputDevice8A> Create(REFGUID guid)
    {
        IDirectInputDevice8A* device = nullptr;
        EXPECT_EQ(m_di->CreateDevice(guid, &device, nullptr), DI_OK);
        return ComPtr<IDirectInputDevice8A>(device);
    }

    // The keyboard as the engine sets it up, acquired.
    ComPtr<IDirectInputDevice8A> Keyboard(DWORD bufferSize)
    {
        auto keyboard = Create(GUID_SysKeyboard);
        EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        EXPECT_EQ(keyboard->SetCooperativeLevel(TestWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        DIPROPDWORD size = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, bufferSize};
        EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
        EXPECT_EQ(keyboard->Acquire(), DI_OK);
        return keyboard;
    }

    std::vector<DIDEVICEOBJECTDATA> Read(IDirectInputDevice8A* device, HRESULT expected = DI_OK)
    {
        DIDEVICEOBJECTDATA data[64];
        DWORD n = 64;
        EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), expected);
        return std::vector<DIDEVICEOBJECTDATA>(data, data + n);
    }

    std::vector<DIDEVICEINSTANCEA> Enumerate(DWORD devType)
    {
        std::vector<DIDEVICEINSTANCEA> found;
        m_di->EnumDevices(
            devType,
            [](LPCDIDEVICEINSTANCEA d, LPVOID ref) {
                static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*d);
                return BOOL(DIENUM_CONTINUE);
            },
            &found, DIEDFL_ATTACHEDONLY);
        return found;
    }

    const DIDEVICEINSTANCEA* FindJoystick(const std::vector<DIDEVICEINSTANCEA>& devices, SDL_JoystickID id)
    {
        for (const DIDEVICEINSTANCEA& d : devices)
            if (d.guidInstance.Data1 == static_cast<uint32_t>(id) && GET_DIDEVICE_TYPE(d.dwDevType) >= 0x14)
                return &d;
        return nullptr;
    }

    ComPtr<IDirectInput8A> m_di;
};

} // namespace

TEST(DirectInputCreate, VersionAndInterface)
{
    const struct {
        DWORD version;
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {0x0800, &IID_IDirectInput8A, DI_OK},
        {0x0700, &IID_IDirectInput8A, DIERR_OLDDIRECTINPUTVERSION},
        {0x0900, &IID_IDirectInput8A, DIERR_BETADIRECTINPUTVERSION},
        {0x0800, &IID_IDirectInputDevice8A, DIERR_NOINTERFACE},
    };
    for (const auto& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(DirectInput8Create(nullptr, c.version, *c.iid, &out, nullptr), c.expected) << c.version;
        EXPECT_EQ(out != nullptr, c.expected == DI_OK);
        if (out)
            static_cast<IDirectInput8A*>(out)->Release();
    }
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, nullptr, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, KeyboardRecordsEachChangeInOrder)
{
    auto keyboard = Keyboard(256);
    const DWORD before = GetTickCount();
    InjectKey(SDL_SCANCODE_A, true);
    InjectKey(SDL_SCANCODE_A, true, true); // SDL's own repeat is not a change
    InjectKey(SDL_SCANCODE_A, false);
    InjectKey(SDL_SCANCODE_LSHIFT, true);
    InjectKey(SDL_SCANCODE_UNKNOWN, true);
    const std::vector<DIDEVICEOBJECTDATA> records = Read(keyboard.get());
    const DWORD after = GetTickCount();
    ASSERT_EQ(records.size(), 3u);
    const DWORD expected[3][2] = {{0x1E, 0x80}, {0x1E, 0}, {0x2A, 0x80}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].dwOfs, expected[i][0]) << i;
        EXPECT_EQ(records[i].dwData, expected[i][1]) << i;
        EXPECT_GE(records[i].dwTimeStamp - before, 0u);
        EXPECT_LE(records[i].dwTimeStamp - before, after - before) << "never later than the clock";
        if (i > 0) {
            EXPECT_GT(records[i].dwSequence, records[i - 1].dwSequence);
        }
    }
    EXPECT_TRUE(Read(keyboard.get()).empty()) << "records are handed out once";

    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[0x2A], 0x80);
    EXPECT_EQ(keys[0x1E], 0);
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_NE(GetKeyState(VK_LSHIFT) & 0x8000, 0);
    InjectKey(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(DirectInputTest, EventTimesComeFromTheirSdlTimestamps)
{
    auto keyboard = Keyboard(16);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_B;
    e.key.timestamp = SDL_GetTicks() > 50 ? SDL_GetTicks() - 50 : 1; // an event that waited in the queue
    const Uint32 age = SDL_GetTicks() - e.key.timestamp;
    const DWORD now = GetTickCount();
    compat::sdl::Inject(e);
    e.type = SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks() + 100000; // from SDL's future: taken as now
    compat::sdl::Inject(e);
    const auto records = Read(keyboard.get());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_LE(now - records[0].dwTimeStamp, age + 2);
    EXPECT_GE(now - records[0].dwTimeStamp + 2, age);
    EXPECT_LE(records[1].dwTimeStamp - now, GetTickCount() - now);
}

TEST_F(DirectInputTest, ForegroundRule)
{
    auto keyboard = Keyboard(64);
    compat::SetForeground(nullptr);
    InjectKey(SDL_SCANCODE_C, true); // while in the background
    Read(keyboard.get(), DIERR_INPUTLOST);
    Read(keyboard.get(), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    BYTE keys[256];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    InjectKey(SDL_SCANCODE_C, false);
    InjectKey(SDL_SCANCODE_D, true);

    compat::SetForeground(TestWindow());
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
    EXPECT_TRUE(Read(keyboard.get()).empty()) << "changes in the background are not buffered";
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[0x2E], 0) << "C was released in the background";
    EXPECT_EQ(keys[0x20], 0x80) << "D was pressed in the background";
    InjectKey(SDL_SCANCODE_D, false);

    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
    Read(keyboard.get(), DIERR_NOTACQUIRED);
}

TEST_F(DirectInputTest, FullBufferKeepsTheFirstChangesAndReportsOverflow)
{
    auto keyboard = Keyboard(4);
    for (SDL_Scancode s : {SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T})
        InjectKey(s, true);
    for (SDL_Scancode s : {SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T})
        InjectKey(s, false);
    const auto records = Read(keyboard.get(), DI_BUFFEROVERFLOW);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].dwOfs, 0x12u);
    EXPECT_EQ(records[3].dwData, 0u);
    EXPECT_TRUE(Read(keyboard.get(), DI_OK).empty()) << "the overflow is reported once";
    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(std::count(keys, keys + 256, 0x80), 0) << "the state has every release";
}

TEST_F(DirectInputTest, RefusedCalls)
{
    auto keyboard = Create(GUID_SysKeyboard);
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    DIOBJECTDATAFORMAT outside[] = {{&GUID_XAxis, 8, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}};
    DIOBJECTDATAFORMAT misaligned[] = {{&GUID_XAxis, 2, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}};
    DIOBJECTDATAFORMAT unknown[] = {{&GUID_SysMouse, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0}};
    const DIDATAFORMAT bad[] = {
        {sizeof(DIDATAFORMAT) - 4, sizeof(DIOBJECTDATAFORMAT), 0, 8, 0, nullptr},
        {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 8, 1, outside},
        {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 8, 1, misaligned},
        {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 8, 1, unknown},
        {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 6, 0, nullptr},
        {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 8, 2, nullptr},
    };
    for (const DIDATAFORMAT& f : bad)
        EXPECT_EQ(keyboard->SetDataFormat(&f), DIERR_INVALIDPARAM) << &f - bad;
    EXPECT_EQ(keyboard->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);

    EXPECT_EQ(keyboard->SetCooperativeLevel(TestWindow(), DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(TestWindow(), DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_EXCLUSIVE),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), E_HANDLE);
    EXPECT_EQ(keyboard->SetCooperativeLevel(TestWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);

    DIPROPDWORD size = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    DIPROPDWORD byObject = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 4, DIPH_BYOFFSET}, 8};
    EXPECT_EQ(keyboard->SetProperty(GUID_XAxis, &size.diph), DIERR_UNSUPPORTED);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &byObject.diph), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, nullptr), DIERR_INVALIDPARAM);

    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    DWORD n = 4;
    DIDEVICEOBJECTDATA record;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof record, &record, &n, 0), DIERR_NOTBUFFERED);
    EXPECT_EQ(keyboard->GetDeviceData(sizeof record - 4, &record, &n, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    BYTE keys[255];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->Poll(), DI_NOEFFECT) << "the keyboard needs no polling";

    IDirectInputDevice8A* none = reinterpret_cast<IDirectInputDevice8A*>(1);
    EXPECT_EQ(m_di->CreateDevice(GUID_XAxis, &none, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DirectInputTest, MouseReportsMotionSinceTheLastRead)
{
    auto mouse = Create(GUID_SysMouse);
    ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
    ASSERT_EQ(mouse->SetCooperativeLevel(TestWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    auto inject = [](Uint32 type, int a, int b) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        if (type == SDL_MOUSEMOTION)
            e.motion.xrel = a, e.motion.yrel = b;
        else if (type == SDL_MOUSEWHEEL)
            e.wheel.y = a, e.wheel.direction = static_cast<Uint32>(b);
        else
            e.button.button = static_cast<Uint8>(a);
        compat::sdl::Inject(e);
    };
    inject(SDL_MOUSEMOTION, 3, 4);
    inject(SDL_MOUSEMOTION, 2, -1);
    inject(SDL_MOUSEWHEEL, 2, SDL_MOUSEWHEEL_NORMAL);
    inject(SDL_MOUSEWHEEL, 1, SDL_MOUSEWHEEL_FLIPPED);
    inject(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0);
    inject(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0);
    inject(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0);
    DIMOUSESTATE state;
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 5);
    EXPECT_EQ(state.lY, 3);
    EXPECT_EQ(state.lZ, 120) << "120 per notch, a flipped wheel turned back";
    const BYTE buttons[4] = {0x80, 0x80, 0, 0x80};
    EXPECT_TRUE(std::equal(buttons, buttons + 4, state.rgbButtons));
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[0], 0x80) << "buttons stay held";
    for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_X1})
        inject(SDL_MOUSEBUTTONUP, b, 0);
    compat::SetForeground(nullptr);
    inject(SDL_MOUSEMOTION, 50, 50);
    compat::SetForeground(TestWindow());
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0) << "motion in the background is not reported";
    EXPECT_EQ(state.rgbButtons[0], 0);
}

TEST_F(DirectInputTest, EnumerationByClassAndType)
{
    VirtualJoystick stick(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 8, 1, 0x1111, 0x2222);
    VirtualJoystick wheel(SDL_JOYSTICK_TYPE_WHEEL, 3, 8, 0);
    VirtualJoystick pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(pad.Id(), 0);
    const auto all = Enumerate(DI8DEVCLASS_ALL);
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(GET_DIDEVICE_TYPE(all[0].dwDevType), DI8DEVTYPE_KEYBOARD);
    EXPECT_EQ(GET_DIDEVICE_TYPE(all[1].dwDevType), DI8DEVTYPE_MOUSE);
    const struct {
        SDL_JoystickID id;
        BYTE type;
        BOOL xinput;
    } cases[] = {
        {stick.Id(), DI8DEVTYPE_JOYSTICK, FALSE},
        {wheel.Id(), DI8DEVTYPE_DRIVING, FALSE},
        {pad.Id(), DI8DEVTYPE_GAMEPAD, TRUE},
    };
    for (const auto& c : cases) {
        const DIDEVICEINSTANCEA* d = FindJoystick(all, c.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(GET_DIDEVICE_TYPE(d->dwDevType), c.type);
        EXPECT_EQ(compat_IsXInputDevice(d), c.xinput);
        EXPECT_STREQ(d->tszProductName, "Test device");
    }
    EXPECT_EQ(FindJoystick(all, stick.Id())->guidProduct.Data1, 0x22221111u) << "product << 16 | vendor";
    EXPECT_FALSE(compat_IsXInputDevice(&all[0]));

    const auto pointers = Enumerate(DI8DEVCLASS_POINTER);
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_TRUE(pointers[0].guidInstance == GUID_SysMouse);
    EXPECT_EQ(Enumerate(DI8DEVCLASS_KEYBOARD).size(), 1u);
    EXPECT_EQ(Enumerate(DI8DEVCLASS_GAMECTRL).size(), all.size() - 2);
    EXPECT_NE(FindJoystick(Enumerate(DI8DEVTYPE_DRIVING), wheel.Id()), nullptr);
    EXPECT_EQ(FindJoystick(Enumerate(DI8DEVTYPE_DRIVING), stick.Id()), nullptr);

    int calls = 0;
    m_di->EnumDevices(
        DI8DEVCLASS_ALL, [](LPCDIDEVICEINSTANCEA, LPVOID ref) { return ++*static_cast<int*>(ref), BOOL(DIENUM_STOP); },
        &calls, 0);
    EXPECT_EQ(calls, 1) << "the callback can stop the enumeration";
    EXPECT_EQ(m_di->EnumDevices(DI8DEVCLASS_ALL, nullptr, nullptr, 0), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, JoystickStateFollowsItsEvents)
{
    VirtualJoystick stick(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 1);
    const auto devices = Enumerate(DI8DEVCLASS_GAMECTRL);
    const DIDEVICEINSTANCEA* instance = FindJoystick(devices, stick.Id());
    ASSERT_NE(instance, nullptr);
    auto joystick = Create(instance->guidInstance);
    ASSERT_EQ(joystick->SetDataFormat(&c_dfDIJoystick), DI_OK);
    ASSERT_EQ(joystick->Acquire(), DI_OK) << "a background device needs no window";

    auto inject = [&](Uint32 type, int index, int value) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        if (type == SDL_JOYAXISMOTION)
            e.jaxis.which = stick.Id(), e.jaxis.axis = static_cast<Uint8>(index), e.jaxis.value = static_cast<Sint16>(value);
        else if (type == SDL_JOYHATMOTION)
            e.jhat.which = stick.Id(), e.jhat.hat = static_cast<Uint8>(index), e.jhat.value = static_cast<Uint8>(value);
        else
            e.jbutton.which = stick.Id(), e.jbutton.button = static_cast<Uint8>(index);
        compat::sdl::Inject(e);
    };
    inject(SDL_JOYAXISMOTION, 0, -32768);
    inject(SDL_JOYAXISMOTION, 1, 32767);
    inject(SDL_JOYHATMOTION, 0, SDL_HAT_RIGHTUP);
    inject(SDL_JOYBUTTONDOWN, 3, 0);
    inject(SDL_JOYBUTTONDOWN, 100, 0);
    ASSERT_EQ(joystick->Poll(), DI_OK);
    DIJOYSTATE state;
    ASSERT_EQ(joystick->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 65535);
    EXPECT_EQ(state.lZ, 32768) << "an axis the joystick lacks rests at the centre";
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu) << "a hat the joystick lacks is centred";
    EXPECT_EQ(state.rgbButtons[3], 0x80);
    EXPECT_EQ(std::count(state.rgbButtons, state.rgbButtons + 32, 0x80), 1);

    ASSERT_EQ(joystick->Unacquire(), DI_OK);
    ASSERT_EQ(joystick->SetDataFormat(&c_dfDIJoystick2), DI_OK);
    ASSERT_EQ(joystick->Acquire(), DI_OK);
    DIJOYSTATE2 state2;
    ASSERT_EQ(joystick->GetDeviceState(sizeof state2, &state2), DI_OK);
    EXPECT_EQ(state2.rgbButtons[100], 0x80);
    EXPECT_EQ(state2.rgdwPOV[0], 4500u);

    const struct {
        Uint8 hat;
        DWORD pov;
    } hats[] = {{SDL_HAT_UP, 0},         {SDL_HAT_RIGHT, 9000},     {SDL_HAT_RIGHTDOWN, 13500},
                {SDL_HAT_DOWN, 18000},   {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000},
                {SDL_HAT_LEFTUP, 31500}, {SDL_HAT_CENTERED, 0xFFFFFFFFu}};
    for (const auto& h : hats) {
        inject(SDL_JOYHATMOTION, 0, h.hat);
        ASSERT_EQ(joystick->GetDeviceState(sizeof state2, &state2), DI_OK);
        EXPECT_EQ(state2.rgdwPOV[0], h.pov) << int(h.hat);
    }

    stick.Detach();
    EXPECT_EQ(joystick->GetDeviceState(sizeof state2, &state2), DIERR_INPUTLOST);
    EXPECT_EQ(joystick->Acquire(), DIERR_UNPLUGGED);
}

TEST_F(DirectInputTest, KeysFeedGetKeyState)
{
    const struct {
        SDL_Scancode key;
        int sided, either;
    } cases[] = {
        {SDL_SCANCODE_LALT, VK_LMENU, VK_MENU},       {SDL_SCANCODE_RALT, VK_RMENU, VK_MENU},
        {SDL_SCANCODE_RCTRL, VK_RCONTROL, VK_CONTROL}, {SDL_SCANCODE_RSHIFT, VK_RSHIFT, VK_SHIFT},
        {SDL_SCANCODE_LEFT, VK_LEFT, VK_LEFT},         {SDL_SCANCODE_RETURN, VK_RETURN, VK_RETURN},
        {SDL_SCANCODE_F1, VK_F1, VK_F1},
    };
    for (const auto& c : cases) {
        InjectKey(c.key, true);
        EXPECT_NE(GetKeyState(c.sided) & 0x8000, 0) << c.sided;
        EXPECT_NE(GetKeyState(c.either) & 0x8000, 0) << c.either;
        InjectKey(c.key, false);
        EXPECT_EQ(GetKeyState(c.sided) & 0x8000, 0) << c.sided;
        EXPECT_EQ(GetKeyState(c.either) & 0x8000, 0) << c.either;
    }
    InjectKey(SDL_SCANCODE_LALT, true);
    InjectKey(SDL_SCANCODE_RALT, true);
    InjectKey(SDL_SCANCODE_LALT, false);
    EXPECT_NE(GetKeyState(VK_MENU) & 0x8000, 0) << "one Alt is still down";
    InjectKey(SDL_SCANCODE_RALT, false);

    const SHORT caps = GetKeyState(VK_CAPITAL) & 1;
    InjectKey(SDL_SCANCODE_CAPSLOCK, true);
    InjectKey(SDL_SCANCODE_CAPSLOCK, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, caps ^ 1) << "each press turns Caps Lock over";
    InjectKey(SDL_SCANCODE_CAPSLOCK, true);
    InjectKey(SDL_SCANCODE_CAPSLOCK, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, caps);
}
