// Rumble: the human racer's pad vibration. Impacts and landings queue short pulses; every fixed step
// folds the live pulses into one low-frequency value for the current input device. Nothing is queued
// while the rumble option is off.
#pragma once

#include "kelvane/containers/larray.h"

#include <cstdint>

namespace Kelvane_lib {

class Rumble {
public:
    Rumble() = default;
    ~Rumble() = default;
    Rumble(const Rumble&) = delete;
    Rumble& operator=(const Rumble&) = delete;

    // A pulse of 0.3 s at the strength, clamped to 0..1.
    void Add(float strength);
    // Ages the pulses by dt and sends their value (0, or 75 to 255).
    void Update(float dt);
    // Drops every pulse and sends 0.
    void Stop();

    int GetPulseCount() const { return m_timeLeft.Size(); }
    // The value the pulses give now, without ageing them.
    static uint8_t Combine(const float* strengths, int count);

private:
    lArray<float> m_timeLeft;
    lArray<float> m_strength;
};

} // namespace Kelvane_lib
