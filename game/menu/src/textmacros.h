// Text macros: "$NAME" or "$(NAME)" in a text is replaced by the name's value ("$^" capitalises the
// value's first character, "$_" lowers it, "$$" is a dollar sign); a name without a value shows as
// "<?NAME?>". Values may hold macros themselves, expanded in further passes, at most ten.
#pragma once

namespace Kelvane_lib {

// The value of a name (compared as the lookup likes), or null when it has none.
using MacroLookup = const char* (*)(const char* name, void* context);

// Expands buffer in place; size counts the bytes it may hold, the terminator included. Output beyond
// size - 1 characters is dropped.
void MacroExpandText(char* buffer, int size, MacroLookup lookup, void* context);

// "1st", "2nd", "3rd" for places 0, 1 and 2, else the place + 1 followed by "th".
const char* GetOrdinalText(int place);
const char* GetStorageDeviceTypeName(int type);

} // namespace Kelvane_lib
