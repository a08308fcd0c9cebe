// The bike with its rider ("3d/bikes/demobike.scn") and the rider animation ("demobike.anm"): one long
// key-frame animation whose frames the game cuts into its 18 segments. The animation tree mirrors the
// scene node for node, and every animation node carries a track.
#pragma once

#include "dataset.h"

#include <array>

namespace databuild {

enum class Pose {
    Rest, Sit, SitBreath, Racing, RacingBob, LeanRight, LeanLeft, Tuck, TuckBob, TuckLeft, TuckRight,
    BumpLeft, BumpRight, InAir, InAirBob, LandHeavy, LandSoft, Crash,
};

struct PoseKey {
    int frame; // on the 1/30 s grid
    Pose pose;
};

struct AnimSegment {
    const char* name;
    int start;
    int end;
    bool loops;
    std::array<PoseKey, 3> keys; // frame -1: unused
};

// The segments in the game's order, with the poses authored for each.
extern const std::array<AnimSegment, 18> kAnimSegments;
constexpr float kFramesPerSecond = 30.0f;

void AddBike(DataSet& data);

} // namespace databuild
