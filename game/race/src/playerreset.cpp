// Putting a racer on the track: the free-spot search after the start, and the racer's extents along
// and across the track.
#include "race/player.h"

#include "data/vehicledesc.h"
#include "level/tracksplines.h"
#include "race/raceworld.h"
#include "race/vehicle.h"

#include "kelvane/platform/llog.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr float kCos20 = 0.93969262f;

// Adds or takes off laps until d lies in 0 to length, both ends included: on a 500 lap, -3 becomes
// 497 and 1010 becomes 10.
float WrapIntoLap(float d, float length)
{
    // Without a length to step by, the loops below would never end for a negative or positive d,
    // so d goes back unchanged.
    if (length <= 0.0f)
        return d;
    while (d < 0.0f)
        d += length;
    while (d > length)
        d -= length;
    return d;
}

// The centre line at d leans no more than 20 degrees from the horizontal.
bool GentleAt(const TrackSplines& splines, float d)
{
    TrackSample sample;
    splines.Sample(d, sample);
    const lmVector3& t = sample.centreDirection;
    lmVector3 flat(t.x, 0.0f, t.z);
    flat.Normalise();
    // For a unit direction, the dot with its own flattened and normalised copy is the cosine of
    // the slope, so climbs and drops are judged alike.
    return flat.Dot(t) >= kCos20;
}

} // namespace

// Clears the racer's stuck, reset and boost state, corrects d for the track and places the
// vehicle. Without splines it returns after the clearing, and the vehicle stays where it is.
void Player::Reset(float d, float lateral)
{
    m_fStuckTime = 0.0f;
    m_bResetRequested = false;
    m_bBoosting = false;
    m_fBoostTimeLeft = 0.0f;
    const TrackSplines* splines = m_pWorld->GetTrackSplines();
    if (!splines)
        return;
    const float length = splines->GetLength();
    bool atStart = false;
    if (!splines->IsLooped()) {
        // On an open track d cannot wrap, so a place before the start becomes 2 and one past the
        // end becomes 10 short of it.
        if (d <= 0.0f) {
            d = 2.0f;
            atStart = true;
        } else if (d >= length) {
            d = length - 10.0f;
        }
        // The racer's own grid place is the lower limit. With the race start at 30 and an offset
        // of 6, a d of 2 is raised to 24.
        const float grid = m_pWorld->GetRaceStart() - m_fGridForwardOffset;
        if (d < grid)
            d = grid;
    } else {
        d = WrapIntoLap(d, length);
    }
    // Before the race starts the search is skipped, so racers stand exactly where they were asked
    // to. Afterwards FindResetSpot may change d, and PlaceAt uses the changed value.
    if (m_pWorld->IsRaceStarted() && !FindResetSpot(d, lateral, atStart)) {
        lPrintf("Player::Reset - Problem finding reset position, waiting til next tick\n");
        // The vehicle has not been moved at this point; the flag records that the reset is still
        // owed.
        m_bResetRetry = true;
        return;
    }
    PlaceAt(d, lateral);
}

