// The DirectInput 8 interface: the devices attached (the system keyboard and mouse, every SDL
// joystick), their instances for enumeration, and device creation.
#include "device.h"
#include "hub.h"
#include "scripted_input.h"
#include "xinput_module.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace compat::dinput {

namespace {

// Joystick instance ids carry SDL's instance id; product ids carry the USB ids as on Windows.
constexpr GUID kJoystickInstance = {0, 0x4A53, 0x0001, {'S', 'D', 'L', 'J', 'O', 'Y', 'I', 'D'}};

// Puts the SDL instance id in Data1 and keeps the rest of the pattern, so id 3 gives the same GUID
// each time it is asked for. JoystickIdOf undoes this; the two must agree on which field holds the
// id.
GUID JoystickInstanceGuid(SDL_JoystickID id)
{
    GUID g = kJoystickInstance;
    g.Data1 = static_cast<uint32_t>(id);
    return g;
}

// Clears Data1 in a copy and compares the remainder with the pattern, so any id matches but the
// keyboard, mouse and product GUIDs do not. Writes *id only when it returns true.
bool JoystickIdOf(const GUID& guid, SDL_JoystickID* id)
{
    GUID pattern = guid;
    pattern.Data1 = 0;
    if (!(pattern == kJoystickInstance))
        return false;
    *id = static_cast<SDL_JoystickID>(guid.Data1);
    return true;
}

// Packs the type in the low byte, the subtype in the next byte and the HID flag above them.
// MatchesClass relies on that low byte. A kind SDL cannot name falls through to a plain joystick,
// so it is still listed as a game controller.
DWORD JoystickDevType(SDL_JoystickType type)
{
    switch (type) {
    case SDL_JOYSTICK_TYPE_WHEEL: return DI8DEVTYPE_DRIVING | (DI8DEVTYPEDRIVING_LIMITED << 8) | DIDEVTYPE_HID;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_THROTTLE: return DI8DEVTYPE_FLIGHT | (DI8DEVTYPEFLIGHT_STICK << 8) | DIDEVTYPE_HID;
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
    case SDL_JOYSTICK_TYPE_ARCADE_PAD:
    case SDL_JOYSTICK_TYPE_DANCE_PAD:
    case SDL_JOYSTICK_TYPE_GUITAR:
    case SDL_JOYSTICK_TYPE_DRUM_KIT:
        return DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEGAMEPAD_STANDARD << 8) | DIDEVTYPE_HID;
    default: return DI8DEVTYPE_JOYSTICK | (DI8DEVTYPEJOYSTICK_STANDARD << 8) | DIDEVTYPE_HID;
    }
}

// Fills both names from one string. snprintf cuts a long name to the field and still terminates
// it, and the "%s" keeps a percent sign in a device name from being read as a format.
DIDEVICEINSTANCEA MakeInstance(const GUID& instance, const GUID& product, DWORD devType, const char* name)
{
    DIDEVICEINSTANCEA d = {};
    d.dwSize = sizeof d;
    d.guidInstance = instance;
    d.guidProduct = product;
    d.dwDevType = devType;
    std::snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", name);
    std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name);
    return d;
}

// Builds the list afresh on each call, so it reflects what SDL sees at that moment: keyboard and
// mouse first, then joysticks in SDL index order.
std::vector<DIDEVICEINSTANCEA> AttachedDevices()
{
    std::vector<DIDEVICEINSTANCEA> devices;
    devices.push_back(MakeInstance(GUID_SysKeyboard, GUID_SysKeyboard,
                                   DI8DEVTYPE_KEYBOARD | (DI8DEVTYPEKEYBOARD_PCENH << 8), "Keyboard"));
    devices.push_back(
        MakeInstance(GUID_SysMouse, GUID_SysMouse, DI8DEVTYPE_MOUSE | (DI8DEVTYPEMOUSE_UNKNOWN << 8), "Mouse"));
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // Vendor in the low word, product in the high word: vendor 0x1234 with product 0x5678
        // gives 0x56781234.
        const uint32_t ids = (uint32_t(SDL_JoystickGetDeviceProduct(i)) << 16) | SDL_JoystickGetDeviceVendor(i);
        const GUID product = {ids, 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
        // SDL returns null for a joystick without a name, which "%s" must not receive; hence the
        // fallback below.
        const char* name = SDL_JoystickNameForIndex(i);
        // The GUID takes the instance id, not the loop index: indices shift when a joystick is
        // unplugged, while the id stays with the device until it goes.
        devices.push_back(MakeInstance(JoystickInstanceGuid(SDL_JoystickGetDeviceInstanceID(i)), product,
                                       JoystickDevType(SDL_JoystickGetDeviceType(i)), name ? name : "Joystick"));
    }
    return devices;
}

