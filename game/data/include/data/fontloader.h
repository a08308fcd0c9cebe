// Fonts from the game's data files, and the game's default font, which the description loader loads
// once and the loading screen, HUD and menus print with.
#pragma once

#include "kelvane/containers/lsharedptr.h"

namespace Kelvane_lib {

class lrFont;

namespace GameData {

// A newly loaded font; empty, after a line naming the file, when it is missing or not a font.
lSharedPtr<lrFont> LoadFont(const char* name);
// Loads the default font; empty when it cannot be loaded (it stays so until the next load).
void LoadDefaultFont(const char* name);
const lSharedPtr<lrFont>& GetDefaultFont();

} // namespace GameData

} // namespace Kelvane_lib
