// The audio layer before and without a device: every call quietly does nothing.
#include "kelvane/audio/laudio.h"
#include "kelvane/audio/lsound.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

TEST(AudioWithoutDevice, CallsDoNothingAndHandlesAreNone)
{
    lSound sound;
    uint32_t out = 0;
    lAudio::Play(&out, &sound, lAudioChannel_Any, 0);
    EXPECT_EQ(out, lAudioChannel_Any);
    out = 0;
    lAudio::PlayStream(&out, nullptr, lAudioChannel_Any, 0);
    EXPECT_EQ(out, lAudioChannel_Any);
    out = 0;
    lAudio::GetChannel(&out, 0);
    EXPECT_EQ(out, lAudioChannel_Any);
    EXPECT_FALSE(lAudio::ChannelIsPlaying(0));
    lAudio::ChannelStop(0);
    lAudio::ChannelSetVolume(0, 0.5f);
    lAudio::Update();

    testing::internal::CaptureStdout();
    lAudio::Init();
    lAudio::Init();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("AUDIO   : Initialising audio\nAUDIO   : Driver: DirectSound8\nAUDIO   :   0: ", 0), 0u) << log;
    EXPECT_NE(log.find("AUDIO   : Init: Already initialised\n"), std::string::npos) << log;

    // A driver that is not there makes no device, so there is still none.
    testing::internal::CaptureStdout();
    EXPECT_EQ(lAudio::DeviceCreate(5, 0, nullptr), nullptr);
    testing::internal::GetCapturedStdout();
    lAudio::Play(&out, &sound, lAudioChannel_Any, 0);
    EXPECT_EQ(out, lAudioChannel_Any);
}
