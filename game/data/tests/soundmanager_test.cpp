// The sound manager on the real audio layer, mixed to memory: sounds by index from a data root of the
// test's own, the channel rules over the 24 channels, and 3-D placement.
#include "data/soundmanager.h"

#include "capturedaudio.h"
#include "memory_stream.h"
#include "sound.h"
#include "tempdir.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/gamedatahooks.h"
#include "data/options.h"

#include "kelvane/audio/lsound.h"
#include "kelvane/audio/lsoundload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

namespace {

// Serves both as a sample rate and as a length in frames: WaveFile(kRate, kRate) lasts kRate /
// kRate = 1 second.
constexpr int kRate = 44100;

// Each test starts from stopped device channels, a data root with three wave files, volume option
// 10 and freshly initialised tables. Because Shutdown empties the tables, the first Load of every
// test gives index 0 and the first sound played lands on channel 0; many checks below count on
// both.
class SoundManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        CapturedAudioDevice();
        StopDeviceChannels();
        dir.Write("tone.wav", WaveFile(2048, 22050));
        dir.Write("long.wav", WaveFile(kRate, kRate));  // a second: still playing after any test's mixing
        dir.Write("short.wav", WaveFile(64, kRate));    // over within one mix
        CapturedOutput([&] { GameData::SetRoot(dir.Path().c_str()); });
        // Option 10 becomes a channel volume of 10 / 15, the figure that the bad-index and
        // placement tests compare with.
        SetSoundVolume(10);
        SoundManager::Init();
    }
    void TearDown() override
    {
        // The manager lets go of its sounds first; the call after it stops whatever a test started
        // on the device directly.
        SoundManager::Shutdown();
        StopDeviceChannels();
        SetSoundVolume(0);
        // Clears the hook that the preload test installs, which would otherwise stay set for the
        // tests that follow.
        GameData::SetHooks(GameDataHooks());
        CapturedOutput([] { GameData::SetRoot(""); });
    }

    // Swallows the log line of a real load. Tests that check the log call SoundManager::Load
    // themselves inside their own capture.
    static int Load(const char* name)
    {
        int index = -1;
        CapturedOutput([&] { index = SoundManager::Load(name); });
        return index;
    }
    // Plays new indices of the file until `count` are playing; each must start.
    static std::vector<int> PlayMany(const char* name, int count, bool looped = false)
    {
        // Every Load hands out a new index even for a name already loaded, so `count` indices of
        // one file share a sample yet take `count` channels. The requests are normal ones, without
        // priority. A failure is only recorded with EXPECT, since ASSERT cannot be used in a
        // function that returns a value.
        std::vector<int> indices;
        for (int i = 0; i < count; ++i) {
            indices.push_back(Load(name));
            EXPECT_TRUE(looped ? SoundManager::PlayLooped(indices.back(), false)
                               : SoundManager::Play(indices.back(), false))
                << i;
        }
        return indices;
    }

    // Destroyed after TearDown has run, so the data root is reset while this object still exists.
    TempDir dir;
};

