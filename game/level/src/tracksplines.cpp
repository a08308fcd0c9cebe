/*
 * Turns the centre, left and right shapes of a track into splines whose key times are distances
 * along the line, and answers where a position lies along and across the track. A search goes
 * through FindSplineDistance, which compares straight chords between keys and remembers its
 * segment in a SplineSearchState. Sample then evaluates the curve at that distance and searches
 * both edges from the centre point, and Track adds the sideways offset. Because times double as
 * distances, code that moves keys has to renew the times. A line may be null, which KeyCount
 * reports as zero keys.
 */
#include "level/tracksplines.h"

#include "kelvane/math/lmspline.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenenodes.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace Kelvane_lib {

namespace {

constexpr float kMinPointSpacing = 0.5f;
constexpr float kLoopGap = 0.25f;

int KeyCount(const lmSplineTCB* line) { return line ? line->m_keys.Size() : 0; }

float KeyTime(const lmSplineTCB* line, int i) { return line->m_keys[i].m_fTime; }

void SetKeyPosition(lmSplineTCBKey& key, const lmVector3& p)
{
    if (key.m_vec.Size() < 3)
        key.m_vec.AddDefault(3 - key.m_vec.Size());
    key.m_vec[0] = p.x;
    key.m_vec[1] = p.y;
    key.m_vec[2] = p.z;
}

float Distance(const lmVector3& a, const lmVector3& b) { return std::sqrt(lmVector3::DistanceSquared(a, b)); }

// Squared distance from the point to the chord from key a to key b, with the chord's parameter.
float ChordDistanceSq(const lmSplineTCB* line, int a, int b, const lmVector3& point, float& t)
{
    const lmVector3 start = SplineKeyPosition(line->m_keys[a]);
    lmVector3 chord;
    lmVector3::Sub(chord, SplineKeyPosition(line->m_keys[b]), start);
    return PointSegmentDistanceSq(start, chord, &t, nullptr, point);
}

// The C++ remainder keeps the sign of k, so negatives need the correction: for Wrap(-1, 5) it is
// -1, which becomes 4. n must not be zero.
int Wrap(int k, int n)
{
    k %= n;
    return k < 0 ? k + n : k;
}

void SwapKeys(lmSplineTCBKey& a, lmSplineTCBKey& b)
{
    std::swap(a.m_fTime, b.m_fTime);
    std::swap(a.m_bLinear, b.m_bLinear);
    std::swap(a.m_fTension, b.m_fTension);
    std::swap(a.m_fContinuity, b.m_fContinuity);
    std::swap(a.m_fBias, b.m_fBias);
    std::swap(a.m_pUserData, b.m_pUserData);
    const lArray<float> vec = a.m_vec;
    a.m_vec = b.m_vec;
    b.m_vec = vec;
}

} // namespace

lmVector3 SplineKeyPosition(const lmSplineTCBKey& key)
{
    if (key.m_vec.Size() < 3)
        return lmVector3(0.0f, 0.0f, 0.0f);
    return lmVector3(key.m_vec[0], key.m_vec[1], key.m_vec[2]);
}

TrackSplines::TrackSplines(lSceneShape* centre, lSceneShape* left, lSceneShape* right, const lmMatrix4& matrix,
                           bool looped)
    : m_pCentre(BuildTrackSpline(centre, matrix)),
      m_pLeft(BuildTrackSpline(left, matrix)),
      m_pRight(BuildTrackSpline(right, matrix)),
      m_bLooped(looped)
{
}

TrackSplines::~TrackSplines() { DeleteLines(); }

void TrackSplines::DeleteLines()
{
    delete m_pCentre;
    delete m_pLeft;
    delete m_pRight;
    m_pCentre = m_pLeft = m_pRight = nullptr;
}

float TrackSplines::GetLength() const
{
    const int n = KeyCount(m_pCentre);
    return n > 0 ? KeyTime(m_pCentre, n - 1) : 0.0f;
}

