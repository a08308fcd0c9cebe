// Scripted input for whole-program tests: a text file, named by COMPAT_SCRIPTED_INPUT, of timed key,
// mouse, pad and joystick events that the event router injects as if SDL had sent them. One event per
// line, times in milliseconds from the start of the script, '#' starts a comment:
//
//   <ms> key down|up <SDL key name: Return, Escape, Left Shift, F1, A, ...>
//   <ms> mouse move <dx> <dy>          <ms> mouse wheel <notches>
//   <ms> mouse down|up left|right|middle|x1
//   <ms> pad <n> attach                 a virtual game controller: an XInput pad
//   <ms> pad <n> down|up <SDL button name: a, b, x, y, start, back, dpup, leftshoulder, ...>
//   <ms> pad <n> axis <leftx|lefty|rightx|righty|lefttrigger|righttrigger> <-32768..32767>
//   <ms> joystick <n> attach <axes> <buttons> <hats>   a virtual joystick: a DirectInput joystick
//   <ms> joystick <n> down|up <button>  <ms> joystick <n> axis <axis> <value>
//   <ms> joystick <n> hat <hat> centred|up|right|down|left|rightup|rightdown|leftup|leftdown
//   <ms> quit
//
// The script's clock is GetTickCount from the moment the program first pumps events or creates
// DirectInput. Devices attached at time 0 are there before the program first looks for devices; key and
// mouse changes count once the program reads those devices (from its first frame). A bad line is
// reported on stderr with its number and skipped.
#pragma once

#include "compat/win32.h"

namespace compat::sdl {

// Loads the script named by COMPAT_SCRIPTED_INPUT, once; the script's clock starts here.
void StartScriptedInput();
// Injects the events that are due. The router calls it each time it pumps, before SDL's own events.
void PollScriptedInput();
// True while a script is loaded.
bool HasScriptedInput();

// Tests: replaces any script with the one in `path` (false when it cannot be read), on this clock
// (GetTickCount when null).
bool LoadScriptedInput(const char* path, DWORD (*clock)());
// Moves the script, running or still to come, onto another clock (GetTickCount when null). A running
// script goes on from where it was: time already elapsed is kept, what follows is counted on the new clock.
void SetScriptedInputClock(DWORD (*clock)());
// The time of the running script, as its lines count it; without one the reading of the clock a program
// gave with SetScriptedInputClock; false when there is neither. The frame capture counts its times on it.
bool ReadScriptedInputClock(DWORD* ms);
// Tests: forgets the script and its devices.
void StopScriptedInput();
// Tests: the last vibration (low- and high-frequency motor) asked of a scripted pad; false when the
// script has no such pad.
bool ScriptedPadRumble(int pad, WORD* low, WORD* high);

} // namespace compat::sdl
