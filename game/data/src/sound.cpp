#include "sound.h"

#include "data/gamedata.h"
#include "data/options.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/audio/lsound.h"
#include "kelvane/audio/lsoundload.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"

#include <algorithm>
#include <cmath>

namespace Kelvane_lib {

namespace {

// Bit 0 loops; the others are the audio layer's own.
constexpr uint32_t kPlayFlags = 98;
constexpr uint32_t kPlayLoopedFlags = 99;

// The loudest option (10) plays at two thirds of full volume.
float OptionVolume() { return static_cast<float>(GetSoundVolume()) * 0.06666667f; }

} // namespace

Sound::Sound(lIOStreamSeekable* stream, const char* name) : m_sName(name ? name : "")
{
    if (stream)
        m_pSample = lSound_Load(stream, m_sName.CStr());
}

Sound::~Sound() { delete m_pSample; }

lSharedPtr<Sound> Sound::Load(const char* name)
{
    if (!name)
        name = "";
    lPrintf("Sound::Load: '%s'\n", name);
    // An empty name names no file: a sound left unset on purpose.
    lIOStreamSeekable* stream = *name ? GameData::OpenFile(name) : nullptr;
    lSharedPtr<Sound> sound(new Sound(stream, name));
    if (*name && !stream)
        lPrintf("Sound::Load: %s not found\n", name);
    else if (stream && !sound->GetSample())
        lPrintf("Sound::Load: %s is damaged: no sample could be decoded from it\n", name);
    delete stream;
    return sound;
}

bool Sound::Play(uint32_t channel) { return Start(channel, false); }

bool Sound::PlayLooped(uint32_t channel) { return Start(channel, true); }

bool Sound::Start(uint32_t channel, bool looped)
{
    if (!m_pSample)
        return false;
    // To the device no channel means any channel, which could be one the caller does not own.
    if (channel == lAudioChannel_Any) {
        lPrintf("%s", looped ? "Sound::PlayLooped Error - Invalid channel passed\n"
                             : "Sound::Play Error - Invalid channel passed\n");
        return false;
    }
    uint32_t used = lAudioChannel_Any;
    lAudio::Play(&used, m_pSample, channel, looped ? kPlayLoopedFlags : kPlayFlags);
    if (used == lAudioChannel_Any) {
        lPrintf("%s", looped ? "Sound::PlayLooped Error - Invalid channel returned\n"
                             : "Sound::Play Error - Invalid channel returned\n");
        return false;
    }
    if (used != channel) {
        lAudio::ChannelStop(channel);
        lAudio::ChannelStop(used);
        lPrintf("Sound::Play Error Channel mismatch\n");
        return false;
    }
    lAudio::ChannelSetVolume(channel, OptionVolume());
    lAudio::ChannelSetPan(channel, 0.0f);
    lAudio::ChannelSetFrequency(channel, m_pSample->GetFrequency());
    return true;
}

void Sound::SetPitch(uint32_t channel, uint32_t hertz)
{
    if (!m_pSample)
        return;
    if (channel == lAudioChannel_Any) {
        lPrintf("Sound::SetPitch Error - Invalid channel passed\n");
        return;
    }
    lAudio::ChannelSetFrequency(channel, hertz);
}

void Sound::Set3D(uint32_t channel, const lmVector3& position, const lmVector3& forward)
{
    if (!m_pSample)
        return;
    if (channel == lAudioChannel_Any) {
        lPrintf("Sound::Set3D Error - Invalid channel passed\n");
        return;
    }
    const float attenuation = 1.0f - 0.01f * std::sqrt(position.LengthSquared());

    // The listener's yaw from its forward direction; an unnormalised direction would take the root
    // of a negative number.
    const float fz = std::clamp(forward.z, -1.0f, 1.0f);
    float yaw = std::atan2(std::sqrt((1.0f + fz) * (1.0f - fz)), fz) * 57.29578f;
    if (forward.x < 0.0f)
        yaw = 360.0f - yaw;
    const float angle = -yaw * 0.017453292f;
    const float sideways = std::cos(angle) * position.x + std::sin(angle) * position.z;

    // Near the listener's line a sound stays centred.
    const float pan = std::fabs(sideways) < 2.0f ? 0.0f : std::clamp(sideways * 0.01f, -1.0f, 1.0f);
    lAudio::ChannelSetVolume(channel, OptionVolume() * attenuation);
    lAudio::ChannelSetPan(channel, pan);
}

} // namespace Kelvane_lib
