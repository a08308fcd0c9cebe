// Makes the SDL dialog host the one DialogBoxParamA uses, before main, in every program linking it.
#include "sdl_dialog.h"

namespace {

const bool g_installed = [] {
    compat::sdl::InstallDialogHost();
    return true;
}();

} // namespace
