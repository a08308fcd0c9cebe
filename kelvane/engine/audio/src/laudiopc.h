// The DirectSound 8 driver and device behind lAudio, and the process-wide table of logical channels.
#pragma once

#include "kelvane/audio/laudio.h"
#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

#include "compat/dsound.h"

namespace Kelvane_lib::lAudioPC_Private {

// Gives every device channel a logical index that fits the 12 bits of a channel handle.
class ChannelManager {
public:
    static constexpr int kMaxChannels = 4096;

    struct Channel {
        int32_t m_iDeviceChannel = -1; // -1: free
        class DirectSoundDevice* m_pDevice = nullptr;
    };

    // The logical index, or -1 when every index is taken.
    int Allocate(DirectSoundDevice* device, int deviceChannel);
    void Free(int logicalIndex);
    const Channel* Get(int logicalIndex) const;
    int Size() const { return m_aChannels.Size(); }

private:
    lArray<Channel> m_aChannels;
    lArray<int32_t> m_aFree;
};

// Made by lAudio::Init; null before.
ChannelManager* GetChannelManager();
void CreateChannelManager();

// "%s: %s\n" on channel "DS8" with the step's name and the text of the result.
void LogResult(const char* step, HRESULT result);
const char* ResultText(HRESULT result);

// Attenuation in hundredths of a decibel for volume j/32, j = 0..32.
const int32_t* VolumeTable();
int32_t VolumeToAttenuation(float volume);

class DirectSoundDriver : public lAudioDriver {
public:
    struct Output {
        lString m_sDescription;
        GUID m_guid;
    };

    bool IsAvailable() override { return true; }
    const char* GetName() override { return m_szName; }
    lAudioDevice* CreateDevice(int outputIndex, HWND window) override;
    const char* const* GetOutputs(int* count) override;

private:
    const char* m_szName = "DirectSound8";
    lArray<const char*> m_aOutputNames;
    lArray<Output> m_aOutputs;
};

class DirectSoundDevice : public lAudioDevice {
public:
    static constexpr int kSoftwareChannels = 64;

    struct Channel {
        int32_t m_iLogicalIndex = -1;
        uint32_t m_uReuseCount = 0;
        uint32_t m_uPlaySequence = 0;
        IDirectSoundBuffer8* m_pBuffer = nullptr;
        IDirectSoundBuffer* m_pBuffer2 = nullptr;
        lAudioStream* m_pStream = nullptr;
        bool m_bDone = false;
        uint32_t m_uWritePos = 0;
        uint8_t m_uSilence = 0;
        uint32_t m_uPlayFlags = 0;
        uint32_t m_uSegmentSize = 0;
        uint32_t m_uBufferSize = 0;
        int32_t m_iPan = 0;
        int32_t m_iAttenuation = 0;
        float m_fVolume = 1.0f;
        bool m_bPaused = false;
    };

    DirectSoundDevice() = default;
    ~DirectSoundDevice() override = default;

    bool Init(const GUID& guid, const char* description, HWND window);

    void Destroy() override;
    void Update() override;
    void GetChannel(uint32_t* out, int logicalIndex) override;
    void Play(uint32_t* out, lSound* sound, uint32_t channel, uint32_t flags) override;
    void PlayStream(uint32_t* out, lAudioStream* stream, uint32_t channel, uint32_t flags) override;
    void ChannelStop(uint32_t channel) override;
    void ChannelPause(uint32_t channel) override;
    void ChannelResume(uint32_t channel) override;
    void ChannelRelease(uint32_t channel) override;
    bool ChannelIsPlaying(uint32_t channel) override;
    void ChannelSetVolume(uint32_t channel, float volume) override;
    float ChannelGetVolume(uint32_t channel) override;
    void ChannelSetPan(uint32_t channel, float pan) override;
    float ChannelGetPan(uint32_t channel) override;
    void ChannelSetFrequency(uint32_t channel, uint32_t hertz) override;
    uint32_t ChannelGetFrequency(uint32_t channel) override;

    int ChannelCount() const { return m_aChannels.Size(); }
    int HardwareChannels() const { return m_iHardwareChannels; }
    int SoftwareChannels() const { return m_iSoftwareChannels; }
    int StreamingChannels() const { return m_aStreaming.Size(); }
    const Channel& ChannelAt(int deviceChannel) const { return m_aChannels[deviceChannel]; }

private:
    // The channel a handle names, or null after logging why.
    Channel* Validate(const char* op, uint32_t handle);
    // Picks and prepares the channel for a new sound; null when none may be used.
    Channel* Choose(const char* op, uint32_t handle, uint32_t flags);
    uint32_t HandleOf(const Channel& channel) const;
    // Choose, then release what the channel held.
    Channel* Take(const char* op, uint32_t handle, uint32_t flags);
    // Puts a filled buffer on the channel and starts it unless prepare-only; false when it would not play.
    bool Start(const char* op, const char* playStep, Channel& channel, IDirectSoundBuffer8* buffer, DWORD playFlags,
               uint32_t flags, uint32_t* out);
    void Started(Channel& channel, uint32_t* out);
    void ReleaseBuffers(Channel& channel);
    void StopStreaming(Channel& channel);
    void ApplyLevels(const char* op, Channel& channel);
    // The buffer for one sound or stream: the first request, then its fallback; the DirectSound 8
    // interface is queried and the first one released.
    IDirectSoundBuffer8* CreateBuffer(const char* op, DWORD flags, DWORD fallbackFlags, const WAVEFORMATEX& format,
                                      DWORD bytes, const char* fallbackMessage);
    void ReleaseAll();

    lString m_sDescription;
    GUID m_guid = {};
    IDirectSound8* m_pDirectSound = nullptr;
    DSCAPS m_caps = {};
    IDirectSoundBuffer* m_pPrimary = nullptr;
    IDirectSound3DListener* m_pListener = nullptr;
    HWND m_hHiddenWindow = nullptr;
    DWORD m_uExtraFlags = 0;
    uint32_t m_uPlaySequence = 0;
    lArray<Channel*> m_aStreaming;
    lArray<Channel> m_aChannels;
    int m_iHardwareChannels = 0;
    int m_i3DHardwareChannels = 0;
    int m_iSoftwareChannels = 0;
};

} // namespace Kelvane_lib::lAudioPC_Private
