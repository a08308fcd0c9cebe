/*
 * Synthesises the game's sound effects and music by arithmetic and adds them to the data set as
 * WAV and Ogg files. Tone and NoiseBurst make float signals, Concat and Mix join or layer them,
 * and ToPcm turns the result into 16-bit samples for the encoders. AddSounds and AddMusic each
 * pass one fixed-seed generator through their noisy sounds, so the order of calls matters: adding,
 * removing or lengthening a noisy sound changes the noise of those after it.
 */
#include "audio.h"

#include "oggencode.h"

#include "kelvane/platform/lrandom.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace databuild {

using namespace Kelvane_lib;

namespace {

constexpr double kTwoPi = 6.283185307179586;

using Signal = std::vector<float>;

int Frames(double seconds) { return int(std::lround(seconds * kSampleRate)); }

// The gain is applied before the clamp, so gains above 1 may clip on purpose-built quiet signals
// and loud ones alike: 0.8 at gain 1.5 gives 1.2, which is stored as 32767.
std::vector<int16_t> ToPcm(const Signal& s, float gain)
{
    std::vector<int16_t> out(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(s[i] * gain, -1.0f, 1.0f) * 32767.0f));
    return out;
}

// Phase counts periods, not radians: 0.25 and 3.25 both give 1, 0.75 gives -1. It must not be
// negative, since fmod keeps the sign and the low half would be lost.
float Square(double phase) { return std::fmod(phase, 1.0) < 0.5 ? 1.0f : -1.0f; }
float Sine(double phase) { return float(std::sin(kTwoPi * phase)); }

// A tone whose frequency moves from f0 to f1, with attack and exponential decay.
Signal Tone(double seconds, double f0, double f1, float (*wave)(double), double decay, double attack = 0.005)
{
    const int n = Frames(seconds);
    Signal s(size_t(n), 0.0f);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate, u = double(i) / n;
        // The phase is summed step by step so that a glide has the right pitch throughout.
        // Multiplying the current frequency by t instead would make a glide from 200 to 900 Hz end
        // at 1600 Hz.
        phase += (f0 + (f1 - f0) * u) / kSampleRate;
        // Three factors: a linear rise over the attack, the decay, and a fade over the last 64
        // frames down to 1/64, without which a tone still sounding at its end would click.
        const double env = std::min(1.0, t / attack) * std::exp(-decay * t) * std::min(1.0, (n - i) / 64.0);
        s[size_t(i)] = float(env) * wave(phase);
    }
    return s;
}

// White noise through a one-pole low-pass. Smoothing near 1 leaves it almost white, smaller values
// make it duller and quieter; a decay of 0 holds the level until the closing fade.
Signal NoiseBurst(lRandom& random, double seconds, double decay, float smoothing)
{
    const int n = Frames(seconds);
    Signal s(size_t(n), 0.0f);
    float low = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Maps a 24-bit value to the range from -1 to just below 1: 0 gives -1 and 2^23 gives 0.
        const float white = float(random.Next() >> 8) / float(1 << 23) - 1.0f;
        low += (white - low) * smoothing;
        const double t = double(i) / kSampleRate;
        s[size_t(i)] = low * float(std::exp(-decay * t) * std::min(1.0, (n - i) / 64.0));
    }
    return s;
}

