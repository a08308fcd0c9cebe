// SkarnFrenzy: checks that the game's drawing interfaces are there, then starts the game and exits
// without waiting; a game that cannot be started is reported and ends the launcher with code 1.
#include "directx_check.h"

#include "compat/win32.h"

#include <cstring>

int main(int argc, char** argv)
{
    using namespace Kelvane_lib;
    if (!CheckDirectXVersion()) {
        MessageBoxA(nullptr,
                    "DirectX 9.0c (February 2006 Update) or later must be installed for this application to function.",
                    "DirectX Version Check", MB_OK);
        return 0;
    }
    lString commandLine = BuildGameCommandLine(argc, argv);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = 68;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    if (!CreateProcessA(nullptr, commandLine.Data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        MessageBoxA(nullptr, "The game skarngame could not be started: it must be a program beside SkarnFrenzy.",
                    "SkarnFrenzy", MB_OK | MB_ICONERROR);
        return 1;
    }
    return 0;
}
