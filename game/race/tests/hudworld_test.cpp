// The HUD on a race world: the view makes it through the world's hooks, it reads the world's race
// and racers, restarts with the race, draws its minimap from the level's race lines, and goes with
// the view.
#include "worldtesting.h"

#include "hudworld.h"
#include "viewcanvas.h"
#include "race/player.h"
#include "race/view.h"
#include "race/worldhooks.h"

#include <string>

namespace Kelvane_lib::test {

namespace {

class HudWorldTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        RegisterHudHooks();
    }
    void TearDown() override
    {
        WorldTest::TearDown(); // the world's views delete their HUD through the hooks
        SetWorldHooks(WorldHooks());
    }

    Hud* ViewHud()
    {
        RaceHud* hud = world->GetMainView()->GetHud();
        return hud ? &hud->GetHud() : nullptr;
    }
};

const char kHud[] = "[default]\ncreateMap=true\nmapResolution=36\n"
                    "[position]\ntype=text\n[lap]\ntype=text\n[time]\ntype=text\n[speed]\ntype=text\nmin=0\nmax=500\n";

TEST_F(HudWorldTest, TheViewsHudShowsTheWorldsRace)
{
    WriteData();
    dir.Write("config/hud.ini", kHud);
    MakeWorld(Settings(2, 3));
    Hud* hud = ViewHud();
    ASSERT_NE(hud, nullptr);
    RunToStart();
    Frames(50);
    const Player& human = *world->GetPlayer(0);
    EXPECT_EQ(hud->GetFixed(Hud::kPosition).m_szText, std::to_string(human.GetPlace() + 1) + "/3");
    EXPECT_STREQ(hud->GetFixed(Hud::kLap).m_szText, "1/3");
    char time[16];
    FormatRaceTime(time, sizeof time, world->GetRaceTime());
    EXPECT_STREQ(hud->GetFixed(Hud::kTime).m_szText, time);
    EXPECT_LT(hud->GetGoTimer(), 1.0f) << "the GO image runs down once the countdown is over";

    // The ring of radius 80 about the origin fills the map; its start line is at x 80, z 0.
    const HudMap& map = hud->GetMap();
    ASSERT_TRUE(map.IsBuilt());
    EXPECT_EQ(map.GetTrackPoints().Size(), 36);
    EXPECT_NEAR(map.GetStart().x, 0.2f, 1e-3f);
    EXPECT_NEAR(map.GetStart().y, 0.1f, 1e-3f);
    EXPECT_EQ(map.GetCheckpoints().Size(), world->GetCheckpointCount());

    world->Render();

    world->Restart();
    EXPECT_EQ(hud->GetGoTimer(), 1.0f) << "the race's restart resets the HUD";
}

TEST_F(HudWorldTest, AViewWithoutARacerHasAnEmptyHud)
{
    RingTrack track;
    track.raceLines = false;
    WriteData(track);
    dir.Write("config/hud.ini", kHud);
    MakeWorld(Settings(0, 1));
    Hud* hud = ViewHud();
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->GetMap().IsBuilt()) << "no race lines, no map";
    hud->Update(0.1f);
    world->Render();
    EXPECT_STREQ(hud->GetFixed(Hud::kSpeed).m_szText, "0") << "a racer at rest";
}

} // namespace

} // namespace Kelvane_lib::test
