/*
 * Turns 4-bit ADPCM blocks into 16-bit PCM. The size query and the decoder take their block count
 * from the same helper, so a buffer of the reported size is exactly what decoding fills. Channels
 * are decoded one after another, because each sample is predicted from the two before it in its
 * own channel, and are written straight to their interleaved places.
 */
#include "lpsadpcm.h"

#include <algorithm>

namespace Kelvane_lib {

namespace {

constexpr uint32_t kBlock = 16;
constexpr uint32_t kSamplesPerBlock = 28;
constexpr uint32_t kBlocksPerPiece = lPsAdpcm_Interleave / kBlock;

// Prediction filters in 1/64 units; a filter number past the table uses the last one.
constexpr int kFilter[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

uint64_t BlocksPerChannel(uint32_t size, uint32_t channels)
{
    const uint64_t group = uint64_t(lPsAdpcm_Interleave) * channels;
    const uint64_t whole = size / group;
    const uint64_t rest = size % group;
    const uint64_t lastChannelStart = uint64_t(channels - 1) * lPsAdpcm_Interleave;
    // 1600 bytes of stereo hold one whole group of 1024; of the 576 left, 64 reach the last
    // channel, so each channel has 32 + 4 = 36 blocks.
    const uint64_t tail = rest > lastChannelStart ? (rest - lastChannelStart) / kBlock : 0;
    return whole * kBlocksPerPiece + std::min<uint64_t>(tail, kBlocksPerPiece);
}

} // namespace

uint64_t lPsAdpcm_DecodedSize(uint32_t size, uint32_t channels)
{
    if (channels == 0)
        return 0;
    return BlocksPerChannel(size, channels) * kSamplesPerBlock * 2 * channels;
}

void lPsAdpcm_Decode(const uint8_t* data, uint32_t size, uint32_t channels, uint8_t* out)
{
    if (channels == 0)
        return;
    const uint64_t blocks = BlocksPerChannel(size, channels);
    const uint64_t frameBytes = 2ull * channels;
    for (uint32_t c = 0; c < channels; ++c) {
        // The history runs on across blocks and pieces; resetting it there would break the
        // prediction.
        int history1 = 0, history2 = 0;
        for (uint64_t b = 0; b < blocks; ++b) {
            const uint8_t* block = data + (b / kBlocksPerPiece) * lPsAdpcm_Interleave * channels +
                                   uint64_t(c) * lPsAdpcm_Interleave + (b % kBlocksPerPiece) * kBlock;
            const int shift = std::min(block[0] & 0x0F, 12);
            const int* filter = kFilter[std::min(block[0] >> 4, 4)];
            uint8_t* dst = out + b * kSamplesPerBlock * frameBytes + 2ull * c;
            for (uint32_t k = 0; k < kSamplesPerBlock; ++k) {
                const int nibble = (block[2 + k / 2] >> ((k & 1) * 4)) & 0x0F;
                // Moving the nibble to the top of 16 bits gives it its sign: 9 with shift 4 is
                // -28672 >> 4 = -1792.
                const int scaled = int(int16_t(uint16_t(nibble << 12))) >> shift;
                int sample = scaled + (history1 * filter[0] + history2 * filter[1] + 32) / 64;
                sample = std::clamp(sample, -32768, 32767);
                history2 = history1;
                history1 = sample;
                dst[0] = uint8_t(sample & 0xFF);
                dst[1] = uint8_t((sample >> 8) & 0xFF);
                dst += frameBytes;
            }
        }
    }
}

} // namespace Kelvane_lib
