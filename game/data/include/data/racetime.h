// Race times as the player sees them: "%02i:%02i.%02i" of minutes, seconds and hundredths, each
// truncated, and "--:--.--" for no time.
#pragma once

namespace Kelvane_lib {

constexpr const char kNoRaceTime[] = "--:--.--";

// Cut to size - 1 characters. Times beyond the int range show as that range's end, never overflow.
void FormatRaceTime(char* out, int size, float seconds);

// v truncated toward zero, held inside the int range (NaN gives 0): file and save values may be any float.
int TruncateToInt(float v);

} // namespace Kelvane_lib
