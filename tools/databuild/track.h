// The demo track: a closed loop of about 530 m with rolling hills and one tabletop jump, its road,
// berms, terrain, invisible walls and start grid, the three race lines, start, finish, checkpoints,
// the sun, and the placement nodes of props and pickups; and the track's top view for the menus.
#pragma once

#include "dataset.h"

#include "kelvane/math/lmmatrix.h"

#include <vector>

namespace databuild {

// The centre line sampled along its length.
class TrackLayout {
public:
    static constexpr float kRoadHalfWidth = 6.0f;
    static constexpr float kBermWidth = 3.0f;
    static constexpr float kBermRise = 0.4f;
    static constexpr float kWallOffset = 10.5f;
    // On the loop's straightest stretch: the pack sets off side by side before the first bend.
    static constexpr float kStartDistance = 90.0f;

    struct Frame {
        Kelvane_lib::lmVector3 centre; // on the road surface
        Kelvane_lib::lmVector3 tangent; // horizontal, unit, in the race direction
        Kelvane_lib::lmVector3 right;   // horizontal, unit: (t.z, 0, -t.x)
        float slope;                    // dh/ds
    };

    TrackLayout();
    float Length() const { return m_length; }
    // Any distance, wrapped into the lap.
    Frame At(float s) const;
    float Height(float s) const;
    // Horizontal distance from the centre line and the distance along it of the nearest sample.
    float DistanceFrom(float x, float z, float* along) const;
    // Smallest radius of the centre curve (metres).
    float MinimumRadius() const;
    float JumpStart() const { return m_jumpStart; }

private:
    std::vector<Kelvane_lib::lmVector3> m_dense; // the curve on the ground plane, closed
    std::vector<float> m_denseS;
    float m_length;
    float m_jumpStart;
};

void AddTrack(DataSet& data, const TrackLayout& layout);

} // namespace databuild
