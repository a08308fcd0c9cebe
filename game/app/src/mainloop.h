// The main loop: brings up the rest of the game behind the loading screen, owns the game object for
// the whole run and runs one frame per pass of the window message pump until the quit message comes
// or the game asks to end.
#pragma once

namespace Kelvane_lib {

class Game;

struct MainLoopState {
    double m_fPrevious = 0.0; // kept in double: a float of seconds since start loses milliseconds in hours
    bool m_bDeviceLost = false;
};

// False when the description tables can start no race: the player has been told, and nothing ran.
bool MainLoop();

// One frame after the message pump: sound, pause on lost focus, the lost-device wait, music, audio
// and input, Alt with Enter, Escape or Tab, render, controls, the game's update, present and clear.
// False when the game asked to end; that frame is not presented.
bool MainLoopFrame(Game& game, MainLoopState& state);

// The fixed frame clock of whole-program tests: SKARN_FIXED_FRAME_MS milliseconds per frame.
void ApplyFixedFrameClock();

} // namespace Kelvane_lib
