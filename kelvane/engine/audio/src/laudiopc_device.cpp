// The DirectSound 8 device: initialisation, channel choice and handle checks, channel operations.
#include "laudiopc.h"

#include "kelvane/platform/llog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kelvane_lib::lAudioPC_Private {

// Runs a chain of DirectSound steps in which each one needs the one before. The first failure
// skips the rest, and step then names the call to log. Once the chain is through, the channel
// table is sized from the device caps and tied to logical indices.
bool DirectSoundDevice::Init(const GUID& guid, const char* description, HWND window)
{
    m_sDescription = description;
    m_guid = guid;
    m_pDirectSound = nullptr;
    m_pPrimary = nullptr;
    m_pListener = nullptr;
    m_uPlaySequence = 0;
    m_aStreaming.Reset();
    lPrintfChannel("DX8", "Create Device: %s\n", description);

    HRESULT hr = DirectSoundCreate8(&m_guid, &m_pDirectSound, nullptr);
    if (FAILED(hr)) {
        LogResult("Init:DirectSoundCreate8", hr);
        // Nothing has been acquired yet, so there is nothing to release.
        return false;
    }
    if (!window) {
        m_hHiddenWindow = CreateWindowExA(0, "STATIC", "lAudio Window (hidden)", 0, 0, 0, 0, 0, nullptr, nullptr,
                                          GetModuleHandleA(nullptr), nullptr);
        window = m_hHiddenWindow;
        m_uExtraFlags = DSBCAPS_GLOBALFOCUS;
    }

    const char* step = "Init:SetCooperativeLevel";
    // Priority level is what permits the SetFormat call on the primary buffer below.
    hr = m_pDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (SUCCEEDED(hr)) {
        step = "Init:GetCaps";
        m_caps = DSCAPS{};
        // GetCaps rejects a structure whose size is not filled in.
        m_caps.dwSize = sizeof(DSCAPS);
        hr = m_pDirectSound->GetCaps(&m_caps);
    }
    if (SUCCEEDED(hr)) {
        if (m_caps.dwFlags & DSCAPS_EMULDRIVER)
            lPrintfChannel("DX8", "Sound device is emulated. Performance degradation should be expected\n");
        step = "Init::CreateSoundBuffer(primary)";
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(desc);
        // Without 3D control the primary buffer has no listener interface to query.
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        hr = m_pDirectSound->CreateSoundBuffer(&desc, &m_pPrimary, nullptr);
    }
    if (SUCCEEDED(hr)) {
        step = "Init::PrimaryBuffer::QueryInterface(3d listener)";
        void* listener = nullptr;
        hr = m_pPrimary->QueryInterface(IID_IDirectSound3DListener, &listener);
        m_pListener = SUCCEEDED(hr) ? static_cast<IDirectSound3DListener*>(listener) : nullptr;
    }
    if (SUCCEEDED(hr)) {
        step = "Init::Listener::SetPosition";
        hr = m_pListener->SetPosition(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
    }
    if (SUCCEEDED(hr)) {
        step = "Init::PrimaryBuffer::SetFormat";
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = 44100;
        format.wBitsPerSample = 16;
        // Two channels of 16 bits make 4 bytes a frame, hence 4 * 44100 = 176400 bytes a second.
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = 4 * 44100;
        hr = m_pPrimary->SetFormat(&format);
    }
    if (SUCCEEDED(hr)) {
        step = "Init::PrimaryBuffer::Play";
        // A primary buffer can only be played looping. Kept running, it keeps the mixer going
        // between sounds.
        hr = m_pPrimary->Play(0, 0, DSBPLAY_LOOPING);
    }
    if (FAILED(hr)) {
        LogResult(step, hr);
        // Releases whatever part of the chain had succeeded; pointers not reached are still null.
        ReleaseAll();
        return false;
    }

    // Widened to a signed type because the cap is unsigned: 0 buffers give -1, clamped to 0, where
    // unsigned arithmetic would wrap to a huge count. A cap of 33 gives 32 hardware channels, 96
    // with the software ones.
    const int64_t hardwareBuffers = m_caps.dwMaxHwMixingAllBuffers;
    int hardware = int(std::clamp<int64_t>(hardwareBuffers - 1, 0, ChannelManager::kMaxChannels));
    int hardware3D = 0;
    int software = kSoftwareChannels;
    const int wanted = hardware + software;
    m_aChannels.AddDefault(wanted);
    ChannelManager* manager = GetChannelManager();
    int kept = 0;
    // Indices come from one table for the whole process, so another device may have used up part
    // of it. The loop stops at the first refusal and the channels without an index are cut off, so
    // each one left has a valid index. With no manager none are left and Init still succeeds;
    // Choose then finds no channel.
    for (; kept < m_aChannels.Size(); ++kept) {
        const int logical = manager ? manager->Allocate(this, kept) : -1;
        if (logical < 0)
            break;
        m_aChannels[kept].m_iLogicalIndex = logical;
    }
    if (kept < m_aChannels.Size())
        m_aChannels.Remove(kept, m_aChannels.Size() - kept);

    if (kept == wanted) {
        lPrintfChannel("DX8", "%d hw channels, %d 3d hw channels, %d sw channels\n", hardware, hardware3D, software);
    } else {
        // Shares out the channels that got an index, hardware first. With 32 hardware and 64
        // software wanted but 40 kept, hardware stays 32 and software drops to 8.
        hardware = std::min(hardware, kept);
        hardware3D = std::min(hardware3D, kept - hardware);
        software = std::min(software, kept - hardware - hardware3D);
        lPrintfChannel("DX8", "WARNING: Out of logical channel index space.\nLimited device channels available.\n");
        lPrintfChannel("DX8", "%d (of %d) hw channels, %d (of %d) 3d hw channels, %d (of %d) sw channels\n", hardware,
                       int(m_caps.dwMaxHwMixingAllBuffers), hardware3D, int(m_caps.dwMaxHw3DAllBuffers), software,
                       kSoftwareChannels);
    }
    m_iHardwareChannels = hardware;
    m_i3DHardwareChannels = hardware3D;
    m_iSoftwareChannels = software;
    return true;
}

void DirectSoundDevice::Destroy()
{
    lPrintfChannel("DX8", "Destroy Device: %s\n", m_sDescription.CStr());
    ReleaseAll();
}

// Used both by Destroy and by a failed Init, so it copes with a half-built device. It leaves null
// pointers and empty arrays behind, which makes a second call harmless.
void DirectSoundDevice::ReleaseAll()
{
    // Sound buffers go before the DirectSound object that made them.
    for (Channel& channel : m_aChannels)
        ReleaseBuffers(channel);
    if (m_pPrimary)
        m_pPrimary->Release();
    if (m_pListener)
        m_pListener->Release();
    if (m_pDirectSound)
        m_pDirectSound->Release();
    m_pPrimary = nullptr;
    m_pListener = nullptr;
    m_pDirectSound = nullptr;
    // Only after DirectSound is released, as the window was handed to it in Init.
    if (m_hHiddenWindow)
        DestroyWindow(m_hHiddenWindow);
    m_hHiddenWindow = nullptr;
    // Must run before the channels are reset, since they hold the indices to give back.
    if (ChannelManager* manager = GetChannelManager())
        for (const Channel& channel : m_aChannels)
            manager->Free(channel.m_iLogicalIndex);
    m_aChannels.Reset();
    m_aStreaming.Reset();
}

// Drops the channel's own references only. It neither stops playback nor touches the streaming
// list; callers do that first.
void DirectSoundDevice::ReleaseBuffers(Channel& channel)
{
    if (channel.m_pBuffer)
        channel.m_pBuffer->Release();
    if (channel.m_pBuffer2)
        channel.m_pBuffer2->Release();
    channel.m_pBuffer = nullptr;
    channel.m_pBuffer2 = nullptr;
}

// The streaming list holds addresses of entries in m_aChannels, so a channel is found by address,
// and that array must not be resized while streams are listed. A channel that is not streaming
// just has its stream fields cleared.
void DirectSoundDevice::StopStreaming(Channel& channel)
{
    for (int i = 0; i < m_aStreaming.Size(); ++i) {
        if (m_aStreaming[i] == &channel) {
            m_aStreaming.Remove(i);
            break;
        }
    }
    channel.m_pStream = nullptr;
    channel.m_bDone = false;
    channel.m_uWritePos = 0;
}

// The low 12 bits are the logical index, the rest the reuse count. Index 5 on its third reuse
// gives 3 * 4096 + 5 = 12293; when the channel is chosen again the count becomes 4 and the old
// handle no longer matches.
uint32_t DirectSoundDevice::HandleOf(const Channel& channel) const
{
    return channel.m_uReuseCount << 12 | uint32_t(channel.m_iLogicalIndex);
}

// Gives the present handle of a logical channel, whether or not it is playing. An index that is
// unknown or belongs to another device yields lAudioChannel_Any without a log line.
void DirectSoundDevice::GetChannel(uint32_t* out, int logicalIndex)
{
    uint32_t handle = lAudioChannel_Any;
    const ChannelManager* manager = GetChannelManager();
    const ChannelManager::Channel* record = manager ? manager->Get(logicalIndex) : nullptr;
    if (record && record->m_pDevice == this) {
        if (record->m_iDeviceChannel >= 0 && record->m_iDeviceChannel < m_aChannels.Size())
            handle = HandleOf(m_aChannels[record->m_iDeviceChannel]);
        else
            lPrintfChannel("DX8", "GetChannel: Internal channel index error\n");
    }
    if (out)
        *out = handle;
}

DirectSoundDevice::Channel* DirectSoundDevice::Validate(const char* op, uint32_t handle)
{
    const ChannelManager* manager = GetChannelManager();
    const ChannelManager::Channel* record =
        handle == lAudioChannel_Any || !manager ? nullptr : manager->Get(int(handle & 0xFFF));
    // Indices are shared between devices, so a handle from another device can name a real record
    // and is refused here.
    if (!record || record->m_pDevice != this) {
        lPrintfChannel("DX8", "%s: Invalid channel specified\n", op);
        return nullptr;
    }
    if (record->m_iDeviceChannel < 0 || record->m_iDeviceChannel >= m_aChannels.Size()) {
        lPrintfChannel("DX8", "%s: Internal channel index error\n", op);
        return nullptr;
    }
    Channel& channel = m_aChannels[record->m_iDeviceChannel];
    // Comparing the whole handle catches an old one whose index is right but whose reuse count has
    // moved on.
    if (HandleOf(channel) != handle) {
        lPrintfChannel("DX8", "%s: Channel has been reused\n", op);
        return nullptr;
    }
    return &channel;
}

// A specific handle gets its own channel back with count and levels unchanged, so the caller's
// handle stays good. For lAudioChannel_Any it takes the first idle channel, else steals one, and
// resets it, which makes earlier handles to it stale.
DirectSoundDevice::Channel* DirectSoundDevice::Choose(const char* op, uint32_t handle, uint32_t flags)
{
    if (handle != lAudioChannel_Any)
        return Validate(op, handle);

    Channel* chosen = nullptr;
    for (Channel& channel : m_aChannels) {
        DWORD status = 0;
        // Idle means no buffer or one that is not playing, so a paused channel counts as idle too.
        // A failed status query counts as busy.
        if (!channel.m_pBuffer ||
            (SUCCEEDED(channel.m_pBuffer->GetStatus(&status)) && !(status & DSBSTATUS_PLAYING))) {
            chosen = &channel;
            break;
        }
    }
    if (!chosen) {
        if ((flags & lAudioPlay_NeverSteal) || m_aChannels.IsEmpty())
            return nullptr;
        // Every channel has a buffer here, or the loop above would have taken it. The lowest play
        // sequence marks the sound started longest ago: with 7, 3 and 9 the second channel is
        // stolen.
        chosen = &m_aChannels[0];
        for (Channel& channel : m_aChannels)
            if (channel.m_uPlaySequence < chosen->m_uPlaySequence)
                chosen = &channel;
        const HRESULT hr = chosen->m_pBuffer->Stop();
        if (FAILED(hr)) {
            char step[64];
            std::snprintf(step, sizeof step, "%s: Stop", op);
            LogResult(step, hr);
        }
    }
    // Raised before any new handle is made, so the previous owner can no longer control the new
    // sound.
    ++chosen->m_uReuseCount;
    chosen->m_fVolume = 1.0f;
    chosen->m_iAttenuation = VolumeToAttenuation(1.0f);
    chosen->m_iPan = 0;
    chosen->m_bPaused = false;
    return chosen;
}

void DirectSoundDevice::Started(Channel& channel, uint32_t* out)
{
    // The device-wide counter orders the starts, which is what Choose compares when it steals.
    channel.m_uPlaySequence = m_uPlaySequence++;
    if (out)
        *out = HandleOf(channel);
}

namespace {

// Runs call on the channel's buffer when there is a channel with one; a failed call is logged under op.
template <class Call>
void OnBuffer(const char* op, DirectSoundDevice::Channel* channel, Call call)
{
    if (!channel || !channel->m_pBuffer)
        return;
    const HRESULT hr = call(*channel->m_pBuffer);
    if (FAILED(hr))
        LogResult(op, hr);
}

} // namespace

void DirectSoundDevice::ApplyLevels(const char* op, Channel& channel)
{
    OnBuffer(op, &channel, [&](IDirectSoundBuffer8& buffer) {
        const HRESULT hr = buffer.SetVolume(channel.m_iAttenuation);
        // Pan is not tried when the volume fails, so the first error is the one logged.
        return FAILED(hr) ? hr : buffer.SetPan(channel.m_iPan);
    });
}

// Pauses and rewinds, while ChannelPause keeps the position. The buffer stays on the channel, so
// ChannelResume plays it from the beginning.
void DirectSoundDevice::ChannelStop(uint32_t handle)
{
    Channel* channel = Validate("ChannelStop", handle);
    OnBuffer("ChannelStop", channel, [&](IDirectSoundBuffer8& buffer) {
        channel->m_bPaused = true;
        channel->m_uWritePos = 0;
        const HRESULT hr = buffer.Stop();
        return FAILED(hr) ? hr : buffer.SetCurrentPosition(0);
    });
}

void DirectSoundDevice::ChannelPause(uint32_t handle)
{
    Channel* channel = Validate("ChannelPause", handle);
    OnBuffer("ChannelPause", channel, [&](IDirectSoundBuffer8& buffer) {
        channel->m_bPaused = true;
        return buffer.Stop();
    });
}

void DirectSoundDevice::ChannelResume(uint32_t handle)
{
    Channel* channel = Validate("ChannelResume", handle);
    OnBuffer("ChannelResume", channel, [&](IDirectSoundBuffer8& buffer) {
        channel->m_bPaused = false;
        // Play does not rewind, so sound goes on from where it stopped. The stored flags keep a
        // looping buffer looping.
        return buffer.Play(0, 0, channel->m_uPlayFlags);
    });
}

// The reuse count is left alone, so the handle still validates until the channel is chosen again;
// calls that need a buffer then do nothing.
void DirectSoundDevice::ChannelRelease(uint32_t handle)
{
    Channel* channel = Validate("ChannelRelease", handle);
    if (!channel)
        return;
    OnBuffer("ChannelRelease", channel, [](IDirectSoundBuffer8& buffer) { return buffer.Stop(); });
    // Update must never read the stream again, and a buffer without its stream would loop what it last held.
    StopStreaming(*channel);
    ReleaseBuffers(*channel);
    channel->m_bPaused = true;
}

bool DirectSoundDevice::ChannelIsPlaying(uint32_t handle)
{
    // Stays 0 when the handle is refused, there is no buffer or the query fails, so all of these
    // read as not playing.
    DWORD status = 0;
    OnBuffer("ChannelIsPlaying", Validate("ChannelIsPlaying", handle),
             [&](IDirectSoundBuffer8& buffer) { return buffer.GetStatus(&status); });
    return (status & DSBSTATUS_PLAYING) != 0;
}

void DirectSoundDevice::ChannelSetVolume(uint32_t handle, float volume)
{
    Channel* channel = Validate("ChannelSetVolume", handle);
    if (!channel)
        return;
    // std::clamp would let a NaN through, as its comparisons are false, so NaN is made silence
    // first. The level is stored even when no buffer is there.
    channel->m_fVolume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    channel->m_iAttenuation = VolumeToAttenuation(channel->m_fVolume);
    OnBuffer("ChannelSetVolume", channel,
             [&](IDirectSoundBuffer8& buffer) { return buffer.SetVolume(channel->m_iAttenuation); });
}

float DirectSoundDevice::ChannelGetVolume(uint32_t handle)
{
    const Channel* channel = Validate("ChannelGetVolume", handle);
    return channel ? channel->m_fVolume : 0.0f;
}

void DirectSoundDevice::ChannelSetPan(uint32_t handle, float pan)
{
    Channel* channel = Validate("ChannelSetPan", handle);
    if (!channel)
        return;
    // DirectSound refuses a pan beyond full left or right, so it is clamped rather than lost.
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    // DirectSound pans from -10000 to 10000, in hundredths of a decibel: 0.5 is stored as 5000 and
    // ChannelGetPan turns it back into 0.5.
    channel->m_iPan = int32_t(pan * 10000.0f);
    OnBuffer("ChannelSetPan", channel, [&](IDirectSoundBuffer8& buffer) { return buffer.SetPan(channel->m_iPan); });
}

float DirectSoundDevice::ChannelGetPan(uint32_t handle)
{
    const Channel* channel = Validate("ChannelGetPan", handle);
    return channel ? float(channel->m_iPan) * 0.0001f : 0.0f;
}

// The rate is passed on unclamped. DirectSound reads 0 as the buffer's original frequency and
// refuses values outside its range, which is logged.
void DirectSoundDevice::ChannelSetFrequency(uint32_t handle, uint32_t hertz)
{
    OnBuffer("ChannelSetFrequency", Validate("ChannelSetFrequency", handle),
             [&](IDirectSoundBuffer8& buffer) { return buffer.SetFrequency(hertz); });
}

uint32_t DirectSoundDevice::ChannelGetFrequency(uint32_t handle)
{
    // Returned as 0 when there is no valid channel or no buffer.
    DWORD hertz = 0;
    OnBuffer("ChannelGetFrequency", Validate("ChannelGetFrequency", handle),
             [&](IDirectSoundBuffer8& buffer) { return buffer.GetFrequency(&hertz); });
    return hertz;
}

} // namespace Kelvane_lib::lAudioPC_Private
