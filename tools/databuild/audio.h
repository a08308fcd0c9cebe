// The sounds of the data set: effects as 16-bit mono PCM wave files at 22050 Hz, and the two music
// loops as Ogg Vorbis, all synthesised from oscillators, noise and envelopes.
#pragma once

#include "dataset.h"

#include <cstdint>
#include <vector>

namespace databuild {

constexpr int kSampleRate = 22050;

// RIFF "WAVE" with "fmt " (PCM, mono, 16 bits) and then "data".
Bytes WriteWav(const std::vector<int16_t>& samples, int rate);

void AddSounds(DataSet& data);
void AddMusic(DataSet& data);

} // namespace databuild
