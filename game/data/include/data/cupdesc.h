// A cup of the Tournament mode, from "config/tournaments.ini": its name and trophy, its races in
// order with their lap count, whether it can be chosen, and the cups, tracks and vehicles that a good
// place in it unlocks. Only `unlocked` changes afterwards.
#pragma once

#include "data/modelinstance.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

class DescSerializer;
class lConfig;

class TournamentDesc {
public:
    // A count key above this is clamped (with a "WARN" line): no table of the menus holds more.
    static constexpr int32_t kMaxListItems = 100;

    // write false reads the keys and loads the trophy; true writes the keys.
    void Serialize(lConfig& config, bool write, const char* section);
    // The int of "<prefix><index>", default 0; when writing, value is written and returned.
    static int32_t SerializeListEntry(DescSerializer& s, const char* prefix, int index, int32_t value = 0);
    // Drops list items that name no entry of the tables (with a "WARN" line each), so that every
    // index the menus and the race take from a cup is valid.
    void CheckIndices(int levelCount, int cupCount, int vehicleCount);

    lString name;
    lString model;
    ModelInstance cupModel; // the trophy loaded from `model` (through the data layer's cup-model hook)
    bool unlocked = false;
    bool unlockedAtStart = false;
    int32_t numLaps = 0;
    int32_t qtyTracks = 0;
    lArray<int32_t> tracks;
    int32_t qtyUnlockedCups = 0;
    lArray<int32_t> unlockedCups;
    lArray<int32_t> unlockedCupPlaces;
    int32_t qtyUnlockedTracks = 0;
    lArray<int32_t> unlockedTracks;
    lArray<int32_t> unlockedTrackPlaces;
    int32_t qtyUnlockedVehicles = 0;
    lArray<int32_t> unlockedVehicles;
    lArray<int32_t> unlockedVehiclePlaces;
};

} // namespace Kelvane_lib
