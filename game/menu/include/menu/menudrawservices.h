// Puts the menu's drawing services into the menu's hooks: the confetti showers, and the font, screens,
// images and models its renderer draws with, loaded behind the loading screen and released with the
// menu. Hooks set by others are kept.
#pragma once

namespace Kelvane_lib {

void RegisterMenuDrawing();

} // namespace Kelvane_lib
