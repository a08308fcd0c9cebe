// lInput: the current input device and its table of control values. The game reads the controls by
// number every frame (and writes 0 to one to consume a press), takes this frame's key events for
// rebinding and its typed characters for name entry, and asks the first pad to rumble.
#pragma once

#include "compat/win32.h"

#include <cstdint>

namespace Kelvane_lib {

class lInput {
public:
    enum : int32_t { kNumSlots = 8, kNumControls = 574 };

    // Control numbers. Slot 0 holds the keyboard (by DirectInput scan code) and the mouse; slot i holds
    // XInput pad i and DirectInput joystick i.
    enum : int32_t {
        kControlMouseX = 256, // motion since the last update, in counts
        kControlMouseY = 257,
        kControlMouseWheel = 258,
        kControlMouseButton0 = 259, // four buttons, 128.0 while held
        kControlAxis0 = 512,        // joystick x, y, z, rx, ry, rz; pad left x, left y (up negative)
        kControlRightStickX = 515,  // pad right x, right y (up negative)
        kControlDpadUp = 518,       // pad d-pad up, down, left, right
        kControlPov0 = 522,         // joystick hat h: 522 + 4h up, down, left, right
        kControlButton0 = 538,      // joystick buttons 0-31; pad A, B, X, Y, Start, Back, thumbs, shoulders
        kControlLeftTrigger = 548,  // pad triggers, 0.0 to 1.0
        kControlDpadUp2 = 570,      // the d-pad again
    };

    lInput() = default;
    virtual ~lInput();
    lInput(const lInput&) = delete;
    lInput& operator=(const lInput&) = delete;

    virtual bool Init(HWND window) = 0;
    virtual void Shutdown() = 0;
    virtual void Update() = 0;
    virtual void SetActive(bool active);
    virtual int32_t GetNumJoysticks();
    virtual int32_t QueryPad(int32_t pad);
    // 3 for a disconnected pad.
    virtual int32_t GetPadStatus(int32_t pad);
    // 4 for an XInput pad, 6 otherwise.
    virtual int32_t GetDeviceType(int32_t pad);
    // This frame's key events (scan code, 0x100 on a press); null when there are none.
    virtual const int32_t* GetKeyEvents(int32_t* count);
    // The characters typed since the last update; a key without a character gives 0x80 (0xC0 with
    // Shift) and its scan code. Null when there are none.
    virtual const uint8_t* GetTypedChars(int32_t* count);
    virtual uint8_t ScanCodeToAscii(uint8_t scanCode, bool shifted);
    virtual void ClearBuffers();
    virtual void Rumble(uint8_t highFrequency, uint8_t lowFrequency);

    // The previous device is made inactive and the new one active; the same device again does nothing.
    static void SetCurrent(lInput* device);
    static lInput* GetCurrent();

    uint32_t m_uRepeatDelay = 250;   // ms before a held key repeats
    uint32_t m_uRepeatInterval = 90; // ms between repeats; 0 turns repeat off
    uint8_t m_bNonCharKeys = 1;      // keys without a character go into the typed characters
    float m_controls[kNumSlots][kNumControls] = {};
};

} // namespace Kelvane_lib
