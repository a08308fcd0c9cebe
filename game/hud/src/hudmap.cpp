/*
 * Draws the minimap: an optional image, the track's centre line as white segments, and dots for
 * start, finish, checkpoints and racers. Build samples the track once and keeps the points in map
 * units; until it has succeeded, Render draws nothing. ToMap takes world x and z into the map's
 * box, and Show mirrors the result and moves it to its place on the screen. The lines need a
 * screen space, which BeginScreenSpace sets up and EndScreenSpace takes down with the matrices
 * saved in between.
 */
#include "hud/hudmap.h"

#include "data/appframehooks.h"
#include "data/trackdesc.h"
#include "hud/hudcomponent.h"
#include "hud/hudconfig.h"
#include "hud/hudrace.h"
#include "level/tracksplines.h"

#include "kelvane/platform/llog.h"
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"
#include "kelvane/render/lrfont.h"
#include "kelvane/render/lrprimdraw.h"

namespace Kelvane_lib {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// The current viewport as fractions of the surface; the whole surface when there is no device.
void ViewportFractions(float& x0, float& y0, float& x1, float& y1)
{
    // Set before any early return, so the caller has usable fractions whatever fails below.
    x0 = y0 = 0.0f;
    x1 = y1 = 1.0f;
    IDirect3DDevice9* device = lRender::GetDevice();
    const lRenderPC_Private::lrSurfaceInternal* surface = lRender::GetCurrentSurface();
    D3DVIEWPORT9 vp{};
    if (!device || !surface || device->GetViewport(&vp) != D3D_OK)
        return;
    const float w = static_cast<float>(surface->GetDesc().m_uWidth), h = static_cast<float>(surface->GetDesc().m_uHeight);
    if (w <= 0.0f || h <= 0.0f)
        return;
    // On a surface 800 wide, a viewport at X 400 with width 400 gives x0 = 0.5 and x1 = 1.
    x0 = static_cast<float>(vp.X) / w;
    y0 = static_cast<float>(vp.Y) / h;
    x1 = static_cast<float>(vp.X + vp.Width) / w;
    y1 = static_cast<float>(vp.Y + vp.Height) / h;
}

// Scale and offset of one axis onto [0, size]; an axis without extent goes to its middle.
void FitAxis(float lo, float hi, float size, float& scale, float& offset)
{
    if (hi > lo) {
        // An extent of 50 to 250 on a size of 0.2 gives a scale of 0.001.
        scale = size / (hi - lo);
        offset = 0.0f;
    } else {
        // Scale 0 drops the coordinate altogether, so a track running straight along the other
        // axis is drawn mid-box instead of dividing by zero.
        scale = 0.0f;
        offset = size * 0.5f;
    }
}

} // namespace

// Replaces view and projection by identity and pushes a matrix for coordinates from 0 to 1 with y
// downwards. With the whole surface as viewport, x 0 to 1 becomes -1 to 1 and y 0 to 1 becomes 1
// to -1. Each call needs its EndScreenSpace, or the pushed matrix stays on the stack.
ScreenSpace BeginScreenSpace()
{
    ScreenSpace saved;
    lRender::GetMatrix(1, saved.view);
    lRender::GetMatrix(2, saved.projection);
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    lRender::SetMatrix(1, identity);
    lRender::SetMatrix(2, identity);
    float x0, y0, x1, y1;
    ViewportFractions(x0, y0, x1, y1);
    lmMatrix4 place = identity;
    place[0][0] = 2.0f * (x1 - x0);
    place[1][1] = -2.0f * (y1 - y0);
    place[3][0] = 2.0f * x0 - 1.0f;
    place[3][1] = 1.0f - 2.0f * y0;
    lRender::PushMatrixAbsolute(place);
    return saved;
}

void EndScreenSpace(const ScreenSpace& saved)
{
    lRender::PopMatrix();
    lRender::SetMatrix(1, saved.view);
    lRender::SetMatrix(2, saved.projection);
}

namespace {

// One segment inside a screen space already begun.
void DrawSegment(const MapPoint& from, const MapPoint& to, uint32_t colour)
{
    lrPrimDraw::DrawSeg(lmVector3(from.x, from.y, 0.0f), lmVector3(to.x, to.y, 0.0f), colour);
}

} // namespace

// Sets up and restores the matrices for a single line; Render shares one screen space among its
// many segments instead.
void DrawScreenLine(const MapPoint& from, const MapPoint& to, uint32_t colour)
{
    const ScreenSpace saved = BeginScreenSpace();
    DrawSegment(from, to, colour);
    EndScreenSpace(saved);
}

