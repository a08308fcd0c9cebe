// The vehicle's sounds on the sound manager over the captured audio output: the engine's pitch, the
// one-at-a-time collision sounds by strength, the skid, and silence once the race is over.
#include "racetesting.h"

#include "capturedaudio.h"
#include "tempdir.h"
#include "data/gamedata.h"
#include "data/options.h"
#include "data/soundmanager.h"
#include "race/vehicle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

class VehicleSoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The device, the wave files, the data root and the volume are set up before the sound
        // manager starts. The vehicle is made last, from a description that already names its
        // sounds.
        CapturedAudioDevice();
        StopDeviceChannels();
        const std::string second = WaveFile(44100, 44100);
        for (const char* name : {"engine.wav", "skid.wav", "small.wav", "medium.wav", "large.wav", "boost.wav"})
            dir.Write(name, second);
        CapturedOutput([&] { GameData::SetRoot(dir.Path().c_str()); });
        SetSoundVolume(10);
        SoundManager::Init();
        FillBikeDesc(desc);
        VehicleSoundSet& s = desc.soundSet;
        s.engineSound = "engine.wav";
        s.skidSound = "skid.wav";
        // The three variants of each size share one file, so whichever variant is picked, there is
        // a sound to play.
        s.smallCollisionSound1 = s.smallCollisionSound2 = s.smallCollisionSound3 = "small.wav";
        s.mediumCollisionSound1 = s.mediumCollisionSound2 = s.mediumCollisionSound3 = "medium.wav";
        s.largeCollisionSound1 = s.largeCollisionSound2 = s.largeCollisionSound3 = "large.wav";
        s.boostStartSound = "boost.wav";
        CapturedOutput([&] {
            bike = std::make_unique<Vehicle>(&race.m_world, &desc, 1);
            bike->Reset(At(0, 0, 0));
        });
    }
    void TearDown() override
    {
        // The vehicle goes before the sound manager that plays its sounds.
        bike.reset();
        SoundManager::Shutdown();
        StopDeviceChannels();
        SetSoundVolume(0);
        CapturedOutput([] { GameData::SetRoot(""); });
    }
    // The indices among [first, first + count) that play now.
    int Playing(int first, int count) const
    {
        // The count runs over consecutive sound indices: 3 covers the variants of one size, and 9
        // from the first small sound covers the small, medium and large ones together.
        int n = 0;
        for (int i = first; i < first + count; ++i)
            n += SoundManager::IsPlaying(bike->GetSound(i)) ? 1 : 0;
        return n;
    }
    // The frequency of the one device channel that plays the engine.
    uint32_t EngineHertz() const
    {
        // The first busy channel is taken as the engine's, so this only holds while nothing else
        // sounds. It gives 0 when all channels are silent.
        const std::vector<int> playing = PlayingChannels(SoundManager::kChannelCount);
        return playing.empty() ? 0 : CapturedAudioDevice()->ChannelGetFrequency(DeviceChannel(playing[0]));
    }

    TempDir dir;
    VehicleDesc desc;
    TestRace race;
    std::unique_ptr<Vehicle> bike;
};

TEST_F(VehicleSoundTest, TheEngineRisesWithTheRevsUpToItsCap)
{
    // With the race not started, the pitch follows the start revs that are set by hand.
    race.m_world.m_bRaceStarted = false;
    struct Case {
        float startRevs;
        uint32_t hertz;
    };
    // The pitch is 16000 plus 30000 times the start revs: 0.5 gives 31000 and 1 gives 46000. 2
    // would give 76000 and is capped at 60000.
    for (const Case& c : {Case{0.0f, 16000}, Case{0.5f, 31000}, Case{1.0f, 46000}, Case{2.0f, 60000}}) {
        bike->SetStartRevs(c.startRevs);
        race.Frame(*bike, Controls(false, false, 0.0f));
        EXPECT_TRUE(SoundManager::IsPlaying(bike->GetSound(Vehicle::kSoundEngine)));
        EXPECT_EQ(EngineHertz(), c.hertz) << c.startRevs;
    }
    race.m_world.m_bRaceStarted = true;
    // At about 12 m/s² the 150 frames, or 3 s, are enough to reach 20 m/s, after which the pitch
    // is checked against the revs of the moving bike.
    bike->SetMaxSpeed(20.0f);
    race.Frames(*bike, Controls(true, false, 0.0f), 150);
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_EQ(EngineHertz(), static_cast<uint32_t>(bike->GetRevs() * 3.75f + 16000.0f));
    EXPECT_GT(EngineHertz(), 16000u + 2 * kWheelRadius * 3.14159f * 19.0f * 60.0f * 3.75f);
}

