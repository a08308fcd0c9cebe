// The music front end on the real stream player, mixed to memory. The fades run on a clock that the
// loading-screen redraw moves on, so no test waits.
#include "data/music.h"

#include "capturedaudio.h"
#include "oggencode.h"
#include "tempdir.h"
#include "data/options.h"

#include "kelvane/audio/lstreamsystem.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace Kelvane_lib;

namespace {

// Plays, fades and switches encoded sine cues through Music and checks the log, the channel volume
// and the mixed samples. Time is g_now, which moves when a fade calls Redraw: the redraw notes the
// current volume, then adds g_step milliseconds, so the number of redraws tells how long a fade
// took. SetUp writes the cues to a temporary folder, makes it the working directory and installs
// the hooks; TearDown undoes this, since all of it is state of the whole process. Calls go through
// Quiet, which starts a new list of heard volumes.
DWORD g_now = 0;
DWORD g_step = 250;
std::vector<float> g_heardAtRedraw; // the music's volume at each loading-screen redraw

DWORD Now() { return g_now; }

float MusicVolume() { return CapturedAudioDevice()->ChannelGetVolume(lStreamSystem::GetChannel()); }

// The volume is noted before the clock moves, so the first entry of a fade is its starting volume.
void Redraw(bool present)
{
    EXPECT_TRUE(present);
    g_heardAtRedraw.push_back(MusicVolume());
    g_now += g_step;
}

std::string Ogg(int period)
{
    // About one second of sound for any period used here: 441 waves of 100 frames or 2205 waves of
    // 20 both make 44100 frames.
    const std::vector<uint8_t> bytes = EncodeOgg(SineFrames(period, 44100 / period, 1, 8000), 1, 44100);
    return std::string(bytes.begin(), bytes.end());
}

// value[i] = f(i) for i < n.
template <class F>
std::vector<float> Ramp(int n, F f)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(f(float(i)));
    return out;
}

void ExpectVolumes(const std::vector<float>& heard, const std::vector<float>& expected)
{
    // A wrong count returns from this helper before the loop could index past the shorter list;
    // the calling test goes on.
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR(heard[i], expected[i], 1e-5) << "redraw " << i;
}

class MusicTest : public testing::Test {
protected:
    void SetUp() override
    {
        CapturedAudioDevice();
        // Channels left running by an earlier test would otherwise be mixed into this one's
        // samples.
        StopDeviceChannels();
        // Music is read from loose files below the current folder.
        dir.Write(Music::kFrontEndCue, Ogg(100));
        dir.Write(Music::kRaceCue, Ogg(20));
        // The old folder is saved before the change, because TearDown has to leave the temporary
        // folder before dir is destroyed.
        ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        g_now = 1000;
        g_step = 250;
        Music::FadeHooks hooks;
        hooks.renderLoading = &Redraw;
        hooks.tickCount = &Now;
        Music::SetFadeHooks(hooks);
        Quiet([] {
            Music::Init();
            // Option steps are tenths, so 10 is a channel volume of 1.0.
            SetMusicVolume(10);
        });
    }
    void TearDown() override
    {
        Quiet([] {
            lStreamSystem::Reset();
            // 0 is the value the options tests expect to find at the start.
            SetMusicVolume(0);
        });
        StopDeviceChannels();
        Music::SetFadeHooks(Music::FadeHooks());
        SetMusicVolumeFunction(nullptr);
        EXPECT_EQ(chdir(m_cwd), 0);
    }
    template <class F>
    static std::string Quiet(F f)
    {
        // Clearing first means the list covers the latest call alone; look at it before the next
        // Quiet.
        g_heardAtRedraw.clear();
        return CapturedOutput(f);
    }
    static bool Has(const std::string& log, std::string_view line) { return log.find(line) != std::string::npos; }

    TempDir dir;
    char m_cwd[4096];
};

