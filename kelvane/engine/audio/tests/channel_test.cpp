// Channel handles, choice of a channel, stealing and the stored channel settings.
#include "audiotest.h"

#include <cmath>
#include <memory>

using namespace Kelvane_lib;
using lAudioPC_Private::DirectSoundDevice;

namespace {

// The device is shared, so each test begins and ends with all channels stopped. The sample is 256
// frames at 22050 Hz, about 12 ms, short enough to run out or loop several times in a small mix.
struct Channels : testing::Test {
    void SetUp() override
    {
        device = TestDevice();
        ASSERT_NE(device, nullptr);
        StopAllChannels();
        sample.reset(MakePcmSound(std::vector<int16_t>(256, 1000), 22050));
    }
    // Runs before the fixture's members are destroyed, so no channel is still playing the sample
    // when it is freed.
    void TearDown() override { StopAllChannels(); }

    // Looping is just the default: with flags of 0 the sample plays once. The result is
    // lAudioChannel_Any when the device refuses.
    uint32_t PlayLooped(uint32_t channel = lAudioChannel_Any, uint32_t flags = lAudioPlay_Loop)
    {
        uint32_t handle = 0;
        lAudio::Play(&handle, sample.get(), channel, flags);
        return handle;
    }

    uint32_t HandleOfDeviceChannel(int i)
    {
        uint32_t handle = 0;
        lAudio::GetChannel(&handle, device->ChannelAt(i).m_iLogicalIndex);
        return handle;
    }

    DirectSoundDevice* device = nullptr;
    std::unique_ptr<lSound> sample;
};

} // namespace

TEST_F(Channels, TheTestDeviceHasSixtyFourSoftwareChannels)
{
    EXPECT_EQ(device->ChannelCount(), 64);
    EXPECT_EQ(device->HardwareChannels(), 0);
    EXPECT_EQ(device->SoftwareChannels(), 64);
}

TEST_F(Channels, AHandleIsTheReuseCountAboveTheLogicalIndex)
{
    // Reuse counts depend on what was played before, so the new handle is compared with this one
    // and not with a fixed value. With index 5, a count going from 2 to 3 turns 0x2005 into
    // 0x3005.
    const uint32_t before = HandleOfDeviceChannel(0);
    const uint32_t h = PlayLooped();
    EXPECT_EQ(h & 0xFFF, before & 0xFFF); // the first free channel
    EXPECT_EQ(h >> 12, (before >> 12) + 1);
    EXPECT_EQ(HandleOfDeviceChannel(0), h);
    EXPECT_TRUE(lAudio::ChannelIsPlaying(h));

    uint32_t none = 0;
    // 4095 is the highest index that fits in 12 bits, and no channel is expected there.
    lAudio::GetChannel(&none, 4095);
    EXPECT_EQ(none, lAudioChannel_Any);
}

TEST_F(Channels, RefusedHandlesLogWhyAndDoNothing)
{
    // Read before the channel is taken. The play below raises the reuse count, so this handle
    // still names the channel but with an old count.
    const uint32_t stale = HandleOfDeviceChannel(0);
    const uint32_t h = PlayLooped(); // takes channel 0 afresh
    ASSERT_NE(h, stale);
    struct Case {
        uint32_t handle;
        const char* text;
    };
    const Case cases[] = {
        {stale, "DX8     : ChannelStop: Channel has been reused\n"},
        {lAudioChannel_Any, "DX8     : ChannelStop: Invalid channel specified\n"},
        {4000, "DX8     : ChannelStop: Invalid channel specified\n"}, // beyond the table
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Logged([&] { lAudio::ChannelStop(c.handle); }), c.text);
        // The stale handle names the channel h plays on, so acting on it would stop this sound.
        EXPECT_TRUE(lAudio::ChannelIsPlaying(h));
    }
    EXPECT_EQ(Logged([&] { EXPECT_EQ(device->ChannelGetVolume(stale), 0.0f); }),
              "DX8     : ChannelGetVolume: Channel has been reused\n");
    // Started at 0 to show that a refused play really writes lAudioChannel_Any.
    uint32_t out = 0;
    EXPECT_EQ(Logged([&] { lAudio::Play(&out, sample.get(), stale, 0); }), "DX8     : Play: Channel has been reused\n");
    EXPECT_EQ(out, lAudioChannel_Any);
    EXPECT_EQ(Logged([&] { lAudio::Play(&out, nullptr, h, 0); }), "DX8     : Play: Invalid sound buffer\n");
}

