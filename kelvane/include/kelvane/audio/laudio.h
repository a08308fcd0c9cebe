// The audio layer: samples and streams on numbered channels of one output device, addressed by 32-bit
// channel handles (bits 0-11 the logical channel, bits 12-31 its reuse count when the handle was made).
// lAudio is the static front end over the registered drivers, the device list and the current device.
#pragma once

#include "compat/win32.h"

#include <cstdint>

namespace Kelvane_lib {

class lSound;
class lAudioStream;

// No channel; as an argument, any free channel.
constexpr uint32_t lAudioChannel_Any = 0xFFFFFFFFu;

enum : uint32_t {
    lAudioPlay_Loop = 0x01,
    lAudioPlay_Prebuffer = 0x04, // streams: fill the buffer before returning
    lAudioPlay_Prepare = 0x08,   // set up without starting
    lAudioPlay_NeverSteal = 0x10,
};

class lAudioDevice {
public:
    lAudioDevice() = default;
    lAudioDevice(const lAudioDevice&) = delete;
    lAudioDevice& operator=(const lAudioDevice&) = delete;
    virtual ~lAudioDevice();

    // Releases everything the device holds; the device is deleted afterwards.
    virtual void Destroy() = 0;
    // Per-frame work: stream refills.
    virtual void Update() = 0;
    // Results go to *out: a handle, or lAudioChannel_Any on failure.
    virtual void GetChannel(uint32_t* out, int logicalIndex) = 0;
    virtual void Play(uint32_t* out, lSound* sound, uint32_t channel, uint32_t flags) = 0;
    virtual void PlayStream(uint32_t* out, lAudioStream* stream, uint32_t channel, uint32_t flags) = 0;
    // Stops and rewinds to the start.
    virtual void ChannelStop(uint32_t channel) = 0;
    virtual void ChannelPause(uint32_t channel) = 0;
    // Continues a paused or prepared channel with its own loop setting.
    virtual void ChannelResume(uint32_t channel) = 0;
    // Stops the channel and lets go of its buffer and of the stream it reads, which the caller may then
    // delete; the handle stays valid for the next sound.
    virtual void ChannelRelease(uint32_t channel) = 0;
    virtual bool ChannelIsPlaying(uint32_t channel) = 0;
    virtual void ChannelSetVolume(uint32_t channel, float volume) = 0; // 0 to 1
    virtual float ChannelGetVolume(uint32_t channel) = 0;
    virtual void ChannelSetPan(uint32_t channel, float pan) = 0; // -1 left to +1 right
    virtual float ChannelGetPan(uint32_t channel) = 0;
    virtual void ChannelSetFrequency(uint32_t channel, uint32_t hertz) = 0;
    virtual uint32_t ChannelGetFrequency(uint32_t channel) = 0;

    lAudioDevice* m_pNext = nullptr; // the device list
};

class lAudioDriver {
public:
    lAudioDriver() = default;
    lAudioDriver(const lAudioDriver&) = delete;
    lAudioDriver& operator=(const lAudioDriver&) = delete;
    virtual ~lAudioDriver();

    virtual bool IsAvailable() = 0;
    virtual const char* GetName() = 0;
    virtual lAudioDevice* CreateDevice(int outputIndex, HWND window) = 0;
    // The output names, enumerated afresh on every call.
    virtual const char* const* GetOutputs(int* count) = 0;
};

class lAudio {
public:
    static void Init();
    // driver: an index into the registry (0 or more) or a registered driver id (negative).
    static lAudioDevice* DeviceCreate(int driver, int outputIndex, HWND window);
    static void Update();

    static void GetChannel(uint32_t* out, int logicalIndex);
    static void Play(uint32_t* out, lSound* sound, uint32_t channel, uint32_t flags);
    static void PlayStream(uint32_t* out, lAudioStream* stream, uint32_t channel, uint32_t flags);

    static void ChannelStop(uint32_t channel);
    static void ChannelPause(uint32_t channel);
    static void ChannelResume(uint32_t channel);
    static void ChannelRelease(uint32_t channel);
    static bool ChannelIsPlaying(uint32_t channel);
    static void ChannelSetVolume(uint32_t channel, float volume);
    static void ChannelSetPan(uint32_t channel, float pan);
    static void ChannelSetFrequency(uint32_t channel, uint32_t hertz);
};

} // namespace Kelvane_lib
