// Where a racer stands on the track: its distance along each race line, the points and directions of
// the three lines there, the track's widths and the racer's place across it. The search states and key
// hints carry the last segment found from frame to frame, so tracking a moving racer stays local.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

struct SplineSearchState {
    // The key that starts the segment found last; -1 makes the next search scan every segment.
    int32_t segment = -1;
    float distance = 0.0f;
};

struct TrackSample {
    SplineSearchState centreState;
    SplineSearchState leftState;
    SplineSearchState rightState;
    int32_t centreHint = 0;
    int32_t leftHint = 0;
    int32_t rightHint = 0;

    // Along the centre line, wrapped into the lap on a looped track.
    float distance;
    lmVector3 centrePoint;
    lmVector3 centreDirection;
    float leftDistance;
    lmVector3 leftPoint;
    lmVector3 leftDirection;
    float rightDistance;
    lmVector3 rightPoint;
    lmVector3 rightDirection;
    // Unit vectors from the centre point to the edge points, and those distances.
    lmVector3 leftVector;
    float leftWidth;
    lmVector3 rightVector;
    float rightWidth;
    float width;
    // -1 on the left line, 0 on the centre line, +1 on the right line.
    float lateral;
    // The same before clamping: beyond +-1 outside the corridor.
    float lateralRatio;
    lmVector3 lateralPoint;

    // The point at a lateral position: negative toward the left line, positive toward the right.
    lmVector3 GetPointAcross(float across) const
    {
        lmVector3 offset;
        lmVector3 point;
        if (across < 0.0f)
            lmVector3::Scale(offset, leftVector, -across * leftWidth);
        else
            lmVector3::Scale(offset, rightVector, across * rightWidth);
        lmVector3::Add(point, centrePoint, offset);
        return point;
    }
};

} // namespace Kelvane_lib
