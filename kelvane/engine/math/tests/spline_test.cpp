/*
 * Evaluates TCB splines at chosen times and compares value, derivative, segment number and segment
 * offset with known curves. Each evaluation goes through CalcTCBHint, which returns the segment
 * and leaves its results in the spline's own m_curVec and m_curDeriv, so the tests copy those
 * before evaluating again. The derivative is taken over the segment's 0 to 1 parameter, not over
 * time. A time that falls on an interior key belongs to the segment ending there, a rule many of
 * the expected segment numbers depend on.
 */
#include "kelvane/math/lmspline.h"
#include "kelvane/platform/lassert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace Kelvane_lib;

namespace {

// The field order matters, because the tests fill keys by position: time, values, tension,
// continuity, bias. Parameters left out are 0.
struct Key {
    float time;
    std::vector<float> value;
    float tension = 0, continuity = 0, bias = 0;
};

// The first key sets the dimension, and every other key must hold at least as many values. Keys
// are stored in the order given, without sorting, so times must not decrease. The caller owns the
// returned spline.
lmSplineTCB* MakeSpline(const std::vector<Key>& keys)
{
    const int dim = keys.empty() ? 1 : static_cast<int>(keys[0].value.size());
    auto* spline = new lmSplineTCB(static_cast<int>(keys.size()), dim);
    for (size_t i = 0; i < keys.size(); ++i) {
        lmSplineTCBKey& k = spline->m_keys[static_cast<int>(i)];
        k.m_fTime = keys[i].time;
        k.m_fTension = keys[i].tension;
        k.m_fContinuity = keys[i].continuity;
        k.m_fBias = keys[i].bias;
        for (int d = 0; d < dim; ++d)
            k.m_vec[d] = keys[i].value[d];
    }
    return spline;
}

// Returns a copy, because the next evaluation overwrites m_curVec.
std::vector<float> Value(const lmSplineTCB& s)
{
    return std::vector<float>(s.m_curVec.begin(), s.m_curVec.end());
}

std::vector<float> Derivative(const lmSplineTCB& s)
{
    return std::vector<float>(s.m_curDeriv.begin(), s.m_curDeriv.end());
}

// Catmull-Rom through P0..P3 on the segment P1 -> P2.
float CatmullRom(float p0, float p1, float p2, float p3, float u)
{
    return 0.5f * (2 * p1 + (p2 - p0) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                   (3 * p1 - p0 - 3 * p2 + p3) * u * u * u);
}

// The derivative of CatmullRom by u. At u = 0 it is half the difference between the neighbours,
// (p2 - p0) / 2.
float CatmullRomSlope(float p0, float p1, float p2, float p3, float u)
{
    return 0.5f * ((p2 - p0) + 2 * (2 * p0 - 5 * p1 + 4 * p2 - p3) * u + 3 * (3 * p1 - p0 - 3 * p2 + p3) * u * u);
}

// Gaps of at least 0.2 keep the times strictly increasing, so no segment has zero length. Without
// continuity one random draw per key is skipped, so the two modes give different keys even from
// the same seed.
std::vector<Key> RandomKeys(std::mt19937& rng, int n, bool withContinuity)
{
    std::uniform_real_distribution<float> gap(0.2f, 3.0f), value(-5, 5), param(-0.8f, 0.8f);
    std::vector<Key> keys;
    float t = 0;
    for (int i = 0; i < n; ++i) {
        Key k{t, {value(rng), value(rng), value(rng)}};
        k.tension = param(rng);
        k.bias = param(rng);
        k.continuity = withContinuity ? param(rng) : 0.0f;
        keys.push_back(k);
        t += gap(rng);
    }
    return keys;
}

} // namespace

TEST(SplineTCB, Construction)
{
    lmSplineTCB s(3, 2);
    ASSERT_EQ(s.m_keys.Size(), 3);
    EXPECT_EQ(s.m_curVec.Size(), 2);
    EXPECT_EQ(s.m_curDeriv.Size(), 2);
    EXPECT_EQ(s.m_fSegmentOffset, 0.0f);
    for (const lmSplineTCBKey& k : s.m_keys) {
        EXPECT_EQ(k.m_vec.Size(), 2);
        EXPECT_EQ(k.m_fTime, 0.0f);
        EXPECT_EQ(k.m_bLinear, 0);
        EXPECT_EQ(k.m_fTension + k.m_fContinuity + k.m_fBias, 0.0f);
        EXPECT_EQ(k.m_pUserData, nullptr);
    }
}