// On a looped track a distance above the length is wrapped: with length 100, 250 becomes 150 and
// then 50, while exactly 100 stays. The edge searches start from the segments kept in the sample,
// so reusing one sample between nearby calls keeps them short.
void TrackSplines::Sample(float distance, TrackSample& sample) const
{
    const float length = GetLength();
    if (m_bLooped && length > 0.0f && distance > length) {
        // Subtracting lap by lap keeps the distances the race counts with exact; a distance too large
        // for that to make progress is reduced in one step.
        for (int laps = 0; distance > length; ++laps) {
            const float next = distance - length;
            if (next == distance || laps == 64) {
                distance = std::fmod(distance, length);
                break;
            }
            distance = next;
        }
    }
    sample.distance = distance;
    EvaluateSpline(m_pCentre, distance, sample.centrePoint, sample.centreDirection, sample.centreHint);
    // The centre point has to be known first, as each edge is measured at the place nearest to it,
    // not at the same distance.
    sample.leftDistance = FindSplineDistance(m_pLeft, sample.centrePoint, sample.leftState, m_bLooped);
    EvaluateSpline(m_pLeft, sample.leftDistance, sample.leftPoint, sample.leftDirection, sample.leftHint);
    sample.rightDistance = FindSplineDistance(m_pRight, sample.centrePoint, sample.rightState, m_bLooped);
    EvaluateSpline(m_pRight, sample.rightDistance, sample.rightPoint, sample.rightDirection, sample.rightHint);

    lmVector3::Sub(sample.leftVector, sample.leftPoint, sample.centrePoint);
    // Normalise leaves a unit vector and returns the former length, which becomes the width.
    sample.leftWidth = sample.leftVector.Normalise();
    lmVector3::Sub(sample.rightVector, sample.rightPoint, sample.centrePoint);
    sample.rightWidth = sample.rightVector.Normalise();
    sample.width = sample.leftWidth + sample.rightWidth;
    sample.lateral = 0.0f;
    sample.lateralRatio = 0.0f;
    sample.lateralPoint = sample.centrePoint;
}

// Samples at the distance nearest to the position, then measures the offset along whichever edge
// vector lies nearer. Right is positive and left negative. With a right width of 10, a point 15
// out on that side gives lateral 1 and lateralRatio 1.5: the first is held to the edge, the second
// is not.
void TrackSplines::Track(const lmVector3& position, TrackSample& sample) const
{
    const float distance = FindSplineDistance(m_pCentre, position, sample.centreState, m_bLooped);
    Sample(distance, sample);
    lmVector3 toLeft, toRight;
    lmVector3::Scale(toLeft, sample.leftVector, sample.leftWidth);
    lmVector3::Scale(toRight, sample.rightVector, sample.rightWidth);
    float tL, rL, tR, rR;
    const float hL = PointSegmentDistanceSq(sample.centrePoint, toLeft, &tL, &rL, position);
    const float hR = PointSegmentDistanceSq(sample.centrePoint, toRight, &tR, &rR, position);
    if (hR <= hL) {
        sample.lateral = tR;
        sample.lateralRatio = rR;
    } else {
        sample.lateral = -tL;
        sample.lateralRatio = -rL;
    }
    sample.lateralPoint = sample.GetPointAcross(sample.lateral);
}

float TrackSplines::FindDistance(SplineSearchState& state, const lmVector3& position) const
{
    return FindSplineDistance(m_pCentre, position, state, m_bLooped);
}

float TrackSplines::FindDistanceFull(const lmVector3& position) const
{
    return FindSplineDistanceFull(m_pCentre, position);
}

// Returns the span of distances covered by the chords near the position, each hit widened by
// radius. If none is near enough, both ends are the nearest distance. The span is not cut to the
// line: a hit at 2 with radius 3 gives -1 to 5.
void TrackSplines::GetDistanceRange(const lmVector3& position, float radius, float reach, float& minDistance,
                                    float& maxDistance) const
{
    const int n = KeyCount(m_pCentre);
    if (n <= 1) {
        minDistance = maxDistance = n == 1 ? KeyTime(m_pCentre, 0) : 0.0f;
        return;
    }
    float nearestH = 999999.0f;
    float nearest = 0.0f;
    bool counted = false;
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        float t;
        const float h = ChordDistanceSq(m_pCentre, i, i + 1, position, t);
        const float w = KeyTime(m_pCentre, i) + (KeyTime(m_pCentre, i + 1) - KeyTime(m_pCentre, i)) * t;
        if (h < nearestH) {
            nearestH = h;
            nearest = w;
        }
        // Squares are added here, not lengths: radius 3 and reach 4 accept a squared distance
        // below 25, so a point less than 5 away.
        if (h - radius * radius < reach * reach) {
            if (!counted || w - radius < lo)
                lo = w - radius;
            if (!counted || w + radius > hi)
                hi = w + radius;
            counted = true;
        }
    }
    minDistance = counted ? lo : nearest;
    maxDistance = counted ? hi : nearest;
}

