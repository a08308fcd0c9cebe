// Mapping the attached devices, shutdown, and the mouse, joystick and XInput pad controls of lInputPC,
// over fake DirectInput devices and a fake XInput.
#include "fake_platform.h"

#include "kelvane/input/linputpc.h"

#include <deque>
#include <string>

using Kelvane_lib::lInput;
using Kelvane_lib::lInputPC;

namespace {

const HWND kWindow = reinterpret_cast<HWND>(0x1234);

// Devices have to be attached before Init, which enumerates what is there at that moment. A fake
// device starts with one reference that stands for the test's own, so refs reads 2 while lInputPC
// holds the device and 1 once it has let go.
class DevicesTest : public fake::Platform {
protected:
    fake::Device& Add(BYTE type, const char* name, bool xinputPad = false)
    {
        // A deque keeps references to its elements valid while more are appended, so both the
        // returned reference and the pointer stored by Attach survive later Add calls.
        fake::Device& d = m_devices.emplace_back(type);
        m_directInput.Attach(type, name, &d, xinputPad);
        return d;
    }
    std::string InitLog()
    {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(m_input.Init(kWindow));
        return testing::internal::GetCapturedStdout();
    }
    const float* Slot(int slot) const { return m_input.m_controls[slot]; }

    std::deque<fake::Device> m_devices; // outlive the input device, which releases them
    lInputPC m_input;
};

} // namespace

