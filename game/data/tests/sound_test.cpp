// Sound on its own: what it tells the caller when the device will not play it where it was asked to.
#include "sound.h"

#include "capturedaudio.h"
#include "memory_stream.h"
#include "tempdir.h"

#include "kelvane/audio/lsound.h"

#include <gtest/gtest.h>

#include <string>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

namespace {

// Channels are stopped on both sides of a test, so sounds left by an earlier one cannot disturb
// the count of playing channels. The device is requested before anything is stopped on it.
struct SoundTest : testing::Test {
    void SetUp() override
    {
        CapturedAudioDevice();
        StopDeviceChannels();
    }
    void TearDown() override { StopDeviceChannels(); }
};

TEST_F(SoundTest, ChannelsThatCannotBeUsedAreRefusedWithTheirMessage)
{
    MemoryStream stream(WaveFile(256, 22050));
    Sound sound(&stream, "beep.wav");
    ASSERT_NE(sound.GetSample(), nullptr);
    EXPECT_STREQ(sound.GetName().CStr(), "beep.wav");

    // A handle whose channel has since been given to another sound.
    const uint32_t stale = DeviceChannel(0);
    uint32_t other = lAudioChannel_Any;
    lAudio::Play(&other, sound.GetSample(), lAudioChannel_Any, 0);
    // If the device handed out the same handle again, it would not be stale and the stale cases
    // would test nothing, so the test ends here.
    ASSERT_NE(other, stale);

    struct Case {
        const char* what;
        // SetPitch and Set3D have no result to check, so their lambdas return false to fit this
        // signature; for them only the message counts.
        bool (*call)(Sound&, uint32_t);
        uint32_t channel;
        const char* message;
    } const cases[] = {
        {"play, stale", [](Sound& s, uint32_t h) { return s.Play(h); }, stale,
         "Sound::Play Error - Invalid channel returned\n"},
        {"looped, stale", [](Sound& s, uint32_t h) { return s.PlayLooped(h); }, stale,
         "Sound::PlayLooped Error - Invalid channel returned\n"},
        {"play, none", [](Sound& s, uint32_t h) { return s.Play(h); }, lAudioChannel_Any,
         "Sound::Play Error - Invalid channel passed\n"},
        {"looped, none", [](Sound& s, uint32_t h) { return s.PlayLooped(h); }, lAudioChannel_Any,
         "Sound::PlayLooped Error - Invalid channel passed\n"},
        {"pitch, none", [](Sound& s, uint32_t h) { s.SetPitch(h, 1000); return false; }, lAudioChannel_Any,
         "Sound::SetPitch Error - Invalid channel passed\n"},
        {"3d, none", [](Sound& s, uint32_t h) { s.Set3D(h, lmVector3(1, 0, 0), lmVector3(0, 0, 1)); return false; },
         lAudioChannel_Any, "Sound::Set3D Error - Invalid channel passed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = CapturedOutput([&] { EXPECT_FALSE(c.call(sound, c.channel)); });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    // The refused plays must leave nothing running, so the count stays at the one sound started
    // through lAudio::Play.
    EXPECT_EQ(PlayingChannels(64).size(), 1u) << "only the sound played straight on the device";

    // Without a sample nothing is played and nothing is said.
    Sound silent(nullptr, "none.wav");
    EXPECT_EQ(silent.GetSample(), nullptr);
    // The Any channel draws a message from a sound that has a sample. An empty log here means the
    // missing sample is noticed before the channel is checked.
    const std::string log = CapturedOutput([&] {
        EXPECT_FALSE(silent.Play(DeviceChannel(1)));
        EXPECT_FALSE(silent.PlayLooped(lAudioChannel_Any));
        silent.SetPitch(lAudioChannel_Any, 1000);
        silent.Set3D(lAudioChannel_Any, lmVector3(1, 0, 0), lmVector3(0, 0, 1));
    });
    EXPECT_EQ(log, "");
}

} // namespace
