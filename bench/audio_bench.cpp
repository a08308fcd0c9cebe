// Mixer cost: 24 sample channels (resampled, each with its own volume and pan) with and without one
// streamed Ogg Vorbis music cue. One iteration mixes one second of output, so the time per iteration is
// the CPU time per second of audio.
#include "oggencode.h"
#include "quiet_log.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/audio/lsound.h"
#include "kelvane/audio/lstreamsystem.h"
#include "kelvane/platform/lmemory.h"

#include "compat/dsound.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Kelvane_lib;

namespace {

constexpr int kChannels = 24;
constexpr int kFramesPerUpdate = 1024; // one game frame at about 43 frames a second

struct Scene {
    Scene()
    {
        Kelvane_lib::test::QuietLog();
        compat::dsound::SetPreferredOutput(compat::dsound::Output::Capture);
        lAudio::Init();
        lAudio::DeviceCreate(0, 0, nullptr);
        lStreamSystem::Init();

        // One second of 22050 Hz sound per channel, played at rates that need resampling.
        const std::vector<int16_t> tone = SineFrames(49, 450, 1, 6000);
        for (int i = 0; i < kChannels; ++i) {
            auto* data = static_cast<uint8_t*>(lPlatform_MemAlloc(tone.size() * 2));
            std::memcpy(data, tone.data(), tone.size() * 2);
            sounds.emplace_back(new lSound);
            sounds.back()->Set(lSound_MakeFormat(lSoundEncoding_PcmInteger, 16, 16, 1), 22050, data,
                               uint32_t(tone.size() * 2), 0);
            uint32_t h = lAudioChannel_Any;
            lAudio::Play(&h, sounds.back().get(), lAudioChannel_Any, lAudioPlay_Loop);
            lAudio::ChannelSetFrequency(h, 11025 + 1500 * i);
            lAudio::ChannelSetVolume(h, 0.3f + 0.02f * i);
            lAudio::ChannelSetPan(h, -1.0f + 2.0f * i / (kChannels - 1));
        }

        // Ten seconds of 44100 Hz stereo music, looped.
        char path[] = "/tmp/audio_bench_XXXXXX";
        const int fd = mkstemp(path);
        const std::vector<uint8_t> ogg = EncodeOgg(SineFrames(100, 4410, 2, 9000), 2, 44100);
        if (fd < 0 || write(fd, ogg.data(), ogg.size()) != ssize_t(ogg.size()))
            std::abort();
        close(fd);
        musicPath = path;
        lStreamSystem::Load(musicPath.c_str(), true);
        lStreamSystem::Pause();
    }
    ~Scene() { std::remove(musicPath.c_str()); }

    void MixOneSecond()
    {
        for (int done = 0; done < compat::dsound::kOutputRate; done += kFramesPerUpdate) {
            const int n = std::min(kFramesPerUpdate, compat::dsound::kOutputRate - done);
            compat::dsound::CaptureMix(out, n);
            lAudio::Update();
        }
        benchmark::DoNotOptimize(out);
    }

    std::vector<std::unique_ptr<lSound>> sounds;
    std::string musicPath;
    int16_t out[2 * kFramesPerUpdate];
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_Mix24Channels(benchmark::State& state)
{
    Scene& scene = TheScene();
    lStreamSystem::Pause();
    for (auto _ : state)
        scene.MixOneSecond();
    state.SetLabel("one iteration = 1 s of audio");
}
BENCHMARK(BM_Mix24Channels)->Unit(benchmark::kMillisecond);

void BM_Mix24ChannelsAndMusic(benchmark::State& state)
{
    Scene& scene = TheScene();
    lStreamSystem::Play();
    for (auto _ : state)
        scene.MixOneSecond();
    lStreamSystem::Pause();
    state.SetLabel("one iteration = 1 s of audio");
}
BENCHMARK(BM_Mix24ChannelsAndMusic)->Unit(benchmark::kMillisecond);

} // namespace