TEST_F(MusicTest, FadePlayRampsUpToTheOptionVolumeOverTheTime)
{
    // On the second pass the cue is already playing, and the log must still show a load.
    for (int option : {10, 4}) {
        SCOPED_TRACE(option);
        SetMusicVolume(option);
        const float v = option * 0.1f;
        const DWORD start = g_now;
        const std::string log = Quiet([] { Music::FadePlay(Music::kFrontEndCue, 2.0f); });
        EXPECT_TRUE(Has(log, "Music::FadePlay t2.00 vol" + std::string(option == 10 ? "1.00" : "0.40") + "\n")) << log;
        EXPECT_TRUE(Has(log, "   Load\n") && Has(log, "Load: Loaded on chan")) << log;
        // Eight passes of 0.25 s, each redrawing first, then one last redraw at the full volume.
        ExpectVolumes(g_heardAtRedraw, Ramp(9, [&](float i) { return v * i / 8; }));
        // Nine redraws at 250 ms make 2250 ms: the 2 s fade plus the closing redraw, which also
        // moves the clock.
        EXPECT_EQ(g_now - start, 9 * 250u);
        EXPECT_FLOAT_EQ(MusicVolume(), v);
        EXPECT_TRUE(lStreamSystem::IsPlaying());
        // A loose bound that just tells sound from silence: a sine of amplitude 8000 has an RMS
        // near 5657 at full volume.
        EXPECT_GT(Rms(MixFrames(4096)), 100 * v);
    }
}

TEST_F(MusicTest, FadeStopRampsDownAndStopsEvenWhenSilent)
{
    // At option 0 the ramp is eight zeros, yet the stream must still be stopped at its end.
    for (int option : {10, 0}) {
        SCOPED_TRACE(option);
        SetMusicVolume(option);
        const float v = option * 0.1f;
        Quiet([] { Music::FadePlay(Music::kFrontEndCue, 0.0f); });
        const DWORD start = g_now;
        const std::string log = Quiet([] { Music::FadeStop(2.0f); });
        EXPECT_TRUE(Has(log, "Music::FadeStop t2.00 vol" + std::string(option ? "1.00" : "0.00") + "\nMusic::Play\n"))
            << log;
        // Unlike FadePlay there is no closing redraw, so the last volume heard is v / 8 and the
        // clock moves by exactly 2000 ms.
        ExpectVolumes(g_heardAtRedraw, Ramp(8, [&](float i) { return v * (1 - i / 8); }));
        EXPECT_EQ(g_now - start, 2000u) << "the fade takes its time at any volume";
        EXPECT_EQ(MusicVolume(), 0.0f);
        EXPECT_FALSE(lStreamSystem::IsPlaying());
        EXPECT_EQ(Rms(MixFrames(2048)), 0);

        // Stopped, the stream is rewound and ready to play again.
        Quiet([] { Music::Play(); });
        EXPECT_TRUE(lStreamSystem::IsPlaying());
        Quiet([] { Music::Stop(); });
    }
}

TEST_F(MusicTest, ZeroTimeFadesEndAtOnce)
{
    Quiet([] { Music::FadePlay(Music::kFrontEndCue, 0.0f); });
    // The one redraw comes while the volume is still 0; full volume is set after it.
    ExpectVolumes(g_heardAtRedraw, {0.0f});
    EXPECT_FLOAT_EQ(MusicVolume(), 1.0f);
    EXPECT_TRUE(lStreamSystem::IsPlaying());

    const std::string log = Quiet([] { Music::FadeStop(0.0f); });
    // rfind with position 0 matches nowhere but at the start, so these must be the first lines
    // logged.
    EXPECT_EQ(log.rfind("Music::FadeStop t0.00 vol1.00\nMusic::Play\n", 0), 0u) << log;
    EXPECT_TRUE(g_heardAtRedraw.empty());
    EXPECT_EQ(MusicVolume(), 0.0f);
    EXPECT_FALSE(lStreamSystem::IsPlaying());

    // Nothing playing: nothing happens and nothing is logged.
    EXPECT_EQ(Quiet([] { Music::FadeStop(2.0f); }), "");
    EXPECT_TRUE(g_heardAtRedraw.empty());
}

TEST_F(MusicTest, AMissingFileStillTakesTheFadeAndLeavesSilence)
{
    // Something has to be playing first, or the silence at the end would prove nothing about the
    // old cue.
    Quiet([] { Music::FadePlay(Music::kFrontEndCue, 0.0f); });
    const std::string log = Quiet([] { Music::FadePlay("audio/cues/none.ogg", 1.0f); });
    EXPECT_TRUE(Has(log, "Music::Change: Couldn't load audio/cues/none.ogg!\n")) << log;
    // Four passes of 0.25 s and the closing redraw, the same as for a file that loads.
    EXPECT_EQ(g_heardAtRedraw.size(), 5u);
    EXPECT_FALSE(lStreamSystem::IsPlaying());
    EXPECT_EQ(Rms(MixFrames(2048)), 0);
    EXPECT_EQ(Quiet([] { Music::FadeStop(1.0f); }), "");
}