// The volume is checked twice, as the number set on the channel (option 4 gives 4 / 15, about
// 0.267) and as the samples that come out of the mixer.
TEST_F(SoundManagerTest, PlayByIndexReachesTheMixerAtTheOptionsVolume)
{
    const std::string wave = WaveFile(2048, 22050);
    for (int option : {0, 4, 10}) {
        SCOPED_TRACE(option);
        SetSoundVolume(option);
        const int index = Load("tone.wav");
        ASSERT_TRUE(SoundManager::Play(index, false));
        ASSERT_EQ(PlayingChannels(24), std::vector<int>{0});
        EXPECT_FLOAT_EQ(CapturedAudioDevice()->ChannelGetVolume(DeviceChannel(0)), option / 15.0f);
        EXPECT_EQ(CapturedAudioDevice()->ChannelGetFrequency(DeviceChannel(0)), 22050u);
        // Mixed right after Play, so it covers the sound from its first frame. The reference below
        // is mixed from its own start over the same 2048 frames, or the two could not be compared
        // value by value.
        const std::vector<int16_t> heard = MixFrames(2048);
        // Channel 0 has to be free again, because the reference is played on that same channel.
        SoundManager::Stop(index);

        // The same sample played straight on the device at option / 15 mixes to the same output.
        MemoryStream stream(wave);
        std::unique_ptr<lSound> sample(lSound_Load(&stream, "tone.wav"));
        uint32_t handle = lAudioChannel_Any;
        lAudio::Play(&handle, sample.get(), DeviceChannel(0), 0);
        lAudio::ChannelSetVolume(handle, option / 15.0f);
        const std::vector<int16_t> expected = MixFrames(2048);
        // The sample is destroyed at the end of this pass, so its channel is stopped first. That
        // also leaves channel 0 free for the next option.
        lAudio::ChannelStop(handle);
        EXPECT_EQ(heard, expected);
        // Two silent outputs would be equal as well, so this makes sure that options 4 and 10 are
        // heard and option 0 is not.
        EXPECT_EQ(Rms(heard) > 100, option > 0) << Rms(heard);
    }
}

// Names match whatever their letter case, so both loads share one sample but get indices 0 and 1.
// Releasing index 0 leaves index 1 usable, and the next Load fills the gap at 0 instead of going
// on to 2.
TEST_F(SoundManagerTest, OneSamplePerNameAndAnIndexPerLoad)
{
    std::string log = CapturedOutput([] {
        int a = SoundManager::Load("tone.wav");
        int b = SoundManager::Load("TONE.Wav");
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 1);
        SoundManager::Release(&a);
        EXPECT_EQ(a, -1);
        EXPECT_TRUE(SoundManager::Play(b, false)) << "the other index keeps the shared sample";
        EXPECT_EQ(SoundManager::Load("tone.wav"), 0) << "a released index is handed out again";
        SoundManager::Release(&a); // already -1: ignored
    });
    size_t loads = 0;
    for (size_t at = log.find("Sound::Load: "); at != std::string::npos; at = log.find("Sound::Load: ", at + 1))
        ++loads;
    // Three loads read the file once; the second and third found the sample by name.
    EXPECT_EQ(loads, 1u) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

TEST_F(SoundManagerTest, AMissingFileGivesAnIndexThatPlaysNothing)
{
    const int index = Load("missing.wav");
    // A file that cannot be read still gets a real index, unlike a full table, which gives -1.
    // Callers may therefore go on using the index: the calls below do nothing and log nothing,
    // where a bad index would log a line per call.
    ASSERT_GE(index, 0);
    const std::string log = CapturedOutput([&] {
        EXPECT_FALSE(SoundManager::Play(index, false));
        EXPECT_FALSE(SoundManager::PlayLooped(index, true));
        SoundManager::SetPitch(index, 8000);
        SoundManager::Set3D(index, lmVector3(1, 2, 3), lmVector3(0, 0, 1));
        EXPECT_FALSE(SoundManager::IsPlaying(index));
    });
    EXPECT_EQ(log, "");
    EXPECT_TRUE(PlayingChannels(24).empty());
}

