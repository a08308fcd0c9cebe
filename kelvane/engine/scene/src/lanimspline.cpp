// Spline tracks: Catmull-Rom segments for translation, rotation and scale.
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimtrack.h"
#include "lanimtrack_internal.h"
#include "lscenearchive.h"
#include "ltree.h"

#include <cmath>

namespace Kelvane_lib {

namespace animtrack {

namespace {
// Rows of 0.5 x the Catmull-Rom basis; a parameter row [u^3, u^2, u, 1] times it gives the weights.
constexpr double kBasis[4][4] = {
    {-0.5, 1.5, -1.5, 0.5},
    {1.0, -2.5, 2.0, -0.5},
    {-0.5, 0.0, 0.5, 0.0},
    {0.0, 1.0, 0.0, 0.0},
};
constexpr float kBasisF[4][4] = {
    {-0.5f, 1.5f, -1.5f, 0.5f},
    {1.0f, -2.5f, 2.0f, -0.5f},
    {-0.5f, 0.0f, 0.5f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
};
} // namespace

// u = 0 gives (0, 1, 0, 0) and u = 1 gives (0, 0, 1, 0), so a segment runs from its second control
// value to its third, with the outer two shaping the slope. Halfway, the weights are -0.0625,
// 0.5625, 0.5625, -0.0625.
void BasisWeights(double u, double out[4])
{
    const double row[4] = {u * u * u, u * u, u, 1.0};
    for (int j = 0; j < 4; ++j)
        out[j] = row[0] * kBasis[0][j] + row[1] * kBasis[1][j] + row[2] * kBasis[2][j] + row[3] * kBasis[3][j];
}

int SampleIntervals(float duration, float rate)
{
    // The product of the two f32 values in f32: taken in double it falls just below a whole number for
    // durations such as 0.35 s at 60 per second, and the last interval would be lost.
    const float n = duration * rate;
    if (!std::isfinite(n) || n > float(kMaxSamples)) {
        lPrintf("Animation: %g seconds at %g samples per second is too many samples\n", double(duration), double(rate));
        return -1;
    }
    if (n < 0.0f)
        return n > -1.0f ? 0 : -1;
    return int(n); // toward zero
}

} // namespace animtrack

template <int N>
void lAnimSpline<N>::EvaluateAt(float u, float out[N]) const
{
    const float row[4] = {u * u * u, u * u, u, 1.0f};
    float w[4];
    for (int j = 0; j < 4; ++j)
        w[j] = row[0] * animtrack::kBasisF[0][j] + row[1] * animtrack::kBasisF[1][j] +
               row[2] * animtrack::kBasisF[2][j] + row[3] * animtrack::kBasisF[3][j];
    for (int c = 0; c < N; ++c)
        out[c] = w[0] * m_p[c][0] + w[1] * m_p[c][1] + w[2] * m_p[c][2] + w[3] * m_p[c][3];
    // Blending four unit quaternions component by component does not keep unit length. The result
    // is rescaled only when its squared length is more than 0.001 away from 1, and a zero length
    // is left alone rather than divided by.
    if constexpr (N == 4) {
        const float n = out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3];
        const float length = std::sqrt(n);
        if ((n < 0.999f || n > 1.001f) && length > 0.0f) {
            const float inv = 1.0f / length;
            for (int c = 0; c < 4; ++c)
                out[c] *= inv;
        }
    }
}

template <int N>
void lAnimSpline<N>::Evaluate(float time, float out[N]) const
{
    // A segment of zero span would divide by zero, so it is read at u = 0, its second control
    // value. u is not clamped: with T0 = 1 and T1 = 3, time 2 gives 0.5 but time 4 gives 1.5,
    // beyond the segment.
    const float span = m_fT1 - m_fT0;
    EvaluateAt(span != 0.0f ? (time - m_fT0) / span : 0.0f, out);
}

template struct lAnimSpline<3>;
template struct lAnimSpline<4>;

void lVector3Spline::Evaluate(float time, lmVector3& out) const
{
    float v[3];
    lAnimSpline<3>::Evaluate(time, v);
    out = lmVector3(v[0], v[1], v[2]);
}

void lVector3Spline::EvaluateAt(float u, lmVector3& out) const
{
    float v[3];
    lAnimSpline<3>::EvaluateAt(u, v);
    out = lmVector3(v[0], v[1], v[2]);
}

void lQuatSpline::Evaluate(float time, lmQuaternion& out) const
{
    float v[4];
    lAnimSpline<4>::Evaluate(time, v);
    out = lmQuaternion(v[0], v[1], v[2], v[3]);
}

void lQuatSpline::EvaluateAt(float u, lmQuaternion& out) const
{
    float v[4];
    lAnimSpline<4>::EvaluateAt(u, v);
    out = lmQuaternion(v[0], v[1], v[2], v[3]);
}

namespace {

// The segment holding time x, by binary search; -1 for none.
template <class Segment>
int FindSegment(const lArray<Segment>& segments, float x)
{
    // Segments must be sorted and adjoining; each covers T0 up to but not including T1. The last
    // candidate left is returned without testing x: for 0..1, 1..2, 2..3 and x = 0.5 the middle
    // one is tried, hi drops to 1 and segment 0 is returned.
    int lo = 0, hi = segments.Size();
    int n = hi - lo;
    while (lo != hi) {
        if (n == 1)
            return lo;
        const int mid = (lo + hi) / 2;
        if (x < segments[mid].m_fT0)
            hi = mid;
        else if (x < segments[mid].m_fT1)
            return mid;
        else
            lo = mid + 1;
        n = hi - lo;
    }
    return -1;
}

template <class Segment, class Value>
void SampleArray(const lArray<Segment>& segments, float t, bool atEnd, Value& value)
{
    if (segments.IsEmpty())
        return;
    // The end time belongs to no half-open segment: with 0..1 and 1..2, x = 2 moves lo up to hi
    // and the search returns -1. At the end the last segment is therefore taken directly.
    const int i = atEnd ? segments.Size() - 1 : FindSegment(segments, t);
    if (i >= 0)
        segments[i].Evaluate(t, value);
}

template <class Segment>
bool SerializeSegments(lOldArchive& archive, lArray<Segment>& segments)
{
    // Three rows for a vector, four for a quaternion, so a stored segment takes 8 + 16 x rows
    // bytes: 56 or 72, the sizes GetDataSize counts with.
    constexpr int kRows = int(sizeof(Segment::m_p) / sizeof(Segment::m_p[0]));
    if (!scenearchive::Count(archive, segments, uint32_t(sizeof(Segment))))
        return false;
    for (Segment& s : segments) {
        scenearchive::F32(archive, s.m_fT0);
        scenearchive::F32(archive, s.m_fT1);
        for (int c = 0; c < kRows; ++c)
            scenearchive::Floats(archive, s.m_p[c], 4);
    }
    return true;
}

} // namespace

// The translation segments alone set the duration, to which SampleTRS clamps the time for rotation
// and scale as well.
float lSplineAnimation::GetDuration() const
{
    return m_translation.IsEmpty() ? 0.0f : m_translation[m_translation.Size() - 1].m_fT1;
}

uint32_t lSplineAnimation::GetDataSize() const
{
    return 56u * uint32_t(m_translation.Size() + m_scale.Size()) + 72u * uint32_t(m_rotation.Size());
}

void lSplineAnimation::SampleTRS(float time, lAnimTRS& out) const
{
    const float duration = GetDuration();
    float t = time < 0.0f ? 0.0f : time;
    if (t > duration)
        t = duration;
    // Tested after the clamp, so a time past the end also takes the last segments. The identity
    // pose is set next because an empty array leaves its part of out untouched.
    const bool atEnd = t == duration;
    out = lAnimTRS();
    SampleArray(m_translation, t, atEnd, out.m_vTranslation);
    SampleArray(m_rotation, t, atEnd, out.m_qRotation);
    SampleArray(m_scale, t, atEnd, out.m_vScale);
}

void lSplineAnimation::SampleMatrix(float time, lmMatrix4& out) const
{
    lAnimTRS pose;
    SampleTRS(time, pose);
    lmMatrix3 R;
    pose.m_qRotation.ToMatrix3(R);
    lmMatrix4::Identity(out);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = R[i][j];
    // The scale applies to the rotation rows only: fitting stores the translation unscaled, and the
    // blend graph builds its matrices the same way.
    const float scale[3] = {pose.m_vScale.x, pose.m_vScale.y, pose.m_vScale.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] *= scale[j];
    out[3][0] = pose.m_vTranslation.x;
    out[3][1] = pose.m_vTranslation.y;
    out[3][2] = pose.m_vTranslation.z;
}

template <class Apply>
void lSplineAnimation::Resample(Apply apply)
{
    // The edit is made on matrix keys and the splines are fitted anew, so each call samples and
    // approximates again; joining several matrices into one call avoids repeated loss.
    lSimpleAnimation keys;
    ToSimple(keys, animtrack::kResampleRate);
    apply(keys);
    Fit(keys, animtrack::kResampleRate, animtrack::kRefitTolerance);
}

void lSplineAnimation::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    Resample([&](lSimpleAnimation& keys) { keys.Transform(M, Minv); });
}

