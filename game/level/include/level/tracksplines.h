// The race lines of a track: the centre line and the left and right edge lines, each a TCB spline of
// positions whose parameter is the distance in metres along that line. Built once from three point
// lists of the track scene (or read from the track data file), then shared read-only by everything
// that samples the track during a race.
#pragma once

#include "level/tracksample.h"

#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class lmGeom;
class lmSplineTCB;
class lmSplineTCBKey;
class lOldArchive;
class lSceneShape;

class TrackSplines {
public:
    // The empty form: no lines, not looped. The track data reader fills it with Serialize.
    TrackSplines() = default;
    // A null node gives a null line.
    TrackSplines(lSceneShape* centre, lSceneShape* left, lSceneShape* right, const lmMatrix4& matrix, bool looped);
    ~TrackSplines();
    TrackSplines(const TrackSplines&) = delete;
    TrackSplines& operator=(const TrackSplines&) = delete;

    // Time of the centre line's last key; 0 without a centre line or keys.
    float GetLength() const;
    void Sample(float distance, TrackSample& sample) const;
    // Updates a racer's sample from its position.
    void Track(const lmVector3& position, TrackSample& sample) const;
    float FindDistance(SplineSearchState& state, const lmVector3& position) const;
    float FindDistanceFull(const lmVector3& position) const;
    // The stretch of centre-line distance that an object of the radius near the position covers.
    void GetDistanceRange(const lmVector3& position, float radius, float reach, float& minDistance,
                          float& maxDistance) const;
    // Logs every centre-line segment that climbs more than half its length; returns their number.
    int CheckHeights() const;
    // Drops all three lines onto the collision surface and measures them again.
    void CollapseToSurface(lmGeom* collision);
    void Reverse();
    // Loading expects the empty form; false when the archive refused the record.
    bool Serialize(lOldArchive& archive);

    lmSplineTCB* GetCentre() const { return m_pCentre; }
    lmSplineTCB* GetLeft() const { return m_pLeft; }
    lmSplineTCB* GetRight() const { return m_pRight; }
    bool IsLooped() const { return m_bLooped; }

private:
    void DeleteLines();

    lmSplineTCB* m_pCentre = nullptr; // owned, each of the three
    lmSplineTCB* m_pLeft = nullptr;
    lmSplineTCB* m_pRight = nullptr;
    bool m_bLooped = false;
};

// A new line of the node's points in world space times the matrix; null for a null node or one
// without points.
lmSplineTCB* BuildTrackSpline(lSceneShape* node, const lmMatrix4& matrix);
// Local search from the state's segment (a full scan while it is -1).
float FindSplineDistance(lmSplineTCB* line, const lmVector3& position, SplineSearchState& state, bool looped);
float FindSplineDistanceFull(lmSplineTCB* line, const lmVector3& position);
// Squared distance from the point to the segment from start to start + vector. t: the nearest point's
// parameter clamped to [0, 1]; ratio: the projection unclamped; both 0 when the point does not project
// forward onto the segment.
float PointSegmentDistanceSq(const lmVector3& start, const lmVector3& vector, float* t, float* ratio,
                             const lmVector3& point);
// Key times become distances along the chords from the first key.
void MeasureSpline(lmSplineTCB* line);
// A null line gives zero position and direction and leaves the hint.
void EvaluateSpline(lmSplineTCB* line, float distance, lmVector3& position, lmVector3& direction, int32_t& hint);
void ReverseSpline(lmSplineTCB* line);

// Surface snapping against the collision geometry.
bool CastToSurface(lmGeom* collision, const lmVector3& point, lmVector3& hit);
// The placement of a ray geometry (which runs along its third row) from the point straight down
// (dirY -1) or up (dirY 1).
lmMatrix4 VerticalRayPlacement(const lmVector3& point, float dirY);
bool CollapsePoint(const lmVector3& point, lmGeom* collision, lmVector3& hit);
void CollapseSpline(lmSplineTCB* line, lmGeom* collision);

// The records of the track data file. Loading refuses keys and vectors that are not 3-D positions.
void SerializeSpline(lOldArchive& archive, lmSplineTCB* line);
void SerializeSplineKey(lOldArchive& archive, lmSplineTCBKey& key);

// A key's position.
lmVector3 SplineKeyPosition(const lmSplineTCBKey& key);

} // namespace Kelvane_lib