TEST_F(SoundManagerTest, BadIndicesAreRefusedWithALogLine)
{
    int released = Load("tone.wav");
    const int kept = Load("tone.wav");
    // Release overwrites its argument with -1, so the old number, 0, is copied first.
    const int stale = released;
    SoundManager::Release(&released);
    // The kept index is 1 and its sound plays on channel 0. The stale index is 0 too, so a call
    // that mistook an index for a channel would disturb this sound and show up after the loop.
    ASSERT_TRUE(SoundManager::PlayLooped(kept, false));

    // The name is also the method name expected in the log line. The call is a plain function
    // pointer, so the lambdas below must not capture anything.
    struct Op {
        const char* name;
        void (*call)(int index);
    };
    const Op ops[] = {
        {"Play", [](int i) { EXPECT_FALSE(SoundManager::Play(i, true)); }},
        {"PlayLooped", [](int i) { EXPECT_FALSE(SoundManager::PlayLooped(i, true)); }},
        {"Stop", [](int i) { SoundManager::Stop(i); }},
        {"IsPlaying", [](int i) { EXPECT_FALSE(SoundManager::IsPlaying(i)); }},
        {"SetPitch", [](int i) { SoundManager::SetPitch(i, 1000); }},
        {"Set3D", [](int i) { SoundManager::Set3D(i, lmVector3(0, 0, 10), lmVector3(0, 0, 1)); }},
        {"AllocChannel",
         [](int i) {
             // An arbitrary mark: a refused request must leave the caller's slot as it was.
             int slot = 7;
             EXPECT_FALSE(SoundManager::AllocChannel(i, &slot, true));
             EXPECT_EQ(slot, 7);
         }},
    };
    for (const Op& op : ops) {
        // The four kinds of bad index: the "none" value, one that was released, the next one not
        // yet handed out, and one far above those in use.
        for (int index : {-1, stale, 2, 100000}) {
            SCOPED_TRACE(std::string(op.name) + " " + std::to_string(index));
            const std::string log = CapturedOutput([&] { op.call(index); });
            EXPECT_EQ(log, "SoundManager::" + std::string(op.name) + " Error - Invalid sound index " +
                               std::to_string(index) + "\n");
        }
    }
    // After 7 operations on 4 bad indices, 28 refused calls, the one real sound must be untouched.
    EXPECT_EQ(PlayingChannels(24), std::vector<int>{0}) << "only the kept index's sound plays";
    // The Set3D call above places its sound 10 units away, which would have lowered the volume to
    // 0.9 * 10 / 15 = 0.6 had it reached this channel.
    EXPECT_FLOAT_EQ(CapturedAudioDevice()->ChannelGetVolume(DeviceChannel(0)), 10 / 15.0f);

    // Release takes bad indices quietly and leaves the caller's variable alone.
    for (int index : {-1, stale, 2, 100000}) {
        int value = index;
        EXPECT_EQ(CapturedOutput([&] { SoundManager::Release(&value); }), "");
        EXPECT_EQ(value, index);
    }
    // There is nothing to compare here; returning from the call is the check.
    SoundManager::Release(nullptr);
}

// Nothing is mixed in this test, so no sound runs out and channels change hands only through the
// manager.
TEST_F(SoundManagerTest, NormalRequestsUseChannels0To18AndPriorityOnesTheRest)
{
    const std::vector<int> normal = PlayMany("long.wav", 19);
    const int extra = Load("long.wav");
    // Five channels are still free at this point, so the refusal comes from the reserved range and
    // not from a full table.
    EXPECT_FALSE(SoundManager::Play(extra, false)) << "channels 19 to 23 are for priority requests";
    EXPECT_EQ(PlayingChannels(24).size(), 19u);

    // Priority requests fill the reserved channels upwards, so the highest playing channel goes
    // from 19 to 23.
    for (int i = 19; i < 24; ++i) {
        ASSERT_TRUE(SoundManager::Play(Load("long.wav"), true));
        EXPECT_EQ(PlayingChannels(24).back(), i);
    }

    // All 24 busy: a priority request steals the first channel no priority request holds, looping or not.
    SoundManager::Stop(normal[0]);
    // Takes the channel 0 just freed, which makes all 24 busy again with a loop as the first one
    // to steal.
    const int looped = Load("long.wav");
    ASSERT_TRUE(SoundManager::PlayLooped(looped, false));
    ASSERT_TRUE(SoundManager::IsPlaying(looped));
    const int thief = Load("short.wav");
    ASSERT_TRUE(SoundManager::Play(thief, true));
    EXPECT_TRUE(SoundManager::IsPlaying(thief));
    EXPECT_FALSE(SoundManager::IsPlaying(looped));
    SoundManager::Stop(looped); // no longer its channel: the thief plays on
    EXPECT_TRUE(SoundManager::IsPlaying(thief));
    EXPECT_EQ(CapturedAudioDevice()->ChannelGetFrequency(DeviceChannel(0)), 44100u);

    // Channel 0 now belongs to a priority request, so the next steal takes channel 1.
    ASSERT_TRUE(SoundManager::Play(Load("long.wav"), true));
    // PlayMany filled the channels in order, so normal[1] is the sound on channel 1.
    EXPECT_FALSE(SoundManager::IsPlaying(normal[1]));
    EXPECT_TRUE(SoundManager::IsPlaying(thief));
    EXPECT_FALSE(SoundManager::Play(Load("long.wav"), false)) << "a normal request never steals";
}