TEST_F(Channels, AChannelOfAnotherDeviceIsNotThisDevicesChannel)
{
    lAudioPC_Private::DirectSoundDriver driver;
    // CreateDevice accepts an output index only after the outputs have been listed.
    driver.GetOutputs(nullptr);
    lAudioDevice* other = nullptr;
    Logged([&] { other = driver.CreateDevice(0, nullptr); });
    ASSERT_NE(other, nullptr);
    uint32_t foreign = 0;
    other->GetChannel(&foreign, static_cast<DirectSoundDevice*>(other)->ChannelAt(0).m_iLogicalIndex);
    ASSERT_NE(foreign, lAudioChannel_Any);
    // The handle is well formed and current, but its channel belongs to the other device, so the
    // shared one must refuse it.
    EXPECT_EQ(Logged([&] { lAudio::ChannelPause(foreign); }), "DX8     : ChannelPause: Invalid channel specified\n");
    Logged([&] { other->Destroy(); });
    delete other;
}

TEST_F(Channels, WhenAllPlayTheOldestIsStolenUnlessNeverSteal)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < device->ChannelCount(); ++i)
        handles.push_back(PlayLooped());
    for (uint32_t h : handles)
        ASSERT_TRUE(lAudio::ChannelIsPlaying(h));

    EXPECT_EQ(PlayLooped(lAudioChannel_Any, lAudioPlay_Loop | lAudioPlay_NeverSteal), lAudioChannel_Any);
    for (uint32_t h : handles)
        EXPECT_TRUE(lAudio::ChannelIsPlaying(h)); // nothing was stopped

    // The channels were filled in order, so handles[0] is the oldest. Being stolen raises its
    // reuse count, which makes the old handle stale.
    const uint32_t stolen = PlayLooped();
    EXPECT_EQ(stolen & 0xFFF, handles[0] & 0xFFF);
    EXPECT_EQ(Logged([&] { lAudio::ChannelIsPlaying(handles[0]); }),
              "DX8     : ChannelIsPlaying: Channel has been reused\n");
    // The next oldest goes next.
    EXPECT_EQ(PlayLooped() & 0xFFF, handles[1] & 0xFFF);
}

// The refusal has to come before a channel is chosen: stealing first would silence a sound and
// gain nothing.
TEST_F(Channels, ASoundTheDeviceCannotPlayLeavesEveryPlayingSoundAsItWas)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < device->ChannelCount(); ++i)
        handles.push_back(PlayLooped());
    // The low byte of the format word is the encoding, here 9, which the log lines below report.
    std::unique_ptr<lSound> ima(MakeSound(0x01040409, 22050, std::vector<uint8_t>(256, 0x77)));
    CountingStream imaStream(0x01040409, 22050, 1000);
    // With every channel busy the oldest would be stolen; a handle names a channel that plays.
    for (uint32_t target : {lAudioChannel_Any, handles[5]}) {
        uint32_t out = 0;
        EXPECT_EQ(Logged([&] { lAudio::Play(&out, ima.get(), target, 0); }),
                  "DX8     : Play: Unsupported sample data (encoding 9)\n");
        EXPECT_EQ(out, lAudioChannel_Any);
        EXPECT_EQ(Logged([&] { lAudio::PlayStream(&out, &imaStream, target, lAudioPlay_Prebuffer); }),
                  "DX8     : PlayStream: Unsupported stream data (encoding 9)\n");
        EXPECT_EQ(out, lAudioChannel_Any);
        for (int i = 0; i < device->ChannelCount(); ++i) {
            EXPECT_EQ(HandleOfDeviceChannel(i), handles[i]) << i; // no channel taken afresh
            EXPECT_TRUE(lAudio::ChannelIsPlaying(handles[i])) << i;
        }
    }
}

TEST_F(Channels, PausedAndFinishedChannelsAreFree)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < device->ChannelCount(); ++i)
        handles.push_back(PlayLooped());
    // Apart from this one every channel is busy, so the next play must land here if a pause frees
    // it.
    lAudio::ChannelPause(handles[40]);
    EXPECT_FALSE(lAudio::ChannelIsPlaying(handles[40]));
    EXPECT_EQ(PlayLooped() & 0xFFF, handles[40] & 0xFFF);

    // A one-shot that ran to its end frees its channel too.
    StopAllChannels();
    const uint32_t once = PlayLooped(lAudioChannel_Any, 0);
    // The other 63 channels are filled with loops, so the ended one-shot leaves the one free place
    // for the last play.
    for (int i = 1; i < device->ChannelCount(); ++i)
        PlayLooped();
    MixFrames(1000); // 256 frames at 22050 Hz end within 512 output frames
    EXPECT_FALSE(lAudio::ChannelIsPlaying(once));
    EXPECT_EQ(PlayLooped() & 0xFFF, once & 0xFFF);
}

