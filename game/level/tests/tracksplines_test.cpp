/*
 * Builds track lines from lists of points and checks building, searching, sampling, reversing,
 * dropping onto ground and storing them. A key's time is its distance along the line, which ties
 * the calls together: FindDistance goes from a point to a distance, Sample from a distance to a
 * TrackSample, and Track from a point to a sample. Searches keep their last segment in a
 * SplineSearchState, or in the TrackSample given to Track, and start the next search from it. The
 * surface tests need collision set up before the first cast, and the record tests save lines to
 * bytes, then reload or damage them.
 */
#include "tracktesting.h"

#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmgeom.h"
#include "tempdir.h"

#include <cstring>

namespace Kelvane_lib {
namespace {

using test::Circle;
using test::ExpectNear;
using test::KeyTimes;
using test::MakeSplines;
using test::Rectangle;

// A 300 x 200 circuit, 1000 m round its centre line, with the left edge 4 m outside it and the right
// edge 6 m inside.
std::unique_ptr<TrackSplines> Circuit(bool looped)
{
    // The centre measures 2 * (300 + 200) = 1000. The left rectangle grows by 4 on each side and
    // the right one shrinks by 6, so the track is 10 m wide along the straights.
    return MakeSplines(Rectangle(0, 0, 300, 200), Rectangle(-4, -4, 304, 204), Rectangle(6, 6, 294, 194), looped);
}

TEST(TrackSplineBuild, PointsCloserThanHalfAMetreAreDropped)
{
    // Exactly 0.5 m is still too close, so only the first point remains. At 0.51 m both are kept,
    // and the closing key makes three.
    struct Case {
        float step;
        int keys; // a kept second point also closes the line with an extra key
    } cases[] = {{0.5f, 1}, {0.51f, 3}, {0.2f, 1}};
    for (const Case& c : cases) {
        std::unique_ptr<lSceneShape> shape(test::MakeShape({{0, 0, 0}, {c.step, 0, 0}}));
        // The function returns a raw pointer that the caller has to delete, hence the unique_ptr
        // here and below.
        std::unique_ptr<lmSplineTCB> line(BuildTrackSpline(shape.get(), test::IdentityMatrix()));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->m_keys.Size(), c.keys) << c.step;
    }
}

TEST(TrackSplineBuild, OpenEndsAreClosedWithAnExtraKey)
{
    // A gap of 0.2 m counts as closed and 0.3 m does not. The closing key is exempt from the half
    // metre rule: at 0.3 m it is added although it is nearer than that to the key before.
    struct Case {
        float gap;
        bool extra;
    } cases[] = {{0.3f, true}, {0.2f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        std::unique_ptr<lSceneShape> shape(test::MakeShape({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {c.gap, 0, 0}}));
        std::unique_ptr<lmSplineTCB> line;
        const std::string log = CapturedOutput([&] { line.reset(BuildTrackSpline(shape.get(), test::IdentityMatrix())); });
        ASSERT_TRUE(line);
        // Two sides of 10 m and the slanting way back. For a gap of 0.3 that is 20 + 13.93 =
        // 33.93, and the extra key follows at 34.23.
        const float last = 20.0f + std::sqrt((10 - c.gap) * (10 - c.gap) + 100.0f);
        std::vector<float> times = KeyTimes(line.get());
        ASSERT_EQ(times.size(), c.extra ? 5u : 4u) << c.gap;
        EXPECT_FLOAT_EQ(times[3], last);
        EXPECT_EQ(log.find("[Adding extra point to make spline loop]") != std::string::npos, c.extra);
        if (c.extra) {
            EXPECT_FLOAT_EQ(times[4], last + c.gap);
            // The extra key repeats the first point exactly, so the tolerance is 0.
            ExpectNear(SplineKeyPosition(line->m_keys[4]), {0, 0, 0}, 0.0f);
        }
    }
}

TEST(TrackSplineBuild, PointsTakeTheNodeWorldMatrixThenTheModelMatrix)
{
    std::unique_ptr<lSceneShape> shape(test::MakeShape({{1, 0, 0}, {3, 0, 0}, {1, 0, 0}}));
    lmMatrix4 local = test::IdentityMatrix();
    local[3][0] = 10.0f; // the node sits 10 m along x
    shape->SetLocalMatrix(local);
    lmMatrix4 model = test::IdentityMatrix();
    model[0][0] = model[1][1] = model[2][2] = 2.0f; // then everything is doubled
    std::unique_ptr<lmSplineTCB> line(BuildTrackSpline(shape.get(), model));
    ASSERT_EQ(line->m_keys.Size(), 3);
    // x = 1 goes to 11 by the node and to 22 by the model. In the other order it would be 2 + 10 =
    // 12.
    ExpectNear(SplineKeyPosition(line->m_keys[0]), {22, 0, 0}, 1e-5f);
    ExpectNear(SplineKeyPosition(line->m_keys[1]), {26, 0, 0}, 1e-5f);
    // Distances are measured after both matrices: 22 to 26 is 4, not the 2 of the raw points.
    EXPECT_EQ(KeyTimes(line.get()), (std::vector<float>{0, 4, 8}));
    EXPECT_EQ(BuildTrackSpline(nullptr, model), nullptr);

    // Points that are not numbers are left out; a node with nothing else gives no line.
    const float nan = std::nanf("");
    std::unique_ptr<lSceneShape> holes(test::MakeShape({{0, 0, 0}, {nan, 0, 0}, {5, 0, 0}, {0, 0, 0}}));
    std::unique_ptr<lmSplineTCB> kept(BuildTrackSpline(holes.get(), test::IdentityMatrix()));
    // The distance runs straight over the dropped point: 0 to 5 and back gives 5 and 10.
    EXPECT_EQ(KeyTimes(kept.get()), (std::vector<float>{0, 5, 10}));
    std::unique_ptr<lSceneShape> none(test::MakeShape({{nan, 0, 0}}));
    EXPECT_EQ(BuildTrackSpline(none.get(), test::IdentityMatrix()), nullptr);
}

TEST(TrackSplineSearch, EqualDistancesGoToTheLaterSegment)
{
    // A U of three 10 m sides; (5, 0, 5) is 5 m from each of them.
    auto splines = MakeSplines({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}}, {}, {}, false);
    // The closed outline has four sides, and the point is 5 m from their middles at 5, 15, 25 and
    // 35. The last one wins the tie.
    EXPECT_FLOAT_EQ(splines->FindDistanceFull({5, 0, 5}), 35.0f);
    SplineSearchState state;
    EXPECT_FLOAT_EQ(splines->FindDistance(state, {5, 0, 5}), 35.0f);
    // Segment 3 runs from 30 to 40. The stepwise search has to break the tie as the full scan
    // does, or the two would disagree.
    EXPECT_EQ(state.segment, 3);
    EXPECT_FLOAT_EQ(state.distance, 35.0f);
}

TEST(TrackSplineSearch, LinesWithoutSegments)
{
    TrackSplines empty;
    SplineSearchState state;
    EXPECT_EQ(empty.GetLength(), 0.0f);
    EXPECT_EQ(empty.FindDistance(state, {1, 2, 3}), 0.0f);
    EXPECT_EQ(state.segment, -1);
    // Preset to -1 so the zeroes below prove that the call wrote both values.
    float lo = -1, hi = -1;
    empty.GetDistanceRange({0, 0, 0}, 1.0f, 100.0f, lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);

    // One key with three components. Without a second key there is no segment, so the answer is
    // the key's own time for any point, and the search state stays at -1.
    lmSplineTCB line(1, 3);
    line.m_keys[0].m_fTime = 7.0f;
    EXPECT_EQ(FindSplineDistanceFull(&line, {5, 5, 5}), 7.0f);
    EXPECT_EQ(FindSplineDistance(&line, {5, 5, 5}, state, true), 7.0f);
    EXPECT_EQ(state.segment, -1);
}

TEST(TrackSplineSearch, TrackingFollowsALapAndWrapsAround)
{
    const std::vector<lmVector3> ring = Circle(50.0f, 64);
    auto splines = MakeSplines(ring, Circle(45.0f, 64), Circle(55.0f, 64), true);
    const float length = splines->GetLength();
    const int keys = splines->GetCentre()->m_keys.Size();
    ASSERT_EQ(keys, 65); // the closing key
    TrackSample sample;
    // Below any distance, so the first step cannot look like a wrap.
    float previous = -1.0f;
    int wraps = 0;
    bool crossedLastSegment = false;
    // One degree per step for one and a half laps, so the seam is passed exactly once.
    for (int step = 0; step <= 540; ++step) {
        // The small offset keeps the positions from falling exactly on the seam key.
        const float a = 6.2831853f * float(step) / 360.0f + 0.001f;
        const lmVector3 position(51.0f * std::cos(a), 0.0f, 51.0f * std::sin(a));
        // The same sample goes in each time, because its search state from the last step is where
        // this search begins.
        splines->Track(position, sample);
        const float full = splines->FindDistanceFull(position);
        // The local search lands where the full scan does (a lap apart at the seam).
        const float diff = std::fabs(sample.distance - full);
        // Distance 0 and the full length are the same place, so at the seam the two searches may
        // differ by a whole lap and both be right.
        EXPECT_TRUE(diff < 0.01f || std::fabs(diff - length) < 0.01f) << step << ": " << sample.distance << " vs " << full;
        if (sample.distance < previous) {
            ++wraps;
            // A segment is about 4.9 m long, so 6 m allows little more than one segment on either
            // side of the seam.
            EXPECT_GT(previous, length - 6.0f);
            EXPECT_LT(sample.distance, 6.0f);
        }
        // With 65 keys the last segment is 63. Reaching it shows that the search does not jump
        // from an earlier segment to the start.
        crossedLastSegment = crossedLastSegment || sample.centreState.segment >= keys - 2;
        previous = sample.distance;
        // The position has radius 51, between the centre at 50 and the right line at 55.
        EXPECT_GT(sample.lateral, 0.0f); // outside the centre, toward the right (outer) edge
    }
    EXPECT_EQ(wraps, 1);
    EXPECT_TRUE(crossedLastSegment);
}

TEST(TrackSplineSearch, ALoopedSearchStepsFromTheLastSegmentOnToTheFirst)
{
    auto splines = MakeSplines(Circle(50.0f, 64), {}, {}, true);
    lmSplineTCB* centre = splines->GetCentre();
    const int n = centre->m_keys.Size();
    SplineSearchState state;
    // Segment n - 2 is the last, between keys 63 and 64. The target lies two segments past the
    // seam.
    state.segment = n - 2;
    const lmVector3 target = SplineKeyPosition(centre->m_keys[2]);
    const float d = splines->FindDistance(state, target);
    EXPECT_NEAR(d, centre->m_keys[2].m_fTime, 1e-3f);
    // Key 2 is the end of segment 1 and the start of segment 2, so either is a right answer.
    EXPECT_TRUE(state.segment == 1 || state.segment == 2) << state.segment;

    // The open search of the same line cannot cross the seam: it stays at the end.
    SplineSearchState open;
    open.segment = n - 2;
    EXPECT_GT(FindSplineDistance(centre, target, open, false), splines->GetLength() - 6.0f);

    // A segment that cannot belong to the line scans it whole.
    SplineSearchState stale;
    // Beyond the last segment, as a state kept from a longer line could be. It must not be used as
    // an index.
    stale.segment = n + 5;
    EXPECT_NEAR(splines->FindDistance(stale, target), centre->m_keys[2].m_fTime, 1e-3f);
}

TEST(TrackSplineSample, LoopedDistancesWrapIntoTheLap)
{
    auto looped = Circuit(true);
    ASSERT_FLOAT_EQ(looped->GetLength(), 1000.0f);
    TrackSample sample;
    // Two laps come off, leaving 500: 300 along the first side and 200 up the second, which is the
    // corner (300, 0, 200).
    looped->Sample(2500.0f, sample);
    EXPECT_FLOAT_EQ(sample.distance, 500.0f);
    ExpectNear(sample.centrePoint, {300, 0, 200}, 1e-3f);
    // Taking 1000 from 1e30 changes nothing in a float, so wrapping by repeated subtraction would
    // never end. Little precision is left for the position, so only the range is checked.
    looped->Sample(1e30f, sample);
    EXPECT_GE(sample.distance, 0.0f);
    EXPECT_LE(sample.distance, 1000.0f);

    auto open = Circuit(false);
    open->Sample(2500.0f, sample);
    // An open line keeps the distance it was asked for, while the point stops at the end of the
    // line, here back at the start corner.
    EXPECT_FLOAT_EQ(sample.distance, 2500.0f);
    ExpectNear(sample.centrePoint, {0, 0, 0}, 1e-3f);
}

TEST(TrackSplineSample, EdgesWidthsAndDirections)
{
    auto splines = Circuit(true);
    TrackSample sample;
    splines->Sample(150.0f, sample);
    ExpectNear(sample.centrePoint, {150, 0, 0}, 1e-3f);
    ExpectNear(sample.centreDirection, {1, 0, 0}, 1e-4f);
    ExpectNear(sample.leftPoint, {150, 0, -4}, 1e-3f);
    ExpectNear(sample.rightPoint, {150, 0, 6}, 1e-3f);
    ExpectNear(sample.leftVector, {0, 0, -1}, 1e-4f);
    ExpectNear(sample.rightVector, {0, 0, 1}, 1e-4f);
    EXPECT_NEAR(sample.leftWidth, 4.0f, 1e-3f);
    EXPECT_NEAR(sample.rightWidth, 6.0f, 1e-3f);
    EXPECT_NEAR(sample.width, 10.0f, 1e-3f);
    // Each line has its own distances. The left one starts at x = -4, so x = 150 is 154 along it;
    // the right one starts at x = 6, which gives 144.
    EXPECT_NEAR(sample.leftDistance, 154.0f, 1e-3f);
    EXPECT_NEAR(sample.rightDistance, 144.0f, 1e-3f);
    EXPECT_EQ(sample.lateral, 0.0f);
    // Negative values are shares of the left width and positive ones of the right: -0.5 is 2 of
    // the 4 m on the left.
    ExpectNear(sample.GetPointAcross(-0.5f), {150, 0, -2}, 1e-3f);
    ExpectNear(sample.GetPointAcross(1.0f), {150, 0, 6}, 1e-3f);
}

TEST(TrackSplineSample, LateralPositionAcrossTheTrack)
{
    auto splines = Circuit(true);
    // lateral stops at -1 and 1, while lateralRatio goes on. At z = 9 the offset is 9 / 6 = 1.5
    // right widths, so lateral is 1 and the ratio 1.5.
    struct Case {
        float z;
        float lateral;
        float ratio;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},   // on the centre line: the right side wins the tie
        {-4.0f, -1.0f, -1.0f}, // on the left line
        {-6.0f, -1.0f, -1.5f}, // 1.5 left widths out
        {3.0f, 0.5f, 0.5f},
        {9.0f, 1.0f, 1.5f},
    };
    for (const Case& c : cases) {
        TrackSample sample;
        splines->Track({150.0f, 0.0f, c.z}, sample);
        EXPECT_NEAR(sample.distance, 150.0f, 1e-3f) << c.z;
        EXPECT_NEAR(sample.lateral, c.lateral, 1e-4f) << c.z;
        EXPECT_NEAR(sample.lateralRatio, c.ratio, 1e-4f) << c.z;
        // The point follows the limited value, so a position outside the track gives the point on
        // the edge line.
        ExpectNear(sample.lateralPoint, sample.GetPointAcross(c.lateral), 1e-4f);
    }
}

