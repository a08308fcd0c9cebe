/*
 * Gives the audio tests a device whose output can be read back as samples, sounds to play on it
 * and ways to measure the result. The device is made once and shared, so channel state and reuse
 * counts carry over between tests, and StopAllChannels is there to silence it. A sound from
 * MakePcmSound is played, MixFrames pulls the stereo mix, and Rms or SignChanges can judge it.
 * CountingStream computes its data from the byte position.
 */
#include "audiotest.h"

#include "compat/dsound.h"
#include "kelvane/platform/lmemory.h"

#include <cmath>
#include <cstring>

using namespace Kelvane_lib;
using lAudioPC_Private::DirectSoundDevice;

DirectSoundDevice* TestDevice()
{
    // The capture output is chosen before Init and DeviceCreate so that the device is made on it.
    // The static runs this once.
    static DirectSoundDevice* device = [] {
        compat::dsound::SetPreferredOutput(compat::dsound::Output::Capture);
        lAudio::Init();
        return static_cast<DirectSoundDevice*>(lAudio::DeviceCreate(0, 0, nullptr));
    }();
    return device;
}

void StopAllChannels()
{
    DirectSoundDevice* device = TestDevice();
    for (int i = 0; i < device->ChannelCount(); ++i) {
        uint32_t handle = lAudioChannel_Any;
        // A handle carries the reuse count, so the current one is fetched first; an old one would
        // be refused.
        device->GetChannel(&handle, device->ChannelAt(i).m_iLogicalIndex);
        device->ChannelStop(handle);
    }
}

std::vector<int16_t> MixFrames(int frames, bool update)
{
    TestDevice();
    std::vector<int16_t> out(size_t(frames) * 2);
    // 2500 frames are mixed as 1024, 1024 and 452, so that Update can get its turn after each
    // piece.
    for (int done = 0; done < frames; done += 1024) {
        const int n = std::min(1024, frames - done);
        EXPECT_TRUE(compat::dsound::CaptureMix(out.data() + 2 * size_t(done), n));
        if (update)
            lAudio::Update();
    }
    return out;
}

// Calls cannot be nested, because the test framework allows one stdout capture at a time.
std::string Logged(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

double Rms(const std::vector<int16_t>& stereo, int side, size_t firstFrame)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 2 * firstFrame + size_t(side); i < stereo.size(); i += 2, ++n)
        sum += double(stereo[i]) * stereo[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// Zero counts as positive, so 5, 0, -3, -1, 2 has two changes. A sine wave makes two per period.
int SignChanges(const std::vector<int16_t>& stereo, int side)
{
    int changes = 0;
    for (size_t i = size_t(side) + 2; i < stereo.size(); i += 2)
        changes += (stereo[i - 2] < 0) != (stereo[i] < 0);
    return changes;
}

lSound* MakeSound(uint32_t format, uint32_t rate, const std::vector<uint8_t>& bytes)
{
    // lSound frees its data with lPlatform_MemFree, so the bytes are copied into memory from the
    // matching allocator.
    auto* data = static_cast<uint8_t*>(lPlatform_MemAlloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    auto* sound = new lSound;
    sound->Set(format, rate, data, uint32_t(bytes.size()), 0);
    return sound;
}

lSound* MakePcmSound(const std::vector<int16_t>& samples, uint32_t rate, int channels)
{
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return MakeSound(lSound_MakeFormat(lSoundEncoding_PcmInteger, 16, 16, uint32_t(channels)), rate, bytes);
}

uint64_t CountingStream::FrameBytes() const
{
    return uint64_t(lSound::GetFormatBits(m_format) / 8) * lSound::GetFormatChannels(m_format);
}

int32_t CountingStream::Read(void* buffer, int32_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    const int bits = int(lSound::GetFormatBits(m_format));
    const uint64_t frameBytes = FrameBytes();
    const uint64_t sampleBytes = uint64_t(bits / 8);
    int32_t n = 0;
    while (n < count && m_byte < TotalBytes()) {
        const uint64_t frame = m_byte / frameBytes;
        const uint64_t inSample = (m_byte % frameBytes) % sampleBytes;
        const int value = Value(frame, bits);
        // 8-bit samples are unsigned around 0x80; 16-bit ones go out low byte first, so 0x1234
        // becomes 0x34, 0x12. Working from m_byte lets a read stop in mid-sample and the next one
        // go on from there.
        out[n++] = bits == 8 ? uint8_t(0x80 + value) : uint8_t(inSample == 0 ? value & 0xFF : (value >> 8) & 0xFF);
        ++m_byte;
    }
    return n;
}
