// Result rows, their 100-row table and the race request.
#include "data/racesettings.h"
#include "data/ranking.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace Kelvane_lib;

namespace {

// Saves and the menus copy rows as 48 raw bytes.
static_assert(offsetof(Ranking, m_iVehicle) == 0);
// The name begins at 4 and the time at 28, which leaves 24 bytes for the name. The last field
// starts at 44, so a 4-byte place ends the row at 48. Moving or widening a field stops the build
// here.
static_assert(offsetof(Ranking, m_szName) == 4);
static_assert(offsetof(Ranking, m_fTime) == 28);
static_assert(offsetof(Ranking, m_fBestLap) == 32);
static_assert(offsetof(Ranking, m_iTrack) == 36);
static_assert(offsetof(Ranking, m_iPoints) == 40);
static_assert(offsetof(Ranking, m_iPlace) == 44);

// Frees are not counted: equal readings before and after a stretch of code mean that it neither
// allocated nor reallocated through the platform.
int AllocationCalls()
{
    lMemStats stats;
    lPlatform_MemStatsGet(&stats);
    return stats.allocCalls + stats.reallocCalls;
}

// Points, place and name take no parameter because every constructor must leave them at 0, -1 and
// empty. Floats are compared exactly, since a row stores them without arithmetic.
void ExpectRow(const Ranking& r, int vehicle, float time, float lap, int track)
{
    EXPECT_EQ(r.m_iVehicle, vehicle);
    EXPECT_EQ(r.m_fTime, time);
    EXPECT_EQ(r.m_fBestLap, lap);
    EXPECT_EQ(r.m_iTrack, track);
    EXPECT_EQ(r.m_iPoints, 0);
    EXPECT_EQ(r.m_iPlace, -1);
    EXPECT_EQ(r.m_szName[0], '\0');
}

TEST(Ranking, ConstructorsFillTheRow)
{
    ExpectRow(Ranking(), 0, 0.0f, 0.0f, -1);
    // With three arguments the last is the track and the best lap stays 0; with four the lap comes
    // before the track.
    ExpectRow(Ranking(3, 81.5f, 2), 3, 81.5f, 0.0f, 2);
    ExpectRow(Ranking(4, 90.0f, 27.25f, 1), 4, 90.0f, 27.25f, 1);
}

TEST(RankingArray, GrowsIntoItsOwnStoreOnly)
{
    // Read before the table exists and compared after its scope closes, so construction and
    // destruction are covered too.
    const int before = AllocationCalls();
    {
        RankingArray table;
        EXPECT_EQ(table.Size(), 0);
        EXPECT_EQ(table.Reserve(), 0);
        EXPECT_EQ(table.Data(), nullptr);

        // Adding returns the index of the first new row, here 0, and the first add lifts the
        // reserve from 0 straight to the full table.
        EXPECT_EQ(table.AddDefault(2), 0);
        EXPECT_EQ(table.Reserve(), kRankingRows);
        const Ranking* store = table.Data();
        ASSERT_NE(store, nullptr);
        // The rows must lie within the bytes of the table object itself.
        EXPECT_GE(reinterpret_cast<const char*>(store), reinterpret_cast<const char*>(&table));
        EXPECT_LT(reinterpret_cast<const char*>(store), reinterpret_cast<const char*>(&table) + sizeof table);
        ExpectRow(table[1], 0, 0.0f, 0.0f, -1);

        const Ranking row(5, 60.0f, 3);
        // Three copies go behind the two default rows: the first lands at index 2, the last at 4.
        EXPECT_EQ(table.Append(&row, 3), 2);
        EXPECT_EQ(table.Size(), 5);
        ExpectRow(table[4], 5, 60.0f, 0.0f, 3);
        EXPECT_EQ(table.AddDefault(kRankingRows - 5), 5);
        EXPECT_EQ(table.Data(), store) << "rows never move";

        // Each refused add raises the assert count by one and returns -1, leaving the size as it
        // was.
        const int asserts = lPlatform_AssertCount();
        EXPECT_EQ(table.Append(Ranking()), -1) << "row 101 is refused";
        EXPECT_EQ(table.AddDefault(), -1);
        EXPECT_EQ(table.Size(), kRankingRows);
        EXPECT_EQ(lPlatform_AssertCount(), asserts + 2);

        // Clearing drops the reserve as well, so the data pointer is null until a reserve is set;
        // the store then reappears at its old address.
        table.Clear();
        EXPECT_EQ(table.Size(), 0);
        EXPECT_EQ(table.Reserve(), 0);
        EXPECT_EQ(table.Data(), nullptr);
        table.SetReserve(10);
        EXPECT_EQ(table.Data(), store);
        EXPECT_EQ(table.Reserve(), 10);
    }
    EXPECT_EQ(AllocationCalls(), before);
}

TEST(RankingArray, AssignmentCopiesRowsWhole)
{
    RankingArray seven, three, empty;
    for (int i = 0; i < 7; ++i) {
        Ranking row(i, 10.0f * i, 2.0f * i, i % 3);
        std::memset(row.m_szName, 'a' + i, sizeof row.m_szName); // every byte, not only up to a NUL
        row.m_iPoints = 100 - i;
        row.m_iPlace = i + 1;
        seven.Append(row);
    }
    three.AddDefault(3);

    // The target takes the source's row count as its reserve, 7, and its own three rows are
    // replaced.
    three = seven;
    ASSERT_EQ(three.Size(), 7);
    EXPECT_EQ(three.Reserve(), 7);
    EXPECT_EQ(std::memcmp(three.Data(), seven.Data(), 7 * sizeof(Ranking)), 0);

    // Assigning a table to itself must keep its rows; clearing the target before copying would
    // leave 0 of the 7.
    const RankingArray& alias = three;
    three = alias;
    EXPECT_EQ(three.Size(), 7);

    three = empty;
    EXPECT_EQ(three.Size(), 0);
    EXPECT_EQ(three.Reserve(), 0);
    EXPECT_EQ(three.Data(), nullptr);

    RankingArray copy(seven);
    ASSERT_EQ(copy.Size(), 7);
    EXPECT_NE(copy.Data(), seven.Data());
    EXPECT_EQ(std::memcmp(copy.Data(), seven.Data(), 7 * sizeof(Ranking)), 0);
}

TEST(RaceSettings, UnfilledRequestIsAQuickRaceOfThreeLaps)
{
    // A const object without an initializer compiles only because the type gives its fields their
    // starting values itself.
    const RaceSettings s;
    EXPECT_EQ(s.m_mode, GameMode_QuickRace);
    EXPECT_EQ(s.m_trackIndex, 0);
    EXPECT_EQ(s.m_vehicleIndex, 0);
    EXPECT_EQ(s.m_cupIndex, 0);
    EXPECT_EQ(s.m_numCpuPlayers, 0);
    EXPECT_EQ(s.m_recordTime, 0.0f);
    EXPECT_EQ(s.m_recordPlace, -1);
    EXPECT_EQ(s.m_recordLapTime, 0.0f);
    EXPECT_EQ(s.m_numLaps, 3);
}

} // namespace