TEST(TrackSplineSample, MissingLinesGiveZeroes)
{
    auto splines = MakeSplines(Rectangle(0, 0, 300, 200), {}, {}, true);
    TrackSample sample;
    splines->Track({150, 0, 3}, sample);
    ExpectNear(sample.leftPoint, {0, 0, 0}, 0.0f);
    EXPECT_EQ(sample.leftDistance, 0.0f);
    EXPECT_NEAR(sample.distance, 150.0f, 1e-3f);
    // Without edges there is no width to divide by. The test asks only that no infinity or NaN
    // comes out.
    EXPECT_TRUE(std::isfinite(sample.lateral));
}

TEST(TrackSplineRange, ObjectsCoverTheDistancesNearThem)
{
    auto splines = Circuit(true);
    float lo, hi;
    // Far from the track: nothing is within the reach, so both ends are the nearest distance.
    splines->GetDistanceRange({150, 0, -500}, 2.0f, 100.0f, lo, hi);
    // The point is 500 m away and the reach is 100, so the range shrinks to one distance instead
    // of being left unset.
    EXPECT_NEAR(lo, 150.0f, 1e-3f);
    EXPECT_NEAR(hi, 150.0f, 1e-3f);
    // Beside the track: every segment within 100 m counts, widened by the radius.
    splines->GetDistanceRange({150, 0, -10}, 2.0f, 100.0f, lo, hi);
    // From 10 m beside the line, a reach of 100 m covers about 99.5 m each way, roughly 50 to 250.
    // The bounds are loose to allow for where the segments begin and end.
    EXPECT_LT(lo, 60.0f);
    EXPECT_GT(hi, 240.0f);
    EXPECT_LT(hi, 1000.0f);
}

