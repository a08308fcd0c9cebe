// Results from hand-made rows: naming, sorting, places, points, the cup standings and result pages, a
// whole cup with its unlocks and record, and the time-trial records.
#include "menutesting.h"

#include "data/cupdesc.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

#include <string>
#include <utility>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Input for Rows(), braced as vehicle, time and an optional lap. A row that gives no lap gets 0.
struct Row {
    int vehicle;
    float time;
    float lap = 0.0f;
};

// Only vehicle, time, lap and track are handed to Ranking, and one track number serves the whole
// table, -1 if the caller names none. Sorted order, places and points expected after a race
// therefore come from the menu's work, not from the input.
RankingArray Rows(const std::vector<Row>& rows, int track = -1)
{
    RankingArray table;
    for (const Row& r : rows)
        table.Append(Ranking(r.vehicle, r.time, r.lap, track));
    return table;
}

// Reduces a table to its vehicle numbers in row order, so that one comparison with a literal list
// checks a whole sort. This works because the vehicles within one race are distinct here, so a
// number identifies its row.
std::vector<int> Vehicles(const RankingArray& rows)
{
    std::vector<int> v;
    for (const Ranking& r : rows)
        v.push_back(r.m_iVehicle);
    return v;
}

// Joins the section names from the bottom of the stack to the top, so the last word is the page
// that Enter closes first. m_iStackTop is the index of the top page, hence the inclusive bound. A
// page without an entry in g_menuPageSections adds nothing.
std::string PageStack(const Menu& m)
{
    std::string s;
    for (int i = 0; i <= m.m_iStackTop; ++i)
        for (const MenuPageSection& section : g_menuPageSections)
            if (section.page == m.m_pageStack[i])
                s += (i ? " " : "") + std::string(section.name);
    return s;
}

class MenuResults : public MenuTest {
protected:
    // Puts a new menu into a running race without walking through the selection pages. The
    // player's name, mode, cup, track and vehicle are set before the change to StartRace, so they
    // are in place when the race begins. The vehicle number is what later marks a result row as
    // the player's.
    Menu& Start(GameMode mode, int cup, int track, int vehicle = 0)
    {
        Menu& m = Make();
        m.m_playerName = "Ann";
        m.m_mode = mode;
        m.m_iCup = cup;
        m.m_iTrack = track;
        m.m_iVehicle = vehicle;
        m.SetState(MenuState_StartRace);
        m.RaceStarted();
        return m;
    }
    // Ends the race on the fixture's current menu, so Start() must have run first. The captured
    // output is appended to the log, which a test can clear beforehand to search only what
    // follows.
    void RaceOver(const RankingArray& rows)
    {
        log += CapturedOutput([&] { menu->RaceOver(rows); });
    }
};

// The order of equal times is part of the expected result. For 5, 3, 3, 1, swapping a slot with
// each later smaller time gives rows 1 0 2 3, then 3 0 2 1, then 3 2 0 1 and finally 3 2 1 0. A
// stable sort would end with 3 1 2 0 and fail.
TEST_F(MenuResults, SortingIsTheExchangeRule)
{
    struct Case {
        const char* name;
        std::vector<float> times;
        std::vector<int> order;
    } cases[] = {
        {"ascending", {3, 1, 2, 4}, {1, 2, 0, 3}},
        {"a swap carries a row past its equal", {2, 2, 1}, {2, 1, 0}},
        {"an exchange can move equal times past each other", {5, 3, 3, 1}, {3, 2, 1, 0}},
        {"untouched equal times keep their order", {1, 2, 2}, {0, 1, 2}},
    };
    // The player drives vehicle 9, which no case contains, so these races also run without a
    // player's row.
    Menu& m = Start(GameMode_QuickRace, 0, 0, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of a time becomes its vehicle number, so the expected order reads as a list of
        // input positions.
        std::vector<Row> rows;
        for (size_t i = 0; i < c.times.size(); ++i)
            rows.push_back({static_cast<int>(i), c.times[i]});
        RaceOver(Rows(rows));
        EXPECT_EQ(Vehicles(m.m_lastRace), c.order);
        // Places count from 0 and follow the sorted rows, also where times are equal.
        for (int i = 0; i < m.m_lastRace.Size(); ++i)
            EXPECT_EQ(m.m_lastRace[i].m_iPlace, i);
    }
}

