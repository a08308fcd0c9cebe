// What the fuzz targets over the menu share: game data of one cup over two tracks and three vehicles
// in a folder of their own, a documents folder of their own for the save, and menu services that
// play, load and read nothing.
#pragma once

#include "fuzz_files.h"

#include "data/descriptions.h"
#include "data/gamedata.h"
#include "menu/menuservices.h"

#include "kelvane/storage/lstorage.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Kelvane_lib::test {

// The data root (with config/ below it) and, beside it, the documents folder the storage saves into.
// Made, and the description tables loaded, on the first call.
inline const std::string& MenuFuzzRoot()
{
    static std::string root;
    if (!root.empty())
        return root;
    root = FuzzFolder();
    std::atexit([] { GameData::FreeDescriptions(); });
    WriteFuzzFile(root + "/data/config/tracks.ini", "[a]\nname=A\n[b]\nname=B\nunlocked=false\n");
    WriteFuzzFile(root + "/data/config/vehicles.ini", "[x]\nname=X\n[y]\nname=Y\n[z]\nname=Z\nhidden=true\n");
    WriteFuzzFile(root + "/data/config/tournaments.ini", "[cup]\nqtyTracks=2\ntrack0=0\ntrack1=1\n");
    std::filesystem::create_directories(root + "/documents");
    setenv("XDG_DATA_HOME", (root + "/documents").c_str(), 1);
    lStorage_Get()->Init();
    GameData::SetRoot((root + "/data").c_str());
    GameData::LoadDescriptions();
    MenuServices services;
    services.loadSound = [](const char*) { return -1; };
    services.playSound = [](int) {};
    services.musicPlay = [] {};
    services.musicPause = [] {};
    services.musicChange = [](const char*) {};
    services.controls = []() -> float* { return nullptr; };
    services.typedChars = [](int32_t* count) -> const uint8_t* {
        *count = 0;
        return nullptr;
    };
    services.capsLock = [] { return false; };
    SetMenuServices(services);
    return root;
}

} // namespace Kelvane_lib::test