TEST(TrackSplineShape, SteepSegmentsAreCountedAndLogged)
{
    struct Case {
        float rise;
        int warnings; // the line climbs and, through its closing key, comes back down
    } cases[] = {{5.1f, 2}, {4.9f, 0}, {-5.1f, 2}};
    for (const Case& c : cases) {
        // Makes the slanted segment exactly 10 m long whatever the rise: for 5.1 the run is about
        // 8.6. Only the height then differs between the cases.
        const float run = std::sqrt(100.0f - c.rise * c.rise);
        auto splines = MakeSplines({{0, 0, 0}, {run, c.rise, 0}}, {}, {}, false);
        int count = -1;
        const std::string log = CapturedOutput([&] { count = splines->CheckHeights(); });
        EXPECT_EQ(count, c.warnings) << c.rise;
        if (c.warnings) {
            // The log gives the size of the change without its sign, so the falling line produces
            // the same text.
            EXPECT_NE(log.find("WARNING: Spline point 0->1 height change too great (5.100000)"), std::string::npos) << log;
        }
    }
}

TEST(TrackSplineShape, ReversingRunsTheLinesTheOtherWay)
{
    lmSplineTCB line(3, 3);
    const float times[3] = {0, 100, 300};
    for (int i = 0; i < 3; ++i) {
        line.m_keys[i].m_fTime = times[i];
        line.m_keys[i].m_vec[0] = float(i);
        line.m_keys[i].m_fTension = 0.1f * float(i);
    }
    ReverseSpline(&line);
    // Each time becomes the length minus the old one, in reverse order: 300 - 300, 300 - 100 and
    // 300 - 0. Copying the times back to front would leave them descending.
    EXPECT_EQ(KeyTimes(&line), (std::vector<float>{0, 200, 300}));
    EXPECT_EQ(line.m_keys[0].m_vec[0], 2.0f);
    EXPECT_FLOAT_EQ(line.m_keys[2].m_fTension, 0.0f);
    // The tension moves with its key: the old last key had 0.2 and is now first.
    EXPECT_FLOAT_EQ(line.m_keys[0].m_fTension, 0.2f);

    auto splines = Circuit(true);
    lmSplineTCB* left = splines->GetLeft();
    lmSplineTCB* right = splines->GetRight();
    const float length = splines->GetLength();
    splines->Reverse();
    // The two edge lines change places as objects, so a pointer taken before the call now refers
    // to the other side.
    EXPECT_EQ(splines->GetLeft(), right);
    EXPECT_EQ(splines->GetRight(), left);
    EXPECT_FLOAT_EQ(splines->GetLength(), length);
    // Distance d on the old line is L - d on the new one, and the inner edge is now on the left.
    TrackSample sample;
    // 850 on the reversed line is 150 on the old one, and the direction there has turned round.
    splines->Sample(length - 150.0f, sample);
    ExpectNear(sample.centrePoint, {150, 0, 0}, 1e-3f);
    ExpectNear(sample.centreDirection, {-1, 0, 0}, 1e-4f);
    EXPECT_NEAR(sample.leftWidth, 6.0f, 1e-3f);
}

