// Track sampling, spline segments, records, and fitting key frames with splines.
#include "kelvane/math/lmaffine.h"
#include "kelvane/scene/lanimtrack.h"
#include "quiet_log.h"
#include "scene_test_util.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib::test {
namespace {

// Each matrix is written through the reference that AddKey returns, so the keys follow AddKey's
// own rules: the list may be in any order, and a time given twice ends up as one key holding the
// later matrix.
lSimpleAnimation Keys(std::initializer_list<std::pair<float, lmMatrix4>> keys)
{
    lSimpleAnimation track;
    for (const auto& [t, M] : keys)
        track.AddKey(t).m_mMatrix = M;
    return track;
}

TEST(SimpleAnimation, KeysAreReturnedExactlyAndHeldPastTheEnds)
{
    // Rotation, scale and translation are mixed here so that a matrix taken apart into those parts
    // and rebuilt would differ in its last bits.
    const lmMatrix4 a = Mul(RotationZ(0.3f), Translation(1, 2, 3)), b = Mul(Scale(2), Translation(-1, 0, 4));
    const lSimpleAnimation track = Keys({{1.0f, a}, {3.0f, b}});
    lmMatrix4 out;
    struct Case {
        float t;
        const lmMatrix4* expected;
    };
    // The comparison is by bytes, so a time that hits a key has to copy the stored matrix, not
    // blend towards it with weight 0 or 1. The times -5 and 0.5 lie before the first key at 1 and
    // give a; 9 lies after the last key at 3 and gives b.
    for (const Case& c : {Case{1.0f, &a}, Case{3.0f, &b}, Case{-5.0f, &a}, Case{0.5f, &a}, Case{9.0f, &b}}) {
        track.SampleMatrix(c.t, out);
        EXPECT_EQ(std::memcmp(&out, c.expected, sizeof out), 0) << c.t;
    }
    lSimpleAnimation empty;
    empty.SampleMatrix(1.0f, out);
    ExpectNear(out, Identity(), 0.0f);
    lAnimTRS pose;
    // The pose starts with a wrong scale, so reading 1 afterwards shows that sampling an empty
    // track writes the identity pose instead of leaving its output untouched.
    pose.m_vScale.x = 5;
    empty.SampleTRS(1.0f, pose);
    EXPECT_EQ(pose.m_vScale.x, 1.0f);
    EXPECT_EQ(pose.m_qRotation.w, 1.0f);
    EXPECT_EQ(track.GetDuration(), 3.0f);
    EXPECT_EQ(empty.GetDuration(), 0.0f);
}

TEST(SimpleAnimation, BetweenKeysPartsBlendAndScaleIsTheEarlierKeys)
{
    // Time 1 is halfway between the keys at 0 and 2, so the weight is 0.5: the turn of 1 radian
    // becomes 0.5 and the move of 4 becomes 2.
    const lSimpleAnimation track = Keys({{0.0f, Translation(0, 0, 0)}, {2.0f, Mul(RotationZ(1.0f), Translation(4, 0, 0))}});
    lmMatrix4 out;
    track.SampleMatrix(1.0f, out);
    ExpectNear(out, Mul(RotationZ(0.5f), Translation(2, 0, 0)), 1e-5f);
    lAnimTRS pose;
    track.SampleTRS(1.0f, pose);
    EXPECT_NEAR(pose.m_vTranslation.x, 2.0f, 1e-6f);
    // A quaternion stores the sine of half its angle, so a turn of 0.5 radians has z = sin(0.25).
    // The sign is dropped because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(pose.m_qRotation.z), std::sin(0.25f), 1e-5f);

    // Scale is not blended between keys. It holds the earlier key's value of 1 at time 0.5 and
    // jumps to 2 only when the second key's time is reached.
    const lSimpleAnimation scaled = Keys({{0.0f, Scale(1)}, {1.0f, Scale(2)}});
    scaled.SampleMatrix(0.5f, out);
    EXPECT_NEAR(out[0][0], 1.0f, 1e-6f);
    scaled.SampleTRS(0.5f, pose);
    EXPECT_NEAR(pose.m_vScale.y, 1.0f, 1e-6f);
    scaled.SampleTRS(1.0f, pose);
    EXPECT_NEAR(pose.m_vScale.y, 2.0f, 1e-6f);
}

TEST(SimpleAnimation, AddKeyKeepsTimeOrderAndReusesAnExistingTime)
{
    lSimpleAnimation track;
    // Five calls leave four keys, since the second call for 1.0 has to return the key already
    // there. The time is also stored in the matrix, so the checks below would notice a key whose
    // time was moved into order without its matrix.
    for (float t : {2.0f, 0.0f, 1.0f, 3.0f, 1.0f})
        track.AddKey(t).m_mMatrix[3][0] = t;
    ASSERT_EQ(track.m_keys.Size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(track.m_keys[i].m_fTime, float(i));
        EXPECT_EQ(track.m_keys[i].m_mMatrix[3][0], float(i));
    }
}

// Builds one segment over t0..t1 from four control values. The y and z values are those of x plus
// 1 and plus 2, so that a mix-up of components shows in the results.
lVector3Spline Segment(float t0, float t1, float p0, float p1, float p2, float p3)
{
    lVector3Spline s{};
    s.m_fT0 = t0;
    s.m_fT1 = t1;
    for (int c = 0; c < 3; ++c) {
        s.m_p[c][0] = p0 + float(c);
        s.m_p[c][1] = p1 + float(c);
        s.m_p[c][2] = p2 + float(c);
        s.m_p[c][3] = p3 + float(c);
    }
    return s;
}

TEST(SplineAnimation, SegmentsRunFromTheirSecondToTheirThirdControlValue)
{
    // The outer values 5 and -7 are far off so that any share of them at the ends would show. At
    // time 1 x is the second value, 1, and z is 1 + 2 = 3; at time 3 x is the third value, 2.
    const lVector3Spline s = Segment(1.0f, 3.0f, 5, 1, 2, -7);
    lmVector3 v;
    s.Evaluate(1.0f, v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    s.Evaluate(3.0f, v);
    EXPECT_EQ(v.x, 2.0f);
    const lVector3Spline point = Segment(2.0f, 2.0f, 5, 1, 2, -7);
    point.Evaluate(2.0f, v);
    EXPECT_EQ(v.x, 1.0f); // no length: the start value, not a division by zero

    // Only w is set and its four control values are equal, so the curve is constant and its
    // squared length is known. At 1.0005 the result comes back unchanged, while at 1.002 it is
    // normalised to 1; the limit for leaving a quaternion alone lies between the two.
    lQuatSpline q{};
    q.m_fT1 = 1.0f;
    const float kept = std::sqrt(1.0005f), scaled = std::sqrt(1.002f);
    for (int i = 0; i < 4; ++i)
        q.m_p[3][i] = kept;
    lmQuaternion out;
    q.EvaluateAt(0.0f, out);
    EXPECT_EQ(out.w, kept);
    for (int i = 0; i < 4; ++i)
        q.m_p[3][i] = scaled;
    q.EvaluateAt(0.0f, out);
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
}

TEST(SplineAnimation, SamplingClampsToTheDurationAndBuildsTheMatrix)
{
    lSplineAnimation track;
    // The segments run from 0 to 1 and from 1 to 3 and together last 2 seconds. Time 5 is clamped
    // to the end and gives 3, time -1 gives 0, and at the shared boundary both segments agree on
    // 1.
    track.m_translation.Append(Segment(0, 1, 0, 0, 1, 1));
    track.m_translation.Append(Segment(1, 2, 0, 1, 3, 3));
    lAnimTRS pose;
    track.SampleTRS(5.0f, pose);
    EXPECT_EQ(pose.m_vTranslation.x, 3.0f);
    track.SampleTRS(-1.0f, pose);
    EXPECT_EQ(pose.m_vTranslation.x, 0.0f);
    track.SampleTRS(1.0f, pose);
    EXPECT_EQ(pose.m_vTranslation.x, 1.0f);
    EXPECT_EQ(pose.m_qRotation.w, 1.0f); // no rotation segments
    EXPECT_EQ(pose.m_vScale.x, 1.0f);

    lSplineAnimation moved;
    moved.m_translation.Append(Segment(0, 1, 1, 1, 1, 1));
    // Segment adds 1 and 2 to the y and z values, so the loops below overwrite them: the scale
    // becomes an even 2 and the translation lies along x only.
    lVector3Spline scale = Segment(0, 1, 2, 2, 2, 2);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            scale.m_p[c][i] = 2.0f;
    moved.m_scale.Append(scale);
    for (int c = 1; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            moved.m_translation[0].m_p[c][i] = 0.0f;
    lmMatrix4 M;
    moved.SampleMatrix(0.5f, M);
    // Scale is applied before translation. In the other order the offset of 1 would come out as 2.
    EXPECT_EQ(M[3][0], 1.0f); // the translation is not scaled
    EXPECT_EQ(M[0][0], 2.0f);
}

TEST(AnimTrackRecords, SizesAreAsStored)
{
    lSimpleAnimation simple = Keys({{0, Identity()}, {1, Identity()}, {2, Translation(1, 1, 1)}});
    lSplineAnimation spline;
    spline.m_translation.Append(Segment(0, 1, 0, 0, 0, 0));
    spline.m_translation.Append(Segment(1, 2, 0, 0, 0, 0));
    spline.m_rotation.Append(lQuatSpline{});
    spline.m_scale.Append(Segment(0, 2, 1, 1, 1, 1));
    // A key takes 68 bytes: a 4-byte time and 16 floats. A vector segment takes 56, two times and
    // 3 x 4 floats; a quaternion segment takes 72, two times and 4 x 4 floats. The spline track
    // has two translation segments and one scale segment, hence 3 x 56 + 72 = 240.
    EXPECT_EQ(simple.GetDataSize(), 3u * 68);
    EXPECT_EQ(spline.GetDataSize(), 3u * 56 + 72);
    for (lAnimTrack* track : {static_cast<lAnimTrack*>(&simple), static_cast<lAnimTrack*>(&spline)}) {
        MemoryStream stream;
        {
            lOldArchive archive(&stream, lOldArchive::kSaving);
            track->Serialize(archive);
        }
        // Each array is stored with a 4-byte count in front, one for the key track and three for
        // the spline track. With the 8 bytes that come on top, the streams are 216 and 260 bytes
        // long. Changing a key or segment layout changes these totals, and with them what stored
        // tracks can be read.
        const size_t expected = track == &simple ? 4 + 3 * 68 : 3 * 4 + 3 * 56 + 72;
        EXPECT_EQ(stream.Bytes().size(), 8 + expected);
        // Loading fills an existing object, so a track of the same class has to be created first,
        // chosen by the type number.
        lAnimTrack* copy = track->GetType() == 1 ? static_cast<lAnimTrack*>(new lSimpleAnimation)
                                                 : static_cast<lAnimTrack*>(new lSplineAnimation);
        MemoryStream in(stream.Bytes());
        {
            lOldArchive archive(&in, lOldArchive::kLoading);
            copy->Serialize(archive);
            EXPECT_FALSE(archive.IsFailed());
        }
        EXPECT_EQ(copy->GetDataSize(), track->GetDataSize());
        EXPECT_EQ(copy->GetDuration(), track->GetDuration());
        // The caller owns what Clone returns, so the clone is deleted here separately from the
        // copy it was made from.
        lAnimTrack* clone = copy->Clone();
        EXPECT_EQ(clone->GetDataSize(), track->GetDataSize());
        delete clone;
        delete copy;
    }
}

// A key-frame track of a node swinging and moving over two seconds at 30 keys per second.
lSimpleAnimation Motion()
{
    // There are 61 keys, the last at exactly 2.0. The scale grows from 1 to 1.4, but because it is
    // held between keys, a sampled track climbs in steps of 0.2 / 30, about 0.0067.
    lSimpleAnimation track;
    for (int i = 0; i <= 60; ++i) {
        const float t = float(i) / 30.0f;
        track.AddKey(t).m_mMatrix = Mul(Mul(Scale(1.0f + 0.2f * t), RotationZ(std::sin(t * 2.0f))),
                                        Translation(t * t, std::cos(t * 3.0f), 0.5f));
    }
    return track;
}

TEST(SplineFit, FittedTracksFollowTheSourceWithinTolerance)
{
    Kelvane_lib::test::QuietLog();
    const lSimpleAnimation source = Motion();
    lSplineAnimation spline;
    spline.Fit(source, 60.0f, 0.001f);
    ASSERT_FALSE(spline.m_translation.IsEmpty());
    EXPECT_NEAR(spline.GetDuration(), 2.0f, 1e-6f);
    EXPECT_LT(spline.GetDataSize(), source.GetDataSize());
    // Segments cover [0, D] without gaps.
    for (const auto* array : {&spline.m_translation, &spline.m_scale}) {
        // Boundaries are compared exactly, because neighbouring segments have to share the same
        // float. Even a rounding gap would leave times that belong to neither.
        EXPECT_EQ((*array)[0].m_fT0, 0.0f);
        for (int i = 1; i < array->Size(); ++i)
            EXPECT_EQ((*array)[i].m_fT0, (*array)[i - 1].m_fT1);
    }
    // The 121 times are those of a 60 per second sampling, so every other one falls midway between
    // two source keys. The allowed 0.01 is ten times the tolerance given to the fit.
    for (int i = 0; i <= 120; ++i) {
        const float t = float(i) / 60.0f;
        lAnimTRS a, b;
        source.SampleTRS(t, a);
        spline.SampleTRS(t, b);
        EXPECT_NEAR(a.m_vTranslation.x, b.m_vTranslation.x, 0.01f) << t;
        EXPECT_NEAR(a.m_vTranslation.y, b.m_vTranslation.y, 0.01f) << t;
        EXPECT_NEAR(a.m_vScale.x, b.m_vScale.x, 0.01f) << t;
        // Within the fit's renormalisation band, so compared component by component.
        EXPECT_NEAR(a.m_qRotation.z, b.m_qRotation.z, 0.01f) << t;
        EXPECT_NEAR(a.m_qRotation.w, b.m_qRotation.w, 0.01f) << t;
    }
}

TEST(SplineFit, ConstantSignalsNeedOneSegment)
{
    Kelvane_lib::test::QuietLog();
    // Both keys are alike, so one segment fits every sample without error and no split is needed.
    // The time 0.37 checks the curve away from its ends.
    const lSimpleAnimation still = Keys({{0.0f, Translation(3, 4, 5)}, {1.0f, Translation(3, 4, 5)}});
    lSplineAnimation spline;
    spline.Fit(still, 60.0f, 0.02f);
    ASSERT_EQ(spline.m_translation.Size(), 1);
    EXPECT_EQ(spline.m_rotation.Size(), 1);
    EXPECT_EQ(spline.m_scale.Size(), 1);
    lAnimTRS pose;
    spline.SampleTRS(0.37f, pose);
    EXPECT_NEAR(pose.m_vTranslation.y, 4.0f, 1e-4f);
}

// One component that is zero except for a spike at sample h.
lArray<lmVector3> Spike(int count, int h)
{
    lArray<lmVector3> samples;
    for (int i = 0; i < count; ++i)
        samples.Append(lmVector3(i == h ? 10.0f : 0.0f, 0, 0));
    return samples;
}

TEST(SplineFit, SplitsFollowTheLargestErrorUnlessItIsNearAnEnd)
{
    struct Case {
        int samples;
        int spike;
        float split; // a segment boundary, in sample units (the duration is the sample count - 1)
    };
    // A is the number of intervals, samples - 1. With 31 samples A / 6 is 5, so a spike at 2 or 28
    // is too near an end and the split falls at 30 / 2 = 15, while a spike at 20 is split where it
    // stands. With A = 5 the middle is 5 / 2 = 2 in whole numbers.
    const Case cases[] = {
        {31, 2, 15.0f},  // within A / 6 of the start: the middle
        {31, 20, 20.0f}, // inside: at the spike
        {31, 28, 15.0f}, // within A / 6 of the end
        {6, 1, 2.0f},    // A = 5: always the middle
        {6, 4, 2.0f},
    };
    for (const Case& c : cases) {
        const lArray<lVector3Spline> fit =
            lSplineAnimation::FitVector3(Spike(c.samples, c.spike), float(c.samples - 1), 0.001f);
        ASSERT_GT(fit.Size(), 1) << c.samples << " " << c.spike;
        bool found = false;
        // Halves can be split again, so the expected boundary may be anywhere in the list. The
        // last segment is left out because its end is the duration, not a split.
        for (int i = 0; i + 1 < fit.Size(); ++i)
            found |= fit[i].m_fT1 == c.split;
        EXPECT_TRUE(found) << c.samples << " " << c.spike;
        EXPECT_EQ(fit[fit.Size() - 1].m_fT1, float(c.samples - 1));
        // Splitting 5 intervals at 2 leaves ranges of 2 and 3 intervals, which are too short to
        // split further, so exactly two segments remain.
        if (c.samples == 6) {
            EXPECT_EQ(fit.Size(), 2);
        }
    }
    // A range of three intervals is never split, whatever its error.
    EXPECT_EQ(lSplineAnimation::FitVector3(Spike(4, 1), 3.0f, 0.0f).Size(), 1);
}

TEST(SplineFit, ShortSourcesGiveOneSegmentOfTheFirstSample)
{
    Kelvane_lib::test::QuietLog();
    // At 60 samples per second these durations span 0, 0.6 and 2.4 intervals. Each gives a single
    // translation segment that starts at the first key's value.
    for (float duration : {0.0f, 0.01f, 0.04f}) {
        lSimpleAnimation track = Keys({{0.0f, Translation(1, 2, 3)}});
        // For a duration of 0 the second key must be skipped: AddKey would return the existing key
        // at time 0, and its matrix would be overwritten with the 9s.
        if (duration > 0.0f)
            track.AddKey(duration).m_mMatrix = Translation(9, 9, 9);
        lSplineAnimation spline;
        spline.Fit(track, 60.0f, 0.02f);
        ASSERT_EQ(spline.m_translation.Size(), 1) << duration;
        lAnimTRS pose;
        spline.SampleTRS(0.0f, pose);
        EXPECT_EQ(pose.m_vTranslation.x, 1.0f);
        EXPECT_TRUE(std::isfinite(pose.m_vTranslation.x));
    }
    // A duration no sampling rate can cover is refused.
    const lSimpleAnimation endless = Keys({{0.0f, Identity()}, {1e30f, Identity()}});
    lSplineAnimation spline;
    spline.Fit(endless, 60.0f, 0.02f);
    EXPECT_TRUE(spline.m_translation.IsEmpty());
}

TEST(SplineFit, ToSimpleSamplesAtRunningSums)
{
    lSplineAnimation spline;
    spline.m_translation.Append(Segment(0, 1, 0, 0, 1, 1));
    lSimpleAnimation keys;
    spline.ToSimple(keys, 60.0f);
    ASSERT_EQ(keys.m_keys.Size(), 61);
    // The expected times are built by adding 1 / 60 repeatedly in float, as ToSimple does, and
    // compared exactly. Times computed as i / 60 round differently and would not match throughout.
    float t = 0.0f;
    for (int i = 0; i < 61; ++i, t += 1.0f / 60.0f)
        EXPECT_EQ(keys.m_keys[i].m_fTime, t);
}

TEST(SplineFit, DurationsWhoseSampleCountIsWholeKeepTheirLastInterval)
{
    QuietLog();
    // In f32, duration x 60 is whole for each of these; in double it is just below for all but 1 s.
    const float durations[] = {0.35f, 0.7f, 0.9f, 1.0f};
    // For example, 0.35 x 60 is 21 in float and gives 22 keys. In double the product is about
    // 20.9999996, which would be cut to 20 and lose the last interval.
    for (float d : durations) {
        lSplineAnimation spline;
        spline.Fit(Keys({{0.0f, Identity()}, {d, Translation(1, 0, 0)}}), 60.0f, 0.001f);
        ASSERT_EQ(spline.GetDuration(), d);
        lSimpleAnimation keys;
        spline.ToSimple(keys, 60.0f);
        EXPECT_EQ(keys.m_keys.Size(), int(d * 60.0f) + 1) << d;
        // A change of frame samples and refits the whole track, so its length stays.
        for (int op = 0; op < 3; ++op) {
            lSplineAnimation changed;
            changed.Fit(Keys({{0.0f, Identity()}, {d, Translation(1, 0, 0)}}), 60.0f, 0.001f);
            if (op == 0)
                changed.Transform(Translation(0, 2, 0), Translation(0, -2, 0));
            else if (op == 1)
                changed.PreMultiply(Translation(0, 0, 1));
            else
                changed.PostMultiply(Translation(0, 0, 1));
            // Losing an interval would shorten the track by 1 / 60, about 0.017, far more than the
            // 1e-5 allowed here.
            EXPECT_NEAR(changed.GetDuration(), d, 1e-5f) << d << " " << op;
        }
    }
}

TEST(SplineFit, FitThenSampleGivesTheSourceMatrices)
{
    Kelvane_lib::test::QuietLog();
    const lSimpleAnimation source = Motion();
    lSplineAnimation spline;
    spline.Fit(source, 60.0f, 0.001f);
    // These times fall on or right beside the source keys 0, 9, 33 and 60.
    for (float t : {0.0f, 0.3f, 1.1f, 2.0f}) {
        lmMatrix4 a, b;
        source.SampleMatrix(t, a);
        spline.SampleMatrix(t, b);
        ExpectNear(a, b, 0.01f);
    }
}

TEST(SplineFit, ChangesOfFrameResampleAndRefit)
{
    Kelvane_lib::test::QuietLog();
    lSplineAnimation spline;
    spline.Fit(Motion(), 60.0f, 0.001f);
    lSplineAnimation moved;
    moved.Fit(Motion(), 60.0f, 0.001f);
    moved.Transform(Translation(5, 0, 0), Translation(-5, 0, 0));
    lSplineAnimation post;
    post.Fit(Motion(), 60.0f, 0.001f);
    post.PostMultiply(Translation(0, 0, 2));
    for (float t : {0.0f, 0.5f, 1.25f, 2.0f}) {
        lmMatrix4 a, b, c;
        spline.SampleMatrix(t, a);
        moved.SampleMatrix(t, b);
        post.SampleMatrix(t, c);
        // The second argument of Transform goes on the left of each sampled matrix and the first
        // on the right. At time 0 the node has no rotation and scale 1, so the two moves cancel;
        // later its scale and rotation act on the -5 first and they no longer do.
        ExpectNear(b, Mul(Mul(Translation(-5, 0, 0), a), Translation(5, 0, 0)), 0.05f);
        // PostMultiply puts its matrix on the right, after the node's scale, so z grows by exactly
        // 2 at every time. On the left it would be scaled too, giving 2.8 at time 2.
        EXPECT_NEAR(c[3][2], a[3][2] + 2.0f, 0.05f);
    }
}

TEST(AnimTRS, BlendInterpolatesEachPart)
{
    // a keeps the default pose with scale 1, so halfway to 3 is 2. Unlike sampling between keys,
    // Blend does interpolate the scale. The turn of 1 radian in b is halved to 0.5, so z is
    // sin(0.25).
    lAnimTRS a, b, out;
    b.m_vTranslation = lmVector3(2, 0, 0);
    b.m_vScale = lmVector3(3, 3, 3);
    b.m_qRotation = lmQuaternion(0, 0, std::sin(0.5f), std::cos(0.5f));
    lAnimTRS::Blend(a, b, 0.5f, out);
    EXPECT_EQ(out.m_vTranslation.x, 1.0f);
    EXPECT_EQ(out.m_vScale.z, 2.0f);
    EXPECT_NEAR(out.m_qRotation.z, std::sin(0.25f), 1e-5f);
}

} // namespace
} // namespace Kelvane_lib::test
