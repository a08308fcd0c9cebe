// "d3dx9_29.dll" for programs that load it at run time (the launcher's probe).
#include "compat/d3dx9.h"

#include "window_table.h"

namespace {

const bool g_registered = [] {
    compat::RegisterModuleExport("d3dx9_29.dll", "D3DXAssembleShader", reinterpret_cast<FARPROC>(&D3DXAssembleShader));
    compat::RegisterModuleExport("d3dx9_29.dll", "D3DXCompileShader", reinterpret_cast<FARPROC>(&D3DXCompileShader));
    compat::RegisterModuleExport("d3dx9_29.dll", "D3DXCreateBuffer", reinterpret_cast<FARPROC>(&D3DXCreateBuffer));
    return true;
}();

} // namespace