class TrackSplineSurface : public testing::Test {
protected:
    // Runs once before the first test of this suite, so collision is ready before any cast is
    // made.
    static void SetUpTestSuite() { lmGeom::InitCollision(); }
    TrackSplineSurface()
    {
        // The sides are full lengths centred on the origin, so a height of 2 reaches from y = -1
        // to 1.
        m_ground.m_vSides = lmVector3(100.0f, 2.0f, 100.0f); // top face at y = 1, x and z in [-50, 50]
    }
    lmBoxGeom m_ground;
};

TEST_F(TrackSplineSurface, CastsFindTheNearestSurfaceBelowElseTheHighestAbove)
{
    lmVector3 hit;
    ASSERT_TRUE(CastToSurface(&m_ground, {3, 8, 4}, hit));
    ExpectNear(hit, {3, 1, 4}, 1e-4f);
    // Nothing lies below y = -10, so the cast turns upward and meets the underside at -1.
    ASSERT_TRUE(CastToSurface(&m_ground, {3, -10, 4}, hit));
    ExpectNear(hit, {3, -1, 4}, 1e-4f);
    EXPECT_FALSE(CastToSurface(&m_ground, {80, 8, 4}, hit));
    // A probe 0.2 m aside still finds the edge.
    ASSERT_TRUE(CollapsePoint({50.1f, 8, 0}, &m_ground, hit));
    EXPECT_EQ(hit.y, 1.0f);
    // The hit is where the probe landed, 50.1 - 0.2 = 49.9, and not under the point that was asked
    // for.
    EXPECT_NEAR(hit.x, 49.9f, 1e-4f);
}

