// Racers on race lines: the bike descriptions loaded through the data layer (players find theirs by
// index), a race world over the plane with its track, the players in list and race order, and frames
// that run them as the race world does.
#pragma once

#include "racetesting.h"
#include "level/tracksplines.h"
#include "race/player.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Kelvane_lib::test {

// A circle of the radius, run counter-clockwise seen from above (turning left), 12 m wide.
std::unique_ptr<TrackSplines> MakeRing(float radius);
// An open U: 400 m up +z from the origin, 100 m across to +x, 400 m back; 12 m wide.
std::unique_ptr<TrackSplines> MakeU();

class RacersTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void UseTrack(std::unique_ptr<TrackSplines> splines);
    Player* AddPlayer(bool computer, float gridOffset = 0.0f, float lateral = 0.0f, int vehicle = 0);
    // One frame: every player's update, then one physics step.
    void Frame(float dt = kStep);

    TempDir dir;
    TestRace race;
    std::unique_ptr<TrackSplines> track;
    std::vector<std::unique_ptr<Player>> players;
};

} // namespace Kelvane_lib::test
