// What the track sampling and the track fitting share.
#pragma once

#include "kelvane/math/lmaffine.h"

namespace Kelvane_lib::animtrack {

inline constexpr float kDecomposeTolerance = 0.0001f;
// The rate and tolerance at which spline tracks are resampled and refitted for a change of frame.
inline constexpr float kResampleRate = 60.0f;
inline constexpr float kRefitTolerance = 0.02f;
// More samples than this for one track is a damaged duration or rate, not an animation.
inline constexpr int kMaxSamples = 1 << 20;

void IdentityParts(lmAffineParts& parts);
// lmDecomposeAffine at the animation tolerance, from the identity parts.
void Decompose(const lmMatrix4& M, lmAffineParts& parts);
// The Catmull-Rom weights of parameter u; they sum to 1.
void BasisWeights(double u, double out[4]);
// Truncated duration x rate, or -1 when that is not a usable sample count.
int SampleIntervals(float duration, float rate);

} // namespace Kelvane_lib::animtrack
