// Sound: one loaded sample with the file name it came from, and the calls that start it on an audio
// channel and set the channel's volume, pan and rate from the sound-volume option.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class lIOStreamSeekable;
class lSound;

class Sound {
public:
    // With a stream the sample is decoded from it (the decoder is chosen by the name's extension);
    // without one, or when decoding fails, there is no sample and the sound plays nothing.
    Sound(lIOStreamSeekable* stream, const char* name);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Opens the file through the data opener; always gives a Sound, without a sample (and with a log
    // line naming the file) when the file cannot be opened or decoded.
    static lSharedPtr<Sound> Load(const char* name);

    // Starts the sample once (or looping) on that channel at the option's volume, centred, at the
    // sample's own rate. False, after a log line, when it did not start there.
    bool Play(uint32_t channel);
    bool PlayLooped(uint32_t channel);
    void SetPitch(uint32_t channel, uint32_t hertz);
    // Volume and pan from a position relative to the listener and the listener's forward direction.
    void Set3D(uint32_t channel, const lmVector3& position, const lmVector3& forward);

    const lString& GetName() const { return m_sName; }
    lSound* GetSample() const { return m_pSample; }

private:
    bool Start(uint32_t channel, bool looped);

    lSound* m_pSample = nullptr;
    lString m_sName;
};

} // namespace Kelvane_lib
