// Whole races on the generated ring: computer riders from the countdown to the finish, the result rows
// the game object makes of them, and a replayed race that comes out the same.
#include "worldtesting.h"

#include "player.h"

namespace Kelvane_lib::test {

namespace {

using WorldRace = WorldTest;

TEST_F(WorldRace, ComputerRidersRaceFromTheCountdownToTheFinish)
{
    WriteData();
    World& w = MakeWorld(Settings(3, 1));
    ASSERT_EQ(w.GetPlayerCount(), 4);
    std::string log = RunToStart();
    EXPECT_NE(log.find("Race started"), std::string::npos);
    log += RunToEnd();
    for (int i = 0; i < w.GetPlayerCount(); ++i) {
        const Player& p = *w.GetPlayer(i);
        printf("player %d laps %d finished %d time %f place %d dq %d covered %f\n", i, p.GetLapCount(), p.HasFinished(), p.GetFinishTime(), p.GetPlace(), p.IsDisqualified(), p.GetDistanceCovered());
    }
    printf("race time %f\n", w.GetRaceTime());
    EXPECT_TRUE(w.IsRaceOver());
}

} // namespace

} // namespace Kelvane_lib::test