TEST_F(SoundManagerTest, FinishedOneShotsAreReclaimedButLoopsAreNot)
{
    const int shot = Load("short.wav");
    const int loop = Load("short.wav");
    ASSERT_TRUE(SoundManager::Play(shot, false));
    ASSERT_TRUE(SoundManager::PlayLooped(loop, false));
    // The one-shot holds channel 0 and the loop channel 1, so these 17 take 2 to 18 and fill the
    // normal range.
    PlayMany("long.wav", 17);
    // Long enough to end the 64-frame one-shot, far too short to end long.wav.
    MixFrames(1024);
    EXPECT_FALSE(SoundManager::IsPlaying(shot));
    EXPECT_TRUE(SoundManager::IsPlaying(loop)) << "a looped sound goes on past its end";

    const int next = Load("long.wav");
    ASSERT_TRUE(SoundManager::Play(next, false)) << "the ended one-shot's channel is reclaimed";
    EXPECT_TRUE(lAudio::ChannelIsPlaying(DeviceChannel(0)));
    EXPECT_FALSE(SoundManager::Play(Load("long.wav"), false)) << "the looping channel is never reclaimed";
    EXPECT_TRUE(SoundManager::IsPlaying(loop));
    // Stopped behind the manager's back. The manager keeps its own record of the loop, so channel
    // 1 stays taken until Stop is called for the index.
    lAudio::ChannelStop(DeviceChannel(1));
    EXPECT_FALSE(SoundManager::Play(Load("long.wav"), false)) << "not even once the device has stopped it";

    // Needed even though the device is already silent on this channel: it clears the manager's
    // record, and the next normal request can then have channel 1.
    SoundManager::Stop(loop);
    EXPECT_TRUE(SoundManager::Play(Load("long.wav"), false)) << "a stopped loop frees its channel";
}

TEST_F(SoundManagerTest, ALoopedSoundPlaysOnUntilStopped)
{
    const int index = Load("short.wav");
    ASSERT_TRUE(SoundManager::PlayLooped(index, false));
    EXPECT_GT(Rms(MixFrames(4096)), 100);
    // Together with the 4096 frames above this makes 5120, or 80 times the length of the file.
    EXPECT_GT(Rms(MixFrames(1024)), 100) << "64 frames looped for 5120";
    EXPECT_TRUE(SoundManager::IsPlaying(index));
    SoundManager::Stop(index);
    EXPECT_FALSE(SoundManager::IsPlaying(index));
    EXPECT_EQ(Rms(MixFrames(1024)), 0);
}

