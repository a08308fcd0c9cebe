// The save payload: options, unlock masks, control bindings, the player name and the three record
// tables, little-endian, as it follows the CRC-32 in the save file. Decoding treats the bytes as
// hostile: the size and the three counts must fit the game data, and every value and index must lie
// within its range, or the whole payload is refused.
#pragma once

#include "data/ranking.h"
#include "menu/menuservices.h"

#include <cstdint>

namespace Kelvane_lib {

// The sizes the payload is laid out for, from the game data of the run.
struct SaveLayout {
    int32_t recordRows = 0; // tournament records: per cup one row plus one per track
    int32_t tracks = 0;     // five best times and five best laps per track
    int32_t vehicles = 0;

    int32_t TimeRows() const { return 5 * tracks; }
    // Whether the menu's tables can hold every row of this layout.
    bool Fits() const;
    int32_t PayloadSize() const;
};

constexpr int32_t kSaveHeaderSize = 124;
constexpr int32_t kSaveRowSize = 44;
constexpr int32_t kSaveNameSize = 20;
constexpr int32_t kSaveVolumeMax = 10;
constexpr int kSaveMaskBits = 32; // cups, tracks and vehicles past these cannot be recorded

struct SaveData {
    int32_t musicVolume = 0;
    int32_t soundVolume = 0;
    bool rumble = true;
    uint32_t vehicleMask = 0;
    uint32_t trackMask = 0;
    uint32_t cupMask = 0;
    int32_t bindings[Binding_Count] = {};
    char name[kSaveNameSize + 1] = {};
    RankingArray records;
    RankingArray bestTimes;
    RankingArray bestLaps; // the lap time in the time field; best laps are not saved
};

// Writes exactly layout.PayloadSize() bytes; the tables must hold the layout's row counts.
void EncodeSave(const SaveData& data, const SaveLayout& layout, uint8_t* payload);
// False, with a log line, when the payload does not fit the layout or holds a value out of range;
// out is then unspecified and nothing else changes.
bool DecodeSave(const uint8_t* payload, int32_t size, const SaveLayout& layout, SaveData& out);

} // namespace Kelvane_lib
