/*
 * Turns ground directions into angles and finds the signed shorter way round between two of them.
 */
#include "raceangles.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr float kTwoPi = 6.28318531f;

float Wrap(float a)
{
    // fmod keeps the sign of a, so a negative remainder needs one more turn to land in range.
    a = std::fmod(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

} // namespace

float AngleDifference(float a, float b)
{
    a = Wrap(a);
    b = Wrap(b);
    if (a < b) {
        // From 0.1 to 6.2, ahead is 6.1 and behind about 0.183, so the result is about -0.183.
        const float ahead = b - a, behind = a + kTwoPi - b;
        return ahead < behind ? ahead : -behind;
    }
    if (a > b) {
        const float back = a - b, round = b + kTwoPi - a;
        return back < round ? -back : round;
    }
    return 0.0f;
}

float GroundAngle(const lmVector3& direction) { return -std::atan2(direction.z, direction.x); }

} // namespace Kelvane_lib