TEST_F(VehicleSoundTest, CollisionSoundsPlayOneAtATimeBySize)
{
    const int small = Vehicle::kSoundSmallCollision, medium = Vehicle::kSoundMediumCollision,
              large = Vehicle::kSoundLargeCollision;
    // The strengths step through the sizes: 0.05 is silent, 0.2 small, 0.3 medium and 0.6 large.
    bike->LandingImpact(0.05f);
    EXPECT_EQ(Playing(small, 9), 0) << "too soft to hear";
    bike->LandingImpact(0.6f);
    EXPECT_EQ(Playing(large, 3), 1);
    // Neither an equal nor a weaker impact may add a sound or replace the one that is playing, so
    // the count over the three sizes stays at 1.
    bike->LandingImpact(0.6f);
    bike->LandingImpact(0.3f);
    EXPECT_EQ(Playing(small, 9), 1) << "nothing starts while one plays";
    // The running sound is stopped first, as it would otherwise block the next impact and hide its
    // size.
    bike->StopSounds();
    bike->LandingImpact(0.3f);
    EXPECT_EQ(Playing(medium, 3), 1);
    bike->StopSounds();
    bike->LandingImpact(0.2f);
    EXPECT_EQ(Playing(small, 3), 1);
    bike->StopSounds();
    // A rider contact's strength grows with the speed, and its sizes start ten times lower.
    bike->CollideRider(0.2f, lmVector3(0, 0, 0), lmVector3(0, 1, 0), 5);
    EXPECT_EQ(Playing(small, 9), 0) << "standing: no strength";
    // One second of throttle brings the bike to about 12 m/s, so the same contact now has a
    // strength of about 0.24. That is large for a rider, though a landing of 0.2 was only small.
    race.Frames(*bike, Controls(true, false, 0.0f), 50);
    bike->StopSounds();
    bike->CollideRider(0.2f, lmVector3(0, 0, 0), lmVector3(0, 1, 0), 5); // 0.2 x 0.1 x about 12 m/s
    EXPECT_EQ(Playing(large, 3), 1);
}

TEST_F(VehicleSoundTest, SkidsAreHeardWhileSkiddingAndAllGoesQuietWhenTheRaceIsOver)
{
    // The bike first settles on its wheels. The boost of 20 is above the skid limit of 10 for one
    // frame, so the skid must sound in that frame and stop in the next.
    race.Frames(*bike, Controls(false, false, 0.0f), 10);
    bike->SetBoost(20.0f, 0.5f);
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_TRUE(SoundManager::IsPlaying(bike->GetSound(Vehicle::kSoundSkid)));
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_FALSE(SoundManager::IsPlaying(bike->GetSound(Vehicle::kSoundSkid)));
    // The boost sound is started so that something besides the engine is playing when the race
    // ends, and one frame must silence both.
    bike->PlayBoostStartSound();
    EXPECT_TRUE(SoundManager::IsPlaying(bike->GetSound(Vehicle::kSoundBoostStart)));
    race.m_world.m_bRaceOver = true;
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_EQ(PlayingChannels(SoundManager::kChannelCount), std::vector<int>{});
    // 1.0 is well above the 0.6 that gave a large sound before, so it is the end of the race and
    // not the strength that keeps this impact quiet.
    bike->LandingImpact(1.0f);
    EXPECT_EQ(Playing(Vehicle::kSoundSmallCollision, 9), 0) << "no impacts after the race";
}

} // namespace
