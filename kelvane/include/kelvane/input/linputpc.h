// lInputPC: the input device over DirectInput 8 (keyboard, mouse, joysticks) and XInput (game pads).
#pragma once

#include "kelvane/input/linput.h"

#include "compat/dinput.h"

namespace Kelvane_lib {

// Keeps one DirectInput mouse, one keyboard and a linked list of joysticks behind the lInput
// interface. Control values belong in the inherited table, while key events, typed characters and
// repeat state sit here in fixed arrays.
class lInputPC : public lInput {
public:
    lInputPC();
    ~lInputPC() override;

    bool Init(HWND window) override;
    void Shutdown() override;
    void Update() override;
    int32_t GetNumJoysticks() override;
    int32_t GetDeviceType(int32_t pad) override;
    const int32_t* GetKeyEvents(int32_t* count) override;
    const uint8_t* GetTypedChars(int32_t* count) override;
    uint8_t ScanCodeToAscii(uint8_t scanCode, bool shifted) override;
    void ClearBuffers() override;
    void Rumble(uint8_t highFrequency, uint8_t lowFrequency) override;

private:
    struct JoystickNode {
        IDirectInputDevice8A* m_pDevice;
        int32_t m_iNumber;
        JoystickNode* m_pNext;
        // Lets a node be unlinked without walking the list, as the head pointer and a
        // predecessor's m_pNext are written alike; the successor's link must then be updated too.
        JoystickNode** m_ppLink; // the pointer that points at this node
    };

    // Static because DirectInput calls a plain function pointer; the object travels in self.
    static BOOL CALLBACK EnumDevice(LPCDIDEVICEINSTANCEA instance, LPVOID self);
    void MapDevice(const DIDEVICEINSTANCEA& instance);
    void AddJoystick(IDirectInputDevice8A* device);

    void UpdateMouse();
    void UpdateKeyboard();
    void UpdateJoystick(const JoystickNode& node);
    void HandleKey(const DIDEVICEOBJECTDATA& record);
    void ResyncKeys();
    void RepeatKey();
    // Such a key takes two bytes, marker then scan code, so 256 bytes hold at most 128 of them.
    bool AppendNonCharKey(int32_t shiftState, int32_t scanCode);

    IDirectInput8A* m_pDirectInput = nullptr;
    HWND m_hWindow = nullptr;
    IDirectInputDevice8A* m_pMouse = nullptr;
    IDirectInputDevice8A* m_pKeyboard = nullptr;
    JoystickNode* m_pJoysticks = nullptr;
    int32_t m_iNumJoysticks = 0;
    uint8_t m_charTable[256][2] = {}; // per scan code: without Shift, with Shift (0 = no character)
    int32_t m_iLeftShift = 0;
    int32_t m_iRightShift = 0;
    int32_t m_iShiftState = 0;
    DIDEVICEOBJECTDATA m_keyboardData[256] = {};
    // Scan code 0x1E gives 0x11E when pressed and 0x1E when released.
    int32_t m_keyEvents[256] = {};
    uint8_t m_typedChars[256] = {};
    int32_t m_iNumKeyEvents = 0;
    int32_t m_iNumTypedChars = 0;
    uint8_t m_prevButtons[kNumSlots][32] = {};
    // -1 lies outside the scan codes 0 to 255, so it matches no key.
    int32_t m_iRepeatScan = -1;
    uint32_t m_uPressTime = 0;
    uint8_t m_repeatChar = 0;
    uint32_t m_uNextRepeat = 0;
    int32_t m_iRepeatShift = 0;
};

} // namespace Kelvane_lib
