// The music player: one Ogg Vorbis stream at a time, prepared paused on a channel it keeps.
#include "kelvane/audio/lstreamsystem.h"

#include "kelvane/audio/laudiostream.h"
#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

bool g_bInitialised = false;
bool g_bLoaded = false;
bool g_bPaused = false;
bool g_bLoop = false;
lOGGStream* g_pStream = nullptr;
// Keeps the last handle even after Reset, and Load offers it to PlayStream again.
lAudioChannel g_channel;
// Held apart from the channel so that each newly prepared channel can be given the same volume.
float g_fVolume = 1.0f;

constexpr uint32_t kLoadFlags = lAudioPlay_Prebuffer | lAudioPlay_Prepare | lAudioPlay_NeverSteal;
constexpr uint32_t kRewindFlags = lAudioPlay_Prebuffer | lAudioPlay_Prepare;

// Tells whether a handle is held, without asking the device if it is still valid.
bool HasChannel() { return g_channel.m_uHandle != lAudioChannel_Any; }

// Logs "<op>: Stream system not initialised" (or the missing-stream text) and says whether to go on.
bool Ready(const char* op, const char* notLoadedText)
{
    if (!g_bInitialised) {
        lPrintfChannel("STREAM", "%s: Stream system not initialised\n", op);
        return false;
    }
    // Load, SetVolume and Tick pass null here, since they may be called with no stream loaded.
    if (notLoadedText && !g_bLoaded) {
        lPrintfChannel("STREAM", "%s: %s\n", op, notLoadedText);
        return false;
    }
    return true;
}

} // namespace

// A second call succeeds without touching the state, so loaded music carries on.
bool lStreamSystem::Init()
{
    if (g_bInitialised) {
        lPrintfChannel("STREAM", "Init: Stream already initialised\n");
        return true;
    }
    g_bLoaded = g_bPaused = g_bLoop = false;
    g_fVolume = 1.0f;
    lPrintfChannel("STREAM", "Initialised\n");
    g_bInitialised = true;
    return true;
}

bool lStreamSystem::Load(const char* fileName, bool loop)
{
    if (!Ready("Load", nullptr))
        return false;
    // Reset detaches the old stream from its channel and deletes it; otherwise the pointer would
    // be lost when g_pStream is set below.
    if (g_bLoaded)
        Reset();
    g_bLoaded = false;

    g_pStream = new lOGGStream(fileName, false);
    // A stream that is done straight after construction is treated as one that could not be
    // opened.
    if (g_pStream->IsDone()) {
        lPrintfChannel("STREAM", "Load: Error with lOGGStream\n");
        delete g_pStream;
        g_pStream = nullptr;
        return false;
    }
    g_pStream->SetLoop(loop);

    lPrintfChannel("STREAM", "Load: Playing without stealing\n");
    uint32_t handle = lAudioChannel_Any;
    lAudio::PlayStream(&handle, g_pStream, g_channel.m_uHandle, kLoadFlags);
    g_channel.m_uHandle = handle;
    if (handle == lAudioChannel_Any) {
        // No channel to play on: the stream is of no further use, and the caller hears of it.
        delete g_pStream;
        g_pStream = nullptr;
        return false;
    }
    // The low 12 bits are the logical index and the rest the reuse count: 0x3005 prints as channel
    // 5 (3).
    lPrintfChannel("STREAM", "Load: Loaded on chan %d (%d)\n", int(handle & 0xFFF), int(handle >> 12));
    g_channel.SetVolume(g_fVolume);
    g_bLoop = loop;
    g_bLoaded = true;
    // The prepare flag sets the channel up without starting it, so the first Play has to go
    // through Resume.
    g_bPaused = true;
    return true;
}

bool lStreamSystem::Play()
{
    if (!Ready("Play", "No stream loaded"))
        return false;
    if (g_bPaused) {
        g_bPaused = false;
        if (HasChannel()) {
            lPrintfChannel("STREAM", "Play: Resuming\n");
            g_channel.Resume();
        }
    }
    return true;
}

bool lStreamSystem::Pause()
{
    if (!Ready("Pause", "No stream loaded"))
        return false;
    if (!g_bPaused) {
        g_bPaused = true;
        if (HasChannel())
            g_channel.Pause();
    }
    return true;
}

// The stream stays loaded. It is paused, rewound and prepared again on the same channel, so the
// next Play begins at the start.
bool lStreamSystem::Stop()
{
    if (!Ready("Stop", "No stream loaded"))
        return false;
    if (!HasChannel())
        return true;
    // Leaves g_bPaused true, which the next Play needs in order to call Resume.
    Pause();
    if (!g_pStream) {
        lPrintfChannel("STREAM", "Stop: No stream to rewind with\n");
        return true;
    }
    g_pStream->Rewind();
    uint32_t handle = lAudioChannel_Any;
    lAudio::PlayStream(&handle, g_pStream, g_channel.m_uHandle, kRewindFlags);
    g_channel.m_uHandle = handle;
    if (HasChannel()) {
        lPrintfChannel("STREAM", "Stop: Loaded on chan %d (%d)\n", int(handle & 0xFFF), int(handle >> 12));
        g_channel.SetVolume(g_fVolume);
    }
    return true;
}

bool lStreamSystem::Reset()
{
    if (!Ready("Reset", "Stream system not playing"))
        return false;
    // The channel lets go of the stream before it is deleted.
    if (HasChannel())
        lAudio::ChannelRelease(g_channel.m_uHandle);
    delete g_pStream;
    g_pStream = nullptr;
    g_bLoaded = g_bPaused = g_bLoop = false;
    return true;
}

bool lStreamSystem::SetVolume(float volume)
{
    if (!Ready("SetVolume", nullptr))
        return false;
    // Stored even with no channel; Load and Stop apply it to the channel they get.
    g_fVolume = volume;
    if (HasChannel())
        g_channel.SetVolume(volume);
    return true;
}

// Asks the channel itself, where Tick answers from the flags alone.
bool lStreamSystem::IsPlaying() { return HasChannel() && g_channel.IsPlaying(); }

bool lStreamSystem::Tick()
{
    if (!Ready("Tick", nullptr))
        return false;
    return g_bLoaded && !g_bPaused;
}

uint32_t lStreamSystem::GetChannel() { return g_channel.m_uHandle; }

} // namespace Kelvane_lib