TEST_F(TrackSplineSurface, LinesDropOntoTheSurfaceAndAreMeasuredAgain)
{
    auto splines = MakeSplines({{-40, 5, 0}, {0, 9, 0}, {40, 5, 0}, {-40, 5, 0.1f}}, {}, {}, true);
    splines->CollapseToSurface(&m_ground);
    lmSplineTCB* centre = splines->GetCentre();
    for (const lmSplineTCBKey& key : centre->m_keys)
        EXPECT_FLOAT_EQ(key.m_vec[1], 1.0f);
    // Flattened, the sides are 40, 40 and 80. With the old heights the lap was about 160.4, so the
    // key times must have been worked out again after the drop.
    EXPECT_NEAR(splines->GetLength(), 160.0f, 1e-3f);
}

TEST_F(TrackSplineSurface, KeysOffTheSurfaceWalkAlongTheLine)
{
    // The first key lies 0.5 m past the edge: it walks toward the next key until a probe lands.
    lmSplineTCB line(3, 3);
    const lmVector3 points[3] = {{-50.5f, 5, 0}, {0, 5, 0}, {-49, 5, 30}};
    for (int i = 0; i < 3; ++i) {
        line.m_keys[i].m_vec[0] = points[i].x;
        line.m_keys[i].m_vec[1] = points[i].y;
        line.m_keys[i].m_vec[2] = points[i].z;
    }
    CollapseSpline(&line, &m_ground);
    const lmVector3 first = SplineKeyPosition(line.m_keys[0]);
    EXPECT_EQ(first.y, 1.0f);
    EXPECT_EQ(first.x, -50.0f); // the probe 0.2 m ahead of the third step lands on the edge
    // The line runs along z = 0 here, so the 0.2 comes from the probe that hit. The key takes over
    // the probe's position.
    EXPECT_FLOAT_EQ(first.z, 0.2f);

    // 10 m out, beyond the 4 m walk: the key stays and the log says so.
    line.m_keys[0].m_vec[0] = -60.0f;
    // The first collapse moved this key, so all three coordinates are set again before the second
    // try.
    line.m_keys[0].m_vec[1] = 5.0f;
    line.m_keys[0].m_vec[2] = 0.0f;
    const std::string log = CapturedOutput([&] { CollapseSpline(&line, &m_ground); });
    EXPECT_NE(log.find("Point 0, did not collapse onto surface\n"), std::string::npos);
    // A key that finds no surface keeps its position exactly, height included.
    ExpectNear(SplineKeyPosition(line.m_keys[0]), {-60, 5, 0}, 0.0f);
}

