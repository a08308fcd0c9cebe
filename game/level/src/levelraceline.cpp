// The race lines of a level build: the three point lists of the scene, dropped onto the collision
// surface and checked, the race start and end on the centre line (reversed when the track runs the
// other way) and the checkpoints in race order.
#include "levelbuild.h"

#include "data/trackdesc.h"

#include "kelvane/math/lmspline.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenenodes.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

// Largest distance between the two ends of a looped centre line that passes without a warning.
constexpr float kLoopGap = 0.25f;

// Ties a line's name in the track description to its log texts and to the shape found for it. The
// shape stays null until a node matches, and foundText must take a point count and a string, in
// that order.
struct RaceLine {
    const lString* name;
    const char* foundText;
    const char* missingText;
    lSceneShape* shape;
};

} // namespace

// Runs while the scene is still loaded and frees it before returning. The model and the collision
// have to be in place by then, since the splines are built with the one and dropped onto the
// other.
void LevelBuilder::BuildRaceLines()
{
    lPrintf("Finding race line...");
    RaceLine lines[3] = {
        {&m_desc.centerSplineName, "\n Center line found, %d points %s", "\n WARNING: Center race line not found", nullptr},
        {&m_desc.leftSplineName, "\n Left race line found, %d points %s", "\n WARNING: Left race line not found", nullptr},
        {&m_desc.rightSplineName, "\n Right race line found, %d points %s", "\n WARNING: Right race line not found",
         nullptr},
    };
    for (lSceneNode* node : SceneNodes()) {
        // A node is compared with all three names, so one shape can serve several lines if the
        // description repeats a name. When several shapes share a name, the last one wins.
        for (RaceLine& line : lines) {
            if (!EqualsIgnoringCase(node->m_name.CStr(), line.name->CStr()))
                continue;
            // The class is checked because the cast below is unchecked. A node of another class
            // gets a warning and leaves a shape found earlier in place.
            if (node->IsKindOf(lSceneShape::GetStaticClass()))
                line.shape = static_cast<lSceneShape*>(node);
            else
                lPrintfChannel("WARN", "\n WARNING: %s is not a shape object", node->m_name.CStr());
        }
    }
    bool all = true;
    for (const RaceLine& line : lines) {
        if (line.shape)
            lPrintf(line.foundText, line.shape->m_points.Size(), m_desc.loopedTrack ? "Looped" : "");
        else
            lPrintf("%s", line.missingText);
        // All three lines are needed; with one missing no splines are made and the level goes on
        // without them.
        all = all && line.shape;
    }
    if (all) {
        lSharedPtr<TrackSplines> splines(
            new TrackSplines(lines[0].shape, lines[1].shape, lines[2].shape, m_model, m_desc.loopedTrack));
        // A centre line without points gives the track nothing to race along.
        if (splines->GetCentre())
            m_level.m_pTrackSplines = splines;
    }
    if (m_level.m_pTrackSplines) {
        if (m_desc.loopedTrack) {
            lmVector3 first, last, direction;
            // The hint is handed from the first evaluation to the second, so both calls must share
            // the variable.
            int32_t hint = 0;
            EvaluateSpline(m_level.m_pTrackSplines->GetCentre(), 0.0f, first, direction, hint);
            EvaluateSpline(m_level.m_pTrackSplines->GetCentre(), m_level.m_pTrackSplines->GetLength(), last, direction,
                           hint);
            // A gap of 0.3 is reported and one of 0.2 is not. It is a warning and no more: the
            // splines are kept and still treated as looped.
            if (std::sqrt(lmVector3::DistanceSquared(first, last)) > kLoopGap)
                lPrintf("\n WARNING: Race line does not loop");
        }
        lPrintf("\n Ok\n");
    } else {
        lPrintf("\n ERROR: Unable to create race line (are race lines named correctly in INI file?)\n");
    }
    // Placed before the early return so that the scene is freed whether or not the lines were
    // found. The shape pointers in the table above must not be used from here on.
    delete m_pScene;
    m_pScene = nullptr;

    TrackSplines* splines = m_level.m_pTrackSplines.Get();
    if (!splines)
        return;
    lPrintf("Collapse race line...\n");
    // The heights are checked after this step, so that the check sees the line as it lies on the
    // surface.
    splines->CollapseToSurface(m_level.m_pCollision.Get());
    lPrintf(" Ok\n");
    lPrintf("Checking race line...\n");
    m_iWarnings += splines->CheckHeights();
    lPrintf(" Ok\n");
    lPrintf("Level is %fm long\n", double(splines->GetLength()));
}