TEST_F(SoundManagerTest, TheMusicChannelIsNeverTaken)
{
    const int shot = Load("short.wav");
    ASSERT_TRUE(SoundManager::Play(shot, false));
    // Update is given the handle of the channel the music plays on. Channel 5 is idle on the
    // device here, so only the manager's mark keeps sounds off it.
    SoundManager::Update(DeviceChannel(5));
    PlayMany("long.wav", 17); // channels 1-4 and 6-18
    EXPECT_FALSE(lAudio::ChannelIsPlaying(DeviceChannel(5)));
    // The one-shot on channel 0 has not ended, as nothing has been mixed yet, so the normal range
    // has no channel to give.
    EXPECT_FALSE(SoundManager::Play(Load("long.wav"), false));
    ASSERT_TRUE(SoundManager::Play(Load("long.wav"), true));
    EXPECT_TRUE(lAudio::ChannelIsPlaying(DeviceChannel(19))) << "a priority request too passes the music by";

    // The music moves to channel 7. Channel 5 is free but stays priority-only until a search frees it,
    // so a normal request first takes the ended one-shot's channel 0, and only then channel 5.
    MixFrames(1024);
    SoundManager::Update(DeviceChannel(7));
    ASSERT_TRUE(SoundManager::Play(Load("long.wav"), false));
    EXPECT_TRUE(lAudio::ChannelIsPlaying(DeviceChannel(0)));
    EXPECT_FALSE(lAudio::ChannelIsPlaying(DeviceChannel(5)));
    ASSERT_TRUE(SoundManager::Play(Load("long.wav"), false));
    EXPECT_TRUE(lAudio::ChannelIsPlaying(DeviceChannel(5)));
    EXPECT_FALSE(SoundManager::Play(Load("long.wav"), false));

    // A stream handle past the table frees the music's channel; no handle leaves the table alone.
    SoundManager::Update(lAudioChannel_Any);
    // Still refused: had the call without a handle released the mark on channel 7, this request
    // could have taken that channel.
    EXPECT_FALSE(SoundManager::Play(Load("long.wav"), false));
    // 40 is past the 24 channels, so no channel is the music's any more. All normal sounds here
    // are one-shots, and stopping the device channels ends them, so the whole range 0 to 18, with
    // 7, can be reclaimed.
    SoundManager::Update(DeviceChannel(40));
    StopDeviceChannels();
    for (int i = 0; i < 19; ++i)
        EXPECT_TRUE(SoundManager::Play(Load("short.wav"), false)) << i;
}

TEST_F(SoundManagerTest, PitchAndPlacementInThreeDimensions)
{
    const int index = Load("tone.wav");
    // Looped, so that the sound keeps channel 0 through all the cases.
    ASSERT_TRUE(SoundManager::PlayLooped(index, false));
    SoundManager::SetPitch(index, 30000);
    EXPECT_EQ(CapturedAudioDevice()->ChannelGetFrequency(DeviceChannel(0)), 30000u);

    const float full = 10 / 15.0f;
    // The expected figures follow one rule. Volume is full * (1 - distance / 100), not below 0;
    // pan is the sideways offset / 100, held within -1 to 1, with positive to the right of the
    // forward direction. At (30, 0, 0) facing +z that gives 0.7 * full and 0.3; turning to face -z
    // only flips the sign of the pan.
    struct Case {
        lmVector3 position, forward;
        float volume, pan;
    } const cases[] = {
        {{0, 0, 50}, {0, 0, 1}, 0.5f * full, 0.0f},
        {{100, 0, 0}, {0, 0, 1}, 0.0f, 1.0f},
        {{1.5f, 0, 0}, {0, 0, 1}, 0.985f * full, 0.0f}, // inside the centre zone
        {{-50, 0, 0}, {0, 0, 1}, 0.5f * full, -0.5f},
        {{300, 0, 0}, {0, 0, 1}, 0.0f, 1.0f},           // beyond the range: silent and clamped
        {{0, 0, 50}, {1, 0, 0}, 0.5f * full, -0.5f},    // facing +x
        {{0, 0, 50}, {-1, 0, 0}, 0.5f * full, 0.5f},    // facing -x
        {{30, 0, 0}, {0, 0, 2}, 0.7f * full, 0.3f},     // an unnormalised forward direction
        {{30, 0, 0}, {0, 0, -3}, 0.7f * full, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.z << " facing " << c.forward.x << ","
                                        << c.forward.z);
        SoundManager::Set3D(index, c.position, c.forward);
        EXPECT_NEAR(CapturedAudioDevice()->ChannelGetVolume(DeviceChannel(0)), c.volume, 1e-5);
        EXPECT_NEAR(CapturedAudioDevice()->ChannelGetPan(DeviceChannel(0)), c.pan, 1e-3);
    }
}

