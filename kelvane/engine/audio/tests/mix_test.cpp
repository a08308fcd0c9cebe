// Samples through the whole path: lAudio, the device, DirectSound and the mixer's capture output.
#include "audiotest.h"

#include "oggencode.h"

#include <cmath>
#include <memory>

using namespace Kelvane_lib;

namespace {

struct Mixing : testing::Test {
    void SetUp() override
    {
        TestDevice();
        StopAllChannels();
    }
    void TearDown() override { StopAllChannels(); }

    static uint32_t Play(lSound* sound, uint32_t flags = lAudioPlay_Loop, uint32_t channel = lAudioChannel_Any)
    {
        uint32_t h = 0;
        lAudio::Play(&h, sound, channel, flags);
        return h;
    }
};

} // namespace

TEST_F(Mixing, VolumeAndPanGiveTheExpectedLevelPerSide)
{
    // 441 Hz, whole cycles, so the looped sample is seamless.
    std::unique_ptr<lSound> sine(MakePcmSound(SineFrames(100, 20, 1, 20000), 44100));
    const uint32_t h = Play(sine.get());
    ASSERT_NE(h, lAudioChannel_Any);
    const double full = Rms(MixFrames(4000), 0);
    ASSERT_NEAR(full, 20000 / std::sqrt(2.0), 30);

    struct Case {
        float volume, pan;
        double left, right; // gains: 10^(hundredths of a decibel / 2000)
    };
    const Case cases[] = {
        {1.0f, 0.0f, 1, 1},
        {0.5f, 0.0f, 0.316228, 0.316228},          // -10 dB
        {0.5f, 0.25f, 0.017783, 0.316228},         // the left side loses 25 dB more
        {1.0f, -0.5f, 1, 0.003162},                // the right side loses 50 dB
        {0.25f, 1.0f, 0, 0.1},                     // -20 dB, hard right
        {0.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        lAudio::ChannelSetVolume(h, c.volume);
        lAudio::ChannelSetPan(h, c.pan);
        const std::vector<int16_t> out = MixFrames(4000);
        EXPECT_NEAR(Rms(out, 0) / full, c.left, 0.002) << c.volume << " " << c.pan;
        EXPECT_NEAR(Rms(out, 1) / full, c.right, 0.002) << c.volume << " " << c.pan;
    }
}

TEST_F(Mixing, FrequencyChangesThePitch)
{
    // 100 Hz at the sample's own rate.
    std::unique_ptr<lSound> sine(MakePcmSound(SineFrames(441, 10, 1, 15000), 44100));
    const uint32_t h = Play(sine.get());
    struct Case {
        uint32_t hertz;
        int changes; // sign changes in a second: two per cycle
    };
    for (const Case& c : {Case{44100, 200}, Case{66150, 300}, Case{22050, 100}}) {
        lAudio::ChannelSetFrequency(h, c.hertz);
        EXPECT_EQ(TestDevice()->ChannelGetFrequency(h), c.hertz);
        EXPECT_NEAR(SignChanges(MixFrames(44100), 0), c.changes, 2) << c.hertz;
    }
}

TEST_F(Mixing, OneShotsEndAndEightBitSilenceIsSilent)
{
    std::unique_ptr<lSound> eight(MakeSound(lSound_MakeFormat(lSoundEncoding_PcmInteger, 8, 8, 1), 44100,
                                            std::vector<uint8_t>(1000, 0x80)));
    std::unique_ptr<lSound> tone(MakePcmSound(std::vector<int16_t>(500, 3000), 44100));
    const uint32_t quiet = Play(eight.get(), 0);
    const uint32_t once = Play(tone.get(), 0);
    const std::vector<int16_t> out = MixFrames(2000);
    EXPECT_EQ(out[2 * 10], 3000);
    EXPECT_EQ(out[2 * 499 + 1], 3000);
    EXPECT_EQ(out[2 * 600], 0); // the tone is over; the 8-bit buffer adds nothing
    EXPECT_FALSE(lAudio::ChannelIsPlaying(once));
    EXPECT_FALSE(lAudio::ChannelIsPlaying(quiet));
}

TEST_F(Mixing, VagAdpcmIsDecodedAndOtherEncodingsAreRefused)
{
    // Filter 0, shift 0: every nibble 1 decodes to 4096. Three blocks, the last flagged as the end.
    std::vector<uint8_t> blocks(48, 0x11);
    for (int b = 0; b < 3; ++b) {
        blocks[16 * b] = 0x00;
        blocks[16 * b + 1] = b == 2 ? 0x01 : 0x00;
    }
    std::unique_ptr<lSound> vag(MakeSound(0x01040408, 44100, blocks));
    const uint32_t h = Play(vag.get(), 0);
    ASSERT_NE(h, lAudioChannel_Any);
    const std::vector<int16_t> out = MixFrames(200);
    EXPECT_EQ(out[0], 4096);
    EXPECT_EQ(out[2 * 83 + 1], 4096); // the last of 84 decoded frames
    EXPECT_EQ(out[2 * 84], 0);

    std::unique_ptr<lSound> ima(MakeSound(0x01040409, 22050, std::vector<uint8_t>(256, 0x77)));
    uint32_t refused = 0;
    EXPECT_EQ(Logged([&] { lAudio::Play(&refused, ima.get(), lAudioChannel_Any, 0); }),
              "DX8     : Play: Unsupported sample data (encoding 9)\n");
    EXPECT_EQ(refused, lAudioChannel_Any);

    std::unique_ptr<lSound> wide(MakeSound(0x02181801, 44100, std::vector<uint8_t>(600, 1))); // 24-bit PCM
    EXPECT_EQ(Logged([&] { lAudio::Play(&refused, wide.get(), lAudioChannel_Any, 0); }),
              "DS8     : Play::CreateSoundBuffer: The specified WAVE format is not supported\n");
    EXPECT_EQ(refused, lAudioChannel_Any);
}

TEST_F(Mixing, ASampleOnAStreamingChannelEndsTheStreaming)
{
    CountingStream stream(0x01101001, 44100, 1u << 30);
    uint32_t h = 0;
    lAudio::PlayStream(&h, &stream, lAudioChannel_Any, lAudioPlay_Prebuffer);
    ASSERT_NE(h, lAudioChannel_Any);
    const int streaming = TestDevice()->StreamingChannels();
    std::unique_ptr<lSound> tone(MakePcmSound(std::vector<int16_t>(100000, 1234), 44100));
    ASSERT_EQ(Play(tone.get(), 0, h), h);
    EXPECT_EQ(TestDevice()->StreamingChannels(), streaming - 1);
    // Refills would have written the stream's counting values over the sample.
    const std::vector<int16_t> out = MixFrames(60000);
    EXPECT_EQ(out[2 * 59999], 1234);
}
