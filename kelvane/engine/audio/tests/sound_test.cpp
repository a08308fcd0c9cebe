// lSound: ownership of the data and the cut after the end block of VAG ADPCM.
#include "kelvane/audio/lsound.h"
#include "kelvane/platform/lmemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Kelvane_lib;

namespace {

int LiveAllocations()
{
    lMemStats stats;
    lPlatform_MemStatsGet(&stats);
    return stats.liveAllocs;
}

uint8_t* Copy(const std::vector<uint8_t>& bytes)
{
    auto* data = static_cast<uint8_t*>(lPlatform_MemAlloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

} // namespace

TEST(Sound, ReleaseFreesOnlyOwnedData)
{
    const int before = LiveAllocations();
    {
        lSound owned;
        owned.Set(0x01101001, 22050, Copy(std::vector<uint8_t>(64)), 64, 0);
        EXPECT_EQ(LiveAllocations(), before + 1);
        owned.Release();
        EXPECT_EQ(LiveAllocations(), before);
        EXPECT_EQ(owned.GetData(), nullptr);
        EXPECT_EQ(owned.GetSize(), 0u);
        EXPECT_EQ(owned.GetFormat(), 0u);
        EXPECT_EQ(owned.GetFrequency(), 0u);
    }
    uint8_t* kept = Copy(std::vector<uint8_t>(64, 7));
    {
        lSound borrowed;
        borrowed.Set(0x01101001, 22050, kept, 64, lSoundFlag_NotOwned);
        borrowed.Release();
        EXPECT_EQ(borrowed.m_uFlags, uint32_t(lSoundFlag_NotOwned)); // the flags stay
    }
    EXPECT_EQ(kept[63], 7);
    EXPECT_EQ(LiveAllocations(), before + 1);
    lPlatform_MemFree(kept);

    // Set releases what the sound held before; the destructor releases the last data.
    {
        lSound sound;
        sound.Set(0x01101001, 22050, Copy(std::vector<uint8_t>(8)), 8, 0);
        sound.Set(0x01101001, 22050, Copy(std::vector<uint8_t>(8)), 8, 0);
        EXPECT_EQ(LiveAllocations(), before + 1);
    }
    EXPECT_EQ(LiveAllocations(), before);
}

TEST(Sound, FormatWordFields)
{
    const uint32_t format = lSound_MakeFormat(lSoundEncoding_PcmInteger, 16, 12, 2);
    EXPECT_EQ(format, 0x020C1001u);
    EXPECT_EQ(lSound::GetFormatEncoding(format), 1u);
    EXPECT_EQ(lSound::GetFormatBits(format), 12u);
    EXPECT_EQ(lSound::GetFormatChannels(format), 2u);
}

TEST(Sound, VagDataEndsWithItsEndBlock)
{
    struct Case {
        const char* name;
        uint32_t size;
        int endBlock; // block whose flag byte carries the end bit, -1 for none
        uint32_t expectedSize;
    };
    const Case cases[] = {
        {"end in the third block", 80, 2, 48},
        {"end in the first block", 32, 0, 16},
        {"no end block", 64, -1, 64},
        {"end only in a partial last block", 40, 2, 40}, // bytes 32..39 are not a whole block
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size, 0);
        for (uint32_t b = 0; b * 16 + 1 < c.size; ++b)
            bytes[b * 16 + 1] = 0x04; // every block starts a loop
        if (c.endBlock >= 0)
            bytes[size_t(c.endBlock) * 16 + 1] = 0x05;
        lSound sound;
        sound.Set(0x01040408, 44100, Copy(bytes), c.size, 0);
        EXPECT_EQ(sound.GetSize(), c.expectedSize) << c.name;
        if (c.endBlock >= 0 && c.expectedSize < c.size) {
            EXPECT_EQ(sound.GetData()[c.endBlock * 16 + 1], 0x01) << c.name; // loop bit cleared, end kept
        }
        EXPECT_EQ(sound.GetData()[17], 0x04) << c.name; // other blocks keep their flags
    }

    // Other encodings keep their size.
    lSound pcm;
    pcm.Set(0x01101001, 44100, Copy(std::vector<uint8_t>(32, 0x01)), 32, 0);
    EXPECT_EQ(pcm.GetSize(), 32u);
}
