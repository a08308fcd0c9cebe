// Runs once with SDL's dummy audio driver and once with a driver that does not exist: either way the
// mixer runs on the audio clock, so a short one-shot buffer ends by itself.
#include "compat/dsound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace ds = compat::dsound;

TEST(DirectSoundOutput, OpensTheOutputTheEnvironmentGivesAndMixesOnItsClock)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const bool missing = driver && std::strcmp(driver, "nosuchdriver") == 0;

    testing::internal::CaptureStderr();
    IDirectSound8* device = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ds::CurrentOutput(), missing ? ds::Output::Null : ds::Output::Sdl);
    EXPECT_EQ(log.find("null output") != std::string::npos, missing) << log;

    WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    DSBUFFERDESC desc = {sizeof(desc), DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCSOFTWARE, 882, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // Not a speed check: 10 ms of sound gets a generous deadline, and only its end is asserted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    DWORD status = DSBSTATUS_PLAYING;
    while ((status & DSBSTATUS_PLAYING) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(b->GetStatus(&status), DS_OK);
    }
    EXPECT_EQ(status, 0u);
    b->Release();
    device->Release();
}
