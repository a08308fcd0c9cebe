// Game-wide options and texts, shared by the menus (which set them) and the race world and the audio
// front ends (which read them). Setters store whatever they are given; the menus keep the ranges.
#pragma once

#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

int32_t GetSoundVolume(); // 0 to 10
void SetSoundVolume(int32_t volume);
int32_t GetMusicVolume(); // 0 to 10
// Also applies volume x 0.1 to the music at once.
void SetMusicVolume(int32_t volume);
bool GetRumble();
void SetRumble(bool on);
bool GetDebugKeys();
void SetDebugKeys(bool on);
bool GetMemStats();
void SetMemStats(bool on);
lString GetPlayerName();
void SetPlayerName(lString name);

// Texts of the race screens, from the menu configuration.
lString GetWrongWayText();
void SetWrongWayText(lString text);
lString GetRecordText();
void SetRecordText(lString text);
lString GetDisqualifiedText();
void SetDisqualifiedText(lString text);
// Stored; nothing reads them.
void SetTimeText(lString text);
void SetMissedCheckpointText(lString text);
void SetNewRecordText(lString text);

void ShutdownOptions();

// Where SetMusicVolume sends the music volume (0 to 1); the music front end registers itself here.
using MusicVolumeFunction = void (*)(float volume);
void SetMusicVolumeFunction(MusicVolumeFunction function);

} // namespace Kelvane_lib
