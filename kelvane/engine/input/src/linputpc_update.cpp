// lInputPC::Update: mouse, keyboard (key events, typed characters, key repeat), XInput pads, then the
// DirectInput joysticks, into the control table.
#include "kelvane/input/linputpc.h"

#include "linputpc_platform.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

constexpr int32_t kBufferSize = 256;

// Reads a device's state; a device that was lost (the window went to the background) is acquired once
// more. False when it still cannot be read.
bool ReadState(IDirectInputDevice8A* device, DWORD size, void* state)
{
    device->Poll();
    if (SUCCEEDED(device->GetDeviceState(size, state)))
        return true;
    device->Acquire();
    device->Poll();
    return SUCCEEDED(device->GetDeviceState(size, state));
}

bool IsCentred(DWORD pov) { return pov == 0xFFFF || pov == 0xFFFFFFFFu; }

} // namespace

void lInputPC::Update()
{
    if (m_pMouse)
        UpdateMouse();
    if (m_pKeyboard)
        UpdateKeyboard();
    if (lInputPC_XInputLoaded())
        lInputPC_ReadPads(m_controls);
    for (const JoystickNode* node = m_pJoysticks; node; node = node->m_pNext)
        UpdateJoystick(*node);
}

void lInputPC::UpdateMouse()
{
    DIMOUSESTATE state;
    if (!ReadState(m_pMouse, sizeof state, &state))
        return;
    float* c = m_controls[0];
    c[kControlMouseX] = static_cast<float>(state.lX);
    c[kControlMouseY] = static_cast<float>(state.lY);
    c[kControlMouseWheel] = static_cast<float>(state.lZ);
    for (int b = 0; b < 4; ++b)
        c[kControlMouseButton0 + b] = state.rgbButtons[b];
}

void lInputPC::UpdateKeyboard()
{
    // Nothing was typed since the last update unless the records below say so, also when the keyboard
    // cannot be read (the window in the background).
    m_iNumTypedChars = 0;
    const DWORD recordSize = sizeof(DIDEVICEOBJECTDATA);
    DWORD count = kBufferSize;
    HRESULT result = m_pKeyboard->GetDeviceData(recordSize, m_keyboardData, &count, 0);
    // Changes may be missing from the buffer after it overflowed or while the keyboard was not acquired:
    // the keys are then set from the device state, so no key stays down that was released.
    bool missed = result == DI_BUFFEROVERFLOW;
    if (result != DI_OK && !missed) {
        m_pKeyboard->Acquire();
        count = kBufferSize;
        result = m_pKeyboard->GetDeviceData(recordSize, m_keyboardData, &count, 0);
        if (FAILED(result)) {
            m_iNumKeyEvents = 0;
            return;
        }
        missed = true;
    }
    m_iNumKeyEvents = 0;
    for (;;) {
        for (DWORD i = 0; i < count; ++i)
            HandleKey(m_keyboardData[i]);
        if (count < kBufferSize)
            break;
        // A full read: more records may be waiting, and none of them is dropped.
        count = kBufferSize;
        result = m_pKeyboard->GetDeviceData(recordSize, m_keyboardData, &count, 0);
        if (FAILED(result))
            break;
        missed = missed || result == DI_BUFFEROVERFLOW;
    }
    if (missed)
        ResyncKeys();
    RepeatKey();
}

void lInputPC::HandleKey(const DIDEVICEOBJECTDATA& record)
{
    const DWORD scan = record.dwOfs;
    const DWORD data = record.dwData;
    if (scan < static_cast<DWORD>(kNumControls))
        m_controls[0][scan] = data ? 1.0f : 0.0f;
    if (scan == 0x2A)
        m_iLeftShift = static_cast<int32_t>(data >> 7);
    else if (scan == 0x36)
        m_iRightShift = static_cast<int32_t>(data >> 7);
    m_iShiftState = m_iLeftShift | m_iRightShift;
    if (m_iNumKeyEvents < kBufferSize)
        m_keyEvents[m_iNumKeyEvents++] = static_cast<int32_t>((scan & 0xFF) | (data * 2));
    if (scan >= 256) {
        // Beyond the character table: no character, and no entry with a cut scan code.
        lPrintf("Error in input system: scan = %d, shiftState = %d\n", static_cast<int>(scan), m_iShiftState);
        if (!data)
            m_iRepeatScan = -1;
        return;
    }
    if (!data) {
        m_iRepeatScan = -1; // any release stops the repeat
        return;
    }
    const uint8_t c = m_charTable[scan][m_iShiftState ? 1 : 0] & 0x7F;
    if (c) {
        if (m_iNumTypedChars < kBufferSize)
            m_typedChars[m_iNumTypedChars++] = c;
    } else if (m_bNonCharKeys) {
        AppendNonCharKey(m_iShiftState, static_cast<int32_t>(scan));
    }
    m_iRepeatScan = static_cast<int32_t>(scan);
    m_repeatChar = c;
    m_uPressTime = record.dwTimeStamp;
    m_iRepeatShift = m_iShiftState;
    m_uNextRepeat = record.dwTimeStamp + m_uRepeatDelay;
}

