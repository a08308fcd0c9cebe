// The ids and the standard data formats, as the application passes them to SetDataFormat.
#include "compat/dinput.h"

#include <array>

// Defines one id that differs from the others only in its first field: number 10 gives 0x4B44000A.
// Two entries with the same number would compare equal, so each needs its own. The extern "C" also
// gives the constant external linkage, which a namespace-scope const lacks by default in C++.
#define COMPAT_DINPUT_GUID(name, n) extern "C" const GUID name = {0x4B440000u + (n), 0x4449, 0x0008, {'C', 'O', 'M', 'P', 'A', 'T', 'D', 'I'}}

COMPAT_DINPUT_GUID(GUID_XAxis, 1);
COMPAT_DINPUT_GUID(GUID_YAxis, 2);
COMPAT_DINPUT_GUID(GUID_ZAxis, 3);
COMPAT_DINPUT_GUID(GUID_RxAxis, 4);
COMPAT_DINPUT_GUID(GUID_RyAxis, 5);
COMPAT_DINPUT_GUID(GUID_RzAxis, 6);
COMPAT_DINPUT_GUID(GUID_Slider, 7);
COMPAT_DINPUT_GUID(GUID_Button, 8);
COMPAT_DINPUT_GUID(GUID_Key, 9);
COMPAT_DINPUT_GUID(GUID_POV, 10);
COMPAT_DINPUT_GUID(GUID_SysMouse, 11);
COMPAT_DINPUT_GUID(GUID_SysKeyboard, 12);
COMPAT_DINPUT_GUID(IID_IDirectInput8A, 13);
COMPAT_DINPUT_GUID(IID_IDirectInputDevice8A, 14);
// The property id shares the number series with the object and interface ids, so a new entry must
// avoid all of them.
COMPAT_DINPUT_GUID(DIPROP_BUFFERSIZE, 15);

namespace {

// ANYINSTANCE leaves the object number open: the entry asks for some axis, button or hat, not a
// particular one.
constexpr DWORD kAnyAxis = DIDFT_AXIS | DIDFT_ANYINSTANCE;
constexpr DWORD kAnyButton = DIDFT_BUTTON | DIDFT_ANYINSTANCE;
constexpr DWORD kAnyPov = DIDFT_POV | DIDFT_ANYINSTANCE;

// One entry per possible scan code, with the code used as both byte offset and instance number, so
// Enter (0x1C) lands in byte 28. All are optional because no keyboard has all 256 keys.
constexpr std::array<DIOBJECTDATAFORMAT, 256> MakeKeyObjects()
{
    std::array<DIOBJECTDATAFORMAT, 256> objects{};
    for (DWORD i = 0; i < 256; ++i)
        objects[i] = {&GUID_Key, i, DIDFT_BUTTON | DIDFT_OPTIONAL | DIDFT_MAKEINSTANCE(i), 0};
    return objects;
}

// Axes, sliders and hats of a joystick record, then its buttons.
template <size_t Buttons>
constexpr std::array<DIOBJECTDATAFORMAT, 12 + Buttons> MakeJoystickObjects()
{
    std::array<DIOBJECTDATAFORMAT, 12 + Buttons> objects{};
    // The order follows the eight LONGs at the start of the joystick record. The slider id appears
    // twice because the record has two sliders.
    const GUID* axes[] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis,
                          &GUID_Slider, &GUID_Slider};
    // Four bytes per axis: offsets 0 to 28.
    for (DWORD i = 0; i < 8; ++i)
        objects[i] = {axes[i], 4 * i, kAnyAxis | DIDFT_OPTIONAL, 0};
    // The four hats follow the axes, at offsets 32 to 44.
    for (DWORD i = 0; i < 4; ++i)
        objects[8 + i] = {&GUID_POV, 32 + 4 * i, kAnyPov | DIDFT_OPTIONAL, 0};
    // One byte per button from offset 48: 32 buttons end at byte 79, 128 at byte 175. The null id
    // accepts a button whatever its GUID.
    for (DWORD i = 0; i < Buttons; ++i)
        objects[12 + i] = {nullptr, 48 + i, kAnyButton | DIDFT_OPTIONAL, 0};
    return objects;
}

// constinit has the table filled before any dynamic initialisation runs. It is not const because
// the format structure holds a plain pointer to its objects.
constinit std::array<DIOBJECTDATAFORMAT, 256> g_keyObjects = MakeKeyObjects();

// Three LONGs and four button bytes, 16 in all. X, Y and the first two buttons are required; the
// wheel and the other buttons may be missing.
constinit std::array<DIOBJECTDATAFORMAT, 7> g_mouseObjects = {{
    {&GUID_XAxis, 0, kAnyAxis, 0},
    {&GUID_YAxis, 4, kAnyAxis, 0},
    {&GUID_ZAxis, 8, kAnyAxis | DIDFT_OPTIONAL, 0},
    {nullptr, 12, kAnyButton, 0},
    {nullptr, 13, kAnyButton, 0},
    {nullptr, 14, kAnyButton | DIDFT_OPTIONAL, 0},
    {nullptr, 15, kAnyButton | DIDFT_OPTIONAL, 0},
}};

constinit std::array<DIOBJECTDATAFORMAT, 12 + 32> g_joystickObjects = MakeJoystickObjects<32>();
constinit std::array<DIOBJECTDATAFORMAT, 12 + 128> g_joystick2Objects = MakeJoystickObjects<128>();

} // namespace

extern "C" const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256,
                                               static_cast<DWORD>(g_keyObjects.size()), g_keyObjects.data()};
// Relative axes: a read returns motion since the previous one, not a position.
extern "C" const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS,
                                            sizeof(DIMOUSESTATE), static_cast<DWORD>(g_mouseObjects.size()),
                                            g_mouseObjects.data()};
extern "C" const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS,
                                               sizeof(DIJOYSTATE), static_cast<DWORD>(g_joystickObjects.size()),
                                               g_joystickObjects.data()};
// The data size is that of the whole DIJOYSTATE2, though the entries stop at byte 175: the
// velocity, acceleration and force fields after it have no objects.
extern "C" const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS,
                                                sizeof(DIJOYSTATE2), static_cast<DWORD>(g_joystick2Objects.size()),
                                                g_joystick2Objects.data()};