// The wanted value is either a device class or a single device type. The class constants are
// smaller than any type constant, so one switch can tell them apart, and the default case compares
// types exactly.
bool MatchesClass(DWORD wanted, DWORD devType)
{
    const BYTE type = GET_DIDEVICE_TYPE(devType);
    switch (wanted) {
    case DI8DEVCLASS_ALL: return true;
    case DI8DEVCLASS_DEVICE: return type == DI8DEVTYPE_DEVICE;
    case DI8DEVCLASS_POINTER: return type == DI8DEVTYPE_MOUSE;
    case DI8DEVCLASS_KEYBOARD: return type == DI8DEVTYPE_KEYBOARD;
    // The game controller types are consecutive, from joystick through gamepad, driving and flight
    // to first person, so a range test covers what JoystickDevType returns.
    case DI8DEVCLASS_GAMECTRL: return type >= DI8DEVTYPE_JOYSTICK && type <= DI8DEVTYPE_1STPERSON;
    default: return type == GET_DIDEVICE_TYPE(wanted);
    }
}

// Holds no state of its own: enumeration and creation both ask SDL again, linked only by the
// instance GUID the caller passes from one to the other.
class DirectInput final : public ComObject<IDirectInput8A> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override { return Answer(riid == IID_IDirectInput8A, object); }
    HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override
    {
        if (!device)
            return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer)
            return DIERR_NOINTERFACE; // no aggregation
        // Left unset on purpose; it is read only in the branch where JoystickIdOf has filled it.
        SDL_JoystickID id;
        if (instance == GUID_SysKeyboard)
            *device = CreateKeyboard();
        else if (instance == GUID_SysMouse)
            *device = CreateMouse();
        else if (JoystickIdOf(instance, &id))
            *device = CreateJoystick(id);
        // A null device means either an unknown GUID or a joystick that was unplugged or would not
        // open after it was enumerated.
        return *device ? DI_OK : DIERR_DEVICENOTREG;
    }

    // Each record lives in a temporary list that ends with the loop, so a callback must copy what
    // it wants to keep. Stopping early still counts as success.
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) override
    {
        if (!callback)
            return DIERR_INVALIDPARAM;
        if (flags & DIEDFL_FORCEFEEDBACK)
            return DI_OK; // no device here has force feedback; pads rumble through XInput
        // A list taken first: the callback may create devices or pump events.
        for (const DIDEVICEINSTANCEA& d : AttachedDevices())
            if (MatchesClass(devType, d.dwDevType) && callback(&d, ref) == DIENUM_STOP)
                break;
        return DI_OK;
    }

};

} // namespace

} // namespace compat::dinput

using namespace compat::dinput;

extern "C" {

// *out is cleared before the version and interface checks, so a refused call leaves null there and
// starts no input.
HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN)
{
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION)
        return DIERR_BETADIRECTINPUTVERSION;
    if (riid != IID_IDirectInput8A)
        return DIERR_NOINTERFACE;
    // The program loads XInput right after this; scripted devices are attached before enumeration.
    RegisterXInputModule();
    // Brings up SDL's joystick subsystem and the event sink. Its body runs once, so creating a
    // second interface does not register the sink twice.
    StartInput();
    compat::sdl::StartScriptedInput();
    *out = static_cast<IDirectInput8A*>(new DirectInput);
    return DI_OK;
}

// Answers from the instance GUID alone. Keyboard and mouse fail the pattern, and an unplugged
// joystick has no index, so both give FALSE.
BOOL compat_IsXInputDevice(LPCDIDEVICEINSTANCEA instance)
{
    SDL_JoystickID id;
    if (!instance || !JoystickIdOf(instance->guidInstance, &id))
        return FALSE;
    const int index = JoystickIndexOf(id);
    // SDL_IsGameController takes a device index, which is why the id is looked up again here. It
    // is true only when SDL has a controller mapping for the joystick.
    return index >= 0 && SDL_IsGameController(index) ? TRUE : FALSE;
}

} // extern "C"
