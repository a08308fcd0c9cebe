// The minimap: the track's centre line scaled into the map rectangle whatever its place in the world,
// the mirror flags, the track's own image with its border, and the dots of the lines and riders.
#include "hudtesting.h"
#include "tracktesting.h"

#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"

#include <algorithm>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Fixture that adds a centre line to the fake race. Track must run before Make, and the map under
// test belongs to the Hud that Make returns.
class HudMapTest : public HudTest {
protected:
    // A closed rectangle of centre line from (x0, z0) to (x1, z1).
    void Track(float x0, float z0, float x1, float z1)
    {
        // MakeSplines hands over sole ownership, which release passes to the shared pointer the
        // race keeps. Distance runs from (x0, z0) along z0 first: for (100, 0)-(300, 200), 200 is
        // (300, 0) and 400 is (300, 200).
        race.splines = lSharedPtr<TrackSplines>(MakeSplines(Rectangle(x0, z0, x1, z1), {}, {}, true).release());
    }
    static void Extent(const lArray<MapPoint>& points, float& minX, float& maxX, float& minY, float& maxY)
    {
        // The bounds start inside out, so the first point replaces all four; an empty list would
        // leave them that way.
        minX = minY = 1e9f;
        maxX = maxY = -1e9f;
        for (const MapPoint& p : points) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
};

// Three rectangles of the same 200 x 100 size at different places must give the same points. Each
// axis has its own scale: 200 units become 0.3 and 100 become 0.2, so the track's proportions are
// not kept.
TEST_F(HudMapTest, TheCentreLineFillsTheMapWhereverItLies)
{
    WriteHud("[default]\ncreateMap=true\nmapSizeX=0.3\nmapSizeY=0.2\nmapResolution=80\n");
    const struct {
        float x0, z0, x1, z1;
    } tracks[] = {{100, 0, 300, 100}, {-100, -50, 100, 50}, {-1000, 2000, -800, 2100}};
    std::vector<MapPoint> first;
    for (const auto& t : tracks) {
        Track(t.x0, t.z0, t.x1, t.z1);
        const HudMap& map = Make().GetMap();
        ASSERT_TRUE(map.IsBuilt());
        ASSERT_EQ(map.GetTrackPoints().Size(), 80);
        float minX, maxX, minY, maxY;
        Extent(map.GetTrackPoints(), minX, maxX, minY, maxY);
        const std::string what = std::to_string(t.x0) + ", " + std::to_string(t.z0);
        EXPECT_NEAR(minX, 0.0f, 1e-6f) << what;
        EXPECT_NEAR(maxX, 0.3f, 1e-6f) << what;
        EXPECT_NEAR(minY, 0.0f, 1e-6f) << what;
        EXPECT_NEAR(maxY, 0.2f, 1e-6f) << what;
        if (first.empty()) {
            // Copied rather than referenced, because the next Make replaces the Hud and destroys
            // the map these points live in.
            first.assign(map.GetTrackPoints().begin(), map.GetTrackPoints().end());
            continue;
        }
        for (int i = 0; i < 80; ++i) {
            EXPECT_NEAR(map.GetTrackPoints()[i].x, first[size_t(i)].x, 1e-4f) << what << " " << i;
            EXPECT_NEAR(map.GetTrackPoints()[i].y, first[size_t(i)].y, 1e-4f) << what << " " << i;
        }
    }
}

// Checks positions after Show has placed them on the screen. The map's sides default to 0.2 here,
// so it covers 0.75 to 0.95 across and 0.05 to 0.25 down. Without mirroring, x = 100 lands on the
// left edge and z = 0 on the top edge.
TEST_F(HudMapTest, LinesAndMirrorsPlaceThePointsOnTheScreen)
{
    WriteHud("[default]\ncreateMap=true\n");
    Track(100, 0, 300, 200);
    race.raceStart = 0.0f; // the corner at (100, 0)
    race.raceEnd = 200.0f; // the corner at (300, 0)
    // The two remaining corners, (300, 200) and (100, 200).
    race.checkpoints = {400.0f, 600.0f};
    const struct {
        bool mirrorX, mirrorY;
        MapPoint start, finish; // on the screen
    } cases[] = {
        {false, false, {0.75f, 0.05f}, {0.95f, 0.05f}},
        {true, false, {0.95f, 0.05f}, {0.75f, 0.05f}},
        {false, true, {0.75f, 0.25f}, {0.95f, 0.25f}},
    };
    for (const auto& c : cases) {
        race.desc->mirrorMapX = c.mirrorX;
        race.desc->mirrorMapY = c.mirrorY;
        // The mirror flags are set before this call, so each case gets a newly built map.
        const HudMap& map = Make().GetMap();
        const std::string what = std::string(c.mirrorX ? "x" : "") + (c.mirrorY ? "y" : "");
        EXPECT_NEAR(map.GetLeft(), 0.75f, 1e-6f);
        EXPECT_NEAR(map.GetTop(), 0.05f, 1e-6f);
        const MapPoint start = map.Show(map.GetStart()), finish = map.Show(map.GetFinish());
        // The tolerance is one hundredth of the map's 0.2 side, or 2 units of the 200-unit track.
        EXPECT_NEAR(start.x, c.start.x, 2e-3f) << what;
        EXPECT_NEAR(start.y, c.start.y, 2e-3f) << what;
        EXPECT_NEAR(finish.x, c.finish.x, 2e-3f) << what;
        EXPECT_NEAR(finish.y, c.finish.y, 2e-3f) << what;
        ASSERT_EQ(map.GetCheckpoints().Size(), 2);
        // This corner has the largest z, so it sits at the bottom, 0.25, and moves to the top,
        // 0.05, only when y is mirrored.
        EXPECT_NEAR(map.Show(map.GetCheckpoints()[0]).y, c.mirrorY ? 0.05f : 0.25f, 2e-3f) << what << ": (300, 200)";
    }
}

// The border is a fraction of the map's size, added on both sides: 0.1 of 0.2 is 0.02, giving a
// width of 0.24, and 0.5 of 0.3 is 0.15, giving a height of 0.6. The image keeps its right edge at
// 0.95 and its top at 0.05, so the border pushes the line inwards.
TEST_F(HudMapTest, TheTracksImageSitsInTheCornerWithItsBorder)
{
    WriteHud("[default]\nshowMap=true\nmapSizeX=0.2\nmapSizeY=0.3\n");
    Track(0, 0, 100, 100);
    race.desc->miniMapImage = "2d/maps/loop";
    race.desc->fMiniMapBorderX = 0.1f;
    race.desc->fMiniMapBorderY = 0.5f;
    const HudMap& map = Make().GetMap();
    EXPECT_NE(std::find(requestedTextures.begin(), requestedTextures.end(), "2d/maps/loop"), requestedTextures.end());
    // No texture was registered under this name, so the hook hands out the shared one, which is
    // enough for the image to be set.
    EXPECT_TRUE(map.GetImage());
    EXPECT_FLOAT_EQ(map.GetImageWidth(), 0.2f + 2 * 0.02f);
    EXPECT_FLOAT_EQ(map.GetImageHeight(), 0.3f + 2 * 0.15f);
    EXPECT_FLOAT_EQ(map.GetImageX(), 0.95f - 0.24f);
    EXPECT_FLOAT_EQ(map.GetImageY(), 0.05f);
    EXPECT_FLOAT_EQ(map.GetLeft(), 0.75f - 0.02f) << "the line inside the border";
    EXPECT_FLOAT_EQ(map.GetTop(), 0.05f + 0.15f);

    Begin();
    hud->Render();
    const std::vector<Quad> q = Drawn();
    ASSERT_FALSE(q.empty());
    EXPECT_NEAR(q[0].x0, 0.71f, 1e-5f) << "the image first, below the dots";
    EXPECT_NEAR(q[0].Width(), 0.24f, 1e-5f);
    EXPECT_NEAR(q[0].Height(), 0.6f, 1e-5f);
}

TEST_F(HudMapTest, DotsForTheLinesAndEveryRiderWithTheHumanOnTop)
{
    WriteHud("[default]\ncreateMap=true\nmapPlayerColourR=1\nmapAIColourR=2\n");
    // 200 units become 0.2 on each axis, so a rider's x of 100 is 0.1 from the map's left edge.
    Track(0, 0, 200, 200);
    race.raceStart = 0.0f;
    race.raceEnd = 200.0f;
    race.checkpoints = {400.0f};
    race.racers.resize(3);
    // Racer 0 is left as the human. The riders are drawn from the last index down, so his dot
    // comes last and covers the others.
    race.racers[1].m_bComputer = race.racers[2].m_bComputer = true;
    race.racers[0].m_vTrackPoint = lmVector3(100, 0, 200); // the map's bottom middle
    race.racers[1].m_vTrackPoint = lmVector3(0, 0, 0);
    race.racers[2].m_vTrackPoint = lmVector3(200, 0, 0);
    Make();
    Begin();
    hud->Render();
    const std::vector<Quad> q = Drawn();
    // The red bytes 01 and 02 come from the two colour keys above and tell the human's dot from
    // the computer riders'; green and blue keep their defaults.
    const uint32_t colours[] = {0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF023737, 0xFF023737, 0xFF01FFFF};
    ASSERT_EQ(q.size(), std::size(colours)) << "start, finish, a checkpoint, then the riders from the last";
    for (size_t i = 0; i < q.size(); ++i)
        EXPECT_EQ(q[i].colour, colours[i]) << i;
    const Quad& human = q.back();
    EXPECT_NEAR(human.CentreX(), 0.75f + 0.1f, 1e-3f) << "centred on its point";
    // The bottom of the map is at 0.25 and a line is 0.05 high, so the dot's top is at 0.25 -
    // 0.0375 = 0.2125.
    EXPECT_NEAR(human.y0, 0.05f + 0.2f - 0.75f * kGlyphH, 1e-3f) << "three quarters of a line above it";
}

// Track is not called, so the race's spline pointer stays null; both map switches are on to show
// that neither yields a map.
TEST_F(HudMapTest, ATrackWithoutACentreLineHasNoMap)
{
    WriteHud("[default]\ncreateMap=true\nshowMap=true\n");
    Make();
    EXPECT_FALSE(hud->GetMap().IsBuilt());
    EXPECT_NE(log.find("WARN    : Hud: the track has no centre line, no minimap"), std::string::npos) << log;
    Begin();
    hud->Render();
    EXPECT_TRUE(Drawn().empty());
}

} // namespace

