/*
 * Scans the whole argument list once per known option, so order and repeats make no difference.
 */
#include "startoptions.h"

#include <strings.h>

namespace Kelvane_lib {

// Null entries are skipped, and an argc of 0 or 1 gives false without reading argv.
bool HasStartOption(int argc, const char* const* argv, const char* option)
{
    // argv[0] is the program path, never an option.
    for (int i = 1; i < argc; ++i)
        if (argv[i] && strcasecmp(argv[i], option) == 0)
            return true;
    return false;
}

StartOptions ScanStartOptions(int argc, const char* const* argv)
{
    StartOptions options;
    options.m_bNoMenu = HasStartOption(argc, argv, "-nomenu");
    options.m_bModeSelect = HasStartOption(argc, argv, "-modeselect");
    options.m_bNoMovie = HasStartOption(argc, argv, "-nomovie");
    return options;
}

} // namespace Kelvane_lib