void lSplineAnimation::PreMultiply(const lmMatrix4& M)
{
    Resample([&](lSimpleAnimation& keys) { keys.PreMultiply(M); });
}

void lSplineAnimation::PostMultiply(const lmMatrix4& M)
{
    Resample([&](lSimpleAnimation& keys) { keys.PostMultiply(M); });
}

lAnimTrack* lSplineAnimation::Clone() const
{
    lSplineAnimation* copy = new lSplineAnimation;
    copy->m_translation = m_translation;
    copy->m_rotation = m_rotation;
    copy->m_scale = m_scale;
    return copy;
}

void lSplineAnimation::Serialize(lOldArchive& archive)
{
    // The stream order is translation, rotation, scale. The && stops at the first array that
    // fails, as the bytes after it would be read at the wrong place.
    if (SerializeSegments(archive, m_translation) && SerializeSegments(archive, m_rotation))
        SerializeSegments(archive, m_scale);
}

void lSplineAnimation::ToSimple(lSimpleAnimation& target, float rate) const
{
    // n intervals need n + 1 keys: 0.35 s at 60 per second gives 21 intervals and 22 keys. A
    // duration that is not a whole number of steps ends early: 0.36 s also gives 21. Keys are
    // added to those already in target, which stays as it is when the count is refused.
    const int n = animtrack::SampleIntervals(GetDuration(), rate);
    if (n < 0)
        return;
    const float step = 1.0f / rate;
    float t = 0.0f;
    for (int i = 0; i <= n; ++i) {
        lmMatrix4 M;
        SampleMatrix(t, M);
        target.AddKey(t).m_mMatrix = M;
        t += step;
    }
}

} // namespace Kelvane_lib