// Moves d back until the slope is gentle and no other racer is too close, then returns true. It
// returns false once ten moves behind other racers have been used up.
bool Player::FindResetSpot(float& d, float lateral, bool atStart) const
{
    const TrackSplines& splines = *m_pWorld->GetTrackSplines();
    const float length = splines.GetLength();
    const lmAABox& box = m_pVehicle->GetDesc()->GetModelBounds();
    // An empty box gives zero, so the slope step below moves nothing and its count of five ends
    // it.
    const float half = box.IsEmpty() ? 0.0f : (box.m_vMax.z - box.m_vMin.z) * 0.5f;
    int attempts = 0;
    int slopeTries = 0;
    for (;;) {
        // A spot on a steep stretch moves back, a bike length at a time, up to five times.
        if (slopeTries < 5 && !(GentleAt(splines, d) && GentleAt(splines, d + half) && GentleAt(splines, d - half))) {
            // Counted over the whole search and not per spot: after five steps back, later spots
            // are taken whatever their slope.
            ++slopeTries;
            d = WrapIntoLap(d - 2.0f * half, length);
            continue;
        }
        bool taken = false;
        // A move ends this loop and starts the outer one again, because the new spot may be close
        // to a racer already passed over.
        for (int i = 0; i < m_pWorld->GetPlayerCount() && !taken; ++i) {
            if (attempts >= 10)
                return false;
            const Player* other = m_pWorld->GetPlayer(i);
            if (other->GetNumber() == m_iNumber)
                continue;
            const TrackSample& theirs = other->GetTrackSample();
            // Brings the other racer's distance to the same side of the lap line as d, so the gaps
            // below hold across it.
            const float od = m_pWorld->UnwrapDistance(theirs.distance, d);
            // The lateral values are scaled by the track width here. At width 12, laterals 0.5 and
            // 0.1 are 4.8 apart, so that racer is no obstacle.
            if (std::fabs(theirs.width * (lateral - theirs.lateral)) >= 4.0f)
                continue;
            // A reset from the very start of an open track takes its spot even with a racer
            // alongside, and does not move back.
            if (atStart)
                return true;
            // The gap is uneven: 7.5 to a racer ahead, 20 to one behind. With d at 100 and a racer
            // at 90, d becomes 82.5, which is exactly 7.5 behind and passes the next check.
            if ((d < od && od - d < 7.5f) || (d >= od && d - od < 20.0f)) {
                ++attempts;
                d = od - 7.5f;
                taken = true;
            }
        }
        if (!taken)
            return true;
    }
}

// Samples into the racer's own m_trackSample, so the stored sample matches the new place at once.
void Player::PlaceAt(float distance, float lateral)
{
    m_pWorld->GetTrackSplines()->Sample(distance, m_trackSample);
    const lmVector3 position = m_trackSample.GetPointAcross(lateral);
    lmMatrix4 placed;
    lmMatrix4::Identity(placed);
    placed.SetLookDirection(lmVector3(0, 1, 0), m_trackSample.centreDirection);
    // Row 3 of the matrix holds the translation.
    placed[3][0] = position.x;
    placed[3][1] = position.y;
    placed[3][2] = position.z;
    m_pVehicle->Reset(placed);
}

void Player::UpdateBounds()
{
    // A description without a model is measured as a point.
    const lmAABox& bounds = m_pVehicle->GetDesc()->GetModelBounds();
    const lmAABox box = bounds.IsEmpty() ? lmAABox(lmVector3(0, 0, 0), lmVector3(0, 0, 0)) : bounds;
    const lmMatrix4& transform = m_pVehicle->GetTransform();
    m_afExtents[kAlongMin] = m_afExtents[kLateralMin] = 1000.0f;
    m_afExtents[kAlongMax] = m_afExtents[kLateralMax] = -1000.0f;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose min or max for x, y and z: corner 5 is max x, min y, max
        // z.
        lmVector3 p((corner & 1) ? box.m_vMax.x : box.m_vMin.x, (corner & 2) ? box.m_vMax.y : box.m_vMin.y,
                    (corner & 4) ? box.m_vMax.z : box.m_vMin.z);
        p.TransformBy(transform);
        lmVector3 relative;
        lmVector3::Sub(relative, p, m_trackSample.centrePoint);
        // Projects on the direction at the current sample, so the track is taken as straight over
        // the length of the vehicle.
        const float along = relative.Dot(m_trackSample.centreDirection) + m_trackSample.distance;
        const float across = relative.Dot(m_trackSample.rightVector);
        m_afExtents[kAlongMin] = along < m_afExtents[kAlongMin] ? along : m_afExtents[kAlongMin];
        m_afExtents[kAlongMax] = along > m_afExtents[kAlongMax] ? along : m_afExtents[kAlongMax];
        m_afExtents[kLateralMin] = across < m_afExtents[kLateralMin] ? across : m_afExtents[kLateralMin];
        m_afExtents[kLateralMax] = across > m_afExtents[kLateralMax] ? across : m_afExtents[kLateralMax];
    }
}

} // namespace Kelvane_lib
