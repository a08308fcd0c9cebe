/*
 * Holds the player's settings and the race message texts in globals for the running game. Most
 * accessors are plain loads and stores with no range check; the music volume also goes to a
 * registered function, so that the player follows the setting. Texts are passed by value and moved
 * into place.
 */
#include "data/options.h"

#include <utility>

namespace Kelvane_lib {

namespace {

int32_t g_soundVolume = 0;
int32_t g_musicVolume = 0;
bool g_bRumble = true;
bool g_bDebugKeys = false;
bool g_bMemStats = false;
lString g_playerName;
lString g_wrongWayText;
lString g_recordText;
lString g_disqualifiedText;
lString g_timeText;
lString g_missedCheckpointText;
lString g_newRecordText;
MusicVolumeFunction g_pMusicVolume = nullptr;

} // namespace

int32_t GetSoundVolume() { return g_soundVolume; }
void SetSoundVolume(int32_t volume) { g_soundVolume = volume; }
int32_t GetMusicVolume() { return g_musicVolume; }

void SetMusicVolume(int32_t volume)
{
    // Stored before the call, so a callback that asks for the volume gets the new one. The
    // callback receives tenths: 7 arrives as 0.7.
    g_musicVolume = volume;
    if (g_pMusicVolume)
        g_pMusicVolume(static_cast<float>(volume) * 0.1f);
}

bool GetRumble() { return g_bRumble; }
void SetRumble(bool on) { g_bRumble = on; }
bool GetDebugKeys() { return g_bDebugKeys; }
void SetDebugKeys(bool on) { g_bDebugKeys = on; }
bool GetMemStats() { return g_bMemStats; }
void SetMemStats(bool on) { g_bMemStats = on; }
lString GetPlayerName() { return g_playerName; }
void SetPlayerName(lString name) { g_playerName = std::move(name); }

lString GetWrongWayText() { return g_wrongWayText; }
void SetWrongWayText(lString text) { g_wrongWayText = std::move(text); }
lString GetRecordText() { return g_recordText; }
void SetRecordText(lString text) { g_recordText = std::move(text); }
lString GetDisqualifiedText() { return g_disqualifiedText; }
void SetDisqualifiedText(lString text) { g_disqualifiedText = std::move(text); }
void SetTimeText(lString text) { g_timeText = std::move(text); }
void SetMissedCheckpointText(lString text) { g_missedCheckpointText = std::move(text); }
void SetNewRecordText(lString text) { g_newRecordText = std::move(text); }

void ShutdownOptions() {}

// Registering does not pass on the current volume; the function is first called by the next
// SetMusicVolume. Null disconnects it.
void SetMusicVolumeFunction(MusicVolumeFunction function) { g_pMusicVolume = function; }

} // namespace Kelvane_lib