TEST_F(MusicTest, NamesBeyond254CharactersAreRefused)
{
    const std::string missing = "audio/" + std::string(248, 'x'); // 254 characters: tried
    const std::string tooLong = missing + "y";
    // Music is started again before both attempts, so each one has an old cue to drop.
    Quiet([] { Music::FadePlay(Music::kRaceCue, 0.0f); });
    std::string log = Quiet([&] { Music::Change(missing.c_str()); });
    EXPECT_TRUE(Has(log, "   Load\n")) << log;
    EXPECT_TRUE(Has(log, "Music::Change: Couldn't load " + missing + "!\n")) << log;

    Quiet([] { Music::FadePlay(Music::kRaceCue, 0.0f); });
    log = Quiet([&] { Music::Change(tooLong.c_str()); });
    // Both names end in the same error message; the missing Load line shows that the 255-character
    // name was turned down before the player was asked.
    EXPECT_FALSE(Has(log, "   Load\n")) << log;
    EXPECT_TRUE(Has(log, "Music::Change: Couldn't load " + tooLong + "!\n")) << log;
    EXPECT_FALSE(lStreamSystem::Tick()) << "the old music is gone as with any failed change";
    EXPECT_EQ(Rms(MixFrames(2048)), 0);
}

// Headers that open, music that does not decode: the player takes it and plays silence; the file is
// named.
TEST_F(MusicTest, MusicThatDoesNotDecodeIsNamedAsDamaged)
{
    const std::vector<uint8_t> encoded = EncodeOgg(SineFrames(100, 3000, 1, 8000), 1, 44100); // 6.8 s
    std::string damaged(encoded.begin(), encoded.end());
    std::vector<size_t> pages;
    // Ogg pages start with the letters OggS, so their positions give the page starts.
    for (size_t at = damaged.find("OggS"); at != std::string::npos; at = damaged.find("OggS", at + 1))
        pages.push_back(at);
    ASSERT_GT(pages.size(), 3u);
    // The overwrite runs to the end of the file, later page starts included. Neighbouring bytes
    // differ by 131 modulo 256, so the filler cannot spell OggS by accident and offer a new page.
    for (size_t i = pages[2] + 100; i < damaged.size(); ++i) // from inside the first page of music
        damaged[i] = static_cast<char>(i * 131 + 7);
    dir.Write("audio/cues/damaged.ogg", damaged);

    const std::string line = "Music::Change: audio/cues/damaged.ogg is damaged: no music could be decoded from it\n";
    std::string log = Quiet([] { Music::Change("audio/cues/damaged.ogg"); });
    EXPECT_TRUE(Has(log, line)) << log;
    Quiet([] { Music::Play(); });
    EXPECT_EQ(Rms(MixFrames(8192)), 0) << "what the player makes of it";

    // A good cue straight after shows that the damage report does not stick to the next change.
    log = Quiet([] { Music::Change(Music::kFrontEndCue); });
    EXPECT_FALSE(Has(log, "damaged")) << log;
}

TEST_F(MusicTest, CuesSwitchAndTheOptionSetsTheVolume)
{
    Quiet([] { Music::FadePlay(Music::kFrontEndCue, 0.0f); });
    const int front = SignChanges(MixFrames(8192)); // a period of 100 frames
    // A sine changes sign twice per period, so 8192 frames give about 163 changes for the
    // front-end cue and 819 for the race cue. The margin allows for the phase and the encoder's
    // losses.
    EXPECT_NEAR(front, 2 * 8192 / 100, 8);

    Quiet([] {
        Music::FadeStop(2.0f);
        Music::FadePlay(Music::kRaceCue, 2.0f);
    });
    const int race = SignChanges(MixFrames(8192)); // a period of 20 frames
    EXPECT_NEAR(race, 2 * 8192 / 20, 30);

    Quiet([] { SetMusicVolume(7); });
    EXPECT_FLOAT_EQ(MusicVolume(), 0.7f);
    // SetVolume changes the channel without touching the option, which is where RestoreVolume gets
    // its 0.7 from.
    Quiet([] {
        Music::SetVolume(0.2f);
        Music::RestoreVolume();
    });
    EXPECT_FLOAT_EQ(MusicVolume(), 0.7f);

    Quiet([] { Music::Pause(); });
    EXPECT_FALSE(lStreamSystem::IsPlaying());
    // A paused stream has Tick return false just as a dropped one does; here Play brings it back.
    EXPECT_FALSE(lStreamSystem::Tick());
    Quiet([] { Music::Play(); });
    EXPECT_TRUE(lStreamSystem::Tick());
}

} // namespace