// The record of a set of lines, as the track data file holds it.
std::vector<uint8_t> SavedSplines(TrackSplines& splines)
{
    // The lines are taken by plain reference because the same Serialize both writes and reads
    // them.
    return test::Saved([&](lOldArchive& archive) { EXPECT_TRUE(splines.Serialize(archive)); });
}

TEST(TrackSplineRecord, WrittenAndReadBackTheLinesSampleIdentically)
{
    auto splines = MakeSplines(Rectangle(0, 0, 300, 200), {}, Rectangle(6, 6, 294, 194), true);
    TrackSample before;
    splines->Sample(321.0f, before); // the evaluation state travels with the record
    const std::vector<uint8_t> bytes = SavedSplines(*splines);

    TrackSplines loaded;
    ASSERT_TRUE(test::Loaded(bytes, [&](lOldArchive& archive) { loaded.Serialize(archive); }));
    EXPECT_TRUE(loaded.IsLooped());
    // The missing left line has to come back as null, not as a line without keys.
    EXPECT_EQ(loaded.GetLeft(), nullptr);
    ASSERT_NE(loaded.GetRight(), nullptr);
    // Saving the loaded lines again must give the same bytes, which also covers values that
    // sampling would not show.
    EXPECT_EQ(SavedSplines(loaded), bytes);
    // The list takes in the start, points between keys, the last metre of the lap, and 1500, which
    // wraps to 500.
    for (float d : {0.0f, 77.7f, 321.0f, 999.0f, 1500.0f}) {
        TrackSample a, b;
        splines->Sample(d, a);
        loaded.Sample(d, b);
        // Compares the three floats bit by bit, so even a rounding difference would fail.
        EXPECT_EQ(std::memcmp(&a.centrePoint, &b.centrePoint, 12), 0) << d;
        EXPECT_EQ(std::memcmp(&a.rightPoint, &b.rightPoint, 12), 0) << d;
        EXPECT_EQ(a.rightDistance, b.rightDistance) << d;
    }
}

