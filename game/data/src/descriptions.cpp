/*
 * Loads the engine, vehicle, track, camera and tournament tables from their ini files, one object
 * per section, and owns these objects until FreeDescriptions. Entries are addressed by their
 * position, which follows the order of the sections. LoadDescriptions then drops tournament
 * indices that point nowhere and preloads the sounds, drawing the loading screen through optional
 * hooks as it goes. Pointers from the getters become invalid at the next load or free.
 */
#include "data/descriptions.h"

#include "enginedesc.h"
#include "data/cameradesc.h"
#include "data/cupdesc.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"

#include <strings.h>

namespace Kelvane_lib {

namespace {

lArray<EngineDesc*> g_engines;
lArray<VehicleDesc*> g_vehicles;
lArray<LevelDesc*> g_levels;
lArray<CameraDesc*> g_cameras;
lArray<TournamentDesc*> g_tournaments;
// These let CanRace tell a missing file from one that holds no entries, since the table is empty
// in both cases.
bool g_bVehicleFileFound = false;
bool g_bTrackFileFound = false;

constexpr const char* kVehicleFile = "config/vehicles.ini";
constexpr const char* kTrackFile = "config/tracks.ini";

void SetProgress(int percent)
{
    if (void (*set)(int) = GameData::GetHooks().setLoadingProgress)
        set(percent);
}

void RenderLoading()
{
    if (void (*render)(bool) = GameData::GetHooks().renderLoading)
        render(true);
}

void Preload(const char* sound)
{
    if (void (*preload)(const char*) = GameData::GetHooks().preloadSound)
        preload(sound);
}

// A missing file leaves the configuration empty; false after a line naming it.
bool ReadConfig(lConfigFile& config, const char* file)
{
    // One configuration object is reused for all the files, so the sections of the previous file
    // have to go first, even if the new file cannot be opened.
    config.Clear();
    config.m_defaultSection = "default";
    lIOStreamSeekable* stream = GameData::OpenFile(file);
    if (!stream) {
        lPrintf("GameData::LoadDescriptions: %s not found\n", file);
        return false;
    }
    config.Read(stream);
    // The stream belongs to this function once OpenFile has returned it.
    delete stream;
    return true;
}

bool IsDefaultSection(const char* section) { return strcasecmp(section, "default") == 0; }

template <class Desc>
bool LoadTable(lConfigFile& config, const char* file, const char* kind, lArray<Desc*>& table)
{
    // A missing file leaves no sections, so the loop below does not run and the table gets no
    // entries.
    const bool found = ReadConfig(config, file);
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        // Redrawn for each section so that the screen keeps moving through a long file.
        RenderLoading();
        // The default section is no entry of its own; adding it would shift the index of the
        // entries after it, and tournaments refer to tracks and vehicles by index.
        if (IsDefaultSection(section))
            continue;
        lPrintf("%s: %s\n", kind, section);
        Desc* desc = new Desc;
        table.Append(desc);
        desc->Serialize(config, false, section);
    }
    return found;
}

template <class Desc>
void FreeTable(lArray<Desc*>& table)
{
    for (Desc* desc : table)
        delete desc;
    // Without this the table would keep pointers to deleted objects, and the next load would
    // append behind them.
    table.Clear();
}

template <class Desc>
Desc* Entry(lArray<Desc*>& table, int i, const char* getter)
{
    // An index outside the table gives null and a log line naming the getter, so callers have to
    // test the result.
    if (i >= 0 && i < table.Size())
        return table[i];
    lPrintf("%s: No entry %d in a table of %d\n", getter, i, table.Size());
    return nullptr;
}

const char* const kMenuSoundKeys[] = {"selectSound",   "backSound",     "changeSound",  "swooshSound",
                                      "confettiSound", "unlockedSound", "topScoreSound"};

} // namespace

