// Puts the menu's drawing services into the menu's hooks: the confetti showers, and the font, screens,
// images and models its renderer draws with, loaded behind the loading screen and released with the
// menu. Hooks set by others are kept.
#pragma once

namespace Kelvane_lib {

void RegisterMenuDrawing();

// For tests of whole frames: while wanted() says so, one line for every text the menu prints and every
// panel of the selection box it draws, in screen fractions from the top left and ARGB colours:
// "text <x> <y> <width> <height> <colour> <text>" (line breaks as blanks; "inactive" in place of "text"
// for a text greyed on purpose) and "frame|box <x> <y> <width> <height>" (frame: the panel behind a list
// page's items).
struct MenuDrawNotes {
    bool (*wanted)() = nullptr;
    void (*note)(const char* line) = nullptr;
};
void SetMenuDrawNotes(const MenuDrawNotes& notes);

} // namespace Kelvane_lib
