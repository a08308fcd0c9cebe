/*
 * Checks how a level finds things: by name, by stretch of track, by view, and by the ground under
 * a point. The first tests run tables of cases through free functions and SetupFrustum; the later
 * ones write a level with a root box and two child boxes and query it after loading. For drawing,
 * ViewFrom turns an eye and a target into a view matrix, DrawVisible calls Drawn::Draw for the
 * meshes it accepts, and the recorded order is compared with the mesh tree. Drawing tests adjust
 * m_desc before they construct their Level from it.
 */
#include "leveltesting.h"
#include "tracktesting.h"

#include "tempdir.h"
#include "data/gamedata.h"

#include "kelvane/math/lmcamera.h"

#include <gtest/gtest.h>

namespace Kelvane_lib {
namespace {

// The view matrix of a camera at the eye looking at the target.
lmMatrix4 ViewFrom(const lmVector3& eye, const lmVector3& up, const lmVector3& target)
{
    // LookAt gives the camera's place in the world, and the view is its inverse, taking world
    // points into camera space. The short orthonormal inverse is enough because the placement only
    // rotates and moves, without scale.
    lmMatrix4 place, view;
    lmMatrix4::Identity(place);
    place.LookAt(eye, up, target);
    lmMatrix4::InvertOrthonormal(view, place);
    return view;
}

TEST(LevelNames, WildcardsAndExactNames)
{
    // Wildcards ignore case, a star may stand for nothing, and a question mark needs exactly one
    // character, so "a?b" refuses "ab". The last row has many stars and no b in the text: a
    // matcher that tried every split would take extremely long to say no.
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"road*", "ROAD01", true},  {"a?b", "ab", false},   {"*", "", true},       {"", "", true},
        {"", "a", false},           {"a?b", "aXb", true},   {"*wall*", "Big_Wall_2", true},
        {"wall", "walls", false},   {"w*l*l", "wXlYl", true}, {"?", "", false},
        {"a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    EXPECT_TRUE(NameEquals("tree", lString("tree")));
    // Unlike the wildcard match, exact names are case sensitive.
    EXPECT_FALSE(NameEquals("tree", lString("Tree")));
    EXPECT_FALSE(NameEquals("tree", lString("trees")));
}

TEST(LevelTrackWindow, LoopedWindowsAndBoxesSplitAtTheSeam)
{
    // A row without its own note: the window 900 to 990 against the box -50 to 20. On the loop the
    // box covers 950 to 1000 and 0 to 20, and the first part meets the window between 950 and 990.
    struct Case {
        float lo, hi, boxMin, boxMax;
        bool looped;
        bool overlap;
    } cases[] = {
        {-150, 250, 900, 950, true, true},  // camera at 50 on a 1000 m loop: [0,250] and [850,1000]
        {-150, 250, 400, 500, true, false},
        {-150, 250, 900, 950, false, false}, // an open track does not wrap
        {-150, 250, 100, 200, false, true},
        {800, 1200, 50, 150, true, true},    // past the end wraps to [0, 200]
        {800, 1200, 300, 400, true, false},
        {100, 300, -50, 20, true, false},    // a box range across the seam: [0,20] and [950,1000]
        {900, 990, -50, 20, true, true},
        {100, 300, 300, 400, false, true},   // touching counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackRangesOverlap(c.lo, c.hi, c.boxMin, c.boxMax, c.looped, 1000.0f), c.overlap)
            << c.lo << ".." << c.hi << " vs " << c.boxMin << ".." << c.boxMax;
}

TEST(LevelTrackWindow, TheFrustumComesFromTheViewAndProjection)
{
    Camera camera;
    // At 90 degrees the half width equals the distance, so the near plane at 2 has half width 2.
    // Far over near is 500 / 2 = 250.
    camera.SetPerspective(90.0f, 1.0f, 2.0f, 500.0f);
    const lmMatrix4 view = ViewFrom(lmVector3(10, 20, 30), lmVector3(0, 1, 0), lmVector3(10, 20, 100));
    const LevelFrustum f = Level::SetupFrustum(view, camera.m_mProjection);
    EXPECT_NEAR(f.nearDistance, 2.0f, 1e-4f);
    EXPECT_NEAR(f.farDistance, 500.0f, 0.05f);
    EXPECT_NEAR(f.farOverNear, 250.0f, 0.05f);
    EXPECT_NEAR(f.nearHalfWidth, 2.0f, 1e-4f);
    test::ExpectNear(f.position, {10, 20, 30}, 1e-4f);
    test::ExpectNear(f.forward, {0, 0, 1}, 1e-5f);
    // A point ahead is inside every plane; one behind is outside one of them.
    auto inside = [&](const lmVector3& p) {
        for (const lmVector4& plane : f.planes) {
            // The planes face inwards: a negative result is outside, and a point exactly on a
            // plane counts as inside.
            if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0f)
                return false;
        }
        return true;
    };
    // At z = 100 the depth is 70, so the view reaches 70 to each side: 40 aside is in, 190 aside
    // is out. The point at z = 600 is 570 deep, past the far plane.
    EXPECT_TRUE(inside({10, 20, 100}));
    EXPECT_TRUE(inside({50, 20, 100}));
    EXPECT_FALSE(inside({10, 20, 0}));
    EXPECT_FALSE(inside({200, 20, 100}));
    EXPECT_FALSE(inside({10, 20, 600}));
}

struct Drawn {
    std::vector<std::pair<lSceneMesh*, bool>> meshes;
    // Static, so it can be passed as a plain function pointer; the context pointer carries the
    // Drawn to fill. The mesh pointers still belong to the level.
    static void Draw(lSceneMesh* mesh, bool blended, void* context)
    {
        static_cast<Drawn*>(context)->meshes.emplace_back(mesh, blended);
    }
};

class LevelDrawing : public testing::Test {
protected:
    // Over the 1000 m circuit: box 1 near distance 900 to 950 with an opaque and a blended mesh,
    // box 2 near 400 to 500 with an opaque mesh, both under the root box 0.
    LevelDrawing()
    {
        GameData::SetRoot(m_dir.Path().c_str());
        auto splines = test::MakeSplines(test::Rectangle(0, 0, 300, 200), {}, {}, true);
        test::LevelFileSpec spec;
        // The spec only points at the splines, so they have to live until the file bytes are
        // written.
        spec.splines = splines.get();
        auto box = [](const lmVector3& centre, float lo, float hi, uint32_t firstOpaque, uint32_t opaque,
                      uint32_t blended) {
            LevelObbBox b = test::RootBox(opaque, blended);
            // The matrix takes world points into the box's own space. For a box without rotation
            // that is a shift by minus the centre: (0, 0, 100) becomes the origin of box 1.
            b.inverseMatrix[3][0] = -centre.x;
            b.inverseMatrix[3][1] = -centre.y;
            b.inverseMatrix[3][2] = -centre.z;
            b.halfExtents = lmVector3(5, 5, 5);
            b.firstOpaque = firstOpaque;
            b.trackMin = lo;
            b.trackMax = hi;
            return b;
        };
        // Each box names a run in the mesh lists: box 1 takes opaque mesh 0 and the blended one,
        // box 2 takes opaque mesh 1. The root's counts are the sums.
        spec.boxes = {test::RootBox(2, 1), box({0, 0, 100}, 900, 950, 0, 1, 1), box({150, 0, 100}, 400, 500, 1, 1, 0)};
        spec.boxes[0].childA = 1;
        spec.boxes[0].childB = 2;
        for (int i = 0; i < 3; ++i) {
            spec.opaque.push_back(test::MeshNode("m", lmVector3(0, 0, 0),
                                                 {test::QuadSurface({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, "m", "t")}));
        }
        spec.blended = {spec.opaque.back()};
        // The third node now belongs to the blended list; left in both, it would be written twice.
        spec.opaque.pop_back();
        const std::vector<uint8_t> bytes = test::WriteLevelFile(spec);
        m_dir.Write("draw.pc.trk", std::string(bytes.begin(), bytes.end()));
        // The file is found by this name under the root, so it must match the "draw" of
        // draw.pc.trk.
        m_desc.sectionName = "draw";
        m_desc.loopedTrack = true;
    }
    ~LevelDrawing() override { GameData::SetRoot(""); }

    // Seen from high above the track at distance 50, looking down over both boxes.
    Drawn DrawFromAbove(Level& level) { return DrawFrom(level, 120.0f, {50, 300, 0}, {0, 0, 1}, {50, 0, 0}); }
    static Drawn DrawFrom(Level& level, float fov, const lmVector3& eye, const lmVector3& up, const lmVector3& target)
    {
        Camera camera;
        camera.SetPerspective(fov, 1.0f, 1.0f, 2000.0f);
        Drawn drawn;
        level.DrawVisible(ViewFrom(eye, up, target), camera.m_mProjection, &Drawn::Draw, &drawn);
        return drawn;
    }

    TempDir m_dir;
    LevelDesc m_desc;
};

TEST_F(LevelDrawing, BoxesFarAlongTheTrackAreSkippedAndBlendedMeshesComeLast)
{
    Level level(&m_desc);
    ASSERT_TRUE(level.GetMeshTree());
    LevelMeshTree& tree = *level.GetMeshTree();
    // The second pass must give the same numbers: counters start afresh and no blended mesh is
    // left over from the draw before.
    for (int pass = 0; pass < 2; ++pass) {
        const Drawn drawn = DrawFromAbove(level);
        ASSERT_EQ(drawn.meshes.size(), 2u) << pass;
        EXPECT_EQ(drawn.meshes[0], std::make_pair(tree.opaqueMeshes[0], false));
        EXPECT_EQ(drawn.meshes[1], std::make_pair(tree.blendedMeshes[0], true));
        EXPECT_EQ(level.GetLeavesDrawn(), 1);
        // Two meshes were handed over, but these counters cover the opaque one alone: one quad, so
        // two triangles and four vertices.
        EXPECT_EQ(level.GetMeshesDrawn(), 1);
        EXPECT_EQ(level.GetTrianglesDrawn(), 2);
        EXPECT_EQ(level.GetVerticesDrawn(), 4);
        // The window runs from -250 to 350, which on the loop is 750 to 1000 and 0 to 350. Box 1
        // at 900 to 950 is inside; box 2 at 400 to 500 is not.
        EXPECT_NEAR(level.GetDrawnMin(), 50.0f - 300.0f, 1e-3f);
        EXPECT_NEAR(level.GetDrawnMax(), 50.0f + 300.0f, 1e-3f);
    }
}

TEST_F(LevelDrawing, WithoutTrackCullingEveryBoxInViewIsDrawn)
{
    m_desc.bNoTCull = true;
    Level level(&m_desc);
    const Drawn drawn = DrawFromAbove(level);
    ASSERT_EQ(drawn.meshes.size(), 3u);
    EXPECT_FALSE(drawn.meshes[0].second);
    EXPECT_FALSE(drawn.meshes[1].second);
    EXPECT_TRUE(drawn.meshes[2].second);
    EXPECT_EQ(level.GetLeavesDrawn(), 2);
}

TEST_F(LevelDrawing, BoxesOutsideTheViewAreSkipped)
{
    m_desc.bNoTCull = true;
    Level level(&m_desc);
    // The camera stands at z = 50 and looks toward -z while the boxes are at z = 100. With track
    // culling off, only the view test can reject them.
    const Drawn drawn = DrawFrom(level, 60.0f, {0, 10, 50}, {0, 1, 0}, {0, 10, -100}); // away from both boxes
    EXPECT_TRUE(drawn.meshes.empty());
    EXPECT_EQ(level.GetLeavesDrawn(), 0);
}

// The ground under a point is the first drawn surface a ray from just above it meets; the box tree
// leads there. Box 1 holds a grass field at height 0 with a road strip at 0.5 over part of it, box 2 a
// field far away.
TEST(LevelSurface, TheFirstSurfaceBelowThePointNamesTheGround)
{
    TempDir dir;
    test::LevelFileSpec spec;
    const auto box = [](float x, uint32_t first, uint32_t count) {
        LevelObbBox b = test::RootBox(count, 0);
        b.inverseMatrix[3][0] = -x;
        b.inverseMatrix[3][2] = -5.0f;
        // Centred on (x, 0, 5), so box 1 spans x from -1 to 11 and y from -2 to 2, enough to hold
        // both the grass and the road.
        b.halfExtents = lmVector3(6, 2, 6);
        b.firstOpaque = first;
        return b;
    };
    spec.boxes = {test::RootBox(3, 0), box(5, 0, 2), box(100, 2, 1)};
    spec.boxes[0].childA = 1;
    spec.boxes[0].childB = 2;
    const auto quad = [](const char* material, float x0, float x1, float y) {
        return test::MeshNode(material, lmVector3(0, 0, 0),
                              {test::QuadSurface({{x0, y, 0}, {x1, y, 0}, {x0, y, 10}, {x1, y, 10}}, material, "t")});
    };
    // The order matters: box 1 covers meshes 0 and 1, box 2 starts at mesh 2.
    spec.opaque = {quad("grass", 0, 10, 0), quad("road", 0, 4, 0.5f), quad("field", 95, 105, 0)};
    Level level(nullptr);
    ASSERT_TRUE(test::LoadLevel(level, dir, test::WriteLevelFile(spec)));
    GameData::SetRoot("");

    // At height 0.2 the point is above the grass but under the road at 0.5. The answer is still
    // the road, so the ray has to start at least 0.3 above the point.
    const struct {
        lmVector3 point;
        const char* ground; // null: none
    } cases[] = {
        {{2, 0.8f, 5}, "road"},   {{2, 0.2f, 5}, "road"}, // a wheel sunk a little into the road is on it
        {{7, 0.3f, 5}, "grass"},  {{100, 1, 5}, "field"},
        {{50, 1, 5}, nullptr},    // between the boxes
        {{2, 60, 5}, nullptr},    // the ground lies too far below
    };
    for (const auto& c : cases) {
        const lSceneMeshMaterial* material = level.GetSurfaceBelow(c.point);
        // Points without ground are finished here, before the material's name is read through the
        // pointer.
        if (!c.ground) {
            EXPECT_EQ(material, nullptr) << c.point.x << " " << c.point.y;
            continue;
        }
        ASSERT_NE(material, nullptr) << c.ground;
        EXPECT_STREQ(material->m_name.CStr(), c.ground);
    }
}

} // namespace
} // namespace Kelvane_lib