bool lInputPC::AppendNonCharKey(int32_t shiftState, int32_t scanCode)
{
    if (m_iNumTypedChars + 2 > kBufferSize)
        return false;
    m_typedChars[m_iNumTypedChars++] = static_cast<uint8_t>(shiftState ? 0xC0 : 0x80);
    m_typedChars[m_iNumTypedChars++] = static_cast<uint8_t>(scanCode);
    return true;
}

void lInputPC::ResyncKeys()
{
    BYTE keys[256];
    if (FAILED(m_pKeyboard->GetDeviceState(sizeof keys, keys)))
        return;
    for (int s = 0; s < 256; ++s)
        m_controls[0][s] = keys[s] ? 1.0f : 0.0f;
    m_iLeftShift = keys[0x2A] >> 7;
    m_iRightShift = keys[0x36] >> 7;
    m_iShiftState = m_iLeftShift | m_iRightShift;
    if (m_iRepeatScan >= 0 && !keys[m_iRepeatScan])
        m_iRepeatScan = -1;
}

void lInputPC::RepeatKey()
{
    if (m_iRepeatScan == -1 || m_uRepeatInterval == 0)
        return;
    const uint32_t now = lInputPC_Platform().tickCount();
    // Unsigned differences: the first repeat comes delay + interval after the press, then one per
    // interval, and a late frame catches up with the repeats it missed.
    if (!(now - m_uPressTime > m_uRepeatDelay && now - m_uNextRepeat > m_uRepeatInterval))
        return;
    while (m_iNumTypedChars < kBufferSize) {
        if (m_repeatChar)
            m_typedChars[m_iNumTypedChars++] = m_repeatChar;
        else if (m_bNonCharKeys && !AppendNonCharKey(m_iRepeatShift, m_iRepeatScan))
            break;
        m_uNextRepeat += m_uRepeatInterval;
        if (!(now - m_uNextRepeat > m_uRepeatInterval))
            break;
    }
}

void lInputPC::UpdateJoystick(const JoystickNode& node)
{
    DIJOYSTATE state;
    if (!ReadState(node.m_pDevice, sizeof state, &state))
        return;
    float* c = m_controls[node.m_iNumber];
    const LONG axes[6] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
    for (int a = 0; a < 6; ++a)
        c[kControlAxis0 + a] = static_cast<float>(axes[a] - 32768) / 32768.0f; // the default range 0-65535
    for (int h = 0; h < 4; ++h) {
        const DWORD p = state.rgdwPOV[h];
        const bool centred = IsCentred(p);
        float* pov = c + kControlPov0 + 4 * h;
        pov[0] = !centred && (p >= 31500 || p <= 4500) ? 1.0f : 0.0f; // up
        pov[1] = !centred && p >= 13500 && p <= 22500 ? 1.0f : 0.0f;  // down
        pov[2] = !centred && p >= 22500 && p <= 31500 ? 1.0f : 0.0f;  // left
        pov[3] = !centred && p >= 4500 && p <= 13500 ? 1.0f : 0.0f;   // right
    }
    uint8_t* previous = m_prevButtons[node.m_iNumber];
    for (int b = 0; b < 32; ++b) {
        // Written only on a change, so a press the game consumed stays consumed while held.
        const uint8_t pressed = state.rgbButtons[b] ? 1 : 0;
        if (pressed != previous[b]) {
            c[kControlButton0 + b] = pressed;
            previous[b] = pressed;
        }
    }
}

} // namespace Kelvane_lib
