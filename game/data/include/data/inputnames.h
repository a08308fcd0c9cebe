// The input-name table: every control a driving action can be bound to, by index, with its display
// name. Entries 0-59 are keyboard keys (DirectInput scan codes), 60-118 the first pad's axes,
// directions and buttons (control numbers 512-573). Bindings and saves store these indices.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

struct InputName {
    int32_t m_iIndex;     // the entry's own position
    int32_t m_iInputCode; // control number of the current input device
    const char* m_pName;  // display name
    bool m_bPad;
};

constexpr int kNumInputNames = 119;
constexpr int kFirstPadInputEntry = 60;

extern const InputName g_inputNames[kNumInputNames];

} // namespace Kelvane_lib
