// The five description files as the game reads them at start-up, one of them on arbitrary text: the
// first byte picks engines, vehicles, tracks, cameras or cups, the others are small standard tables.
// Every index a cup hands the menus and the race must name an entry, and every list must stay within
// its limit; then the menu is built over the tables, and a save it writes reads back to the same bytes.
#include "max_len.h"
#include "menu_fixture.h"
#include "quiet_log.h"

#include "data/cameradesc.h"
#include "data/cupdesc.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "menu/menu.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

KELVANE_FUZZ_MAX_LEN(1 << 16)

namespace {

struct File {
    const char* name;
    const char* standard;
};
const File kFiles[] = {
    {"engines.ini", "[default]\nname=Engine\n[two stroke]\n[four stroke]\nname=Four\n"},
    {"vehicles.ini", "[x]\nname=X\n[y]\nname=Y\nunlocked=false\n[z]\nname=Z\nhidden=true\n"},
    {"tracks.ini", "[a]\nname=A\nnumLaps=2\n[b]\nname=B\nunlocked=false\n[c]\n"},
    {"cameras.ini", "[default]\nfFOV=70\n[reverse]\nfBackDist=14\nbFlic=false\n"},
    {"tournaments.ini", "[cup]\nqtyTracks=2\ntrack0=0\ntrack1=2\nqtyUnlockedTracks=1\nunlockedTrack0=1\n"
                        "unlockedTrackPlace0=0\n[gold]\nunlocked=false\nqtyTracks=1\ntrack0=1\n"},
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool Inside(const lArray<int32_t>& list, int count)
{
    if (list.Size() > TournamentDesc::kMaxListItems)
        return false;
    for (const int32_t i : list)
        if (i < 0 || i >= count)
            return false;
    return true;
}

void CheckTables()
{
    const int tracks = GameData::GetLevelCount(), cups = GameData::GetTournamentCount();
    const int vehicles = GameData::GetVehicleCount();
    for (int i = 0; i < cups; ++i) {
        const TournamentDesc* cup = GameData::GetTournamentDesc(i);
        Check(cup && Inside(cup->tracks, tracks) && Inside(cup->unlockedCups, cups) &&
              Inside(cup->unlockedTracks, tracks) && Inside(cup->unlockedVehicles, vehicles));
        Check(cup->unlockedCupPlaces.Size() == cup->unlockedCups.Size() &&
              cup->unlockedTrackPlaces.Size() == cup->unlockedTracks.Size() &&
              cup->unlockedVehiclePlaces.Size() == cup->unlockedVehicles.Size());
    }
    size_t text = 0;
    for (int i = 0; i < tracks; ++i) {
        const LevelDesc* track = GameData::GetLevelDesc(i);
        Check(track != nullptr);
        for (int s = 0; s < LevelDesc::kRaceSoundCount; ++s)
            text += size_t(track->GetRaceSound(s).Length());
    }
    for (int i = 0; i < vehicles; ++i) {
        const VehicleDesc* vehicle = GameData::GetVehicleDesc(i);
        Check(vehicle != nullptr && vehicle->GetWheelCount() == 0);
        text += std::strlen(vehicle->GetName());
    }
    for (int i = 0; i < GameData::GetCameraCount(); ++i)
        Check(GameData::GetCameraDesc(i) != nullptr);
    volatile size_t sink = text;
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    if (size == 0)
        return 0;
    const std::string root = MenuFuzzRoot() + "/data/config/";
    const size_t pick = data[0] % (sizeof kFiles / sizeof kFiles[0]);
    for (size_t i = 0; i < sizeof kFiles / sizeof kFiles[0]; ++i) {
        if (i == pick)
            WriteFuzzFile(root + kFiles[i].name, data + 1, size - 1);
        else
            WriteFuzzFile(root + kFiles[i].name, kFiles[i].standard);
    }
    GameData::LoadDescriptions();
    CheckTables();

    Menu menu;
    const int32_t payloadSize = menu.GetSavePayloadSize();
    std::vector<uint8_t> first(size_t(payloadSize > 0 ? payloadSize : 0)), second(first.size());
    if (menu.WriteSave(first.data(), payloadSize)) {
        Check(menu.ReadSave(first.data(), payloadSize) && menu.WriteSave(second.data(), payloadSize) &&
              first == second);
    }
    return 0;
}