TEST(SplineTCB, NoKeysAndOneKey)
{
    lmSplineTCB none(0, 2);
    // The 7 is a marker: with no keys the call must return 0 and leave the current value alone,
    // even for a hint that is out of range.
    none.m_curVec[0] = 7;
    EXPECT_EQ(none.CalcTCBHint(3.0f, 5), 0);
    EXPECT_EQ(none.m_curVec[0], 7) << "nothing changes";

    std::unique_ptr<lmSplineTCB> one(MakeSpline({{2.0f, {4, 5}}}));
    // With one key its value is the answer at any time, but the derivative is not written, which
    // the marker 9 shows.
    one->m_curDeriv[0] = 9;
    EXPECT_EQ(one->CalcTCBHint(-10.0f, 3), 0);
    EXPECT_EQ(Value(*one), (std::vector<float>{4, 5}));
    EXPECT_EQ(one->m_curDeriv[0], 9) << "the derivative is left unchanged";
}

TEST(SplineTCB, TimesOutsideTheKeysAreClamped)
{
    // Four keys make segments 0 to 2. Times before the first key give the start of segment 0 and
    // times after the last key give the end of segment 2, whatever the hint.
    std::unique_ptr<lmSplineTCB> s(MakeSpline({{1, {0, 1}}, {2, {3, -1}}, {4, {2, 2}}, {5, {6, 0}}}));
    struct Case {
        float time;
        int hint;
        std::vector<float> value;
        int segment;
    } cases[] = {
        {-100, 0, {0, 1}, 0},
        {1, 2, {0, 1}, 0},
        {5, 0, {6, 0}, 2},
        {1e9f, 1, {6, 0}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s->CalcTCBHint(c.time, c.hint), c.segment) << c.time;
        const std::vector<float> v = Value(*s);
        for (size_t d = 0; d < v.size(); ++d)
            EXPECT_NEAR(v[d], c.value[d], 1e-6f) << c.time;
    }
}

TEST(SplineTCB, TwoKeysAreAStraightLine)
{
    // The parameters are deliberately non-zero: with only two keys they must have no influence on
    // the line.
    std::unique_ptr<lmSplineTCB> s(MakeSpline({{1, {0, 10, -2}, 0.5f, 0.3f, -0.2f}, {3, {4, 6, 2}, 0.1f, -0.4f, 0.9f}}));
    EXPECT_EQ(s->m_keys[1].m_bLinear, 0);
    for (float t : {1.0f, 1.5f, 2.0f, 2.75f, 3.0f}) {
        s->CalcTCBHint(t, 0);
        // At t = 1.5, for example, u is 0.25 and the values are 1, 9 and -1.
        const float u = (t - 1) / 2;
        const std::vector<float> v = Value(*s);
        EXPECT_NEAR(v[0], 4 * u, 1e-6f);
        EXPECT_NEAR(v[1], 10 - 4 * u, 1e-6f);
        EXPECT_NEAR(v[2], -2 + 4 * u, 1e-6f);
        // The derivative is the plain difference of the two keys, 4 - 0 in the first component,
        // although the segment lasts 2 units of time.
        EXPECT_EQ(Derivative(*s), (std::vector<float>{4, -4, 4}));
        // The offset is the time since the segment's first key, not the 0 to 1 parameter.
        EXPECT_FLOAT_EQ(s->m_fSegmentOffset, t - 1);
    }
    EXPECT_EQ(s->m_keys[1].m_bLinear, 1) << "the spanning segment's end key stays linear";
}

