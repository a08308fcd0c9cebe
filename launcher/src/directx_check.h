// The launcher's checks that the drawing interfaces the game needs can be used.
#pragma once

#include "kelvane/containers/lstring.h"

struct GUID;

namespace Kelvane_lib {

// The first slots of every COM interface; the device probe only releases what it gets.
struct LauncherUnknown {
    virtual long QueryInterface(const GUID&, void**) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
};

bool GetDirectXVersion(lString& out);
bool ProbeDirect3D9();
bool ProbeD3DX9();
bool CheckDirectXVersion();

// "skarngame.exe" and a blank, then the first argument, when there is one, quoted so that the game
// receives it unchanged.
lString BuildGameCommandLine(int argc, const char* const* argv);

} // namespace Kelvane_lib