// Warns where the rise is more than half the chord's length, a slope above 30 degrees. Over a
// level run of 10, a rise of 6 has length 11.66 and warns; a rise of 5 has length 11.18 and does
// not.
int TrackSplines::CheckHeights() const
{
    int count = 0;
    for (int i = 0; i + 1 < KeyCount(m_pCentre); ++i) {
        lmVector3 d;
        lmVector3::Sub(d, SplineKeyPosition(m_pCentre->m_keys[i + 1]), SplineKeyPosition(m_pCentre->m_keys[i]));
        const float rise = lmFabs(d.y);
        if (std::sqrt(d.LengthSquared()) * 0.5f < rise) {
            lPrintf("\n WARNING: Spline point %i->%i height change too great (%f)", i, i + 1, double(rise));
            ++count;
        }
    }
    return count;
}

void TrackSplines::CollapseToSurface(lmGeom* collision)
{
    for (lmSplineTCB* line : {m_pCentre, m_pLeft, m_pRight}) {
        if (line)
            CollapseSpline(line, collision);
    }
    for (lmSplineTCB* line : {m_pCentre, m_pLeft, m_pRight})
        MeasureSpline(line);
}

// Left and right change places because driving the other way swaps the sides. Search states kept
// by callers still hold the old segment numbers.
void TrackSplines::Reverse()
{
    std::swap(m_pLeft, m_pRight);
    ReverseSpline(m_pCentre);
    ReverseSpline(m_pLeft);
    ReverseSpline(m_pRight);
}

// Returns a new line that the caller must delete, or null if no usable point is left.
lmSplineTCB* BuildTrackSpline(lSceneShape* node, const lmMatrix4& matrix)
{
    if (!node || node->m_points.IsEmpty())
        return nullptr;
    lmMatrix4 world, transform;
    node->GetWorldMatrix(world);
    lmMatrix4::Multiply(transform, world, matrix);

    lArray<lmVector3> kept;
    lArray<float> times;
    for (const lmVector3& point : node->m_points) {
        lmVector3 p;
        lmMatrix4::TransformPoint(p, point, transform);
        // Key times must rise for the spline to be evaluated; a point that is not a number has none.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        // Spacing is taken from the last kept point, not the last one read. Points at 0, 0.3 and
        // 0.6 keep the first and third, so small steps still add up to a key.
        if (!kept.IsEmpty()) {
            const float step = Distance(p, kept[kept.Size() - 1]);
            if (step <= kMinPointSpacing)
                continue;
            times.Append(times[times.Size() - 1] + step);
        } else {
            times.Append(0.0f);
        }
        kept.Append(p);
    }

    if (kept.IsEmpty())
        return nullptr;
    lmSplineTCB* line = new lmSplineTCB(kept.Size(), 3);
    for (int i = 0; i < kept.Size(); ++i) {
        line->m_keys[i].m_fTime = times[i];
        SetKeyPosition(line->m_keys[i], kept[i]);
    }
    const float gap = Distance(kept[0], kept[kept.Size() - 1]);
    // A gap between the ends gets a closing key at the first position: if the last time is 90 and
    // the gap 10, its time is 100. A single kept point has gap 0 and gets none.
    if (gap > kLoopGap) {
        lPrintf(" [Adding extra point to make spline loop]\n");
        const int last = line->m_keys.AddDefault();
        if (last >= 0) {
            line->m_keys[last].m_fTime = times[times.Size() - 1] + gap;
            SetKeyPosition(line->m_keys[last], kept[0]);
        }
    }
    return line;
}

// t is held between 0 and 1; ratio may go above 1 but not below 0. For a vector of length 4 and a
// point 6 along it, along is 24 and the squared length 16, giving ratio 1.5 and t 1.
float PointSegmentDistanceSq(const lmVector3& start, const lmVector3& vector, float* t, float* ratio,
                             const lmVector3& point)
{
    lmVector3 toPoint;
    lmVector3::Sub(toPoint, point, start);
    const float along = toPoint.Dot(vector);
    float clamped = 0.0f;
    float unclamped = 0.0f;
    // This also keeps a zero-length vector away from the division, as its dot product is 0.
    if (along > 0.0f) {
        const float lengthSq = vector.Dot(vector);
        unclamped = along / lengthSq;
        clamped = unclamped > 1.0f ? 1.0f : unclamped;
    }
    if (t)
        *t = clamped;
    if (ratio)
        *ratio = unclamped;
    lmVector3 offset, nearest;
    lmVector3::Scale(offset, vector, clamped);
    lmVector3::Add(nearest, start, offset);
    return lmVector3::DistanceSquared(point, nearest);
}

