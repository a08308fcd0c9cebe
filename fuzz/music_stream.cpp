// The music front end on a file's bytes: they are the front end's cue, which is changed to, played
// and streamed through the mixer (the capture output, so nothing is heard) for a few seconds, faded
// out, then played again from the start. Byte 0 sets how long each part streams.
#include "fuzz_files.h"
#include "max_len.h"
#include "quiet_log.h"

#include "data/music.h"
#include "data/options.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/audio/lstreamsystem.h"

#include "compat/dsound.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

KELVANE_FUZZ_MAX_LEN(1 << 20)

namespace {

DWORD g_now = 0;

// The fades run on this clock, which each of their passes moves on.
DWORD Now() { return g_now += 100; }

void Setup()
{
    Once([] {
        compat::dsound::SetPreferredOutput(compat::dsound::Output::Capture);
        lAudio::Init();
        if (!lAudio::DeviceCreate(0, 0, nullptr))
            std::abort();
        // Music is read from loose files below the working folder.
        if (chdir(FuzzFolder().c_str()) != 0)
            std::abort();
        Music::FadeHooks hooks;
        hooks.tickCount = &Now;
        Music::SetFadeHooks(hooks);
        Music::Init();
        SetMusicVolume(10);
    });
}

void Stream(int blocks)
{
    std::vector<int16_t> out(2 * 1024);
    for (int i = 0; i < blocks; ++i) {
        compat::dsound::CaptureMix(out.data(), 1024);
        lAudio::Update();
        Music::Update(1024.0f / 44100.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    if (size == 0)
        return 0;
    Setup();
    WriteFuzzFile(Music::kFrontEndCue, data + 1, size - 1);
    const int blocks = 8 + (data[0] & 63);
    Music::Change(Music::kFrontEndCue);
    Music::Play();
    Stream(blocks);
    Music::FadeStop(0.5f);
    Stream(2);
    Music::FadePlay(Music::kFrontEndCue, 0.3f);
    Stream(blocks / 2);
    Music::Stop();
    lStreamSystem::Reset();
    return 0;
}
