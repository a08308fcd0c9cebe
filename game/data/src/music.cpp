/*
 * Plays one piece of music through the stream system and fades it in or out. The fades block the
 * caller: each pass draws the loading screen through a hook, sets the volume from the elapsed time
 * and feeds the stream. The option volume, in tenths, is the level that fades start from or end
 * at. Init connects the option setter to SetVolume, so later changes are heard at once.
 */
#include "data/music.h"

#include "data/options.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/audio/laudiostream.h"
#include "kelvane/audio/lstreamsystem.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

Music::FadeHooks g_hooks;
void (*g_volumeListener)(float) = nullptr;

DWORD Ticks() { return g_hooks.tickCount ? g_hooks.tickCount() : GetTickCount(); }

void RenderLoading()
{
    if (g_hooks.renderLoading)
        g_hooks.renderLoading(true);
}

float OptionVolume() { return static_cast<float>(GetMusicVolume()) * 0.1f; }

// Blocks for t seconds, setting volume(d) after d seconds on every pass and keeping the stream fed.
template <class Volume>
void Fade(float t, Volume volume)
{
    const DWORD start = Ticks();
    // Written this way round so that a NaN is turned away along with zero and negative times.
    if (!(t > 0.0f))
        return;
    float d = 0.0f;
    do {
        RenderLoading();
        // The unsigned difference stays right when the tick counter wraps round to 0.
        d = static_cast<float>(Ticks() - start) * 0.001f;
        lStreamSystem::SetVolume(volume(d));
        lStreamSystem::Tick();
        lAudio::Update();
    } while (d < t);
}

} // namespace

void Music::SetFadeHooks(const FadeHooks& hooks) { g_hooks = hooks; }

void Music::Init()
{
    lStreamSystem::Init();
    SetMusicVolumeFunction(&Music::SetVolume);
}

void Music::Update(float /*dt*/) { lStreamSystem::Tick(); }

void Music::Change(const char* name)
{
    if (!name)
        name = "";
    // The player takes paths of at most 254 characters; a longer one would not be copied at all.
    char path[256];
    const bool fits = lPlatform_FileNativePath(path, 255, name) <= 255;
    // Comes before the length check, so a refused name still resets the player.
    lStreamSystem::Reset();
    if (!fits) {
        lPrintf("Music::Change: Couldn't load %s!\n", name);
        return;
    }
    lPrintf("   Load\n");
    if (!lStreamSystem::Load(path, true)) {
        lPrintf("Music::Change: Couldn't load %s!\n", path);
        return;
    }
    // The player takes a file whose headers open and plays silence, without a word, when nothing
    // after them decodes.
    lOGGStream probe(path, false);
    uint8_t music[lOGGStream::kDecodeBufferSize];
    // The probe only adds a log line; the file stays loaded either way.
    if (probe.Read(music, sizeof music) <= 0)
        lPrintf("Music::Change: %s is damaged: no music could be decoded from it\n", path);
}

void Music::Play()
{
    lPrintf("Music::Play\n");
    lStreamSystem::Play();
}

void Music::Pause()
{
    lPrintf("Music::Pause\n");
    lStreamSystem::Pause();
}

void Music::Stop() { lStreamSystem::Stop(); }

void Music::SetVolume(float volume)
{
    // The fades set the stream system's volume directly, so the listener does not hear of their
    // steps.
    if (g_volumeListener)
        g_volumeListener(volume);
    lStreamSystem::SetVolume(volume);
}

void Music::SetVolumeListener(void (*listener)(float volume)) { g_volumeListener = listener; }

void Music::FadeStop(float t)
{
    if (!lStreamSystem::IsPlaying())
        return;
    const float v = OptionVolume();
    lPrintf("Music::FadeStop t%.2f vol%.2f\n", t, v);
    lStreamSystem::SetVolume(v);
    Play();
    Fade(t, [&](float d) { return v * (1.0f - d / t); });
    // The last pass can overrun t, which takes the formula below zero, so the end value is set
    // outright.
    lStreamSystem::SetVolume(0.0f);
    lStreamSystem::Stop();
}

void Music::FadePlay(const char* name, float t)
{
    const float v = OptionVolume();
    lPrintf("Music::FadePlay t%.2f vol%.2f\n", t, v);
    Change(name);
    lStreamSystem::SetVolume(0.0f);
    Play();
    Fade(t, [&](float d) { return v * d / t; });
    RenderLoading();
    // Replaces the last faded value, which can lie above v when the final pass overran t.
    lStreamSystem::SetVolume(v);
}

void Music::RestoreVolume()
{
    SetVolume(0.0f);
    SetVolume(1.0f);
    SetVolume(OptionVolume());
}

} // namespace Kelvane_lib