float FindSplineDistanceFull(lmSplineTCB* line, const lmVector3& position)
{
    SplineSearchState state;
    return FindSplineDistance(line, position, state, false);
}

// Returns the distance of the nearest chord point. With a usable segment in state it walks outward
// from there and stops once a neighbour is farther, so it can settle on a local nearest point;
// positions should move little between calls. Otherwise it scans the whole line.
float FindSplineDistance(lmSplineTCB* line, const lmVector3& position, SplineSearchState& state, bool looped)
{
    const int n = KeyCount(line);
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return KeyTime(line, 0);

    int s = state.segment;
    // A segment from another line (or none yet) starts a scan of every segment.
    const int lastSegment = looped ? n - 1 : n - 2;
    if (s < 0 || s > lastSegment) {
        float best = 9999999.0f;
        int winner = -1;
        float result = -1.0f;
        for (int i = 0; i + 1 < n; ++i) {
            float t;
            const float h = ChordDistanceSq(line, i, i + 1, position, t);
            if (h <= best) {
                best = h;
                winner = i;
                result = KeyTime(line, i) + (KeyTime(line, i + 1) - KeyTime(line, i)) * t;
            }
        }
        // If no chord beat the starting limit, the result is 0 and the stored segment is -1, so
        // the next call scans again.
        if (result < 0.0f)
            result = 0.0f;
        state.segment = winner;
        state.distance = result;
        return result;
    }

    auto next = [&](int k) { return looped ? Wrap(k + 1, n) : k + 1; };
    float t;
    float best = ChordDistanceSq(line, s, next(s), position, t);

    // Walks backwards first, then forwards from where that ended. Ties go on walking, so on a loop
    // the step count stops equal distances from circling forever.
    for (int steps = 0; s > 0 || (looped && steps < n); ++steps) {
        if (looped)
            s = Wrap(s, n);
        const int p = looped ? Wrap(s - 1, n) : s - 1;
        float tp;
        const float h = ChordDistanceSq(line, p, s, position, tp);
        if (h > best)
            break;
        best = h;
        t = tp;
        --s;
    }
    if (looped)
        s = Wrap(s, n);
    for (int steps = 0; s < n - 2 || (looped && steps < n); ++steps) {
        if (looped)
            s = Wrap(s, n);
        float tn;
        const float h = ChordDistanceSq(line, next(s), next(next(s)), position, tn);
        if (h > best)
            break;
        best = h;
        t = tn;
        ++s;
    }
    if (looped)
        s = Wrap(s, n);
    const float result = KeyTime(line, s) + (KeyTime(line, next(s)) - KeyTime(line, s)) * t;
    state.segment = s;
    state.distance = result;
    return result;
}

void MeasureSpline(lmSplineTCB* line)
{
    const int n = KeyCount(line);
    float time = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            time += Distance(SplineKeyPosition(line->m_keys[i - 1]), SplineKeyPosition(line->m_keys[i]));
        line->m_keys[i].m_fTime = time;
    }
}

void EvaluateSpline(lmSplineTCB* line, float distance, lmVector3& position, lmVector3& direction, int32_t& hint)
{
    if (!line || line->m_curVec.Size() < 3 || line->m_curDeriv.Size() < 3) {
        position = lmVector3(0.0f, 0.0f, 0.0f);
        direction = lmVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    hint = line->CalcTCBHint(distance, hint);
    // The evaluation leaves its result in the line itself, so it is copied out before another call
    // overwrites it.
    position = lmVector3(line->m_curVec[0], line->m_curVec[1], line->m_curVec[2]);
    direction = lmVector3(line->m_curDeriv[0], line->m_curDeriv[1], line->m_curDeriv[2]);
    direction.Normalise();
}

void ReverseSpline(lmSplineTCB* line)
{
    const int n = KeyCount(line);
    if (n == 0)
        return;
    const float length = KeyTime(line, n - 1);
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        SwapKeys(line->m_keys[i], line->m_keys[j]);
    // Swapping left the times falling; subtracting makes them rise again. Times 0, 3, 7 are
    // swapped to 7, 3, 0 and become 0, 4, 7, so each pair of neighbours keeps its spacing.
    for (lmSplineTCBKey& key : line->m_keys)
        key.m_fTime = length - key.m_fTime;
}

} // namespace Kelvane_lib
