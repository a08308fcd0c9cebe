/*
 * Gives bounds-checked access to the cup, track and vehicle tables and works out where each cup's
 * rows lie in the tournament records. The lookups test the index before they ask GameData, and the
 * cup helpers build on them, so a bad cup index counts as a cup without tracks.
 */
#include "menudescs.h"

#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

namespace Kelvane_lib {

TournamentDesc* MenuDescs::Cup(int index)
{
    return index >= 0 && index < GameData::GetTournamentCount() ? GameData::GetTournamentDesc(index) : nullptr;
}

LevelDesc* MenuDescs::Track(int index)
{
    return index >= 0 && index < GameData::GetLevelCount() ? GameData::GetLevelDesc(index) : nullptr;
}

VehicleDesc* MenuDescs::Vehicle(int index)
{
    return index >= 0 && index < GameData::GetVehicleCount() ? GameData::GetVehicleDesc(index) : nullptr;
}

void MenuDescs::Unlock(TournamentDesc& cup) { cup.unlocked = true; }
void MenuDescs::Unlock(LevelDesc& track) { track.unlocked = true; }

void MenuDescs::Unlock(VehicleDesc& vehicle)
{
    vehicle.unlocked = true;
    vehicle.hidden = false;
}

int MenuDescs::CupTrackCount(int cup)
{
    const TournamentDesc* desc = Cup(cup);
    return desc ? desc->tracks.Size() : 0;
}

int MenuDescs::CupFirstTrack(int cup)
{
    const TournamentDesc* desc = Cup(cup);
    return desc && desc->tracks.Size() > 0 ? desc->tracks[0] : -1;
}

// Each earlier cup takes one row plus one per track: with cups of 3 and 4 tracks the bases are 0,
// 4 and 9. The loop also stops at the table's end, so the cup count itself is a valid argument and
// yields the total.
int MenuDescs::CupRecordBase(int cup)
{
    int base = 0;
    for (int c = 0; c < cup && c < GameData::GetTournamentCount(); ++c)
        base += CupTrackCount(c) + 1;
    return base;
}

int MenuDescs::TournamentRecordRows() { return CupRecordBase(GameData::GetTournamentCount()); }

} // namespace Kelvane_lib
