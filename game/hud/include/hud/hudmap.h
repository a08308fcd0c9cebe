// The HUD's minimap: the track's centre line sampled once into points scaled to the map rectangle in
// the top-right corner (mirrored as the track description asks), drawn as the track's own image and/or
// as a white line, with dots for the start, the finish, the checkpoints and every rider.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

class HudRace;
class lrFont;
class TrackSplines;
struct HudSettings;

struct MapPoint {
    float x, y;
};

// Lines in fractions of the surface, drawn by primitive drawing over whatever the view and projection
// are: BeginScreenSpace makes the matrices map the current viewport's surface points to clip space,
// EndScreenSpace puts the caller's back.
struct ScreenSpace {
    lmMatrix4 view;
    lmMatrix4 projection;
};
ScreenSpace BeginScreenSpace();
void EndScreenSpace(const ScreenSpace& saved);
void DrawScreenLine(const MapPoint& from, const MapPoint& to, uint32_t colour);

class HudMap {
public:
    // Samples the race's track lines; false, and nothing to draw, for a track without a centre line.
    bool Build(const HudRace& race, const HudSettings& settings);
    bool IsBuilt() const { return m_bBuilt; }
    // The map image, the line and the dots; the font's scale is left as the HUD sets it.
    void Render(const HudRace& race, lrFont* font, const HudSettings& settings) const;

    // A world point's place in map units, and a map point's on the screen.
    MapPoint ToMap(float x, float z) const;
    MapPoint Show(const MapPoint& point) const;

    const lArray<MapPoint>& GetTrackPoints() const { return m_trackPoints; }
    const lArray<MapPoint>& GetCheckpoints() const { return m_checkpoints; }
    const MapPoint& GetStart() const { return m_start; }
    const MapPoint& GetFinish() const { return m_finish; }
    float GetLeft() const { return m_fLeft; }
    float GetTop() const { return m_fTop; }
    const RcPtr<lrTextureResourcePC>& GetImage() const { return m_pImage; }
    float GetImageX() const { return m_fImageX; }
    float GetImageY() const { return m_fImageY; }
    float GetImageWidth() const { return m_fImageWidth; }
    float GetImageHeight() const { return m_fImageHeight; }

private:
    void Dot(lrFont* font, const MapPoint& shown, uint32_t colour) const;

    bool m_bBuilt = false;
    lArray<MapPoint> m_trackPoints;
    lSharedPtr<TrackSplines> m_splines; // held while the HUD lives
    RcPtr<lrTextureResourcePC> m_pImage;
    float m_fImageWidth = 0.0f;
    float m_fImageHeight = 0.0f;
    float m_fImageX = 0.0f;
    float m_fImageY = 0.0f;
    float m_fScaleX = 0.0f;
    float m_fScaleZ = 0.0f;
    float m_fMinX = 0.0f;
    float m_fMinZ = 0.0f;
    // Where an axis without extent (a straight track along the other axis) puts its points.
    float m_fOffsetX = 0.0f;
    float m_fOffsetZ = 0.0f;
    float m_fLeft = 0.0f;
    float m_fTop = 0.0f;
    float m_fSizeX = 0.0f;
    float m_fSizeY = 0.0f;
    bool m_bMirrorX = false;
    bool m_bMirrorY = false;
    MapPoint m_start{0.0f, 0.0f};
    MapPoint m_finish{0.0f, 0.0f};
    lArray<MapPoint> m_checkpoints;
};

} // namespace Kelvane_lib
