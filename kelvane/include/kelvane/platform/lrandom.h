// lRandom: the 32-bit Mersenne Twister MT19937 with its standard seeding and tempering. The one global
// instance is seeded with 4357 before main, so every run draws the same sequence.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

class lRandom {
public:
    static constexpr int kWords = 624;

    // Seed, then Reload: the first draw is the first output of the reference generator for the seed.
    constexpr explicit lRandom(uint32_t seed) : m_uSeed(seed)
    {
        Seed(seed);
        Reload();
    }

    // Leaves the count of words left alone: without a Reload the draws go on through the new words.
    constexpr void Seed(uint32_t seed)
    {
        m_state[0] = seed;
        for (uint32_t i = 1; i < kWords; ++i)
            m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
    }

    constexpr void Reload()
    {
        for (int k = 0; k < kWords; ++k) {
            const uint32_t y = (m_state[k] & 0x80000000u) | (m_state[(k + 1) % kWords] & 0x7FFFFFFFu);
            m_state[k] = m_state[(k + 397) % kWords] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
        }
        m_iNext = 0;
        m_iLeft = kWords;
    }

    constexpr uint32_t Next()
    {
        if (m_iLeft == 0)
            Reload();
        uint32_t y = m_state[m_iNext++];
        --m_iLeft;
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    [[maybe_unused]] uint32_t m_uSeed; // kept for debuggers; nothing reads it
    uint32_t m_state[kWords] = {};
    int32_t m_iNext = 0;
    int32_t m_iLeft = 0;
};

// The engine's generator, built before main.
extern lRandom g_random;

} // namespace Kelvane_lib