TEST(SplineTCB, ZeroTensionContinuityAndBiasIsCatmullRom)
{
    const float P[4] = {1, 4, -2, 3};
    // Segment 1 is the only one with a real neighbour on both sides, so it alone can be compared
    // with the four-point formula.
    std::unique_ptr<lmSplineTCB> s(MakeSpline({{0, {P[0]}}, {1, {P[1]}}, {2, {P[2]}}, {3, {P[3]}}}));
    // At u = 0 the time is key 1's, which ends segment 0; the continuity test covers that side.
    for (float u : {0.25f, 0.5f, 0.75f, 1.0f}) {
        EXPECT_EQ(s->CalcTCBHint(1 + u, 0), 1);
        EXPECT_NEAR(s->m_curVec[0], CatmullRom(P[0], P[1], P[2], P[3], u), 1e-5f) << u;
        EXPECT_NEAR(s->m_curDeriv[0], CatmullRomSlope(P[0], P[1], P[2], P[3], u), 1e-5f) << u;
    }
}

TEST(SplineTCB, TensionOneEasesInAndOut)
{
    // A tension of 1 scales the tangents to zero, so the curve rests at every key. Time 1 is the
    // end of segment 0, where the derivative must be zero as well.
    std::unique_ptr<lmSplineTCB> s(
        MakeSpline({{0, {5}, 1}, {1, {2}, 1}, {2, {8}, 1}, {3, {-1}, 1}}));
    for (float u : {0.0f, 1.0f}) {
        s->CalcTCBHint(1 + u, 1);
        EXPECT_NEAR(s->m_curDeriv[0], 0, 1e-6f) << "both tangents are zero";
    }
    s->CalcTCBHint(1.5f, 1);
    EXPECT_NEAR(s->m_curVec[0], 5, 1e-6f) << "halfway between 2 and 8";
}

TEST(SplineTCB, ContinuityAtInteriorKeys)
{
    // The value is continuous at every key; the rate per unit of time is continuous where the
    // continuity parameter is 0, whatever tension, bias and spacing, and breaks where it is not.
    std::mt19937 rng(77);
    for (bool withContinuity : {false, true}) {
        const std::vector<Key> keys = RandomKeys(rng, 7, withContinuity);
        std::unique_ptr<lmSplineTCB> s(MakeSpline(keys));
        float largestBreak = 0;
        // The first and last keys are left out because they have a segment on one side only.
        for (size_t i = 1; i + 1 < keys.size(); ++i) {
            const float t = keys[i].time;
            ASSERT_EQ(s->CalcTCBHint(t, 0), static_cast<int>(i) - 1);
            const std::vector<float> leftValue = Value(*s), leftRate = Derivative(*s);
            const float leftDt = keys[i].time - keys[i - 1].time;
            // The key's own time evaluates the segment that ends there. The next larger float is
            // the closest time that evaluates the segment after it, hence the slightly wider
            // tolerance for the right-hand value.
            ASSERT_EQ(s->CalcTCBHint(std::nextafter(t, 1e9f), 0), static_cast<int>(i));
            const std::vector<float> rightValue = Value(*s), rightRate = Derivative(*s);
            const float rightDt = keys[i + 1].time - keys[i].time;
            for (int d = 0; d < 3; ++d) {
                EXPECT_NEAR(leftValue[d], keys[i].value[d], 1e-5f);
                EXPECT_NEAR(rightValue[d], keys[i].value[d], 1e-4f);
                // Derivatives are per segment, so each is divided by its segment's duration before
                // comparing: 4 over a segment of 2 units is the same rate as 2 over a segment of
                // 1.
                const float gap = std::fabs(leftRate[d] / leftDt - rightRate[d] / rightDt);
                largestBreak = std::max(largestBreak, gap);
            }
        }
        // With continuity one clear break anywhere is enough. Without it, the largest gap over all
        // keys and components has to stay small.
        if (withContinuity)
            EXPECT_GT(largestBreak, 0.1f);
        else
            EXPECT_LT(largestBreak, 1e-3f);
    }
}

