// The game object over a real race world and a recording menu: from the race request to the result
// rows it hands to the menu.
#include "worldtesting.h"

#include "gamefakes.h"
#include "app/game.h"
#include "race/worldlink.h"

#include <string>

namespace Kelvane_lib::test {

namespace {

bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// The game object over the race world and a recording menu.
class WorldGame : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        gamefakes::InstallFakes(false);
        RegisterWorldLink();
        gamefakes::UseQuickMusicFades();
    }
    void TearDown() override
    {
        gamefakes::RestoreMusicFades();
        gamefakes::RemoveFakes();
        WorldTest::TearDown();
    }
};

TEST_F(WorldGame, ARaceFromTheRequestToTheResultRows)
{
    WriteData();
    std::string log;
    {
        Game game;
        auto& menu = static_cast<gamefakes::FakeMenu&>(*game.GetMenu());
        menu.m_settings = Settings(2, 1);
        menu.m_state = MenuState_StartRace;
        log = CapturedOutput([&] {
            for (int frame = 0; frame < 40000 && menu.m_results.IsEmpty(); ++frame)
                game.Update(kStep);
        });
        EXPECT_EQ(game.GetWorld(), nullptr) << "destroyed once the rows are made";
        ASSERT_EQ(menu.m_results.Size(), 3);
        for (int i = 0; i < 3; ++i) {
            const Ranking& row = menu.m_results[i];
            EXPECT_EQ(row.m_iVehicle, i) << "the human's bike, then the riders' in order";
            EXPECT_EQ(row.m_iTrack, 0);
            EXPECT_GT(row.m_fTime, 0.0f);
        }
    }
    EXPECT_TRUE(Has(log, "Race started"));
    EXPECT_TRUE(Has(log, "Race over (5s), getting results\n"));
    EXPECT_TRUE(Has(log, "Calling Menu::RaceOver\n"));
    EXPECT_LT(log.find("Race ended"), log.find("Race over (5s)"));
}

} // namespace

} // namespace Kelvane_lib::test