TEST_F(SoundManagerTest, PreloadedSoundsAreSharedWithLaterLoads)
{
    // SetUp has already called Init, so it is undone here to get the state in which descriptions
    // load before the sound manager has channels.
    SoundManager::Shutdown();
    SoundManager::SetPreloadHook();
    dir.Write("config/menu.ini", "[menu]\nselectSound=tone.wav\nbackSound=short.wav\n");
    // Written in capitals on purpose: the later request for "long.wav" must find this sample.
    dir.Write("config/tracks.ini", "[t]\ngoSound=LONG.wav\n");
    std::string log = CapturedOutput([] { GameData::LoadDescriptions(); });
    EXPECT_NE(log.find("Sound::Load: 'tone.wav'"), std::string::npos) << log;
    EXPECT_NE(log.find("Sound::Load: 'LONG.wav'"), std::string::npos) << log;
    EXPECT_FALSE(SoundManager::Play(Load("tone.wav"), true)) << "no channels before Init";

    // Init must keep the samples loaded before it, or the two loads below would read the files
    // again and log it.
    SoundManager::Init();
    log = CapturedOutput([] {
        EXPECT_TRUE(SoundManager::Play(SoundManager::Load("long.wav"), false));
        EXPECT_TRUE(SoundManager::Play(SoundManager::Load("short.wav"), false));
    });
    EXPECT_EQ(log, "") << "both were preloaded";
    GameData::FreeDescriptions();
}

TEST_F(SoundManagerTest, ShutdownStopsWhatStillPlaysAndEmptiesTheTables)
{
    const int index = Load("long.wav");
    ASSERT_TRUE(SoundManager::PlayLooped(index, false));
    SoundManager::Shutdown();
    EXPECT_TRUE(PlayingChannels(24).empty());
    // The index was valid before Shutdown and is now refused like one never handed out.
    EXPECT_EQ(CapturedOutput([&] { SoundManager::Stop(index); }),
              "SoundManager::Stop Error - Invalid sound index 0\n");
    // Loading works without a new Init, and the numbering starts again at 0.
    EXPECT_EQ(Load("long.wav"), 0);
}

// Two limits are reached one at a time: first the indices, with a single sample, then the samples,
// with a single index.
TEST_F(SoundManagerTest, FullTablesRefuseWithMinusOne)
{
    std::string log = CapturedOutput([] {
        for (int i = 0; i < SoundManager::kMaxIndices; ++i)
            ASSERT_EQ(SoundManager::Load("tone.wav"), i);
        EXPECT_EQ(SoundManager::Load("tone.wav"), -1);
    });
    EXPECT_NE(log.find("SoundManager::Load Error - No free sound index for 'tone.wav'\n"), std::string::npos);
    int last = SoundManager::kMaxIndices - 1;
    SoundManager::Release(&last);
    // The freed slot is the last one, so the search for a free index has to reach the very end of
    // the table.
    EXPECT_EQ(Load("tone.wav"), SoundManager::kMaxIndices - 1);

    // Empties both tables, so the second half starts with no sample and index 0 free.
    SoundManager::Shutdown();
    log = CapturedOutput([] {
        // None of these files exists, yet each name takes up a place among the samples. Releasing
        // the index at once keeps index 0 free, so only the sample table fills.
        for (int i = 0; i < SoundManager::kMaxSounds; ++i) {
            int index = SoundManager::Load(("m" + std::to_string(i)).c_str());
            ASSERT_EQ(index, 0);
            SoundManager::Release(&index);
        }
        EXPECT_EQ(SoundManager::Load("one more"), -1);
        // A full table refuses new names only. The sample of "m7" is still there although its
        // index was released long ago, and it is found in spite of the capital.
        EXPECT_EQ(SoundManager::Load("M7"), 0) << "a name loaded before is still shared";
    });
    EXPECT_NE(log.find("SoundManager::Load Error - No room for another sound, 'one more' not loaded\n"),
              std::string::npos);
}

} // namespace
