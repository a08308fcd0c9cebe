// A race world on a small generated track: a flat square of ground with a ring road marked by its
// three race lines, start and finish, checkpoints, pickups and props, written as a track scene with the
// engine's own scene classes together with the description files; bikes made by hand; fixed seeds and
// a fixed frame time, so a race replays exactly.
#pragma once

#include "racetesting.h"
#include "data/racesettings.h"
#include "race/world.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kelvane_lib::test {

struct RingTrack {
    float radius = 80.0f;
    float halfWidth = 7.0f;
    // Angles along the ring in degrees; the start and finish line is at 0.
    std::vector<float> checkpoints = {120.0f, 240.0f};
    // Node name and angle, on the centre line.
    std::vector<std::pair<std::string, float>> pickups;
    std::vector<float> props;
    // tracks.ini keys of the one track, over the fixture's own.
    std::map<std::string, std::string> keys;
    std::string vehiclesIni = "[bike]\nname=Bike\n[other]\nname=Other\n[third]\nname=Third\n";
    std::string camerasIni = "[chase]\nfFOV=65\n[reverse]\nfBackDist=14\n[high]\nfUpDist=8\nbFlic=false\n";
    // Without race lines the level has nothing to race on.
    bool raceLines = true;
};

class WorldTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Writes the track and the description files, and loads the tables.
    void WriteData(const RingTrack& track = RingTrack());
    // A new world set up for the race (the log of its set-up in setupLog).
    World& MakeWorld(const RaceSettings& settings);
    RaceSettings Settings(int cpuPlayers, int laps, int32_t mode = GameMode_QuickRace) const;
    // Frames of the fixed frame time; the log of them is returned.
    std::string Frames(int count, float dt = kStep);
    // Frames until the start signal (at most 10 s).
    std::string RunToStart();
    // Frames until the race is over or the limit of race time has passed.
    std::string RunToEnd(float limit = 700.0f);
    // The player placed at the distance along the centre line (it then tracks from there).
    void PlaceAt(Player& player, float distance, float lateral = 0.0f);
    // A control of the test's input device by its binding (an entry of the input-name table).
    void Press(int32_t binding, bool down);
    // The human racer driven by the computer-rider controller (the debug autopilot).
    void Autopilot(bool on);
    // FNV-1a over every racer's body, laps, splits and distance.
    uint64_t HashRace() const;
    float Length() const;

    TempDir dir;
    FakeInput input;
    std::unique_ptr<World> world;
    std::string setupLog;
    RingTrack ring;
};

} // namespace Kelvane_lib::test
