// SoundManager: the game's sound effects by small integer index. Load turns a file name into an index
// (samples are shared by name), and the index is then played once or looped, stopped, re-pitched or
// placed in 3-D on one of the audio device's channels 0 to 23. Channels 19 to 23 serve only priority
// requests, and the music stream's channel is never taken.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

namespace SoundManager {

constexpr int kChannelCount = 24;
constexpr int kFirstPriorityChannel = 19;
// Most sounds and indices the fixed tables hold; Load refuses beyond with -1.
constexpr int kMaxSounds = 2560;
constexpr int kMaxIndices = 1706;

// Creates the 24 channels; after the description tables have preloaded their sounds.
void Init();
// Stops what the manager still plays, releases every sound and empties the tables.
void Shutdown();
// Once per frame with the music stream's channel handle (lStreamSystem::GetChannel), so that channel
// is left to the music.
void Update(uint32_t streamChannel);

// A new index for the file, sharing the sound of an earlier Load of the same name (in any case). A
// missing file gives an index that plays nothing; -1 only when the tables are full.
int Load(const char* name);
// Stops and frees the index and sets *index to -1; an index out of range or already free is ignored.
void Release(int* index);

// Index operations. A bad index (out of range or released) logs and does nothing.
bool Play(int index, bool priority);
bool PlayLooped(int index, bool priority);
void Stop(int index);
bool IsPlaying(int index);
void SetPitch(int index, uint32_t hertz);
void Set3D(int index, const lmVector3& position, const lmVector3& forward);

// Chooses a channel for the index and gives it to the index; *slot is its position in the table.
bool AllocChannel(int index, int* slot, bool priority);

// Makes the description loader's sound preload go through Load.
void SetPreloadHook();

} // namespace SoundManager

} // namespace Kelvane_lib
