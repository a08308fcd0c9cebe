// VAG ADPCM decoding: shifts, prediction filters, channel interleave and partial blocks.
#include "lpsadpcm.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kelvane_lib;

namespace {

// One block: header byte (filter << 4 | shift), flags, and 28 nibbles, low nibble first.
std::vector<uint8_t> Block(int filter, int shift, const std::vector<int>& nibbles)
{
    std::vector<uint8_t> b(16, 0);
    b[0] = uint8_t(filter << 4 | shift);
    for (size_t k = 0; k < 28; ++k) {
        const int n = nibbles[k % nibbles.size()] & 0xF;
        b[2 + k / 2] |= uint8_t(n << ((k & 1) * 4));
    }
    return b;
}

std::vector<int16_t> Decode(const std::vector<uint8_t>& data, uint32_t channels)
{
    const uint64_t bytes = lPsAdpcm_DecodedSize(uint32_t(data.size()), channels);
    std::vector<uint8_t> out(bytes);
    lPsAdpcm_Decode(data.data(), uint32_t(data.size()), channels, out.data());
    std::vector<int16_t> samples(bytes / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(out[2 * i] | out[2 * i + 1] << 8);
    return samples;
}

} // namespace

TEST(PsAdpcm, DecodedSizeCountsWholeBlocksOfEveryChannel)
{
    struct Case {
        uint32_t size, channels;
        uint64_t bytes;
    };
    for (const Case& c : {Case{16, 1, 56}, Case{47, 1, 112}, Case{0, 1, 0}, Case{1024, 2, 2 * 32 * 56},
                          Case{1024 + 528, 2, 2 * 33 * 56}, // the second channel's piece has one block
                          Case{1024 + 512, 2, 2 * 32 * 56}, // only the first channel's piece is there
                          Case{100, 0, 0}}) {
        EXPECT_EQ(lPsAdpcm_DecodedSize(c.size, c.channels), c.bytes) << c.size << " " << c.channels;
    }
}

TEST(PsAdpcm, ShiftScalesAndFiltersPredict)
{
    // Filter 0: the sample is the nibble as the top four bits, shifted right.
    std::vector<int16_t> s = Decode(Block(0, 0, {1, 15, 7, 8}), 1);
    ASSERT_EQ(s.size(), 28u);
    EXPECT_EQ(s[0], 4096);
    EXPECT_EQ(s[1], -4096);
    EXPECT_EQ(s[2], 28672);
    EXPECT_EQ(s[3], -32768);
    s = Decode(Block(0, 4, {1}), 1);
    EXPECT_EQ(s[0], 256);

    // Filter 1 adds 60/64 of the previous sample: a constant input settles towards 16 times itself.
    s = Decode(Block(1, 8, {1}), 1);
    EXPECT_EQ(s[0], 16);
    EXPECT_EQ(s[1], 16 + (16 * 60 + 32) / 64);
    EXPECT_GT(s[27], s[1]);
    // History carries over into the next block; a shift past 12 acts as 12.
    std::vector<uint8_t> two = Block(0, 0, {7});
    const std::vector<uint8_t> second = Block(1, 15, {1});
    two.insert(two.end(), second.begin(), second.end());
    s = Decode(two, 1);
    EXPECT_EQ(s[28], 1 + (28672 * 60 + 32) / 64);
    // Large predictions clamp instead of wrapping; a filter past the table acts as the last one.
    s = Decode(Block(4, 0, {7}), 1);
    EXPECT_EQ(s[1], 32767);
    EXPECT_EQ(Decode(Block(9, 0, {7}), 1), s);
}

TEST(PsAdpcm, ChannelsInterleaveIn512BytePieces)
{
    std::vector<uint8_t> data;
    for (int piece = 0; piece < 2; ++piece)
        for (int channel = 0; channel < 2; ++channel)
            for (int b = 0; b < 32; ++b) {
                const std::vector<uint8_t> block = Block(0, 0, {channel == 0 ? 1 : 2});
                data.insert(data.end(), block.begin(), block.end());
            }
    const std::vector<int16_t> s = Decode(data, 2);
    ASSERT_EQ(s.size(), size_t(2 * 64 * 28));
    for (size_t frame = 0; frame < s.size() / 2; frame += 97) {
        EXPECT_EQ(s[2 * frame], 4096) << frame;
        EXPECT_EQ(s[2 * frame + 1], 8192) << frame;
    }
}
