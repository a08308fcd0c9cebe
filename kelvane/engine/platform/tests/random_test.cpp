#include "kelvane/platform/lrandom.h"

#include <gtest/gtest.h>

#include <random>

using namespace Kelvane_lib;

TEST(Random, GlobalStartsWithTheReferenceSequenceFor4357)
{
    // No other test draws from the global instance.
    EXPECT_EQ(g_random.Next(), 4293858116u);
    EXPECT_EQ(g_random.Next(), 699692587u);
    EXPECT_EQ(g_random.Next(), 1213834231u);
}

TEST(Random, MatchesTheReferenceGeneratorAcrossReloads)
{
    // The standard library's mt19937 uses the same seeding; 2000 draws cross three reloads.
    for (uint32_t seed : {4357u, 0u, 1u, 0xFFFFFFFFu}) {
        lRandom random(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(random.Next(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(Random, ReseedingKeepsTheCountOfWordsLeft)
{
    lRandom random(4357);
    for (int i = 0; i < 10; ++i)
        random.Next();
    random.Seed(7);
    std::mt19937 reference(7);
    // The rest of this block comes from the new, not yet regenerated words...
    int same = 0;
    for (int i = 10; i < lRandom::kWords; ++i)
        same += random.Next() == reference() ? 1 : 0;
    EXPECT_LT(same, 5);
    // ...and the regeneration at the end of the block starts the new seed's sequence.
    std::mt19937 fresh(7);
    for (int i = 0; i < lRandom::kWords; ++i)
        ASSERT_EQ(random.Next(), fresh()) << i;

    lRandom reloaded(4357);
    reloaded.Seed(7);
    reloaded.Reload();
    std::mt19937 again(7);
    EXPECT_EQ(reloaded.Next(), again());
}
