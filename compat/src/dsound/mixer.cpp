// Mixing: every playing voice is resampled by linear interpolation to the output rate, scaled by its
// volume and pan gains and summed into 16-bit stereo.
#include "mixer.h"

#include "router.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace compat::dsound {

namespace {

// Sets the size of g_mix; Render cuts longer requests into pieces of this length.
constexpr int kChunkFrames = 1024;
// Frames asked of SDL per callback. LeadFrames derives the write cursor's distance from it, so the
// two must stay in step.
constexpr int kSdlPeriodFrames = 1024;

// Not recursive: a thread that holds MixerLock must not take another, nor call CurrentOutput or
// CaptureMix, which lock it themselves.
std::mutex g_mutex;
// Pointers only; each SecondaryBuffer owns its voice and takes it off the list before it dies.
std::vector<Voice*> g_voices;
float g_mix[2 * kChunkFrames]; // only touched under the lock, so the audio thread never allocates

// What the next opening will try; g_output is what is really in use, and falls back to Null when
// SDL fails.
Output g_preferred = Output::Sdl;
Output g_output = Output::Null;
bool g_open = false;
int g_users = 0;
SDL_AudioDeviceID g_sdlDevice = 0;
DWORD g_reportedHardware = 0;

using Clock = std::chrono::steady_clock;
Clock::time_point g_nullStart;
// Output frames already accounted for since g_nullStart.
uint64_t g_nullFramesDone = 0;

// Returns a sample in the range -1 to just under 1. 8-bit PCM is unsigned with silence at 128, so
// 0 becomes -1.0; 16-bit samples are put together from two bytes, low byte first.
inline float Sample(const Voice& v, uint32_t frame, int channel)
{
    const uint8_t* p = v.data.data() + size_t(frame) * v.align;
    if (v.bits == 8)
        return (int(p[channel]) - 128) * (1.0f / 128.0f);
    const int16_t s = int16_t(uint16_t(p[2 * channel]) | uint16_t(p[2 * channel + 1]) << 8);
    return s * (1.0f / 32768.0f);
}

// Moves the position on by one output frame; false when a non-looping voice ran off its end.
inline bool Step(Voice& v, uint64_t end)
{
    v.pos += v.step;
    if (v.pos < end)
        return true;
    if (v.looping) {
        // The remainder is kept instead of restarting at 0, so the loop holds its pitch, and it
        // stays correct when one step is longer than the whole buffer.
        v.pos %= end;
        return true;
    }
    v.playing = false;
    v.pos = 0;
    return false;
}

// Adds one voice to the mix, choosing mono or stereo at compile time so the inner loop has no
// branch on it. A mono sample feeds both sides, each with its own gain.
template <int Channels>
void MixVoice(Voice& v, float* out, int frames)
{
    const uint64_t end = uint64_t(v.frames) << 32;
    for (int k = 0; k < frames; ++k) {
        const uint32_t i = v.Frame();
        uint32_t j = i + 1;
        if (j >= v.frames)
            j = v.looping ? 0 : i; // a loop interpolates into its start; an end holds its last frame
        // The low 32 bits are the fraction between frames i and j: at position 2.25, with samples
        // 0.4 and 0.8, t is 0.25 and the result 0.5.
        const float t = float(v.pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        const float a0 = Sample(v, i, 0), b0 = Sample(v, j, 0);
        const float left = a0 + (b0 - a0) * t;
        float right = left;
        if constexpr (Channels == 2) {
            const float a1 = Sample(v, i, 1), b1 = Sample(v, j, 1);
            right = a1 + (b1 - a1) * t;
        }
        out[2 * k] += left * v.gainLeft;
        out[2 * k + 1] += right * v.gainRight;
        if (!Step(v, end))
            return;
    }
}

// The same movement as MixVoice, without reading a sample.
void AdvanceVoice(Voice& v, uint64_t frames)
{
    // 128 bits, because step * frames can pass 64 bits after a long gap between calls: a step of
    // 1.0 is already 2^32.
    const unsigned __int128 end = uint64_t(v.frames) << 32;
    const unsigned __int128 pos = (unsigned __int128)v.step * frames + v.pos;
    if (pos < end) {
        v.pos = uint64_t(pos);
    } else if (v.looping) {
        v.pos = uint64_t(pos % end);
    } else {
        v.playing = false;
        v.pos = 0;
    }
}

// Fills out with frames of interleaved stereo and moves each playing voice on. The caller must
// hold g_mutex. With nothing playing it writes silence.
void Render(int16_t* out, int frames)
{
    while (frames > 0) {
        const int n = std::min(frames, kChunkFrames);
        std::fill(g_mix, g_mix + 2 * n, 0.0f);
        for (Voice* v : g_voices) {
            if (!v->playing)
                continue;
            if (v->channels == 2)
                MixVoice<2>(*v, g_mix, n);
            else
                MixVoice<1>(*v, g_mix, n);
        }
        for (int k = 0; k < 2 * n; ++k) {
            // Rounds to nearest, then clamps, so loud sums saturate instead of wrapping: a mix
            // value of 1.0 scales to 32768 and comes out as 32767.
            const float s = std::floor(g_mix[k] * 32768.0f + 0.5f);
            out[k] = int16_t(std::clamp(s, -32768.0f, 32767.0f));
        }
        out += 2 * n;
        frames -= n;
    }
}

// The null output has no audio thread, so voices move only when someone takes MixerLock. Play
// cursors still advance and one-shot sounds still end as if they were heard.
void CatchUpNullOutput()
{
    if (!g_open || g_output != Output::Null)
        return;
    const auto elapsed = Clock::now() - g_nullStart;
    // Counted from the opening rather than from the last call, so the rounding down to whole
    // frames does not add up over many short calls.
    const uint64_t due =
        uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) * kOutputRate / 1000000;
    if (due <= g_nullFramesDone)
        return;
    const uint64_t frames = due - g_nullFramesDone;
    g_nullFramesDone = due;
    for (Voice* v : g_voices)
        if (v->playing)
            AdvanceVoice(*v, frames);
}

void SdlCallback(void*, Uint8* stream, int bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Render(reinterpret_cast<int16_t*>(stream), bytes / int(2 * sizeof(int16_t)));
}

// A program that exits with a device still open would have the audio thread mixing over the voice
// list while static destruction frees it: the device closes first.
void CloseSdlAtExit()
{
    if (g_sdlDevice) {
        SDL_CloseAudioDevice(g_sdlDevice);
        g_sdlDevice = 0;
    }
}

bool OpenSdl(const char** why)
{
    // A function-local static, so the handler is registered once however often the output is
    // reopened.
    static const bool closesAtExit = std::atexit(CloseSdlAtExit) == 0;
    (void)closesAtExit;
    if (!compat::sdl::EnsureSubsystem(SDL_INIT_AUDIO)) {
        *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want = {};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kSdlPeriodFrames;
    want.callback = SdlCallback;
    SDL_AudioSpec have = {};
    // Allowing no changes makes SDL convert where needed, so the callback sees the requested rate,
    // layout and sample type.
    g_sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_sdlDevice == 0) {
        *why = SDL_GetError();
        return false;
    }
    return true;
}

} // namespace

