// The program's name where the player sees it: the window, its message boxes and the video-mode dialog.
#pragma once

namespace Kelvane_lib {

inline constexpr char kGameTitle[] = "Skarn Frenzy";

} // namespace Kelvane_lib