Signal Concat(std::initializer_list<Signal> parts)
{
    Signal out;
    for (const Signal& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Adds to what is there and lengthens the target with silence when needed, but never shortens it;
// a caller that needs a fixed length must cut it afterwards, as Music does.
void Mix(Signal& into, const Signal& s, size_t at, float gain)
{
    if (into.size() < at + s.size())
        into.resize(at + s.size(), 0.0f);
    for (size_t i = 0; i < s.size(); ++i)
        into[at + i] += s[i] * gain;
}

// Three notes one after another.
Signal Arpeggio(const double (&notes)[3], double step)
{
    Signal out;
    // With a step of 0.12 s the notes start at 0, 0.12 and 0.24 s. The first two last 0.144 s and
    // so overlap the next a little; the last rings for 0.36 s, which makes 0.6 s in all.
    for (int i = 0; i < 3; ++i)
        Mix(out, Tone(step * (i == 2 ? 3 : 1.2), notes[i], notes[i], Sine, 4.0), size_t(Frames(step * i)), 0.8f);
    return out;
}

// 0.5 s: exactly 45 periods of 90 Hz, so the loop joins without a click at any pitch.
Signal Engine(lRandom& random)
{
    const int n = Frames(0.5);
    Signal s(size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        const double phase = 90.0 * i / kSampleRate;
        const double p = std::fmod(phase, 1.0);
        // High for 0.3 of the period and low for 0.7: 0.3 - 0.7 * 0.43 is about 0, so the pulse
        // has almost no constant offset.
        const float pulse = p < 0.3 ? 1.0f : -0.43f;
        const float noise = float(random.Next() >> 8) / float(1 << 23) - 1.0f;
        // The weights add up to 1, which keeps the sum within -1 to 1. The sines run at whole
        // multiples of the base frequency, so they too complete whole periods in the loop.
        s[size_t(i)] = 0.5f * pulse + 0.3f * Sine(phase * 2) + 0.15f * Sine(phase * 3) + 0.05f * noise;
    }
    return s;
}

// Band-passed noise whose ends are faded into each other so that it loops.
Signal Skid(lRandom& random)
{
    Signal s = NoiseBurst(random, 0.55, 0.0, 0.35f);
    float high = 0.0f, prev = 0.0f;
    for (float& v : s) {
        // A one-pole high-pass: it takes away the slow part that the low-pass in NoiseBurst let
        // through.
        high = 0.9f * (high + v - prev);
        prev = v;
        v = high;
    }
    const size_t fade = size_t(Frames(0.05));
    for (size_t i = 0; i < fade; ++i) {
        const float t = float(i) / float(fade);
        // At i = 0 the start is wholly the first sample of the tail, the one that followed the
        // last sample kept below, so the wrap continues the noise. The tail's own closing fade
        // falls where its weight is near 0. Cutting the tail leaves 0.5 s of the 0.55.
        s[i] = s[i] * t + s[s.size() - fade + i] * (1.0f - t);
    }
    s.resize(s.size() - fade);
    return s;
}

// A loop of whole bars: pad chords, bass and a beat on a step grid.
Signal Music(lRandom& random, double bpm, int bars, const double (&chords)[4][3])
{
    const double beat = 60.0 / bpm;
    const int total = Frames(beat * 4 * bars);
    Signal out(size_t(total), 0.0f);
    for (int bar = 0; bar < bars; ++bar) {
        // Each chord holds for two bars and the four repeat after eight; in a ten-bar loop bars 8
        // and 9 return to the first.
        const double (&chord)[3] = chords[(bar / 2) % 4];
        // Computed from the bar number rather than added up, so rounding to frames does not
        // accumulate.
        const size_t at = size_t(Frames(beat * 4 * bar));
        for (double f : chord) {
            Signal pad = Tone(beat * 4, f, f, Sine, 0.3, 0.3);
            Signal fifth = Tone(beat * 4, f * 2.0, f * 2.0, Sine, 0.5, 0.3);
            Mix(out, pad, at, 0.12f);
            Mix(out, fifth, at, 0.04f);
        }
        // Eight half-beat steps fill the bar: bass on every beat, the falling 120 to 45 Hz thump
        // on the first and third, and a noise tick on each step, louder between the beats.
        for (int step = 0; step < 8; ++step) {
            const size_t s = at + size_t(Frames(beat * 0.5 * step));
            if (step % 2 == 0)
                Mix(out, Tone(beat * 0.45, chord[0] / 2, chord[0] / 2, Square, 6.0), s, 0.08f);
            if (step % 4 == 0)
                Mix(out, Tone(0.18, 120, 45, Sine, 18.0, 0.001), s, 0.6f);
            Mix(out, NoiseBurst(random, 0.05, 60.0, 0.9f), s, step % 2 ? 0.12f : 0.06f);
        }
    }
    out.resize(size_t(total)); // whatever rang past the last bar is cut: the loop is whole bars
    return out;
}

void AddWav(DataSet& data, const std::string& path, const Signal& s, float gain = 0.7f)
{
    data.Add(path, WriteWav(ToPcm(s, gain), kSampleRate));
}

// Low byte first, as WAV needs on any host: 0x1234 is written as 34 12.
void PutU16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(Bytes& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// The array type admits only four-character literals; their terminator is not written.
void PutId(Bytes& out, const char (&id)[5]) { out.insert(out.end(), id, id + 4); }

} // namespace

Bytes WriteWav(const std::vector<int16_t>& samples, int rate)
{
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    Bytes out;
    PutId(out, "RIFF");
    // Counts all that follows this field: "WAVE", the fmt header and its 16 bytes, the data header
    // and the samples. 100 samples give 200 data bytes and 236 here. Two-byte samples keep
    // dataSize even, so no padding byte is due.
    PutU32(out, 4 + 8 + 16 + 8 + dataSize + (dataSize & 1));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, 1); // mono
    PutU32(out, uint32_t(rate));
    // Bytes a second, then bytes a frame and bits a sample; all three follow from 16-bit mono and
    // must change together with it.
    PutU32(out, uint32_t(rate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutId(out, "data");
    PutU32(out, dataSize);
    for (int16_t s : samples)
        PutU16(out, uint16_t(s));
    return out;
}

void AddSounds(DataSet& data)
{
    lRandom random(4357u);
    AddWav(data, "audio/bike/engine.wav", Engine(random));
    AddWav(data, "audio/bike/skid.wav", Skid(random), 1.5f);
    AddWav(data, "audio/bike/horn.wav", Concat({Tone(0.2, 440, 440, Square, 0.5), Tone(0.2, 554, 554, Square, 0.5)}), 0.4f);
    // From small to large the hits last longer, fade more slowly and sound duller; the rising gain
    // offsets the level that the stronger smoothing takes away.
    AddWav(data, "audio/bike/hit_small.wav", NoiseBurst(random, 0.08, 40.0, 0.5f), 1.2f);
    AddWav(data, "audio/bike/hit_medium.wav", NoiseBurst(random, 0.15, 25.0, 0.3f), 1.5f);
    AddWav(data, "audio/bike/hit_large.wav", NoiseBurst(random, 0.3, 12.0, 0.15f), 2.0f);
    AddWav(data, "audio/bike/boost.wav", Tone(0.6, 200, 900, Square, 1.5), 0.4f);
    AddWav(data, "audio/bike/boost_fail.wav", Tone(0.5, 180, 60, Square, 2.0), 0.4f);

    AddWav(data, "audio/race/count3.wav", Tone(0.15, 440, 440, Sine, 6.0));
    AddWav(data, "audio/race/count2.wav", Tone(0.15, 440, 440, Sine, 6.0));
    AddWav(data, "audio/race/count1.wav", Tone(0.15, 440, 440, Sine, 6.0));
    AddWav(data, "audio/race/go.wav", Tone(0.4, 880, 880, Sine, 3.0));
    AddWav(data, "audio/race/blip.wav", Tone(0.08, 1200, 1200, Sine, 20.0));
    AddWav(data, "audio/race/lapped.wav", Concat({Tone(0.1, 660, 660, Sine, 10.0), Tone(0.1, 990, 990, Sine, 10.0)}));
    AddWav(data, "audio/race/finish_high.wav", Arpeggio({523.25, 659.25, 783.99}, 0.12));
    AddWav(data, "audio/race/finish_medium.wav", Arpeggio({523.25, 587.33, 659.25}, 0.12));
    AddWav(data, "audio/race/finish_low.wav", Arpeggio({523.25, 622.25, 783.99}, 0.12));

    AddWav(data, "audio/frontend/select.wav", Tone(0.05, 1500, 1500, Square, 60.0), 0.3f);
    AddWav(data, "audio/frontend/change.wav", Tone(0.03, 2000, 2000, Square, 90.0), 0.25f);
    AddWav(data, "audio/frontend/back.wav", Tone(0.06, 700, 700, Square, 50.0), 0.3f);
    {
        Signal swoosh = NoiseBurst(random, 0.35, 4.0, 0.08f);
        // Half a sine wave over the whole length lets the noise swell from silence and sink back,
        // on top of its decay.
        for (size_t i = 0; i < swoosh.size(); ++i)
            swoosh[i] *= float(std::sin(3.14159265 * double(i) / double(swoosh.size())));
        AddWav(data, "audio/frontend/swoosh.wav", swoosh, 3.0f);
    }
    {
        Signal pops;
        // Bursts of 0.04 s start every 0.07 s, leaving 0.03 s of silence between them; the whole
        // lasts 0.39 s.
        for (int i = 0; i < 6; ++i)
            Mix(pops, NoiseBurst(random, 0.04, 80.0, 0.7f), size_t(Frames(0.07 * i)), 1.0f);
        AddWav(data, "audio/frontend/confetti.wav", pops);
    }
    AddWav(data, "audio/frontend/unlocked.wav", Arpeggio({783.99, 987.77, 1174.66}, 0.09));
    AddWav(data, "audio/frontend/topscore.wav",
           Concat({Arpeggio({523.25, 659.25, 783.99}, 0.1), Tone(0.4, 1046.5, 1046.5, Sine, 3.0)}));
}

void AddMusic(DataSet& data)
{
    // A generator of its own keeps the music unchanged when the sounds draw more or fewer numbers.
    lRandom random(1999u);
    const double title[4][3] = {{220.0, 277.18, 329.63}, {185.0, 220.0, 277.18}, {146.83, 185.0, 220.0},
                                {164.81, 207.65, 246.94}};
    const double race[4][3] = {{196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {155.56, 196.0, 233.08},
                               {174.61, 220.0, 261.63}};
    // 8 bars at 120 and 10 bars at 150 beats a minute: 16 s each, looped by the player from byte 0.
    data.Add("audio/cues/fetitle.ogg", EncodeOgg(ToPcm(Music(random, 120.0, 8, title), 0.8f), 1, kSampleRate, 0.2f));
    data.Add("audio/cues/ingame.ogg", EncodeOgg(ToPcm(Music(random, 150.0, 10, race), 0.8f), 1, kSampleRate, 0.2f));
}

} // namespace databuild