TEST_F(Channels, PrepareSetsUpWithoutStartingAndResumeKeepsTheLoopSetting)
{
    const uint32_t h = PlayLooped(lAudioChannel_Any, lAudioPlay_Loop | lAudioPlay_Prepare);
    ASSERT_NE(h, lAudioChannel_Any);
    EXPECT_FALSE(lAudio::ChannelIsPlaying(h));
    // Resume takes no flags, so the loop setting must have been kept from Play.
    lAudio::ChannelResume(h);
    EXPECT_TRUE(lAudio::ChannelIsPlaying(h));
    MixFrames(4000); // far past the 256-frame sample: it loops
    EXPECT_TRUE(lAudio::ChannelIsPlaying(h));
    lAudio::ChannelStop(h);
    EXPECT_FALSE(lAudio::ChannelIsPlaying(h));
}

TEST_F(Channels, VolumeGoesThroughTheAttenuationTable)
{
    const int32_t* table = lAudioPC_Private::VolumeTable();
    EXPECT_EQ(table[0], -10000);
    // Entry j is 1000 * log2(j / 32) in hundredths of a decibel, so halving the volume costs 10
    // dB. Entry 0 has no logarithm and is fixed at -10000.
    for (int j = 1; j <= 32; ++j)
        EXPECT_EQ(table[j], std::lround(1000.0 * std::log2(j / 32.0))) << j;
    struct Case {
        float volume;
        int32_t attenuation;
        float stored;
    };
    // The volume is scaled to 32 steps and cut down to a whole index: 0.5 gives entry 16 and
    // -1000, 0.04 gives 1.28, entry 1 and -5000, while 0.03 gives 0.96, entry 0 and -10000. The
    // stored value is clamped to 0..1 but not rounded to a step.
    const Case cases[] = {
        {0.5f, -1000, 0.5f}, {0.03f, -10000, 0.03f}, {2.0f, 0, 1.0f},       {1.0f, 0, 1.0f},
        {0.0f, -10000, 0.0f}, {-1.0f, -10000, 0.0f}, {0.04f, -5000, 0.04f}, {0.97f, -46, 0.97f},
    };
    const uint32_t h = HandleOfDeviceChannel(3);
    for (const Case& c : cases) {
        EXPECT_EQ(lAudioPC_Private::VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
        lAudio::ChannelSetVolume(h, c.volume); // stored even without a buffer
        EXPECT_EQ(device->ChannelGetVolume(h), c.stored) << c.volume;
    }
}

TEST_F(Channels, PanIsStoredInHundredthsAndClamped)
{
    const uint32_t h = HandleOfDeviceChannel(2);
    struct Case {
        float pan, back;
    };
    for (const Case& c : {Case{-0.25f, -0.25f}, Case{0.0f, 0.0f}, Case{0.5f, 0.5f}, Case{2.0f, 1.0f}, Case{-3.0f, -1.0f}}) {
        lAudio::ChannelSetPan(h, c.pan);
        // Pan is held as an integer from -10000 to 10000, so -0.25 becomes -2500 and is scaled
        // back on reading; the comparison therefore allows for float rounding.
        EXPECT_FLOAT_EQ(device->ChannelGetPan(h), c.back) << c.pan;
    }
    // The last case set -3.0, which was clamped to -1.0.
    EXPECT_EQ(device->ChannelAt(2).m_iPan, -10000);
}

TEST_F(Channels, AHandleKeepsTheChannelSettingsAndAnyFreeChannelResetsThem)
{
    const uint32_t h = PlayLooped();
    lAudio::ChannelSetVolume(h, 0.5f);
    lAudio::ChannelSetPan(h, -0.5f);
    // Differs from the sample's 22050, so falling back to the sound's own rate will show.
    lAudio::ChannelSetFrequency(h, 11025);
    const uint32_t again = PlayLooped(h);
    EXPECT_EQ(again, h); // same reuse count
    EXPECT_EQ(device->ChannelGetVolume(h), 0.5f);
    EXPECT_FLOAT_EQ(device->ChannelGetPan(h), -0.5f);
    EXPECT_EQ(device->ChannelGetFrequency(h), 22050u); // a frequency belongs to the old buffer only

    lAudio::ChannelStop(h);
    const uint32_t fresh = PlayLooped(); // channel 0 is free again and taken anew
    EXPECT_EQ(fresh & 0xFFF, h & 0xFFF);
    EXPECT_EQ(device->ChannelGetVolume(fresh), 1.0f);
    EXPECT_EQ(device->ChannelGetPan(fresh), 0.0f);
}
