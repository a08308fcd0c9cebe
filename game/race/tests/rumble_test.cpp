// Pad rumble: pulses folded into one value per step, their life, the option, and Stop.
#include "racetesting.h"

#include "rumble.h"
#include "data/options.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

class RumbleTest : public testing::Test {
protected:
    void TearDown() override { SetRumble(true); }
    FakeInput input;
};

TEST_F(RumbleTest, PulsesFoldIntoOneLowFrequencyValue)
{
    struct Case {
        std::initializer_list<float> strengths;
        int value;
    };
    const Case cases[] = {
        {{}, 0},
        {{0.4f}, 75},              // 60 is raised to the least that is felt
        {{0.01f}, 75},             // 1 as well
        {{0.8f}, 120},
        {{1.0f, 1.0f}, 255},       // 300 / 1, capped
        {{0.6f, 0.6f, 0.6f}, 135}, // 270 / 2
        {{0.5f, 0.5f, 0.5f, 0.5f}, 100}, // 300 / 3
        {{3.0f}, 150},             // clamped to 1
        {{-2.0f}, 0},              // clamped to 0
    };
    for (const Case& c : cases) {
        Rumble rumble;
        for (float s : c.strengths)
            rumble.Add(s);
        input.m_rumble.clear();
        rumble.Update(0.02f);
        ASSERT_EQ(input.m_rumble.size(), 1u);
        EXPECT_EQ(input.m_rumble[0], c.value) << "high frequency stays 0";
    }
}

TEST_F(RumbleTest, APulseLivesThreeTenthsOfASecond)
{
    Rumble rumble;
    rumble.Add(0.8f);
    int steps = 0;
    while (rumble.GetPulseCount() > 0 && steps < 100) {
        rumble.Update(0.02f);
        ++steps;
    }
    // 0.3 less fifteen float steps of 0.02 leaves a few hundred-millionths: the sixteenth removes it.
    EXPECT_EQ(steps, 16);
    for (int i = 0; i < steps; ++i)
        EXPECT_EQ(input.m_rumble[i], 120) << i;
    rumble.Update(0.02f);
    EXPECT_EQ(input.m_rumble.back(), 0) << "an empty queue sends 0";
}

TEST_F(RumbleTest, NothingQueuesWhileTheOptionIsOff)
{
    SetRumble(false);
    Rumble rumble;
    rumble.Add(1.0f);
    EXPECT_EQ(rumble.GetPulseCount(), 0);
    rumble.Update(0.02f);
    EXPECT_EQ(input.m_rumble, std::vector<int>{0});
}

TEST_F(RumbleTest, StopEmptiesTheQueueAndSendsZero)
{
    Rumble rumble;
    rumble.Stop();
    rumble.Add(1.0f);
    rumble.Add(0.5f);
    rumble.Stop();
    EXPECT_EQ(rumble.GetPulseCount(), 0);
    EXPECT_EQ(input.m_rumble, (std::vector<int>{0, 0}));
}

} // namespace