TEST_F(MenuResults, QuickRaceResults)
{
    Menu& m = Start(GameMode_QuickRace, 0, 1, 1);
    // Copies taken before the race, to be compared after the results page has closed.
    const RankingArray records = m.m_tournamentRecords;
    const RankingArray times = m.m_bestTimes;
    RaceOver(Rows({{0, 95}, {1, 90}, {2, 91}, {3, 100}}, 1));
    // The times sort as 90, 91, 95, 100, which puts the player's vehicle 1 first. Its row carries
    // the player's name, while the others are named after their vehicles.
    EXPECT_EQ(Vehicles(m.m_lastRace), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_STREQ(m.m_lastRace[0].m_szName, "Ann");
    EXPECT_STREQ(m.m_lastRace[1].m_szName, "Green");
    EXPECT_STREQ(m.m_lastRace[2].m_szName, "Red Rocket Special E") << "20 characters of the vehicle's name";
    for (const Ranking& r : m.m_lastRace)
        EXPECT_EQ(r.m_iPoints, 0) << "points only in a cup";
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
    EXPECT_FALSE(m.m_bContinue);
    EXPECT_EQ(PageStack(m), "main results");
    EXPECT_EQ(fake().LastPlayed(), "topscore.wav") << "the player won";

    // Cleared so that the search below sees only what closing the page logs. Making the menu can
    // log the same line by itself.
    log.clear();
    Press(MenuControl_Enter);
    EXPECT_EQ(PageStack(m), "main");
    EXPECT_EQ(log.find("Exiting load/save cycle"), std::string::npos) << "no save after a quick race";
    for (int i = 0; i < records.Size(); ++i)
        EXPECT_EQ(m.m_tournamentRecords[i].m_fTime, records[i].m_fTime);
    for (int i = 0; i < times.Size(); ++i)
        EXPECT_EQ(m.m_bestTimes[i].m_fTime, times[i].m_fTime);
}

// Plays both races of cup 0 with the player in vehicle 0, then closes the pages one by one. Each
// press depends on the page the previous one uncovered, so the order of the steps cannot be
// changed.
TEST_F(MenuResults, AWholeCup)
{
    Menu& m = Start(GameMode_Tournament, 0, 0);
    RaceOver(Rows({{0, 90}, {1, 80}, {2, 100}, {3, 110}}, 0));
    EXPECT_EQ(Vehicles(m.m_lastRace), (std::vector<int>{1, 0, 2, 3}));
    // Places one to four earn 5, 3, 2 and 1 points. Vehicle 1 leads with 80 s, and the player's 90
    // s is worth 3.
    EXPECT_EQ(m.m_lastRace[0].m_iPoints, 5);
    EXPECT_EQ(m.m_lastRace[1].m_iPoints, 3);
    EXPECT_EQ(m.m_lastRace[2].m_iPoints, 2);
    EXPECT_EQ(m.m_lastRace[3].m_iPoints, 1);
    EXPECT_EQ(PageStack(m), "main standings results");
    EXPECT_TRUE(m.m_bContinue);
    EXPECT_EQ(m.m_iTrack, 1) << "on to the cup's next track";
    // The list of cup tracks grows by one row a race, the player's own, while the standings hold a
    // row for each of the four vehicles.
    ASSERT_EQ(m.m_cupTracks.Size(), 1);
    EXPECT_EQ(m.m_cupStandings.Size(), 4);
    EXPECT_NE(fake().LastPlayed(), "topscore.wav");

    Press(MenuControl_Enter); // results
    EXPECT_EQ(PageStack(m), "main standings");
    Press(MenuControl_Enter); // standings: the next race
    EXPECT_EQ(m.GetState(), MenuState_StartRace);
    EXPECT_EQ(fake().loadingScreen.currentTrack, 1);
    m.RaceStarted();

    // The order here is 3, 0, 2, 1, worth 5, 3, 2 and 1 points. Three vehicles thus reach 6
    // points, and only the total time separates them.
    RaceOver(Rows({{0, 70}, {1, 95}, {2, 85}, {3, 60}}, 1));
    // Totals: v0 160 s 6 points, v1 175 s 6, v2 185 s 4, v3 170 s 6: points first, then time.
    EXPECT_EQ(Vehicles(m.m_cupStandings), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_FLOAT_EQ(m.m_cupStandings[0].m_fTime, 160.0f);
    EXPECT_EQ(m.m_cupStandings[0].m_iPoints, 6);
    EXPECT_EQ(m.m_cupStandings[0].m_iPlace, 0);
    ASSERT_EQ(m.m_cupTracks.Size(), 2);
    EXPECT_EQ(m.m_cupTracks[1].m_iTrack, 1);
    EXPECT_FALSE(m.m_bContinue);
    // The stack is closed from the right: results first, then standings, cupresults, won and
    // unlocked, with main left at the end.
    EXPECT_EQ(PageStack(m), "main unlocked won cupresults standings results");
    // The player was only second in this race, so the sound belongs to the win of the cup. After
    // the first race, also a second place, it was not played.
    EXPECT_EQ(fake().LastPlayed(), "topscore.wav");

    // A high count keeps the showers from looking empty during the presses, so the launch provoked
    // below can be counted on its own.
    fake().confettiLive = 100;
    Press(MenuControl_Enter); // results
    Press(MenuControl_Enter); // standings
    Press(MenuControl_Enter); // cupresults
    ASSERT_EQ(m.m_pCurrentPage, &g_wonPage);
    fake().confettiLive = 9; // both showers nearly empty: they launch again
    const int spawns = fake().confettiSpawns;
    Frame();
    EXPECT_EQ(fake().confettiSpawns, spawns + 2);
    // Filled again before the page is left, where both showers must be cleared.
    fake().confettiLive = 100;
    const int clears = fake().confettiClears;
    Press(MenuControl_Enter); // won: the Gold cup, then on
    EXPECT_EQ(m.m_iUnlockedCup, 1);
    EXPECT_TRUE(GameData::GetTournamentDesc(1)->unlocked);
    EXPECT_EQ(fake().confettiClears, clears + 2);
    ASSERT_EQ(m.m_pCurrentPage, &g_unlockedPage);
    EXPECT_EQ(m.m_iUnlockCount, 0) << "the won page's unlock is not counted";

    // Forgets the sounds so far, so the two expected below belong to the track and the vehicle,
    // not to the cup.
    fake().played.clear();
    Press(MenuControl_Enter); // Canyon
    EXPECT_EQ(m.m_iUnlockedTrack, 3);
    EXPECT_EQ(m.m_pCurrentPage, &g_unlockedPage) << "the page stays to show the unlock";
    Press(MenuControl_Enter); // the secret bike, earned by the win
    EXPECT_EQ(m.m_iUnlockedVehicle, 3);
    EXPECT_FALSE(GameData::GetVehicleDesc(3)->hidden);
    EXPECT_EQ(Played(), (std::vector<std::string>{"unlocked.wav", "unlocked.wav"}));
    // The earlier output is dropped, so the save line found below must come from this last press.
    log.clear();
    Press(MenuControl_Enter); // nothing left: records, then the save
    EXPECT_EQ(m.m_pCurrentPage, &g_mainPage);
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
    EXPECT_NE(log.find("Exiting load/save cycle"), std::string::npos);

    // A cup takes three record rows here: row 0 for the whole cup and rows 1 and 2 for its two
    // races. Row 3 already belongs to the next cup. The times are 160 = 90 + 70.
    const Ranking& record = m.m_tournamentRecords[0];
    EXPECT_EQ(record.m_iVehicle, 0);
    EXPECT_FLOAT_EQ(record.m_fTime, 160.0f);
    EXPECT_EQ(record.m_iPlace, 0);
    EXPECT_EQ(record.m_iPoints, 6);
    EXPECT_FLOAT_EQ(m.m_tournamentRecords[1].m_fTime, 90.0f);
    EXPECT_FLOAT_EQ(m.m_tournamentRecords[2].m_fTime, 70.0f);
    EXPECT_EQ(m.m_tournamentRecords[3].m_fTime, 0.0f) << "the Gold cup's record is untouched";
    // With track 1 chosen the record comes from row 2: 70 s, and place 1 because the player was
    // second in that race.
    m.m_iTrack = 1;
    EXPECT_FLOAT_EQ(m.GetRecordTime(), 70.0f);
    EXPECT_EQ(m.GetRecordPlace(), 1);
}

// The stack depends on the player's final place and on the credits switch. Place 2, the third,
// still gets the won page and the credits, place 3 gets neither, and the switch removes only the
// credits.
TEST_F(MenuResults, PagesAtTheEndOfTheLastCup)
{
    struct Case {
        int place;
        bool hideCredits;
        const char* stack;
    } cases[] = {
        {2, false, "main unlocked credits won cupresults standings results"},
        {3, false, "main unlocked cupresults standings results"},
        {0, true, "main unlocked won cupresults standings results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Menu& m = Start(GameMode_Tournament, 1, 3);
        m.m_bHideCreditsMenu = c.hideCredits;
        m.m_fCreditsScroll = 0.0f;
        // Level standings with no points and no time, so this single race decides the cup.
        m.m_cupStandings = Rows({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
        std::vector<Row> rows;
        // Gives vehicle 0 exactly the wanted place. For place 2 it gets 25 s while vehicles 1, 2
        // and 3 get 0, 10 and 30 s, so two are faster. For place 0 it gets 5 s against 10, 20 and
        // 30 s.
        for (int v = 0; v < 4; ++v)
            rows.push_back({v, static_cast<float>(v == 0 ? 10 * c.place + 5 : 10 * (v > c.place ? v : v - 1))});
        RaceOver(Rows(rows, 3));
        EXPECT_EQ(m.FindPlayerStanding(), c.place);
        EXPECT_EQ(PageStack(m), c.stack);
        EXPECT_EQ(m.m_fCreditsScroll, 1.0f) << "the last cup rewinds the credits";
        // Destroys this case's menu, so the next case does not inherit its page stack.
        menu.reset();
    }
}

// Calls UpdateRecords() directly. A place lower in number wins whatever the time, and at equal
// places only a strictly lower time replaces the record. Place -1 marks an empty record, which
// even a last place fills.
TEST_F(MenuResults, CupRecordReplacement)
{
    struct Case {
        const char* name;
        int recordPlace;
        float recordTime;
        int place;
        float time;
        bool replaced;
    } cases[] = {
        {"empty record", -1, 0, 3, 500, true},
        {"better place", 1, 100, 0, 200, true},
        {"equal place and time", 0, 100, 0, 100, false},
        {"equal place, lower time", 0, 100, 0, 99, true},
        {"worse place", 0, 100, 1, 50, false},
    };
    Menu& m = Start(GameMode_Tournament, 0, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int base = 0;
        m.m_tournamentRecords[3].m_fTime = 777.0f; // the next cup's record row
        m.m_tournamentRecords[base].m_iPlace = c.recordPlace;
        m.m_tournamentRecords[base].m_fTime = c.recordTime;
        // The player's vehicle 2 stands in the second row. The first row belongs to another
        // vehicle, and its time of 1 must not become the record.
        m.m_cupStandings = Rows({{1, 1}, {2, c.time}});
        m.m_cupStandings[1].m_iPlace = c.place;
        // One row more than the cup has tracks. The rows go to records 1 and 2, and the 33 must
        // not spill into row 3, where the 777 stands guard.
        m.m_cupTracks = Rows({{2, 11}, {2, 22}, {2, 33}});
        EXPECT_EQ(m.UpdateRecords(), c.replaced);
        EXPECT_EQ(m.m_tournamentRecords[base].m_fTime, c.replaced ? c.time : c.recordTime);
        if (c.replaced) {
            EXPECT_FLOAT_EQ(m.m_tournamentRecords[base + 2].m_fTime, 22.0f);
        }
        EXPECT_FLOAT_EQ(m.m_tournamentRecords[3].m_fTime, 777.0f) << "a third race row stays within its cup";
    }
}

// Time and lap are ranked separately, so one result can enter either list, both or neither. Only a
// strictly lower value displaces a row, and 0 means no result, although it is below every stored
// time.
TEST_F(MenuResults, TimeTrialRecords)
{
    // The built-in five rows of track 0, which ResetRankings() brings back before each case.
    const std::vector<float> times = {83.06f, 86.34f, 90.61f, 94.39f, 98.16f};
    const std::vector<float> laps = {26.24f, 27.43f, 28.62f, 29.81f, 31.01f};
    struct Case {
        const char* name;
        float time, lap;
        int timeSlot, lapSlot; // -1: not placed
    } cases[] = {
        {"equal to the fifth", 98.16f, 31.01f, -1, -1},
        {"just under the fifth", 98.15f, 31.0f, 4, 4},
        {"the best", 80.0f, 26.0f, 0, 0},
        {"only the lap", 200.0f, 27.0f, -1, 1},
        {"no time at all", 0.0f, 0.0f, -1, -1},
    };
    Menu& m = Start(GameMode_TimeTrial, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.ResetRankings();
        log += CapturedOutput([&] { m.AddTimeTrialResult(Ranking(1, c.time, c.lap, 0)); });
        // Builds the expected lists: the new value is inserted at its slot and the sixth row
        // dropped. A lap of 27.0 goes between 26.24 and 27.43, into slot 1, and pushes out 31.01.
        std::vector<float> t = times, l = laps;
        if (c.timeSlot >= 0) {
            t.insert(t.begin() + c.timeSlot, c.time);
            t.pop_back();
        }
        if (c.lapSlot >= 0) {
            l.insert(l.begin() + c.lapSlot, c.lap);
            l.pop_back();
        }
        for (int k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(m.m_bestTimes[k].m_fTime, t[k]) << k;
            EXPECT_FLOAT_EQ(m.m_bestLaps[k].m_fTime, l[k]) << k;
        }
        // Each track owns five consecutive rows, so row 5 is the first of track 1. Shifting one
        // row too far would change it.
        EXPECT_FLOAT_EQ(m.m_bestTimes[5].m_fTime, 92.03f) << "the next track is untouched";
        if (c.timeSlot >= 0) {
            EXPECT_STREQ(m.m_bestTimes[c.timeSlot].m_szName, "Ann");
        }
    }
}

// The save flow opens as a popup, so the stack still shows only main while it is active. Settle()
// lets it finish before the log and the state are checked.
TEST_F(MenuResults, TimeTrialRaceOverSavesWithoutResultPages)
{
    Menu& m = Start(GameMode_TimeTrial, 0, 2, 1);
    log.clear();
    RaceOver(Rows({{1, 75, 25}}, 2));
    EXPECT_EQ(PageStack(m), "main");
    EXPECT_TRUE(g_saveFlowPage.active);
    Settle();
    EXPECT_NE(log.find("Exiting load/save cycle"), std::string::npos);
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
}

// The player's vehicle 2 is in neither race. No row takes the player's name, nothing is added to
// the cup tracks, and the standing is -1 instead of a place.
TEST_F(MenuResults, ARaceWithoutThePlayer)
{
    Menu& m = Start(GameMode_Tournament, 0, 0, 2);
    RaceOver(Rows({{0, 90}, {1, 80}}, 0));
    EXPECT_EQ(m.m_cupTracks.Size(), 0);
    EXPECT_STRNE(m.m_lastRace[0].m_szName, "Ann");
    EXPECT_EQ(m.FindPlayerStanding(), -1);
    // Sets the cup's last track by hand, so the next result ends the cup.
    m.m_iTrack = 1;
    RaceOver(Rows({{0, 90}, {1, 80}}, 1));
    // The first three presses close results, standings and cupresults.
    Press(MenuControl_Enter);
    Press(MenuControl_Enter);
    Press(MenuControl_Enter);
    Press(MenuControl_Enter); // won, unlocking as for first place
    EXPECT_EQ(m.m_iUnlockedCup, 1);
}

TEST_F(MenuResults, DefaultRankings)
{
    Menu& m = Make();
    ASSERT_EQ(m.m_lastRace.Size(), 4);
    EXPECT_EQ(m.m_lastRace[3].m_iVehicle, 3);
    EXPECT_FLOAT_EQ(m.m_lastRace[3].m_fTime, 400.0f);
    EXPECT_EQ(m.m_lastRace[3].m_iTrack, -1);
    // Two cups with three rows each: the whole cup, then its two tracks. A whole-cup row carries
    // track 0, which is why 0 appears at rows 0 and 3.
    ASSERT_EQ(m.m_tournamentRecords.Size(), 6);
    const int tracks[] = {0, 0, 1, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.m_tournamentRecords[i].m_iTrack, tracks[i]) << i;
        EXPECT_EQ(m.m_tournamentRecords[i].m_fTime, 0.0f);
        EXPECT_EQ(m.m_tournamentRecords[i].m_iPlace, -1);
    }
    // Four tracks with five rows each. Row 19 is the last of track 3, and row 5 the first of track
    // 1.
    ASSERT_EQ(m.m_bestTimes.Size(), 20);
    ASSERT_EQ(m.m_bestLaps.Size(), 20);
    EXPECT_FLOAT_EQ(m.m_bestTimes[19].m_fTime, 106.68f);
    EXPECT_FLOAT_EQ(m.m_bestLaps[5].m_fTime, 29.66f);
    EXPECT_EQ(m.m_bestTimes[7].m_iTrack, 7) << "a default row carries its own row number";
    EXPECT_STREQ(m.m_bestTimes[0].m_szName, m.m_bestTimes[8].m_szName) << "eight names in turn";
    EXPECT_STRNE(m.m_bestTimes[0].m_szName, m.m_bestTimes[7].m_szName);
    // Times and laps take their names in the same sequence, so equal row numbers share a name.
    EXPECT_STREQ(m.m_bestLaps[9].m_szName, m.m_bestTimes[9].m_szName);
}

} // namespace
