// The game clock on counters the test sets by hand.
#include "gameclock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kelvane_lib;

namespace {

struct Counters {
    uint64_t cycles = 0;
    uint64_t counter = 0;
    uint64_t frequency = 0;
    uint32_t ticks = 0;
    bool registry = true;
    uint32_t mhz = 0;
    // Measuring: every tick-count read moves the tick count on by one and the cycles by this much.
    uint64_t cyclesPerTickRead = 0;
    int tickReads = 0;
    int cycleReads = 0;
};
Counters g;

uint64_t Cycles()
{
    ++g.cycleReads;
    return g.cycles;
}
bool Counter(uint64_t* c)
{
    *c = g.counter;
    return g.frequency != 0;
}
bool Frequency(uint64_t* f)
{
    *f = g.frequency;
    return g.frequency != 0;
}
uint32_t Ticks()
{
    ++g.tickReads;
    if (g.cyclesPerTickRead) {
        g.cycles += g.cyclesPerTickRead;
        return ++g.ticks;
    }
    return g.ticks;
}
bool Registry(const char* key, const char* name, uint32_t* value)
{
    EXPECT_STREQ(key, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
    EXPECT_STREQ(name, "~MHz");
    if (!g.registry)
        return false;
    *value = g.mhz;
    return true;
}

const ClockSources kFakeSources = {Cycles, Counter, Frequency, Ticks, Registry};

// The counters after `seconds` of running: cycles at `mhz`, the performance counter at `frequency`.
void At(double cycleSeconds, double perfSeconds, uint32_t tickMs)
{
    g.cycles = static_cast<uint64_t>(std::llround(cycleSeconds * g.mhz * 1e6));
    g.counter = static_cast<uint64_t>(std::llround(perfSeconds * static_cast<double>(g.frequency)));
    g.ticks = tickMs;
}

class GameClockTest : public testing::Test {
protected:
    void SetUp() override { g = Counters(); }
};

struct CrossCheck {
    const char* name;
    uint64_t frequency;
    uint32_t mhz;
    double cycleSeconds, perfSeconds;
    uint32_t tickMs;
    double expected;
};

// From a start at 0 to one reading; which counter is believed.
const CrossCheck kCrossChecks[] = {
    {"agreeing counters give the cycle time", 3579545, 2000, 1.00005, 1.0, 1000, 1.00005},
    {"a cycle time 0.2 ms off gives the counter", 3579545, 2000, 1.0002, 1.0, 1000, 1.0},
    {"ticks 15 ms off the counter: cycles against ticks", 3579545, 2000, 1.0149, 1.0, 1015, 1.0149},
    {"ticks 15 ms off both: the ticks", 3579545, 2000, 1.0, 1.0, 1015, 1.015},
    {"a fast counter is not compared", 300000000, 2000, 1.001, 7.0, 1000, 1.001},
    {"a fast counter, cycles 2 ms off the ticks", 300000000, 2000, 1.002, 1.002, 1000, 1.0},
    {"no counter: cycles against ticks", 0, 2000, 2.0005, 0.0, 2000, 2.0005},
    {"no counter, cycles off: the ticks", 0, 2000, 2.5, 0.0, 2000, 2.0},
};

TEST_F(GameClockTest, CrossChecksChooseTheCounterToBelieve)
{
    for (const CrossCheck& c : kCrossChecks) {
        SCOPED_TRACE(c.name);
        g = Counters();
        g.frequency = c.frequency;
        g.mhz = c.mhz;
        GameClock clock(kFakeSources);
        TimeSample from, to;
        At(0, 0, 0);
        clock.SampleTime(&from);
        At(c.cycleSeconds, c.perfSeconds, c.tickMs);
        clock.SampleTime(&to);
        EXPECT_NEAR(clock.ElapsedSeconds(from, to), c.expected, 1e-9);
    }
}

TEST_F(GameClockTest, TheTickDifferenceWrapsAsUnsigned)
{
    g.frequency = 0;
    g.mhz = 1000;
    GameClock clock(kFakeSources);
    TimeSample from, to;
    At(0, 0, 0xFFFFFF00u);
    clock.SampleTime(&from);
    At(0.3, 0, 0xFFFFFF00u + 300u);
    clock.SampleTime(&to);
    EXPECT_NEAR(clock.ElapsedSeconds(from, to), 0.3, 1e-9);
}

TEST_F(GameClockTest, TimeCountsFromTheFirstReadingAndNeverGoesBack)
{
    g.frequency = 3579545;
    g.mhz = 2000;
    GameClock clock(kFakeSources);
    At(10.0, 10.0, 10000);
    EXPECT_EQ(clock.GetTime(), 0.0);
    At(11.0, 11.0, 11000);
    EXPECT_NEAR(clock.GetTime(), 1.0, 1e-9);
    // The cycle counter drifts ahead: the performance counter is believed, which is behind the last
    // result, so the last result stays.
    At(11.5, 10.9995, 10999);
    EXPECT_NEAR(clock.GetTime(), 1.0, 1e-9);
    At(12.0, 12.0, 12000);
    EXPECT_NEAR(clock.GetTime(), 2.0, 1e-9);
}

TEST_F(GameClockTest, ACycleCountOfZeroIsAnOrigin)
{
    // Without a cycle counter every reading gives 0; the clock still runs on the other counters.
    g.frequency = 3579545;
    g.mhz = 2000;
    GameClock clock(kFakeSources);
    At(0, 5.0, 5000);
    g.cycles = 0;
    EXPECT_EQ(clock.GetTime(), 0.0);
    At(0, 6.5, 6500);
    g.cycles = 0;
    EXPECT_NEAR(clock.GetTime(), 1.5, 1e-6); // a count is 0.28 us
}

TEST_F(GameClockTest, SpeedComesFromTheRegistry)
{
    g.mhz = 2400;
    GameClock clock(kFakeSources);
    clock.GetCpuMhz();
    EXPECT_EQ(clock.GetMhz(), 2400);
    EXPECT_EQ(g.tickReads, 0) << "nothing measured";
}

TEST_F(GameClockTest, SpeedIsMeasuredOverOneTickWithoutTheRegistry)
{
    g.registry = false;
    g.cyclesPerTickRead = 1500000; // two tick reads between the cycle reads: 3,000,000 cycles a tick
    GameClock clock(kFakeSources);
    clock.GetCpuMhz();
    EXPECT_EQ(clock.GetMhz(), 3000);
    EXPECT_EQ(g.cycleReads, 2) << "the first measurement above 100 MHz is kept";
}

TEST_F(GameClockTest, ASlowMeasurementIsTriedFourTimesThenKept)
{
    g.registry = false;
    g.cyclesPerTickRead = 40000; // 80 MHz
    GameClock clock(kFakeSources);
    clock.GetCpuMhz();
    EXPECT_EQ(clock.GetMhz(), 80);
    EXPECT_EQ(g.cycleReads, 8);
    At(0, 0, 0);
    clock.ElapsedSeconds(TimeSample{}, TimeSample{});
    EXPECT_EQ(g.cycleReads, 8) << "settled once";
}

TEST_F(GameClockTest, TheFixedStepAdvancesEveryReading)
{
    GameClock clock(kFakeSources);
    clock.SetFixedStep(0.02);
    EXPECT_EQ(clock.GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(clock.GetTime(), 0.02);
    EXPECT_DOUBLE_EQ(clock.GetTime(), 0.04);
    EXPECT_EQ(g.cycleReads, 0) << "no counter is read";
}

} // namespace
