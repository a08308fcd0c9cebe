// "d3d9.dll" for programs that load it at run time (the launcher's probe): its one export.
#include "compat/d3d9.h"

#include "window_table.h"

namespace {

const bool g_registered = [] {
    compat::RegisterModuleExport("d3d9.dll", "Direct3DCreate9", reinterpret_cast<FARPROC>(&Direct3DCreate9));
    return true;
}();

} // namespace
