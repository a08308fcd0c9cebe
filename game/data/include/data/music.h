// Music: the game's front end over the streamed-music player, one looping Ogg Vorbis file at a time.
// The fades block their caller and keep the loading screen moving while they run.
#pragma once

#include "compat/win32.h"

namespace Kelvane_lib {

namespace Music {

// The front end's and the races' music; loose files, never from the pack.
constexpr const char* kFrontEndCue = "audio/cues/fetitle.ogg";
constexpr const char* kRaceCue = "audio/cues/ingame.ogg";

// What the fades call on every pass. Empty members: no redraw, and the tick count of the system.
struct FadeHooks {
    void (*renderLoading)(bool present) = nullptr;
    DWORD (*tickCount)() = nullptr;
};
void SetFadeHooks(const FadeHooks& hooks);

// Starts the player and takes over the music-volume option's setter.
void Init();
void Update(float dt);
// The named file replaces the current music, loaded and paused; a file that cannot be loaded, or
// holds no music that decodes, leaves silence and a log line naming it.
void Change(const char* name);
void Play();
void Pause();
// Paused and rewound, ready to play from the start.
void Stop();
void SetVolume(float volume); // 0 to 1
// Fades out over t seconds from the option's volume, then stops; nothing when nothing plays.
void FadeStop(float t);
// Changes to the file and fades it in over t seconds to the option's volume.
void FadePlay(const char* name, float t);
// Applies the option's volume again, once the display device is back after a loss.
void RestoreVolume();
// For tests: told of every volume SetVolume gives the player (null: nobody).
void SetVolumeListener(void (*listener)(float volume));

} // namespace Music

} // namespace Kelvane_lib
