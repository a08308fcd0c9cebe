// lStreamSystem: the static player of one music stream at a time (load a cue paused, play, pause, stop
// and rewind, volume). lAudioChannel wraps one channel handle.
#pragma once

#include "kelvane/audio/laudio.h"

#include <cstdint>

namespace Kelvane_lib {

class lOGGStream;

class lAudioChannel {
public:
    explicit lAudioChannel(uint32_t handle = lAudioChannel_Any) : m_uHandle(handle) {}

    void Stop() { lAudio::ChannelStop(m_uHandle); }
    void Pause() { lAudio::ChannelPause(m_uHandle); }
    void Resume() { lAudio::ChannelResume(m_uHandle); }
    void SetVolume(float volume) { lAudio::ChannelSetVolume(m_uHandle, volume); }
    bool IsPlaying() { return lAudio::ChannelIsPlaying(m_uHandle); }

    uint32_t m_uHandle;
};

class lStreamSystem {
public:
    static bool Init();
    static bool Load(const char* fileName, bool loop);
    static bool Play();
    static bool Pause();
    static bool Stop();
    static bool Reset();
    static bool SetVolume(float volume);
    static bool IsPlaying();
    static bool Tick();
    static uint32_t GetChannel();
};

} // namespace Kelvane_lib