TEST_F(DevicesTest, EachClassIsMappedOrSkipped)
{
    fake::Device& keyboard = Add(DI8DEVTYPE_KEYBOARD, "Keys");
    fake::Device& mouse = Add(DI8DEVTYPE_MOUSE, "Rodent");
    fake::Device& stick = Add(DI8DEVTYPE_JOYSTICK, "Stick");
    Add(DI8DEVTYPE_GAMEPAD, "Pad");
    Add(DI8DEVTYPE_1STPERSON, "Helmet");
    fake::Device& wheel = Add(DI8DEVTYPE_DRIVING, "Wheel");
    Add(DI8DEVTYPE_FLIGHT, "Flight");
    Add(DI8DEVTYPE_DEVICE, "Other");
    fake::Device& xpad = Add(DI8DEVTYPE_GAMEPAD, "XPad", true);
    // A null device makes CreateDevice fail after counting the call, so the log names Broken with
    // no mapped line and the device still adds one to creates.
    m_directInput.Attach(DI8DEVTYPE_JOYSTICK, "Broken", nullptr);

    // Lines follow the order of attachment, because EnumDevices walks the entries front to back.
    // Joystick numbers count only mapped joysticks: Stick, Pad and Helmet get 0, 1 and 2 although
    // the keyboard and mouse came before them.
    EXPECT_EQ(InitLog(), "INPUT   : Loaded XInput DLL\n"
                         "DX8     : Device Keys\n"
                         "DX8     : Keyboard mapped ok\n"
                         "DX8     : Device Rodent\n"
                         "DX8     : Mouse mapped ok\n"
                         "DX8     : Device Stick\n"
                         "DX8     : Joystick mapped ok - device 0\n"
                         "DX8     : Device Pad\n"
                         "DX8     : Joystick mapped ok - device 1\n"
                         "DX8     : Device Helmet\n"
                         "DX8     : Joystick mapped ok - device 2\n"
                         "DX8     : Device Wheel\n"
                         "DX8     : Device Flight\n"
                         "DX8     : Device Other\n"
                         "DX8     : Device XPad\n"
                         "DX8     : Device Broken\n");
    EXPECT_EQ(m_input.GetNumJoysticks(), 3);
    EXPECT_EQ(m_directInput.creates, 6) << "keyboard, mouse, three joysticks and the broken one";

    EXPECT_EQ(keyboard.format, &c_dfDIKeyboard);
    EXPECT_EQ(keyboard.window, kWindow);
    EXPECT_EQ(keyboard.cooperation, DWORD(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(keyboard.bufferSize, 256u);
    EXPECT_EQ(mouse.format, &c_dfDIMouse);
    EXPECT_EQ(mouse.cooperation, DWORD(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(stick.format, &c_dfDIJoystick);
    EXPECT_EQ(stick.cooperation, 0u) << "joysticks keep the default level";
    EXPECT_EQ(wheel.refs, 1u);
    EXPECT_EQ(xpad.refs, 1u) << "XInput serves it";
    EXPECT_EQ(stick.refs, 2u);

    // The unchanged count below shows that the second call stops before it creates a device;
    // Shutdown has to come between two successful calls.
    EXPECT_FALSE(m_input.Init(kWindow)) << "a second Init maps nothing";
    EXPECT_EQ(m_directInput.creates, 6);
}

// Leaves XInput out completely, then leaves out just XInputGetCapabilities. One missing export is
// enough to give up XInput, so in both rounds the pad falls back to DirectInput and Rumble sends
// nothing.
TEST_F(DevicesTest, WithoutXInputPadsAreJoysticks)
{
    const struct {
        bool getState, getCapabilities, setState;
        const char* line;
    } cases[] = {
        {false, false, false, "INPUT   : Couldn't load XInput DLL\n"},
        {true, false, true, "INPUT   : Couldn't load all functions from XInput DLL\n"},
    };
    for (const auto& c : cases) {
        if (c.getState || c.getCapabilities || c.setState)
            InstallXInput(c.getState, c.getCapabilities, c.setState);
        else
            RemoveXInput();
        // A connected pad 0 would make GetDeviceType return 4 if XInput were still asked, so the 6
        // below means something.
        fake::g_pads[0].connected = true;
        m_directInput.entries.clear();
        fake::Device& xpad = Add(DI8DEVTYPE_GAMEPAD, "XPad", true);
        const std::string log = InitLog();
        EXPECT_EQ(log.find(c.line), 0u) << log;
        EXPECT_EQ(xpad.refs, 2u) << "DirectInput serves it";
        m_input.Update();
        EXPECT_EQ(m_input.GetDeviceType(0), 6);
        m_input.Rumble(0x40, 0x80);
        EXPECT_TRUE(fake::g_vibrations.empty()) << c.line;
        // Without this the Init of the next round would return false and InitLog would fail.
        m_input.Shutdown();
    }
}

// Lets setup fail after CreateDevice has succeeded: at the data format for three devices, at the
// buffer size property for Bufferless. Creation has added a reference by then, so a count back at
// 1 proves that the failure path released it.
TEST_F(DevicesTest, DevicesThatCannotBeSetUpAreReleased)
{
    fake::Device& keyboard = Add(DI8DEVTYPE_KEYBOARD, "Keys");
    keyboard.formatResult = DIERR_INVALIDPARAM;
    fake::Device& bufferless = Add(DI8DEVTYPE_KEYBOARD, "Bufferless");
    bufferless.propertyResult = DIERR_UNSUPPORTED;
    fake::Device& mouse = Add(DI8DEVTYPE_MOUSE, "Rodent");
    mouse.formatResult = DIERR_INVALIDPARAM;
    fake::Device& stick = Add(DI8DEVTYPE_JOYSTICK, "Stick");
    stick.formatResult = DIERR_INVALIDPARAM;
    const std::string log = InitLog();
    EXPECT_NE(log.find("DX8     : Keyboard data format failed\n"), std::string::npos);
    EXPECT_EQ(log.find("mapped ok"), std::string::npos) << log;
    for (const fake::Device& d : m_devices)
        EXPECT_EQ(d.refs, 1u);
    EXPECT_EQ(m_input.GetNumJoysticks(), 0);
    m_input.Update();
    for (const fake::Device& d : m_devices)
        EXPECT_EQ(d.reads + d.acquires, 0);
}

TEST_F(DevicesTest, ALaterDeviceOfAClassReplacesTheFirst)
{
    fake::Device& first = Add(DI8DEVTYPE_MOUSE, "First");
    fake::Device& second = Add(DI8DEVTYPE_MOUSE, "Second");
    InitLog();
    EXPECT_EQ(first.refs, 1u) << "the replaced mouse is released";
    second.mouse.lX = 7;
    m_input.Update();
    EXPECT_EQ(Slot(0)[lInput::kControlMouseX], 7.0f);
}

TEST_F(DevicesTest, OnlyEightJoysticksHaveASlot)
{
    for (int i = 0; i < 10; ++i) {
        fake::Device& d = Add(DI8DEVTYPE_JOYSTICK, "Stick");
        // Gives each stick its own X value, so a mix-up of slots shows. Stick 0 reports 1000,
        // which becomes (1000 - 32768) / 32768, about -0.97; stick 7 reports 8000 and gives about
        // -0.76.
        d.joystick.lX = 1000 * (i + 1);
    }
    const std::string log = InitLog();
    EXPECT_NE(log.find("DX8     : Joystick ignored - no control slot for device 8\n"), std::string::npos) << log;
    EXPECT_EQ(m_input.GetNumJoysticks(), 8);
    EXPECT_EQ(m_directInput.creates, 8);
    EXPECT_EQ(m_devices[8].refs, 1u);
    m_input.Update();
    for (int slot = 0; slot < lInput::kNumSlots; ++slot)
        EXPECT_FLOAT_EQ(Slot(slot)[lInput::kControlAxis0], (1000.0f * (slot + 1) - 32768.0f) / 32768.0f) << slot;
}

TEST_F(DevicesTest, ShutdownReleasesEverythingAndInitStartsAgain)
{
    Add(DI8DEVTYPE_KEYBOARD, "Keys");
    Add(DI8DEVTYPE_MOUSE, "Rodent");
    Add(DI8DEVTYPE_JOYSTICK, "Stick");
    fake::Device& second = Add(DI8DEVTYPE_JOYSTICK, "Stick 2");
    InitLog();
    second.joystick.rgbButtons[0] = 0x80;
    m_input.Update();
    float& button = m_input.m_controls[1][lInput::kControlButton0];
    ASSERT_EQ(button, 1.0f);

    m_input.Shutdown();
    for (const fake::Device& d : m_devices) {
        EXPECT_EQ(d.refs, 1u);
        EXPECT_GE(d.unacquires, 1);
    }
    EXPECT_EQ(m_directInput.refs, 1u);
    ASSERT_EQ(fake::g_vibrations.size(), 1u) << "the pad stops vibrating";
    EXPECT_EQ(fake::g_vibrations[0].wLeftMotorSpeed, 0);
    EXPECT_EQ(m_input.GetNumJoysticks(), 0);

    // Index 2 follows the keyboard and the mouse. The entry left over keeps its GUID, so
    // CreateDevice still finds the second stick, which moves from slot 1 to slot 0.
    m_directInput.entries.erase(m_directInput.entries.begin() + 2); // the first joystick went away
    const std::string log = InitLog();
    EXPECT_NE(log.find("Joystick mapped ok - device 0\n"), std::string::npos) << "numbers start at 0 again";
    EXPECT_EQ(m_input.GetNumJoysticks(), 1);
    button = 0.0f; // consumed before the shutdown
    m_input.Update();
    EXPECT_EQ(m_input.m_controls[0][lInput::kControlButton0], 1.0f) << "the held button is a new press in slot 0";
}

TEST_F(DevicesTest, FailedCreationAndDestruction)
{
    m_directInput.refuseCreation = true;
    EXPECT_FALSE(m_input.Init(kWindow));
    m_directInput.refuseCreation = false;
    fake::Device& keyboard = Add(DI8DEVTYPE_KEYBOARD, "Keys");
    {
        // The scope ends without Shutdown, so the destructor has to release the keyboard and also
        // clear the current pointer, which would otherwise dangle.
        lInputPC input;
        lInput::SetCurrent(&input);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(input.Init(kWindow));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(keyboard.refs, 2u);
    }
    EXPECT_EQ(keyboard.refs, 1u) << "destruction shuts the device down";
    EXPECT_EQ(lInput::GetCurrent(), nullptr) << "a destroyed device is no longer current";
}

TEST_F(DevicesTest, MouseMotionWheelAndButtons)
{
    fake::Device& mouse = Add(DI8DEVTYPE_MOUSE, "Rodent");
    InitLog();
    // Motion, wheel and button bytes go to seven consecutive controls unscaled: a pressed mouse
    // button reads 128, the value of 0x80, where a joystick button reads 1.
    mouse.mouse = {5, -3, 120, {0x80, 0, 0x80, 0}};
    m_input.Update();
    const float expected[7] = {5, -3, 120, 128, 0, 128, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Slot(0)[lInput::kControlMouseX + i], expected[i]) << i;
    EXPECT_EQ(mouse.acquires, 1) << "acquired at the first read";

    // Drops the acquisition and makes Acquire fail from here on, so the new state below cannot be
    // fetched and must not show up.
    mouse.LoseFocus();
    mouse.mouse = {1, 1, 1, {0, 0, 0, 0x80}};
    m_input.Update();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Slot(0)[lInput::kControlMouseX + i], expected[i]) << "an unreadable mouse keeps its values";
}

TEST_F(DevicesTest, JoystickAxesHatsAndButtons)
{
    fake::Device& stick = Add(DI8DEVTYPE_JOYSTICK, "Stick");
    InitLog();
    DIJOYSTATE& s = stick.joystick;
    // An axis value v becomes v / 32768 - 1: 0 gives -1, 16384 gives -0.5, 32768 gives 0 and 65535
    // falls just short of 1.
    const LONG axes[6] = {0, 32768, 65535, 16384, 49152, 32768};
    std::copy(axes, axes + 6, &s.lX);
    // A zeroed hat means straight up, not centred, so all four are set to the centre value before
    // the first Update.
    for (DWORD& pov : s.rgdwPOV)
        pov = 0xFFFFFFFFu;
    m_input.Update();
    const float values[6] = {-1.0f, 0.0f, 65535.0f / 32768.0f - 1.0f, -0.5f, 0.5f, 0.0f};
    for (int a = 0; a < 6; ++a)
        EXPECT_FLOAT_EQ(Slot(0)[lInput::kControlAxis0 + a], values[a]) << a;

    // Hat angles are hundredths of a degree clockwise from up, and a diagonal sets two controls:
    // 4500 gives up and right. 35999 is almost a full turn and counts as up alone; 0xFFFF is taken
    // as centred just like 0xFFFFFFFF.
    const struct {
        DWORD pov;
        float up, down, left, right;
    } hats[] = {
        {0, 1, 0, 0, 0},         {4500, 1, 0, 0, 1},     {9000, 0, 0, 0, 1},    {13500, 0, 1, 0, 1},
        {18000, 0, 1, 0, 0},     {22500, 0, 1, 1, 0},    {27000, 0, 0, 1, 0},   {31500, 1, 0, 1, 0},
        {35999, 1, 0, 0, 0},     {0xFFFF, 0, 0, 0, 0},   {0xFFFFFFFF, 0, 0, 0, 0},
    };
    for (int h = 0; h < 4; ++h) {
        for (const auto& c : hats) {
            s.rgdwPOV[h] = c.pov;
            m_input.Update();
            // Each hat owns four controls in the order up, down, left, right, so hat 2 starts 8
            // past kControlPov0.
            const float* pov = Slot(0) + lInput::kControlPov0 + 4 * h;
            EXPECT_EQ(pov[0], c.up) << h << " " << c.pov;
            EXPECT_EQ(pov[1], c.down) << h << " " << c.pov;
            EXPECT_EQ(pov[2], c.left) << h << " " << c.pov;
            EXPECT_EQ(pov[3], c.right) << h << " " << c.pov;
        }
        s.rgdwPOV[h] = 0xFFFFFFFFu;
    }

    float* buttons = m_input.m_controls[0] + lInput::kControlButton0;
    s.rgbButtons[31] = 0x80;
    m_input.Update();
    EXPECT_EQ(buttons[31], 1.0f);
    buttons[31] = 0.0f; // the game consumes the press
    m_input.Update();
    EXPECT_EQ(buttons[31], 0.0f) << "written only when the button changes";
    // An Update has to see the release, even though the control is 0 already; otherwise the press
    // after it would not count as a change.
    s.rgbButtons[31] = 0;
    m_input.Update();
    EXPECT_EQ(buttons[31], 0.0f);
    s.rgbButtons[31] = 0x80;
    m_input.Update();
    EXPECT_EQ(buttons[31], 1.0f) << "a new press";
    buttons[5] = 0.5f;
    m_input.Update();
    EXPECT_EQ(buttons[5], 0.5f) << "an unchanged button leaves its control alone";
}

TEST_F(DevicesTest, XInputPads)
{
    InitLog();
    XINPUT_GAMEPAD& g = fake::g_pads[0].state.Gamepad;
    fake::g_pads[0].connected = true;
    g.wButtons = XINPUT_GAMEPAD_A;
    g.sThumbLY = 32767; // up
    m_input.Update();
    EXPECT_EQ(Slot(0)[538], 1.0f);
    EXPECT_LT(Slot(0)[513], -0.999f);
    EXPECT_EQ(m_input.GetDeviceType(0), 4);

    g = {};
    // The ten buttons from A to the right shoulder light one control each; a d-pad direction
    // lights two, so up sets both 518 and 570.
    const struct {
        WORD bit;
        int control, control2;
    } buttons[] = {
        {XINPUT_GAMEPAD_A, 538, 538},
        {XINPUT_GAMEPAD_B, 539, 539},
        {XINPUT_GAMEPAD_X, 540, 540},
        {XINPUT_GAMEPAD_Y, 541, 541},
        {XINPUT_GAMEPAD_START, 542, 542},
        {XINPUT_GAMEPAD_BACK, 543, 543},
        {XINPUT_GAMEPAD_LEFT_THUMB, 544, 544},
        {XINPUT_GAMEPAD_RIGHT_THUMB, 545, 545},
        {XINPUT_GAMEPAD_LEFT_SHOULDER, 546, 546},
        {XINPUT_GAMEPAD_RIGHT_SHOULDER, 547, 547},
        {XINPUT_GAMEPAD_DPAD_UP, 518, 570},
        {XINPUT_GAMEPAD_DPAD_DOWN, 519, 571},
        {XINPUT_GAMEPAD_DPAD_LEFT, 520, 572},
        {XINPUT_GAMEPAD_DPAD_RIGHT, 521, 573},
    };
    for (const auto& b : buttons) {
        g.wButtons = b.bit;
        m_input.Update();
        // Counting the lit controls catches a button of the previous round that was not reset,
        // which a look at the expected control alone would miss.
        int lit = 0;
        for (int c = 512; c < lInput::kNumControls; ++c)
            lit += Slot(0)[c] == 1.0f;
        EXPECT_EQ(Slot(0)[b.control], 1.0f) << b.bit;
        EXPECT_EQ(Slot(0)[b.control2], 1.0f) << b.bit;
        EXPECT_EQ(lit, b.control == b.control2 ? 1 : 2) << b.bit;
    }

    // In field order: buttons, left and right trigger, left stick X and Y, right stick X and Y.
    // Triggers are divided by 255, so 51 gives 0.2, and sticks by 32768 with Y negated, so the
    // right stick's 32767 gives -32767 / 32768.
    g = {0, 255, 51, -32768, -32768, 16384, 32767};
    m_input.Update();
    EXPECT_FLOAT_EQ(Slot(0)[512], -1.0f);
    EXPECT_FLOAT_EQ(Slot(0)[513], 1.0f) << "stick down is positive";
    EXPECT_FLOAT_EQ(Slot(0)[515], 0.5f);
    EXPECT_FLOAT_EQ(Slot(0)[516], -32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(Slot(0)[548], 1.0f);
    EXPECT_FLOAT_EQ(Slot(0)[549], 0.2f);

    fake::g_pads[2].connected = true;
    fake::g_pads[2].state.Gamepad.wButtons = XINPUT_GAMEPAD_B;
    fake::g_pads[0].connected = false;
    m_input.Update();
    EXPECT_EQ(Slot(2)[539], 1.0f) << "pad 2 writes slot 2";
    EXPECT_FLOAT_EQ(Slot(0)[548], 1.0f) << "a disconnected pad keeps its values";
    fake::g_pads[2].connected = false;
    m_input.Update();
    EXPECT_EQ(m_input.GetDeviceType(0), 6) << "no pad answered";

    // Each byte becomes the high byte of a 16-bit motor speed, 0x34 turning into 0x3400. The first
    // argument goes to the right motor and the second to the left, and pad 0 alone receives them.
    m_input.Rumble(0x12, 0x34);
    ASSERT_EQ(fake::g_vibrations.size(), 1u);
    EXPECT_EQ(fake::g_vibrations[0].wLeftMotorSpeed, 0x3400) << "the low-frequency byte drives the left motor";
    EXPECT_EQ(fake::g_vibrations[0].wRightMotorSpeed, 0x1200);
    EXPECT_EQ(fake::g_vibrationsOfOtherPads, 0);
}

TEST_F(DevicesTest, JoystickWritesAfterThePadOfItsSlot)
{
    fake::Device& stick = Add(DI8DEVTYPE_JOYSTICK, "Stick");
    InitLog();
    fake::g_pads[0].connected = true;
    // The pad alone would give 0.5 and the stick alone -1 on the same control, so the result tells
    // which of them Update writes last.
    fake::g_pads[0].state.Gamepad.sThumbLX = 16384;
    stick.joystick.lX = 0;
    m_input.Update();
    EXPECT_FLOAT_EQ(Slot(0)[512], -1.0f);
}
