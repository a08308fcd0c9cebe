// The menu's view of the description tables: entries by index without log lines for a miss, and the
// layout of the tournament records (per cup one record row, then one row per track of the cup).
#pragma once

#include <cstdint>

namespace Kelvane_lib {

class LevelDesc;
class TournamentDesc;
class VehicleDesc;

namespace MenuDescs {

// Null outside the table.
TournamentDesc* Cup(int index);
LevelDesc* Track(int index);
VehicleDesc* Vehicle(int index);

// An unlocked vehicle is no longer hidden either.
void Unlock(TournamentDesc& cup);
void Unlock(LevelDesc& track);
void Unlock(VehicleDesc& vehicle);

int CupTrackCount(int cup);
// The first track of a cup, -1 when it has none.
int CupFirstTrack(int cup);
// Row of the cup's record in the tournament records: the rows of every cup before it.
int CupRecordBase(int cup);
// Rows of the tournament records for the whole table of cups.
int TournamentRecordRows();

} // namespace MenuDescs

} // namespace Kelvane_lib
