/*
 * Mixes overlapping pulses into one motor value. Add puts an entry in each of two arrays that
 * share their indices, and Update combines them, drops the expired ones from both and sends the
 * result.
 */
#include "rumble.h"

#include "data/options.h"

#include "kelvane/input/linput.h"

namespace Kelvane_lib {

namespace {

void Send(uint8_t value)
{
    if (lInput* input = lInput::GetCurrent())
        input->Rumble(0, value);
}

} // namespace

void Rumble::Add(float strength)
{
    if (!GetRumble())
        return;
    // NaN fails both comparisons, so it is tested first and counts as no strength.
    if (!(strength >= 0.0f))
        strength = 0.0f;
    else if (strength > 1.0f)
        strength = 1.0f;
    m_timeLeft.Append(0.3f);
    m_strength.Append(strength);
}

uint8_t Rumble::Combine(const float* strengths, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<int>(strengths[i] * 150.0f);
    // A single pulse must skip this, since 0.75 truncates to a zero divisor. Strengths 0.4 and 0.6
    // give 60 + 90 = 150, divided by 1; four pulses divide by 3.
    if (count > 1)
        sum /= static_cast<int>(static_cast<float>(count) * 0.75f);
    if (sum > 0 && sum < 75)
        sum = 75;
    if (sum > 255)
        sum = 255;
    return static_cast<uint8_t>(sum);
}

void Rumble::Update(float dt)
{
    // Combined before ageing, so a pulse that expires in this step still counts once.
    const uint8_t value = Combine(m_strength.Data(), m_strength.Size());
    for (int i = 0; i < m_timeLeft.Size();) {
        m_timeLeft[i] -= dt;
        if (m_timeLeft[i] <= 0.0f) {
            // i stays put, as another entry may now sit there.
            m_timeLeft.Remove(i);
            m_strength.Remove(i);
        } else {
            ++i;
        }
    }
    Send(value);
}

void Rumble::Stop()
{
    m_timeLeft.Clear();
    m_strength.Clear();
    Send(0);
}

} // namespace Kelvane_lib
