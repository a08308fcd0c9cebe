// Draws a dialog and its controls with SDL's 2-D renderer and the built-in font, in the plain grey look
// of a desktop dialog. The renderer's target is the dialog's client area.
#pragma once

#include "dialog_table.h"

#include <SDL2/SDL.h>

namespace compat::sdl {

void PaintDialog(SDL_Renderer* renderer, const Dialog& dialog);

} // namespace compat::sdl