void GameData::LoadDescriptions()
{
    // Makes a repeated call replace the tables instead of appending to them.
    FreeDescriptions();
    // The font is requested before the first loading picture is drawn.
    if (void (*loadFont)(const char*) = GetHooks().loadDefaultFont)
        loadFont("fonts/font30.fnt");
    // Progress runs through 0, 25, 40 and 50 in this function.
    SetProgress(0);
    RenderLoading();

    lConfigFile config;
    LoadTable(config, "config/engines.ini", "Engine", g_engines);
    g_bVehicleFileFound = LoadTable(config, kVehicleFile, "Vehicle", g_vehicles);
    SetProgress(25);
    RenderLoading();
    g_bTrackFileFound = LoadTable(config, kTrackFile, "Track", g_levels);
    LoadTable(config, "config/cameras.ini", "Camera", g_cameras);
    LoadTable(config, "config/tournaments.ini", "Tournament", g_tournaments);
    SetProgress(40);
    RenderLoading();
    // This waits for the whole tournament table because a cup may unlock one from a later section;
    // checked during loading, that index would seem not to exist.
    for (TournamentDesc* cup : g_tournaments)
        cup->CheckIndices(g_levels.Size(), g_tournaments.Size(), g_vehicles.Size());

    // The result is not needed: without the file there are no sections and no menu sounds are
    // preloaded.
    ReadConfig(config, "config/menu.ini");
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        if (IsDefaultSection(section))
            continue;
        RenderLoading();
        for (const char* key : kMenuSoundKeys)
            Preload(config.GetString(section, key, ""));
    }
    for (const LevelDesc* level : g_levels) {
        RenderLoading();
        for (int i = 0; i < LevelDesc::kRaceSoundCount; ++i)
            Preload(level->GetRaceSound(i).CStr());
    }
    // Vehicles preload through their own sound set instead of the hook used for menu and track
    // sounds.
    for (const VehicleDesc* vehicle : g_vehicles) {
        RenderLoading();
        vehicle->GetSoundSet().Load();
    }
    SetProgress(50);
    RenderLoading();
}

void GameData::FreeDescriptions()
{
    FreeTable(g_engines);
    FreeTable(g_vehicles);
    FreeTable(g_levels);
    FreeTable(g_cameras);
    FreeTable(g_tournaments);
}

bool GameData::CanRace(lString* why)
{
    const char* problem = nullptr;
    const char* file = nullptr;
    // Vehicles are checked first, so when both tables are empty only the vehicle file is named. A
    // missing one gives: No race can be started: the game data file "config/vehicles.ini" is
    // missing.
    if (g_vehicles.IsEmpty()) {
        file = kVehicleFile;
        problem = g_bVehicleFileFound ? "names no vehicle" : "is missing";
    } else if (g_levels.IsEmpty()) {
        file = kTrackFile;
        problem = g_bTrackFileFound ? "names no track" : "is missing";
    } else {
        return true;
    }
    // The text is optional, and it is left untouched when a race is possible.
    if (why)
        *why = lString("No race can be started: the game data file \"") + lString(file) + lString("\" ") +
               lString(problem) + lString(".");
    return false;
}

int GameData::GetVehicleCount() { return g_vehicles.Size(); }
int GameData::GetLevelCount() { return g_levels.Size(); }
int GameData::GetCameraCount() { return g_cameras.Size(); }
int GameData::GetTournamentCount() { return g_tournaments.Size(); }

// The getters pass their own name so that the log line for a bad index shows which table was
// asked.
VehicleDesc* GameData::GetVehicleDesc(int i) { return Entry(g_vehicles, i, "GameData::GetVehicleDesc"); }
LevelDesc* GameData::GetLevelDesc(int i) { return Entry(g_levels, i, "GameData::GetLevelDesc"); }
CameraDesc* GameData::GetCameraDesc(int i) { return Entry(g_cameras, i, "GameData::GetCameraDesc"); }
TournamentDesc* GameData::GetTournamentDesc(int i) { return Entry(g_tournaments, i, "GameData::GetTournamentDesc"); }

} // namespace Kelvane_lib
