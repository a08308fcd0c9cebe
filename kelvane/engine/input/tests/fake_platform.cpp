/*
 * Replays data the tests prepare through the DirectInput and XInput interfaces and records the
 * calls that come back. Platform::SetUp resets the shared globals and points the creation, pad
 * detection and clock hooks of lInputPC at the fakes, so it has to run before Init. From there
 * Init enumerates the entries added with Attach and creates devices by GUID, and Update reads
 * states and queued records from them. The pad functions reach the input code as registered module
 * exports. TearDown puts default hooks back and removes the XInput module.
 */
#include "fake_platform.h"

#include "window_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fake {

HRESULT Device::SetProperty(REFGUID property, LPCDIPROPHEADER header)
{
    EXPECT_TRUE(property == DIPROP_BUFFERSIZE);
    EXPECT_EQ(header->dwHow, DWORD(DIPH_DEVICE));
    if (SUCCEEDED(propertyResult))
        bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return propertyResult;
}

HRESULT Device::Acquire()
{
    // Counts refused attempts as well, because a test checks that a keyboard without focus is
    // asked again.
    ++acquires;
    if (!focus)
        return DIERR_OTHERAPPHASPRIO;
    acquired = true;
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    ++unacquires;
    acquired = false;
    return DI_OK;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data)
{
    if (!acquired)
        return DIERR_NOTACQUIRED;
    const void* source = m_type == DI8DEVTYPE_KEYBOARD ? static_cast<const void*>(keys)
                         : m_type == DI8DEVTYPE_MOUSE  ? static_cast<const void*>(&mouse)
                                                       : static_cast<const void*>(&joystick);
    // Sizes of the three state layouts: 256 key bytes; three LONGs and four buttons, 16; and for
    // DIJOYSTATE 32 bytes of axes, 16 of hats and 32 of buttons, 80.
    const DWORD expected = m_type == DI8DEVTYPE_KEYBOARD ? 256 : m_type == DI8DEVTYPE_MOUSE ? 16 : 80;
    if (size != expected)
        return DIERR_INVALIDPARAM;
    std::memcpy(data, source, size);
    return DI_OK;
}

HRESULT Device::GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD)
{
    ++reads;
    EXPECT_EQ(objectDataSize, sizeof(DIDEVICEOBJECTDATA));
    if (!acquired)
        return DIERR_NOTACQUIRED;
    // The count goes in as capacity and comes out as the number copied. With 300 records and room
    // for 256, 44 stay queued for the next call.
    const DWORD n = std::min<DWORD>(*inOut, static_cast<DWORD>(records.size()));
    std::copy_n(records.begin(), n, data);
    records.erase(records.begin(), records.begin() + n);
    *inOut = n;
    // The overflow is reported once, along with the records, since DI_BUFFEROVERFLOW is a success
    // code.
    const bool lost = overflow;
    overflow = false;
    return lost ? DI_BUFFEROVERFLOW : DI_OK;
}

HRESULT Device::SetDataFormat(LPCDIDATAFORMAT f)
{
    format = f;
    return formatResult;
}

HRESULT Device::SetCooperativeLevel(HWND w, DWORD flags)
{
    window = w;
    cooperation = flags;
    return DI_OK;
}

void Device::Key(BYTE scan, bool down, DWORD time)
{
    records.push_back({scan, down ? 0x80u : 0u, time, ++m_sequence, 0});
    keys[scan] = down ? 0x80 : 0;
}

HRESULT DirectInput::CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN)
{
    ++creates;
    *device = nullptr;
    for (const Entry& e : entries) {
        // A null device falls through to the not-registered error. AddRef hands the caller its own
        // reference, which a Release must balance.
        if (e.instance.guidInstance == instance && e.device) {
            e.device->AddRef();
            *device = e.device;
            return DI_OK;
        }
    }
    return DIERR_DEVICENOTREG;
}

HRESULT DirectInput::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags)
{
    EXPECT_EQ(devType, DWORD(DI8DEVCLASS_ALL));
    EXPECT_EQ(flags, DWORD(DIEDFL_ATTACHEDONLY));
    for (const Entry& e : entries)
        if (callback(&e.instance, ref) != DIENUM_CONTINUE)
            break;
    return DI_OK;
}