TEST(SplineTCB, HintsGiveTheSameResult)
{
    std::mt19937 rng(12);
    const std::vector<Key> keys = RandomKeys(rng, 40, true);
    std::unique_ptr<lmSplineTCB> s(MakeSpline(keys));
    const float end = keys.back().time;

    std::vector<int> visited;
    int hint = 0;
    // The step must be shorter than every segment, or the list of visited segments would have
    // holes. Gaps are at least 0.2, so 500 steps are enough while the last time is below 100.
    for (float t = 0; t <= end; t += end / 500) {
        // Each result becomes the next hint, as in ordinary playback. This walked result is the
        // reference for the other hints.
        hint = s->CalcTCBHint(t, hint);
        if (visited.empty() || visited.back() != hint)
            visited.push_back(hint);
        const std::vector<float> walked = Value(*s);
        const float offset = s->m_fSegmentOffset;
        // The hints cover both ends, the middle, a negative number and one far past the end. The
        // results must be identical, not just close, since the same segment has to be evaluated.
        for (int start : {0, static_cast<int>(keys.size()) - 1, 17, -5, 1000}) {
            ASSERT_EQ(s->CalcTCBHint(t, start), hint) << "from hint " << start << " at " << t;
            ASSERT_EQ(Value(*s), walked) << "from hint " << start << " at " << t;
            ASSERT_EQ(s->m_fSegmentOffset, offset);
        }
    }
    ASSERT_EQ(visited.size(), keys.size() - 1) << "each segment once, in order";
    for (size_t i = 0; i < visited.size(); ++i)
        EXPECT_EQ(visited[i], static_cast<int>(i));
}

TEST(SplineTCB, KeysSharingATimeGiveNoNaN)
{
    // Keys at one time form a segment of zero duration, where dividing by the duration would give
    // NaN. At the shared time the expected value is that of the first key holding it.
    struct Case {
        const char* name;
        std::vector<Key> keys;
        float time;
        float value;
    } cases[] = {
        {"two keys at one time", {{1, {3}}, {1, {8}}}, 1, 3},
        {"a doubled interior key", {{0, {0}}, {1, {2}}, {1, {5}}, {2, {1}}}, 1, 2},
        {"three keys at one time", {{0, {1}}, {0, {2}}, {0, {3}}, {4, {3}}}, 0, 1},
        {"a doubled last key", {{0, {0}}, {1, {2}}, {3, {5}}, {3, {7}}}, 3, 5},
    };
    for (const Case& c : cases) {
        std::unique_ptr<lmSplineTCB> s(MakeSpline(c.keys));
        // Starting from each key index lets the search approach the zero-length segment from
        // either side.
        for (float t : {c.time, c.time - 0.5f, c.time + 0.5f})
            for (int hint = 0; hint < static_cast<int>(c.keys.size()); ++hint) {
                s->CalcTCBHint(t, hint);
                EXPECT_FALSE(std::isnan(s->m_curVec[0])) << c.name << " at " << t << " from " << hint;
                EXPECT_FALSE(std::isnan(s->m_curDeriv[0])) << c.name << " at " << t << " from " << hint;
            }
        s->CalcTCBHint(c.time, 0);
        EXPECT_NEAR(s->m_curVec[0], c.value, 1e-6f) << c.name;
    }
}

TEST(SplineTCB, KeyOfTheWrongSizeIsRefused)
{
    std::unique_ptr<lmSplineTCB> s(MakeSpline({{0, {1, 1}}, {1, {2, 2}}, {2, {3, 3}}, {3, {4, 4}}}));
    // Key 2 now holds three values while the spline has two. It is a neighbour of segment 0, the
    // end of segment 1 and the start of segment 2, so each of these evaluations must be refused.
    s->m_keys[2].m_vec.AddDefault(1);
    s->m_curVec[0] = -7;
    // The counter is read first so that the checks depend only on the asserts raised from here on.
    const int before = lPlatform_AssertCount();
    // The segment number is still returned although the evaluation is refused.
    EXPECT_EQ(s->CalcTCBHint(0.5f, 0), 0);
    EXPECT_EQ(lPlatform_AssertCount(), before + 1) << "a neighbour of the wrong size";
    EXPECT_EQ(s->m_curVec[0], -7) << "the evaluation is skipped";
    EXPECT_EQ(s->CalcTCBHint(1.5f, 0), 1);
    EXPECT_EQ(lPlatform_AssertCount(), before + 2) << "an end of the wrong size";
    s->CalcTCBHint(3, 0);
    EXPECT_EQ(lPlatform_AssertCount(), before + 3);
    // Removing the extra value makes the key usable again: the count stays put and a value near
    // the middle of 1 and 2 is written.
    s->m_keys[2].m_vec.Remove(2);
    s->CalcTCBHint(0.5f, 0);
    EXPECT_EQ(lPlatform_AssertCount(), before + 3);
    EXPECT_NEAR(s->m_curVec[0], 1.5f, 0.2f);
}