TEST(TrackSplineRecord, EmptyLinesAreFourFlagBytes)
{
    TrackSplines empty;
    const std::vector<uint8_t> bytes = SavedSplines(empty);
    // The four flag bytes come after 8 leading bytes, which the comparison below skips.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(TrackSplineRecord, DamagedRecordsAreRefused)
{
    auto splines = MakeSplines({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 0}}, {}, {}, false);
    const std::vector<uint8_t> good = SavedSplines(*splines);
    // Takes the bytes by value, so each damaged record starts from an intact copy of good.
    auto put32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    // These offsets follow the order in which the record is written, so a change to that layout
    // has to be repeated here. They come to 20 for the key count, 45 for the first value count and
    // 28 for the first time.
    constexpr size_t kKeyCount = 8 + 4 + 8;
    constexpr size_t kFirstValueCount = kKeyCount + 4 + 4 + 4 + 1 + 12;
    constexpr size_t kFirstTime = kKeyCount + 4 + 4;
    // Each entry changes one field and leaves the length alone, so the refusal must come from
    // checking the value. The second key's time lies 37 bytes after the first, at offset 65.
    std::vector<std::vector<uint8_t>> damaged = {
        put32(good, kKeyCount, 0x7fffffff), // more keys than bytes
        put32(good, kFirstValueCount, 2),   // a 2-D key
        put32(good, kFirstValueCount, 0x10000000),
        put32(good, good.size() - 16, 4),   // a 4-D derivative
        put32(good, kFirstTime + 37, 0xbf800000u), // the second key at -1 m, before the first
        put32(good, kFirstTime, 0x7fc00000u),      // a time that is not a number
    };
    // Adds the record cut off at each length from 8 bytes to one short of complete, so reading has
    // to stop cleanly wherever the data ends.
    for (size_t n = 8; n < good.size(); ++n)
        damaged.emplace_back(good.begin(), good.begin() + long(n));
    for (const std::vector<uint8_t>& bytes : damaged) {
        TrackSplines loaded;
        // Starts as true, so the false expected below must come from the load.
        bool ok = true;
        CapturedOutput([&] { ok = test::Loaded(bytes, [&](lOldArchive& archive) { EXPECT_FALSE(loaded.Serialize(archive)); }); });
        EXPECT_FALSE(ok) << bytes.size();
        // A refused record leaves the object empty; lines read before the damage was met must not
        // remain.
        EXPECT_EQ(loaded.GetCentre(), nullptr);
        EXPECT_EQ(loaded.GetLength(), 0.0f);
    }
}

} // namespace
} // namespace Kelvane_lib
