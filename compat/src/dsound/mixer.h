// The software mixer behind every DirectSound buffer. One lock guards the voices and the output; the SDL
// audio thread takes it once per period, the game thread for the length of one buffer call.
#pragma once

#include "compat/dsound.h"

#include <cstdint>
#include <vector>

namespace compat::dsound {

// The mixer's view of one secondary buffer. Every field is read and written under MixerLock.
struct Voice {
    std::vector<uint8_t> data; // whole frames only
    uint32_t frames = 0;
    int channels = 1;
    int bits = 16;
    int align = 2;
    DWORD baseRate = 0;
    DWORD rate = 0;
    uint64_t step = 0; // source frames per output frame, 32.32 fixed point
    uint64_t pos = 0;  // play position in frames, 32.32 fixed point
    bool playing = false;
    bool looping = false;
    LONG volume = 0; // hundredths of a decibel
    LONG pan = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;

    uint32_t Frame() const { return static_cast<uint32_t>(pos >> 32); }
};

// Holds the mixer lock. On the null output it first moves every playing voice on by the time that passed.
class MixerLock {
public:
    MixerLock();
    ~MixerLock();
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;
};

// Under MixerLock.
void AddVoice(Voice* voice);
void RemoveVoice(Voice* voice);
void SetVoiceRate(Voice& voice, DWORD rate);
void SetVoiceLevels(Voice& voice, LONG volume, LONG pan);
// Source frames the output has already taken beyond the play cursor.
uint32_t LeadFrames(const Voice& voice);

// Counted: the first DirectSound object opens the output, the last one closes it. Not under MixerLock.
void OpenOutput();
void CloseOutput();

DWORD ReportedHardwareBuffers();

// PCM that the mixer plays: tag 1, one or two channels, 8 or 16 bits, a consistent block align, a rate
// the buffers accept.
bool IsMixablePcm(const WAVEFORMATEX* format);

} // namespace compat::dsound
