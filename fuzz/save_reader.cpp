// The save payload reader on arbitrary bytes, for game data of one cup over two tracks and three
// vehicles: what the reader accepts must write back to bytes it accepts again, unchanged, both in the
// format layer and through the menu that applies it.
#include "menu_fixture.h"
#include "quiet_log.h"

#include "menu/menu.h"
#include "menu/savedata.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Kelvane_lib;

namespace {

// One menu for the whole run; it goes before the tables it reads.
Menu& TheMenu()
{
    static Menu* menu = nullptr;
    if (!menu) {
        test::MenuFuzzRoot();
        menu = new Menu;
        std::atexit([] { delete menu; });
    }
    return *menu;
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
