// The game program's command-line options: each one whole argument anywhere after the program path,
// in any case. Other arguments are ignored.
#pragma once

namespace Kelvane_lib {

struct StartOptions {
    bool m_bNoMenu = false;     // "-nomenu": a Quick Race on track 0 starts at once
    bool m_bModeSelect = false; // "-modeselect": the video-mode dialog before the window opens
    bool m_bNoMovie = false;    // "-nomovie": no splash screens
};

// True when one of argv[1..argc-1] equals the option, without regard to case.
bool HasStartOption(int argc, const char* const* argv, const char* option);
StartOptions ScanStartOptions(int argc, const char* const* argv);

} // namespace Kelvane_lib
