// lInputPC: the character table, mapping the attached devices, shutdown and the per-frame buffers.
#include "kelvane/input/linputpc.h"

#include "linputpc_platform.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

// Replaces a stored device, releasing the one it held.
void Store(IDirectInputDevice8A*& slot, IDirectInputDevice8A* device)
{
    if (slot)
        slot->Release();
    // The slot takes over the caller's reference without adding one, so the caller must not
    // release the device afterwards.
    slot = device;
}

// Accepts null, and leaves null behind, so closing the same pointer twice does nothing the second
// time.
void Close(IDirectInputDevice8A*& device)
{
    if (!device)
        return;
    device->Unacquire();
    device->Release();
    device = nullptr;
}

} // namespace

lInputPCPlatform& lInputPC_Platform()
{
    // Built on the first call with the real functions as defaults. Callers get a reference to this
    // one object, so a replaced member takes effect everywhere.
    static lInputPCPlatform platform;
    return platform;
}

lInputPC::lInputPC()
{
    // The layout active now decides the characters of every scan code.
    for (UINT scan = 0; scan < 256; ++scan) {
        const UINT vk = MapVirtualKeyA(scan, MAPVK_VSC_TO_VK);
        BYTE keyState[256] = {};
        WORD chars = 0;
        // A nonzero result includes the negative one for dead keys. Only the low byte is kept, and
        // 0 stands for a key without a character.
        m_charTable[scan][0] = ToAscii(vk, scan, keyState, &chars, 0) ? static_cast<uint8_t>(chars) : 0;
        // The high bit marks a key as held, which is how ToAscii is told that shift is down.
        keyState[VK_LSHIFT] = keyState[VK_RSHIFT] = keyState[VK_SHIFT] = 0x80;
        chars = 0;
        m_charTable[scan][1] = ToAscii(vk, scan, keyState, &chars, 0) ? static_cast<uint8_t>(chars) : 0;
    }
}

lInputPC::~lInputPC()
{
    if (m_pDirectInput)
        Shutdown();
}

bool lInputPC::Init(HWND window)
{
    // A second Init without Shutdown in between is refused and leaves the running devices and
    // window as they are.
    if (m_pDirectInput)
        return false;
    m_hWindow = window;
    IDirectInput8A* directInput = nullptr;
    if (FAILED(lInputPC_Platform().directInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION,
                                                       IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&directInput),
                                                       nullptr)) ||
        !directInput)
        return false;
    m_pDirectInput = directInput;
    // Must come before the enumeration: MapDevice skips XInput pads only once XInput is loaded,
    // and would otherwise map them as joysticks too. Failure is accepted, as DirectInput then
    // serves those pads.
    lInputPC_LoadXInput();
    m_pDirectInput->EnumDevices(DI8DEVCLASS_ALL, EnumDevice, this, DIEDFL_ATTACHEDONLY);
    return true;
}

// Receives the object through the pointer given to EnumDevices. It continues whatever MapDevice
// did, so one device that fails doesn't hide the rest.
BOOL CALLBACK lInputPC::EnumDevice(LPCDIDEVICEINSTANCEA instance, LPVOID self)
{
    static_cast<lInputPC*>(self)->MapDevice(*instance);
    return DIENUM_CONTINUE;
}

void lInputPC::MapDevice(const DIDEVICEINSTANCEA& instance)
{
    lPrintfChannel("DX8", "Device %s\n", instance.tszProductName);
    if (lInputPC_XInputLoaded() && lInputPC_Platform().isXInputDevice(&instance))
        return; // XInput serves it
    const BYTE type = GET_DIDEVICE_TYPE(instance.dwDevType);
    const bool joystick = type == DI8DEVTYPE_JOYSTICK || type == DI8DEVTYPE_GAMEPAD || type == DI8DEVTYPE_1STPERSON;
    if (type != DI8DEVTYPE_MOUSE && type != DI8DEVTYPE_KEYBOARD && !joystick)
        return;
    // The joystick count becomes the row index into the control and previous-button tables, so it
    // has to stay below kNumSlots.
    if (joystick && m_iNumJoysticks >= kNumSlots) {
        // The control table has a slot for eight joysticks only.
        lPrintfChannel("DX8", "Joystick ignored - no control slot for device %d\n", m_iNumJoysticks);
        return;
    }
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(m_pDirectInput->CreateDevice(instance.guidInstance, &device, nullptr)) || !device)
        return;
    if (type == DI8DEVTYPE_MOUSE) {
        if (FAILED(device->SetDataFormat(&c_dfDIMouse))) {
            device->Release();
            return;
        }
        // Foreground access is lost when the window goes to the background. Nothing is acquired
        // here; Update acquires a device when reading it fails.
        device->SetCooperativeLevel(m_hWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        lPrintfChannel("DX8", "Mouse mapped ok\n");
        // Stored only when fully set up, so a failing mouse doesn't displace a working one. Of
        // several mice, the last one enumerated stays.
        Store(m_pMouse, device);
    } else if (type == DI8DEVTYPE_KEYBOARD) {
        if (FAILED(device->SetDataFormat(&c_dfDIKeyboard))) {
            lPrintfChannel("DX8", "Keyboard data format failed\n");
            device->Release();
            return;
        }
        device->SetCooperativeLevel(m_hWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        // Without a buffer size the keyboard delivers no buffered records, and Update takes its
        // key events from those. The 256 matches the number of records Update reads at a time.
        DIPROPDWORD bufferSize = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 256};
        if (FAILED(device->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph))) {
            device->Release();
            return;
        }
        lPrintfChannel("DX8", "Keyboard mapped ok\n");
        Store(m_pKeyboard, device);
    } else {
        AddJoystick(device);
    }
}

