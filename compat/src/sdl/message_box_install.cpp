// Lets a program that opens no window show its message boxes through SDL, in every program linking it:
// the window back end comes with the first message box.
#include "sdl_window.h"
#include "window_table.h"

namespace {

const bool g_installed = [] {
    compat::SetMessageBoxFallback([] { return compat::sdl::InstallWindowBackend(); });
    return true;
}();

} // namespace
