/*
 * Reads device slot 0 by input-name index: the index selects a table entry, whose input code
 * selects a value in the live control array. On top of that, Update remembers the first pressed
 * entry and notes its release, which TakeReleased hands out once. An unbound index or an absent
 * device reads as not pressed.
 */
#include "data/controls.h"

#include "data/inputnames.h"

#include "kelvane/input/linput.h"

namespace Kelvane_lib {

namespace {

// The entry found pressed by the last Update and the one waiting for TakeReleased; -1 means none
// in both.
int32_t g_remembered = -1;
int32_t g_released = -1;

constexpr int32_t kXInputDeviceType = 4;
constexpr int32_t kFirstXInputNamed = 538;
// Codes 538-549 on an XInput pad.
const char* const kXInputButtonNames[] = {
    "BUTTON A",     "BUTTON B",    "BUTTON X",      "BUTTON Y",       "START BUTTON", "BACK BUTTON",
    "LEFT THUMB",   "RIGHT THUMB", "LEFT SHOULDER", "RIGHT SHOULDER", "LEFT TRIGGER", "RIGHT TRIGGER",
};
constexpr int32_t kNumXInputNamed = static_cast<int32_t>(sizeof kXInputButtonNames / sizeof kXInputButtonNames[0]);

const InputName* Entry(int32_t index)
{
    // Binding indices come from save files: anything outside the table is unbound.
    if (index < 0 || index >= kNumInputNames)
        return nullptr;
    return &g_inputNames[index];
}

// The control value behind an entry, or null when the entry is unbound or there is no device.
float* ControlOf(int32_t index)
{
    const InputName* entry = Entry(index);
    lInput* input = lInput::GetCurrent();
    if (!entry || !input || entry->m_iInputCode < 0 || entry->m_iInputCode >= lInput::kNumControls)
        return nullptr;
    // This points into the live input state, which is how Clear can reset a control through it.
    return &input->m_controls[0][entry->m_iInputCode];
}

// A pad value of 0.3 does not count and -0.7 does, while a key counts at any value other than 0.
bool CountsAsPressed(const InputName& entry, float value)
{
    // A resting analog axis is never exactly 0.
    return entry.m_bPad ? (value > 0.5f || value < -0.5f) : value != 0.0f;
}

} // namespace

void Controls::Init() {}
void Controls::Shutdown() {}

bool Controls::IsPressed(int32_t index)
{
    const float* value = ControlOf(index);
    return value && *value != 0.0f;
}

float Controls::GetValue(int32_t index)
{
    const float* value = ControlOf(index);
    return value ? *value : 0.0f;
}

void Controls::Clear(int32_t index)
{
    if (float* value = ControlOf(index))
        *value = 0.0f;
}

bool Controls::IsPad(int32_t index)
{
    const InputName* entry = Entry(index);
    return entry && entry->m_bPad;
}

int32_t Controls::FindPressed()
{
    for (int32_t i = 0; i < kNumInputNames; ++i) {
        const InputName& entry = g_inputNames[i];
        // Only an entry stored at its own index can be reported; one carrying a different index is
        // passed over. If several controls are pressed, the lowest index wins.
        if (entry.m_iIndex != i)
            continue;
        const float* value = ControlOf(i);
        if (value && CountsAsPressed(entry, *value))
            return entry.m_iIndex;
    }
    return -1;
}

void Controls::Update(float /*dt*/)
{
    // The old entry is tested before it is replaced below. With nothing remembered this stores -1,
    // so a release has to be taken before the next Update.
    if (!IsPressed(g_remembered))
        g_released = g_remembered;
    g_remembered = FindPressed();
}

int32_t Controls::TakeReleased()
{
    const int32_t released = g_released;
    g_released = -1;
    return released;
}

lString Controls::GetName(int32_t index)
{
    const InputName* entry = Entry(index);
    if (!entry)
        return lString();
    lInput* input = lInput::GetCurrent();
    // Code 547 gives 547 - 538 = 9, "RIGHT SHOULDER". Codes outside the named range, and other
    // device types, use the table's name.
    const int32_t named = entry->m_iInputCode - kFirstXInputNamed;
    if (input && input->GetDeviceType(0) == kXInputDeviceType && named >= 0 && named < kNumXInputNamed)
        return lString(kXInputButtonNames[named]);
    return lString(entry->m_pName);
}

} // namespace Kelvane_lib