MixerLock::MixerLock()
{
    g_mutex.lock();
    // Runs under the lock but before the holder's own work, so time already passed counts with the
    // old rate, position and playing state.
    CatchUpNullOutput();
}

MixerLock::~MixerLock() { g_mutex.unlock(); }

void AddVoice(Voice* voice) { g_voices.push_back(voice); }

void RemoveVoice(Voice* voice) { g_voices.erase(std::remove(g_voices.begin(), g_voices.end(), voice), g_voices.end()); }

void SetVoiceRate(Voice& voice, DWORD rate)
{
    voice.rate = rate;
    // Source frames per output frame in 32.32 fixed point: a voice at half the output rate gets
    // 0x80000000, that is 0.5.
    voice.step = (uint64_t(rate) << 32) / kOutputRate;
}

void SetVoiceLevels(Voice& voice, LONG volume, LONG pan)
{
    voice.volume = volume;
    voice.pan = pan;
    // Pan attenuates only the far side, by its own amount; -100 dB and below is silence.
    auto gain = [](LONG hundredths) {
        return hundredths <= DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, float(hundredths) / 2000.0f);
    };
    // With volume -600 and pan 1000 the left side gets -1600, a gain of about 0.16, and the right
    // keeps -600, about 0.50.
    voice.gainLeft = gain(volume - std::max<LONG>(0, pan));
    voice.gainRight = gain(volume - std::max<LONG>(0, -pan));
}

uint32_t LeadFrames(const Voice& voice)
{
    if (!g_open || g_output != Output::Sdl)
        return 0;
    // One SDL period converted to the voice's own rate and rounded up: at half the output rate,
    // 1024 output frames are 512 source frames.
    return uint32_t((uint64_t(kSdlPeriodFrames) * voice.rate + kOutputRate - 1) / kOutputRate);
}

void OpenOutput()
{
    if (g_users++ > 0)
        return;
    Output output = g_preferred;
    if (output == Output::Sdl) {
        const char* why = "";
        if (!OpenSdl(&why)) {
            std::fprintf(stderr, "DirectSound: no audio device (%s), mixing into a null output\n", why);
            output = Output::Null;
        }
    }
    {
        // SDL opens a device paused, so the callback cannot run before this state is set and the
        // device is started below.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_output = output;
        g_open = true;
        g_nullStart = Clock::now();
        g_nullFramesDone = 0;
    }
    if (output == Output::Sdl)
        SDL_PauseAudioDevice(g_sdlDevice, 0);
}

void CloseOutput()
{
    // A surplus close is ignored, so the count cannot drop below zero.
    if (g_users == 0 || --g_users > 0)
        return;
    // Closing waits for the audio thread, which may be waiting for the lock: do it without holding it.
    if (g_output == Output::Sdl && g_sdlDevice) {
        SDL_CloseAudioDevice(g_sdlDevice);
        g_sdlDevice = 0;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_open = false;
    g_output = Output::Null;
}

DWORD ReportedHardwareBuffers() { return g_reportedHardware; }

bool IsMixablePcm(const WAVEFORMATEX* f)
{
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 && f->nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f->nSamplesPerSec <= DSBFREQUENCY_MAX;
}

void SetPreferredOutput(Output output) { g_preferred = output; }

Output CurrentOutput()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_open ? g_output : Output::Null;
}

// Pulls the mix by hand: voices advance by just the frames asked for. It fails unless the open
// output is Capture, as no other reader may move the voices meanwhile.
bool CaptureMix(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_open || g_output != Output::Capture || !out || frames < 0)
        return false;
    Render(out, frames);
    return true;
}

void SetReportedHardwareBuffers(DWORD count) { g_reportedHardware = count; }

} // namespace compat::dsound