void DirectInput::Attach(BYTE type, const char* name, Device* device, bool xinputPad)
{
    DIDEVICEINSTANCEA d = {};
    d.dwSize = sizeof d;
    // Numbers the entries from 1 to give them distinct GUIDs, by which CreateDevice and the pad
    // check find them.
    d.guidInstance.Data1 = static_cast<uint32_t>(entries.size() + 1);
    // The type sits in the low byte with a subtype above it, so code comparing the type has to
    // mask the value first.
    d.dwDevType = type | (1u << 8);
    std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name);
    entries.push_back({d, device, xinputPad});
}

DWORD g_now = 0;
Pad g_pads[XUSER_MAX_COUNT];
std::vector<XINPUT_VIBRATION> g_vibrations;
int g_vibrationsOfOtherPads = 0;

namespace {

// The hooks in SetUp are lambdas without captures, so they reach the fixture's DirectInput through
// this pointer.
DirectInput* g_directInput = nullptr;

DWORD WINAPI GetState(DWORD user, XINPUT_STATE* state)
{
    if (user >= XUSER_MAX_COUNT)
        return ERROR_BAD_ARGUMENTS;
    if (!g_pads[user].connected)
        return ERROR_DEVICE_NOT_CONNECTED;
    *state = g_pads[user].state;
    return ERROR_SUCCESS;
}

DWORD WINAPI GetCapabilities(DWORD, DWORD, XINPUT_CAPABILITIES*) { return ERROR_SUCCESS; }

DWORD WINAPI SetState(DWORD user, XINPUT_VIBRATION* vibration)
{
    if (user == 0)
        g_vibrations.push_back(*vibration);
    else
        ++g_vibrationsOfOtherPads;
    return ERROR_SUCCESS;
}

} // namespace

void Platform::SetUp()
{
    g_now = 0;
    for (Pad& p : g_pads)
        p = Pad{};
    g_vibrations.clear();
    g_vibrationsOfOtherPads = 0;
    g_directInput = &m_directInput;
    Kelvane_lib::lInputPCPlatform& platform = Kelvane_lib::lInputPC_Platform();
    platform.directInput8Create = [](HINSTANCE, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN) -> HRESULT {
        EXPECT_EQ(version, DWORD(DIRECTINPUT_VERSION));
        EXPECT_TRUE(riid == IID_IDirectInput8A);
        if (g_directInput->refuseCreation)
            return DIERR_OLDDIRECTINPUTVERSION;
        g_directInput->AddRef();
        *out = static_cast<IDirectInput8A*>(g_directInput);
        return DI_OK;
    };
    platform.isXInputDevice = [](LPCDIDEVICEINSTANCEA instance) -> BOOL {
        for (const DirectInput::Entry& e : g_directInput->entries)
            if (e.instance.guidInstance == instance->guidInstance)
                return e.xinputPad;
        return FALSE;
    };
    platform.tickCount = [] { return g_now; };
    InstallXInput();
}

void Platform::TearDown()
{
    Kelvane_lib::lInputPC_Platform() = Kelvane_lib::lInputPCPlatform{};
    RemoveXInput();
}

void Platform::InstallXInput(bool getState, bool getCapabilities, bool setState)
{
    // Starts from no module, so exports of an earlier install cannot linger when fewer are asked
    // for.
    RemoveXInput();
    if (getState)
        compat::RegisterModuleExport(XINPUT_DLL_A, "XInputGetState", reinterpret_cast<FARPROC>(&GetState));
    if (getCapabilities)
        compat::RegisterModuleExport(XINPUT_DLL_A, "XInputGetCapabilities",
                                     reinterpret_cast<FARPROC>(&GetCapabilities));
    if (setState)
        compat::RegisterModuleExport(XINPUT_DLL_A, "XInputSetState", reinterpret_cast<FARPROC>(&SetState));
}

void Platform::RemoveXInput()
{
    compat::UnregisterModule(XINPUT_DLL_A);
    Kelvane_lib::lInputPC_ForgetXInput();
}

} // namespace fake
