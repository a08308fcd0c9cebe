// The description tables: one record per entry section of the five description files, read once at
// start-up, in file order. Entries are numbered by their place among the file's sections (the section
// "default" is the fallback of every entry and never an entry itself); saves and menus keep these
// numbers. Records stay at their addresses for the whole run.
#pragma once

#include "kelvane/containers/lstring.h"

namespace Kelvane_lib {

class CameraDesc;
class LevelDesc;
class TournamentDesc;
class VehicleDesc;

namespace GameData {

// Reads "config/engines.ini", "config/vehicles.ini", "config/tracks.ini", "config/cameras.ini" and
// "config/tournaments.ini", then preloads the sounds of the menus, tracks and vehicles. A missing
// file gives an empty table and a log line naming it. Tables loaded before are freed first.
void LoadDescriptions();
void FreeDescriptions();
// A race needs a vehicle and a track. When the tables lack one, false with what to tell the player:
// the file and what is wrong with it.
bool CanRace(lString* why);

int GetVehicleCount();
int GetLevelCount();
int GetCameraCount();
int GetTournamentCount();
// Null, with a log line, for an index outside the table.
VehicleDesc* GetVehicleDesc(int i);
LevelDesc* GetLevelDesc(int i);
CameraDesc* GetCameraDesc(int i);
TournamentDesc* GetTournamentDesc(int i);

} // namespace GameData

} // namespace Kelvane_lib
