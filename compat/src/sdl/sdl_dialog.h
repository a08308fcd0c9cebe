// The SDL host of modal dialogs: draws a dialog in its own SDL window (the display back end gives the
// dialog's top-level window one) and turns SDL's keyboard and mouse events into the dialog's messages.
// Without a display the dialog runs unseen on scripted input (COMPAT_SCRIPTED_INPUT); without either it
// cannot run at all.
#pragma once

namespace compat::sdl {

// Makes this the dialog host. Programs link compat_sdl_dialog_host, which does it before main.
void InstallDialogHost();

} // namespace compat::sdl
