/*
 * Creates one audio device on the capture output and lets tests pull mixed samples from it and
 * measure them. The device sits in a function static shared by the whole process, and the channel
 * helpers and MixFrames ask for it themselves, so a test needs no set-up call. Channels left
 * playing carry over to the next test until StopDeviceChannels runs.
 */
#include "capturedaudio.h"

#include "compat/dsound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Kelvane_lib;

lAudioDevice* CapturedAudioDevice()
{
    static lAudioDevice* device = [] {
        compat::dsound::SetPreferredOutput(compat::dsound::Output::Capture);
        testing::internal::CaptureStdout();
        lAudio::Init();
        lAudioDevice* created = lAudio::DeviceCreate(0, 0, nullptr);
        testing::internal::GetCapturedStdout();
        return created;
    }();
    return device;
}

uint32_t DeviceChannel(int i)
{
    CapturedAudioDevice();
    uint32_t handle = lAudioChannel_Any;
    lAudio::GetChannel(&handle, i);
    return handle;
}

void StopDeviceChannels()
{
    for (int i = 0; i < 64; ++i)
        lAudio::ChannelStop(DeviceChannel(i));
}

std::vector<int> PlayingChannels(int n)
{
    std::vector<int> playing;
    for (int i = 0; i < n; ++i)
        if (lAudio::ChannelIsPlaying(DeviceChannel(i)))
            playing.push_back(i);
    return playing;
}

std::vector<int16_t> MixFrames(int frames)
{
    CapturedAudioDevice();
    std::vector<int16_t> out(size_t(frames) * 2);
    // For 2500 frames the passes mix 1024, 1024 and 452. The offset is doubled because a frame is
    // two samples.
    for (int done = 0; done < frames; done += 1024) {
        const int n = std::min(1024, frames - done);
        EXPECT_TRUE(compat::dsound::CaptureMix(out.data() + 2 * size_t(done), n));
        lAudio::Update();
    }
    return out;
}

double Rms(const std::vector<int16_t>& stereo)
{
    double sum = 0;
    for (int16_t s : stereo)
        sum += double(s) * s;
    return stereo.empty() ? 0.0 : std::sqrt(sum / double(stereo.size()));
}

int SignChanges(const std::vector<int16_t>& stereo)
{
    int changes = 0;
    // Compares the left samples only, with zero counted as positive. A sine of period 50 changes
    // sign about 40 times in 1000 frames.
    for (size_t i = 2; i < stereo.size(); i += 2)
        changes += (stereo[i - 2] < 0) != (stereo[i] < 0);
    return changes;
}

std::string WaveFile(int frames, int rate, int period, int amplitude)
{
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char(v >> (8 * i));
    };
    auto u16 = [&](uint32_t v) {
        out += char(v);
        out += char(v >> 8);
    };
    const uint32_t bytes = uint32_t(frames) * 2;
    out += "RIFF";
    // The size leaves out the first 8 bytes: 100 frames are 200 data bytes, giving 236 here and a
    // file of 244.
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    for (int i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(std::lround(amplitude * std::sin(2 * M_PI * i / period)))));
    return out;
}
