// VAG ADPCM (16-byte blocks of 28 four-bit samples) decoded to 16-bit PCM, so the mixer never plays
// encoded data as if it were samples. Several channels are interleaved in 512-byte pieces.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

constexpr uint32_t lPsAdpcm_Interleave = 512;

// Bytes of 16-bit PCM that `size` bytes of data give; whole blocks of every channel only.
uint64_t lPsAdpcm_DecodedSize(uint32_t size, uint32_t channels);
// Writes lPsAdpcm_DecodedSize bytes of interleaved little-endian samples to out.
void lPsAdpcm_Decode(const uint8_t* data, uint32_t size, uint32_t channels, uint8_t* out);

} // namespace Kelvane_lib