namespace {

using HudScreenLines = HudMapTest;

TEST_F(HudScreenLines, ScreenSpaceMapsTheViewportsSurfacePointsToClipSpace)
{
    IDirect3DDevice9* device = lRender::GetDevice();
    ASSERT_NE(device, nullptr);
    D3DVIEWPORT9 vp{640, 320, 640, 320, 0.0f, 1.0f}; // the bottom-right quarter
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    lmMatrix4 view, projection;
    lmMatrix4::Identity(view);
    // The 5 here and the 3 below differ from identity, so the test can tell both that the matrices
    // were replaced and that they were restored.
    view[3][2] = 5.0f;
    lmMatrix4::Identity(projection);
    projection[0][0] = 3.0f;
    lRender::SetMatrix(1, view);
    lRender::SetMatrix(2, projection);

    const ScreenSpace saved = BeginScreenSpace();
    lmMatrix4 world, now;
    lRender::GetMatrix(0, world);
    EXPECT_FLOAT_EQ(world[0][0], 1.0f);
    // Surface y grows downwards and clip y upwards, hence the negated y.
    EXPECT_FLOAT_EQ(world[1][1], -1.0f);
    EXPECT_FLOAT_EQ(world[2][2], 1.0f);
    EXPECT_FLOAT_EQ(world[3][0], 0.0f);
    EXPECT_FLOAT_EQ(world[3][1], 0.0f);
    lRender::GetMatrix(1, now);
    EXPECT_EQ(now[3][2], 0.0f) << "view and projection are identity while drawing";
    lRender::GetMatrix(2, now);
    EXPECT_EQ(now[0][0], 1.0f);

    EndScreenSpace(saved);
    lRender::GetMatrix(1, now);
    EXPECT_EQ(now[3][2], 5.0f) << "the caller's matrices come back";
    lRender::GetMatrix(2, now);
    EXPECT_EQ(now[0][0], 3.0f);
}

// The line goes to the device as indexed draws, not through the quad batch, so the recorded calls
// are counted: 24 points give 23 segments.
TEST_F(HudScreenLines, TheTrackLineIsOneSegmentPerPairOfPoints)
{
    WriteHud("[default]\ncreateMap=true\nmapResolution=24\n");
    Track(0, 0, 100, 100);
    fontLoads = false; // nothing else is drawn
    Make();
    // Cleared after Make, so that only the calls of Render are counted.
    compat::d3d9::Calls().Clear();
    hud->Render();
    EXPECT_EQ(compat::d3d9::Calls().Count("DrawIndexedPrimitive"), 23) << "not closed back to the first point";
}

} // namespace
