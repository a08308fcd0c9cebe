// The save payload reader on arbitrary bytes, for game data of one cup over two tracks and three
// vehicles: what the reader accepts must write back to bytes it accepts again, unchanged, both in the
// format layer and through the menu that applies it.
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "menu/menu.h"
#include "menu/menuservices.h"
#include "quiet_log.h"
#include "menu/savedata.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

void WriteFile(const std::string& path, const char* text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

Menu* g_menu = nullptr;
std::string g_root;

// One menu for the whole run, over data in a folder of its own, saving into a documents folder of
// its own; no sound, music or input. It and the tables go before the globals they live in.
Menu& TheMenu()
{
    if (g_menu)
        return *g_menu;
    char folder[] = "/tmp/save_reader_XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    g_root = folder;
    const std::string& root = g_root;
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/documents");
    WriteFile(root + "/config/tracks.ini", "[a]\nname=A\n[b]\nname=B\nunlocked=false\n");
    WriteFile(root + "/config/vehicles.ini", "[x]\nname=X\n[y]\nname=Y\n[z]\nname=Z\nhidden=true\n");
    WriteFile(root + "/config/tournaments.ini", "[cup]\nqtyTracks=2\ntrack0=0\ntrack1=1\n");
    setenv("XDG_DATA_HOME", (root + "/documents").c_str(), 1);
    GameData::SetRoot(root.c_str());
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
    g_menu = new Menu;
    std::atexit([] {
        delete g_menu;
        GameData::FreeDescriptions();
        std::error_code ignored;
        std::filesystem::remove_all(g_root, ignored);
    });
    return *g_menu;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    Menu& menu = TheMenu();

    SaveLayout layout;
    layout.recordRows = 3;
    layout.tracks = 2;
    layout.vehicles = 3;
    const int32_t n = size > 0x7fffffff ? -1 : static_cast<int32_t>(size);
    SaveData decoded;
    if (DecodeSave(data, n, layout, decoded)) {
        std::vector<uint8_t> encoded(static_cast<size_t>(layout.PayloadSize()));
        EncodeSave(decoded, layout, encoded.data());
        SaveData again;
        if (!DecodeSave(encoded.data(), static_cast<int32_t>(encoded.size()), layout, again))
            std::abort();
        std::vector<uint8_t> twice(encoded.size());
        EncodeSave(again, layout, twice.data());
        if (twice != encoded)
            std::abort();
    }

    if (menu.ReadSave(data, n)) {
        const int32_t payloadSize = menu.GetSavePayloadSize();
        std::vector<uint8_t> first(static_cast<size_t>(payloadSize));
        std::vector<uint8_t> second(first.size());
        if (!menu.WriteSave(first.data(), payloadSize) || !menu.ReadSave(first.data(), payloadSize) ||
            !menu.WriteSave(second.data(), payloadSize) || first != second)
            std::abort();
    }
    return 0;
}