// Needs splines, which PlaceRaceEnds makes sure of before calling. Distances are measured from the
// other end afterwards, so both race ends are mirrored: on a track of 1000, a start of 900 and an
// end of 100 become 100 and 900.
void LevelBuilder::ReverseTrack(const char* reason)
{
    TrackSplines* splines = m_level.m_pTrackSplines.Get();
    const float length = splines->GetLength();
    lPrintf("%s", reason);
    splines->Reverse();
    m_level.m_fRaceStart = length - m_level.m_fRaceStart;
    m_level.m_fRaceEnd = length - m_level.m_fRaceEnd;
    lPrintf("Race Start Now : %f\n", double(m_level.m_fRaceStart));
    lPrintf("Race End Now   : %f\n", double(m_level.m_fRaceEnd));
}

void LevelBuilder::PlaceRaceEnds()
{
    TrackSplines* splines = m_level.m_pTrackSplines.Get();
    const float length = splines ? splines->GetLength() : 0.0f;
    // These are references to the level's members, so the comparison at the end sees the values
    // that ReverseTrack has changed.
    float& start = m_level.m_fRaceStart;
    float& end = m_level.m_fRaceEnd;
    // A start point found in the scene is of no use without splines to measure it on, so that case
    // takes the default as well.
    if (m_bRaceStart && splines) {
        start = splines->FindDistanceFull(m_vRaceStart);
        lPrintf("Found Race Start : %f\n", double(start));
    } else {
        start = 0.0f;
        if (m_desc.raceStartName.IsEmpty())
            lPrintf("WARNING: Race Start Not Found : %f (default, no start specified)\n", double(start));
        else
            lPrintf("WARNING: Race Start Not Found : %f (default, couldn't find %s)\n", double(start),
                    m_desc.raceStartName.CStr());
    }
    if (m_bRaceEnd && splines) {
        end = splines->FindDistanceFull(m_vRaceEnd);
        lPrintf("Found Race End   : %f\n", double(end));
    } else {
        // The default end is the full track length, or 0 when there are no splines.
        end = length;
        if (m_desc.raceEndName.IsEmpty())
            lPrintf("WARNING: Race End Not Found : %f (default, no End specified)\n", double(end));
        else
            lPrintf("WARNING: Race End Not Found : %f (default, couldn't find %s)\n", double(end),
                    m_desc.raceEndName.CStr());
    }
    if (m_desc.loopedTrack) {
        lPrintf("Looped track, setting end to same as start\n");
        // Equal ends stay equal when mirrored, so on a looped track the start cannot exceed the
        // end below, and bReverseTrack alone decides the direction.
        end = start;
    }
    if (!splines)
        return;
    if (m_desc.bReverseTrack)
        ReverseTrack("Reversing track spline\n");
    // Compares the ends as they stand after a requested reversal. A start of 900 and an end of 100
    // on a track of 1000 have by then become 100 and 900, and the line is not turned again.
    if (start > end)
        ReverseTrack("Race start is more than race end, reversing race line\n");
}

// Has to run after PlaceRaceEnds: the distances are measured along the spline in its final
// direction, and the order depends on the final race start.
void LevelBuilder::PlaceCheckpoints()
{
    lPrintf("Searching for checkpoints...");
    TrackSplines* splines = m_level.m_pTrackSplines.Get();
    lArray<float>& checkpoints = m_level.m_checkpoints;
    if (splines) {
        for (int i = 0; i < m_checkpointPoints.Size(); ++i) {
            const float d = splines->FindDistanceFull(m_checkpointPoints[i]);
            checkpoints.Append(d);
            lPrintf("\n Check Point  %i : %f", i, double(d));
        }
    }
    // Race order: distance past the start, within one lap.
    const float length = splines ? splines->GetLength() : 0.0f;
    const float start = m_level.m_fRaceStart;
    // With a start of 800 on a track of 1000, a checkpoint at 900 gets key 100 and one at 100 goes
    // from -700 to 300, so the one at 900 comes first.
    auto key = [&](float d) {
        float k = d - start;
        // Without this check a length of 0 would keep the loops below running for ever, since
        // adding or subtracting it changes nothing.
        if (length > 0.0f) {
            while (k > length)
                k -= length;
            while (k < 0.0f)
                k += length;
        }
        return k;
    };
    // The keys serve for comparing alone; the list keeps the distances along the track. The
    // numbers logged above follow the order of the scene points, not this one.
    for (int i = 0; i < checkpoints.Size(); ++i) {
        for (int j = i + 1; j < checkpoints.Size(); ++j) {
            if (key(checkpoints[i]) > key(checkpoints[j])) {
                const float swap = checkpoints[i];
                checkpoints[i] = checkpoints[j];
                checkpoints[j] = swap;
            }
        }
    }
    lPrintf("\n Ok\n");
}

} // namespace Kelvane_lib