// Takes over the device reference: it is either released here or owned by the new list node until
// Shutdown.
void lInputPC::AddJoystick(IDirectInputDevice8A* device)
{
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick))) {
        device->Release();
        return;
    }
    lPrintfChannel("DX8", "Joystick mapped ok - device %d\n", m_iNumJoysticks);
    // Nodes go in at the front, and m_ppLink holds the address of the pointer that leads to the
    // node. The old first node must then be relinked to the new node's m_pNext.
    auto* node = new JoystickNode{device, m_iNumJoysticks, m_pJoysticks, &m_pJoysticks};
    if (m_pJoysticks)
        m_pJoysticks->m_ppLink = &node->m_pNext;
    m_pJoysticks = node;
    ++m_iNumJoysticks;
}

void lInputPC::Shutdown()
{
    // Comes before the check, so the motors are stopped even if DirectInput was never created.
    Rumble(0, 0);
    if (!m_pDirectInput)
        return;
    Close(m_pMouse);
    Close(m_pKeyboard);
    while (JoystickNode* node = m_pJoysticks) {
        // The head moves on before the node is deleted, as m_pNext can't be read afterwards.
        m_pJoysticks = node->m_pNext;
        Close(node->m_pDevice);
        delete node;
    }
    m_pDirectInput->Release();
    m_pDirectInput = nullptr;
    // A later Init numbers its joysticks from 0 again, and their buttons start released.
    m_iNumJoysticks = 0;
    // UpdateJoystick writes a button only when it differs from this table, so a leftover 1 would
    // hide the first press after a new Init.
    for (auto& slot : m_prevButtons)
        for (uint8_t& b : slot)
            b = 0;
}

int32_t lInputPC::GetNumJoysticks() { return m_iNumJoysticks; }

int32_t lInputPC::GetDeviceType(int32_t)
{
    // The slot argument is ignored: 4 is given for every slot once any XInput pad answered at the
    // last read, else 6 as in the base class.
    return lInputPC_XInputLoaded() && lInputPC_PadAnswered() ? 4 : 6;
}

const int32_t* lInputPC::GetKeyEvents(int32_t* count)
{
    if (count)
        *count = m_iNumKeyEvents;
    // Points into the object's own buffer, which the next keyboard update overwrites. An event is
    // the scan code plus twice the key data: pressing 0x1E with data 0x80 gives 0x11E, releasing
    // it 0x1E.
    return m_iNumKeyEvents ? m_keyEvents : nullptr;
}

const uint8_t* lInputPC::GetTypedChars(int32_t* count)
{
    if (count)
        *count = m_iNumTypedChars;
    // Characters are below 0x80. A byte of 0x80, or 0xC0 with shift, starts a pair whose second
    // byte is a scan code.
    return m_iNumTypedChars ? m_typedChars : nullptr;
}

// Gives the table's full 8 bits, while typed characters are cut to 7.
uint8_t lInputPC::ScanCodeToAscii(uint8_t scanCode, bool shifted) { return m_charTable[scanCode][shifted ? 1 : 0]; }

// Only the counts are reset; held keys in the control table and a running key repeat go on.
void lInputPC::ClearBuffers() { m_iNumKeyEvents = m_iNumTypedChars = 0; }

void lInputPC::Rumble(uint8_t highFrequency, uint8_t lowFrequency)
{
    // Scales 0-255 to the 16-bit motor range: 255 becomes 65280. The left motor is the
    // low-frequency one, hence the swapped order.
    lInputPC_XInputVibrate(static_cast<uint16_t>(lowFrequency * 256), static_cast<uint16_t>(highFrequency * 256));
}

} // namespace Kelvane_lib
