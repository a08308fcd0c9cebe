// The points where start-up may end the program: the video-mode dialog left without a mode, and game
// data with which no race can ever start (a pack that is there and refused, or tables without a
// vehicle or a track). The player is told the latter in a message box naming the file.
#pragma once

namespace Kelvane_lib {

struct DisplaySettings;

// The display from the video-mode dialog (left as it is when no dialog is built in); false, after
// "User cancelled launch. Exiting" or "Failed to get user mode. Exiting", when the program is to end.
bool ChooseDisplay(DisplaySettings* display);

// False, after telling the player, when the pack is there and was refused.
bool PackIsUsable();
// False, after telling the player, when the description tables hold no vehicle or no track.
bool TablesCanRace();

} // namespace Kelvane_lib
