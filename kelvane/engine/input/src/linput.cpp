// The device interface: defaults of a device without pads or buffers, and the current device.
#include "kelvane/input/linput.h"

namespace Kelvane_lib {

namespace {
lInput* s_pCurrent = nullptr;
} // namespace

lInput::~lInput()
{
    // A destroyed device must not stay current.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

void lInput::SetActive(bool) {}
int32_t lInput::GetNumJoysticks() { return 0; }
int32_t lInput::QueryPad(int32_t) { return 0; }
int32_t lInput::GetPadStatus(int32_t) { return 0; }
int32_t lInput::GetDeviceType(int32_t) { return 6; }

const int32_t* lInput::GetKeyEvents(int32_t* count)
{
    if (count)
        *count = 0;
    return nullptr;
}

const uint8_t* lInput::GetTypedChars(int32_t* count)
{
    if (count)
        *count = 0;
    return nullptr;
}

uint8_t lInput::ScanCodeToAscii(uint8_t, bool) { return 0; }
void lInput::ClearBuffers() {}
void lInput::Rumble(uint8_t, uint8_t) {}

void lInput::SetCurrent(lInput* device)
{
    if (device == s_pCurrent)
        return;
    if (s_pCurrent)
        s_pCurrent->SetActive(false);
    s_pCurrent = device;
    if (device)
        device->SetActive(true);
}

lInput* lInput::GetCurrent() { return s_pCurrent; }

} // namespace Kelvane_lib
