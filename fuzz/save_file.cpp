// The whole save file on arbitrary bytes, checksum and length included, through the menu's start-up
// load and then the save flow. Whatever the file held, the flow writes a save that loads and saves
// again to the same bytes; a file it could not load is kept beside it byte for byte first.
#include "menu_fixture.h"
#include "quiet_log.h"

#include "menu/menu.h"
#include "menu/menupages.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    const std::string folder = MenuFuzzRoot() + "/documents/Brindle/Skarn Frenzy";
    const std::string file = folder + "/Skarn Frenzy", kept = file + ".bad";
    WriteFuzzFile(folder + "/_locname_.txt", "Skarn Frenzy", 13);
    std::filesystem::remove(kept);
    const std::string input(reinterpret_cast<const char*>(data), size);
    WriteFuzzFile(file, input);

    Menu menu; // its start-up load reads the file
    const bool loaded = menu.LoadGame(0);
    menu.PushPopup(&g_saveFlowPage);
    menu.SaveLoadCycle(false);
    const std::string saved = ReadFuzzFile(file);
    if (saved.size() != size_t(menu.GetSavePayloadSize()) + 4)
        std::abort();
    // An empty file cannot be opened, so there is nothing to keep.
    if (loaded ? std::filesystem::exists(kept) : !input.empty() && ReadFuzzFile(kept) != input)
        std::abort();
    if (!menu.LoadGame(0) || !menu.SaveGame(0) || ReadFuzzFile(file) != saved)
        std::abort();
    return 0;
}
