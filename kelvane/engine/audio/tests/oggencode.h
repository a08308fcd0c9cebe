// Ogg Vorbis files made in the test itself with libvorbisenc, so no audio file is kept in the tree.
#pragma once

#include <cstdint>
#include <vector>

// Encodes interleaved 16-bit samples; the decoded length equals the input length.
std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int channels, int rate, float quality = 0.4f);

// A sine of whole cycles: `cycles` periods of `period` frames at the given amplitude, in every channel.
std::vector<int16_t> SineFrames(int period, int cycles, int channels, double amplitude);