// Can be called again: the old points are cleared first, and m_bBuilt stays false if there is no
// centre line. Points are gathered in world units and converted in place once the extent of the
// track is known.
bool HudMap::Build(const HudRace& race, const HudSettings& settings)
{
    m_bBuilt = false;
    m_trackPoints.Clear();
    m_checkpoints.Clear();
    m_splines = race.GetTrackSplines();
    if (!m_splines || !m_splines->GetCentre()) {
        lPrintfChannel("WARN", "Hud: the track has no centre line, no minimap\n");
        return false;
    }
    const TrackSplines& lines = *m_splines;
    const int32_t resolution = settings.mapResolution;
    // A length of 1000 at resolution 100 gives a step of 10 and samples at 0, 10 and so on to 990.
    // The resolution must not be 0, which ReadHudSettings sees to.
    const float step = lines.GetLength() / static_cast<float>(resolution);
    TrackSample sample;
    // The y of a MapPoint made here holds the world's z until ToMap has converted it.
    auto at = [&](float distance) {
        lines.Sample(distance, sample);
        return MapPoint{sample.centrePoint.x, sample.centrePoint.z};
    };

    m_start = at(race.GetRaceStart());
    m_finish = at(race.GetRaceEnd());
    for (int i = 0; i < race.GetCheckpointCount(); ++i)
        m_checkpoints.Append(at(race.GetCheckpoint(i)));
    m_trackPoints.SetReserve(resolution);
    // The first sample replaces these zeros; otherwise the world's origin would count as part of
    // the track. Only the line's samples set the extent, not the checkpoints, start or finish.
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (int32_t i = 0; i < resolution; ++i) {
        const MapPoint p = at(static_cast<float>(i) * step);
        if (i == 0 || p.x < minX)
            minX = p.x;
        if (i == 0 || p.x > maxX)
            maxX = p.x;
        if (i == 0 || p.y < minZ)
            minZ = p.y;
        if (i == 0 || p.y > maxZ)
            maxZ = p.y;
        m_trackPoints.Append(p);
    }

    m_fSizeX = settings.mapSizeX;
    m_fSizeY = settings.mapSizeY;
    m_fMinX = minX;
    m_fMinZ = minZ;
    FitAxis(minX, maxX, m_fSizeX, m_fScaleX, m_fOffsetX);
    FitAxis(minZ, maxZ, m_fSizeY, m_fScaleZ, m_fOffsetZ);
    // ToMap reads the minimum, scale and offset members, so these conversions must follow FitAxis.
    for (MapPoint& p : m_trackPoints)
        p = ToMap(p.x, p.y);
    for (MapPoint& p : m_checkpoints)
        p = ToMap(p.x, p.y);
    m_start = ToMap(m_start.x, m_start.y);
    m_finish = ToMap(m_finish.x, m_finish.y);

    // Keeps the right edge at 0.95: a map 0.2 wide starts at 0.75.
    m_fLeft = 0.95f - m_fSizeX;
    m_fTop = 0.05f;
    const LevelDesc* desc = race.GetTrackDesc();
    m_bMirrorX = desc && desc->mirrorMapX;
    m_bMirrorY = desc && desc->mirrorMapY;
    if (settings.showMap) {
        m_pImage = AppFrame::GetTexture(desc ? desc->miniMapImage.CStr() : "");
        // The border is a share of the map's size. With border 0.1 and size 0.2, bx is 0.02, the
        // image is 0.24 wide from 0.71, and m_fLeft moves from 0.75 to 0.73, one border inside the
        // image.
        const float bx = (desc ? desc->fMiniMapBorderX : 0.0f) * m_fSizeX;
        const float by = (desc ? desc->fMiniMapBorderY : 0.0f) * m_fSizeY;
        m_fImageWidth = m_fSizeX + 2.0f * bx;
        m_fImageHeight = m_fSizeY + 2.0f * by;
        m_fImageX = 0.95f - m_fImageWidth;
        m_fImageY = 0.05f;
        m_fLeft -= bx;
        m_fTop += by;
    }
    m_bBuilt = true;
    return true;
}

MapPoint HudMap::ToMap(float x, float z) const
{
    return {m_fScaleX * (x - m_fMinX) + m_fOffsetX, m_fScaleZ * (z - m_fMinZ) + m_fOffsetZ};
}

// Mirrors within the box before moving: at size 0.2 a mirrored 0.05 becomes 0.15.
MapPoint HudMap::Show(const MapPoint& p) const
{
    return {m_fLeft + (m_bMirrorX ? m_fSizeX - p.x : p.x), m_fTop + (m_bMirrorY ? m_fSizeY - p.y : p.y)};
}

// Centres the dot's text sideways and raises it so that the point falls three quarters of the way
// down its height.
void HudMap::Dot(lrFont* font, const MapPoint& shown, uint32_t colour) const
{
    float w, h;
    HudTextExtent(font, ".", w, h);
    font->SetColour(colour);
    font->DrawString(shown.x - w / 2.0f, shown.y - 0.75f * h, ".");
}

// The image was fetched only if showMap was set during Build, so both calls should get the same
// settings. showMap and createMap govern the image and the lines; the dots need only a font.
void HudMap::Render(const HudRace& race, lrFont* font, const HudSettings& settings) const
{
    if (!m_bBuilt)
        return;
    if (settings.showMap)
        lrDrawHelp::DrawSprite(0, m_pImage, m_fImageX, m_fImageY, m_fImageWidth, m_fImageHeight, kWhite);
    if (settings.createMap && m_trackPoints.Size() > 1) {
        // The lines are drawn at once: what the batch holds (the map image) goes first, below them.
        lrDrawHelp::Flush();
        // One screen space for all of them: nothing in between moves the matrices or the viewport.
        const ScreenSpace saved = BeginScreenSpace();
        for (int i = 1; i < m_trackPoints.Size(); ++i) {
            DrawSegment(Show(m_trackPoints[i - 1]), Show(m_trackPoints[i]), kWhite);
        }
        EndScreenSpace(saved);
    }
    if (!font)
        return;
    font->SetScaleRelative(settings.fontSize, 800, 600);
    Dot(font, Show(m_start), settings.mapStartColour);
    Dot(font, Show(m_finish), settings.mapFinishColour);
    for (const MapPoint& p : m_checkpoints)
        Dot(font, Show(p), settings.mapCheckpointColour);
    // The last player first, so that the human (player 0) is on top.
    for (int i = race.GetPlayerCount() - 1; i >= 0; --i) {
        // Racers move, so their world points go through ToMap on each frame; the other points were
        // converted by Build.
        const HudRacer r = race.GetRacer(i);
        Dot(font, Show(ToMap(r.m_vTrackPoint.x, r.m_vTrackPoint.z)),
            r.m_bComputer ? settings.mapAIColour : settings.mapPlayerColour);
    }
}

} // namespace Kelvane_lib
