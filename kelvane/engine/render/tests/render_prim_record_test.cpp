// Primitive drawing on the recording device: the lines each shape sends (read back from the dynamic
// buffers), the colour register, what is left current, and the shapes that have nothing to draw.
#include "render_test_support.h"

#include "kelvane/render/lrprimdraw.h"
#include "kelvane/render/lrprimdrawhook.h"
#include "kelvane/scene/lscenenodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::lRenderPC_Private;
using compat::d3d9::Calls;

namespace {

using StandardVertex = lrStandardVertex;

// The shapes are judged by the data they leave in the module's dynamic buffers and by the recorded
// calls. The buffers are read backwards from the current write position, so a test must fetch its
// data before anything else is drawn.
class PrimDraw : public render_test::RecordedSurface {
protected:
    // The last `count` items the draws put into a dynamic buffer.
    template <class T, class Buffer>
    static std::vector<T> Spooled(Buffer* buffer, uint32_t end, uint32_t count)
    {
        // Positions and sizes are in bytes, and end is one past the last byte written. The items
        // wanted are therefore the count * sizeof(T) bytes just before it, and T must be the type
        // the draw wrote.
        const auto size = static_cast<UINT>(count * sizeof(T));
        void* bytes = nullptr;
        EXPECT_EQ(buffer->Lock(end - size, size, &bytes, D3DLOCK_READONLY), D3D_OK);
        const T* items = static_cast<const T*>(bytes);
        // The items are copied out while the buffer is locked, since the pointer may not be used
        // after Unlock.
        std::vector<T> out(items, items + count);
        buffer->Unlock();
        return out;
    }
    static std::vector<StandardVertex> Vertices(uint32_t count)
    {
        lrRenderModule& m = Module();
        return Spooled<StandardVertex>(m.m_pDynamicVertexBuffer, m.m_uDynamicVertexPosition, count);
    }
    static std::vector<uint16_t> Indices(uint32_t count)
    {
        lrRenderModule& m = Module();
        return Spooled<uint16_t>(m.m_pDynamicIndexBuffer, m.m_uDynamicIndexPosition, count);
    }
    // This counts since the calls were last cleared, so within a test the numbers add up from one
    // shape to the next.
    static int Draws() { return Calls().Count("DrawIndexedPrimitive"); }
    // The vertex-constant shadow of register r.
    static std::vector<float> Register(int r)
    {
        // A register is four floats, so c4 starts at float 16.
        const float* v = &Module().m_VertexConstants.m_Values[r * 4];
        return {v[0], v[1], v[2], v[3]};
    }
};

TEST_F(PrimDraw, ABoxIsTwelveEdgesBetweenCornersOneBitApart)
{
    lrPrimDraw::DrawAABox(lmAABox(lmVector3(-1, -2, -3), lmVector3(1, 2, 3)), 0x80FF4000);
    ASSERT_EQ(Draws(), 1);
    // The arguments are Direct3D's: 2 is a line list, then base vertex, lowest index, 8 vertices,
    // first index and 12 lines.
    EXPECT_GE(Calls().Find("DrawIndexedPrimitive(2, 0, 0, 8, 0, 12)"), 0) << "a line list";
    const std::vector<StandardVertex> corners = Vertices(8);
    // The bits of the corner's number choose its side: 1 for x, 2 for y, 4 for z. Corner 5 is
    // therefore (1, -2, 3).
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i].x, i & 1 ? 1.0f : -1.0f);
        EXPECT_EQ(corners[i].y, i & 2 ? 2.0f : -2.0f);
        EXPECT_EQ(corners[i].z, i & 4 ? 3.0f : -3.0f);
    }
    const std::vector<uint16_t> edges = Indices(24);
    std::set<std::pair<int, int>> distinct;
    for (int e = 0; e < 12; ++e) {
        const int a = edges[2 * e], b = edges[2 * e + 1];
        // Corners that differ in a single bit differ along one axis, so the line is an edge and
        // not a diagonal.
        const int differ = a ^ b;
        EXPECT_TRUE(differ == 1 || differ == 2 || differ == 4) << a << "-" << b;
        // The smaller index goes first so that a line and its reverse count as one. A box has only
        // twelve edges, so twelve distinct pairs mean that none is missing.
        distinct.insert({std::min(a, b), std::max(a, b)});
    }
    EXPECT_EQ(distinct.size(), 12u);
    // 0x80FF4000 splits into alpha 128, red 255, green 64 and blue 0, each divided by 255.
    const std::vector<float> rgba = {1.0f, 64.0f / 255, 0.0f, 128.0f / 255};
    EXPECT_EQ(Register(4), rgba) << "c4 holds the colour as red, green, blue, alpha";
    EXPECT_EQ(lRender::GetShader(), lRender::GetDefaultShader());
    lrRenderContext& c = lRender::GetContext();
    // Stage 7 is the reference for the white texture, and the first four stages must hold that
    // same texture object.
    for (int stage = 0; stage < 4; ++stage)
        EXPECT_EQ(c.m_BoundTextures[stage].Get(), c.m_BoundTextures[7].Get()) << "white on stage " << stage;

    // A box of no size still draws its twelve lines, all of no length.
    lrPrimDraw::DrawAABox(lmAABox(lmVector3(5, 5, 5), lmVector3(5, 5, 5)), 0xFFFFFFFF);
    EXPECT_EQ(Draws(), 2);
    for (const StandardVertex& v : Vertices(8))
        EXPECT_EQ(v.x + v.y + v.z, 15.0f);
}

TEST_F(PrimDraw, TheSphereJoinsEveryRingPointToFourNeighboursAndEachPoleToItsRing)
{
    lrPrimDraw::DrawSphereOutline(lmVector3(0, 0, 0), 1.0f, 0xFFFFFFFF);
    ASSERT_EQ(Draws(), 1);
    // Ten rings of ten points and two poles make 102 vertices. The 210 lines are 100 along the
    // rings, 90 between neighbouring rings and 20 to the poles.
    EXPECT_GE(Calls().Find("DrawIndexedPrimitive(2, 0, 0, 102, 0, 210)"), 0);
    const std::vector<StandardVertex> vertices = Vertices(lrPrimDraw::kSphereVertexCount);
    const std::vector<uint16_t> indices = Indices(lrPrimDraw::kSphereIndexCount);
    for (int i = 0; i < lrPrimDraw::kSphereVertexCount; ++i) {
        const StandardVertex& v = vertices[i];
        EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f) << i;
        if (i < 100) {
            // Point i is on ring i / 10, and the rings divide the half circle from pole to pole
            // into eleven steps. Points 0 to 9 lie at pi / 11 from +z and points 90 to 99 at 10 *
            // pi / 11.
            EXPECT_NEAR(std::acos(v.z), (i / 10 + 1) * 3.14159265f / 11, 1e-4f) << "ring of " << i;
        }
    }
    EXPECT_EQ(vertices[100].z, 1.0f);
    EXPECT_EQ(vertices[101].z, -1.0f);
    std::vector<int> degree(lrPrimDraw::kSphereVertexCount, 0);
    std::set<std::pair<int, int>> distinct;
    for (int l = 0; l < lrPrimDraw::kSphereIndexCount / 2; ++l) {
        const int a = indices[2 * l], b = indices[2 * l + 1];
        ++degree[a];
        ++degree[b];
        distinct.insert({std::min(a, b), std::max(a, b)});
        // Every line is short: between neighbours on a ring or between rings.
        const float dx = vertices[a].x - vertices[b].x, dy = vertices[a].y - vertices[b].y,
                    dz = vertices[a].z - vertices[b].z;
        // The longest step is along a ring near the equator, about 0.61, or 0.37 squared. Skipping
        // a neighbour there would give about 1.35, so the limit catches wrongly joined points.
        EXPECT_LT(dx * dx + dy * dy + dz * dz, 0.4f) << a << "-" << b;
    }
    EXPECT_EQ(distinct.size(), 210u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(degree[i], 4) << i;
    // A ring point has two neighbours on its ring and one on either side, where a pole stands in
    // for the missing ring. Each pole meets the ten points of its nearest ring.
    EXPECT_EQ(degree[100], 10);
    EXPECT_EQ(degree[101], 10);
    const std::vector<uint16_t> start(indices.begin(), indices.begin() + 6);
    // This fixes the order in which the lines are written: pole to point 0, point 0 to point 1,
    // then pole to point 1.
    EXPECT_EQ(start, (std::vector<uint16_t>{100, 0, 0, 1, 100, 1}));
}

TEST_F(PrimDraw, TheSphereSitsInTheStackFrameAndLeavesItsWorld)
{
    lmMatrix4 elsewhere;
    lmMatrix4::Identity(elsewhere);
    // Row 3 holds the translation, so this frame is moved by 7 along x.
    elsewhere[3][0] = 7;
    lRender::SetMatrix(0, elsewhere);
    lrPrimDraw::DrawSphereOutline(lmVector3(1, 2, 3), 2.0f, 0xFFFFFFFF);
    lmMatrix4 world, identity;
    lmMatrix4::Identity(identity);
    lRender::GetMatrix(0, world);
    // The world set by SetMatrix above does not come back after the draw; what remains is the top
    // of the matrix stack. Code that sets a world directly has to set it again after drawing a
    // sphere.
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0) << "an empty stack leaves identity";

    // In a frame on the stack the sphere is placed in that frame, which is the world again after.
    lRender::PushMatrixAbsolute(elsewhere);
    lrPrimDraw::DrawSphereOutline(lmVector3(1, 2, 3), 2.0f, 0xFFFFFFFF);
    lRender::GetMatrix(0, world);
    EXPECT_EQ(std::memcmp(&world, &elsewhere, sizeof world), 0);
    // c0-c3 held the transposed world of the draw: translation 1 + 7 in the last column of row 0.
    EXPECT_EQ(Register(0)[3], 8.0f);
    // The radius arrives as the scale of the world matrix, so the sphere's vertices themselves
    // stay on the unit sphere.
    EXPECT_EQ(Register(0)[0], 2.0f);
    // The push is undone so that the stack is as empty at the end as it was at the start.
    lRender::PopMatrix();
}

TEST_F(PrimDraw, AxesPointAlongTheFrameOrAgainstAMirroredOne)
{
    // The rows are the frame's axes. With normalise set, rows of length 3 still give arrows of
    // length 2 instead of 6. With mirroring set, a frame whose first row is negated has all three
    // arrows turned round: x becomes (2, 0, 0), y (0, -2, 0) and z (0, 0, -2).
    struct Case {
        float rows[3][3];
        bool normalise, mirroring;
        float x[3], y[3], z[3]; // the arrow tips from the origin (1, 2, 3), length 2
    };
    const Case cases[] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, false, false, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
        {{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}, false, false, {6, 0, 0}, {0, 6, 0}, {0, 0, 6}}, // scales with the frame
        {{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}, true, false, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true, true, {2, 0, 0}, {0, -2, 0}, {0, 0, -2}},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true, false, {-2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        lmMatrix4 frame;
        lmMatrix4::Identity(frame);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                frame[i][j] = c.rows[i][j];
        frame[3][0] = 1;
        frame[3][1] = 2;
        frame[3][2] = 3;
        // The log is cleared for each frame so that nine draws are expected each time and not a
        // growing total.
        Calls().Clear();
        lrPrimDraw::DrawAxes(frame, 2.0f, c.normalise, c.mirroring);
        ASSERT_EQ(Draws(), 9) << "three lines an arrow";
        // Each arrow has six vertices, two for each of its three lines. The shaft runs from the
        // first to the second, and the third begins the head.
        const std::vector<StandardVertex> v = Vertices(18);
        const float* tips[3] = {c.x, c.y, c.z};
        const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        for (int axis = 0; axis < 3; ++axis) {
            const StandardVertex& origin = v[6 * axis];
            const StandardVertex& tip = v[6 * axis + 1];
            EXPECT_EQ(origin.x, 1.0f);
            EXPECT_NEAR(tip.x - 1, tips[axis][0], 1e-5f) << "axis " << axis;
            EXPECT_NEAR(tip.y - 2, tips[axis][1], 1e-5f) << "axis " << axis;
            EXPECT_NEAR(tip.z - 3, tips[axis][2], 1e-5f) << "axis " << axis;
            EXPECT_EQ(tip.colour, colours[axis]);
            EXPECT_EQ(v[6 * axis + 2].x, tip.x) << "the head starts at the tip";
        }
    }
}

TEST_F(PrimDraw, ShapesWithNothingToShowDrawNothing)
{
    lmMatrix4 collapsed;
    lmMatrix4::Identity(collapsed);
    // Only the y row becomes zero, yet no arrow at all may be drawn, not even the two with a good
    // direction.
    collapsed[1][1] = 0;
    lrPrimDraw::DrawAxes(collapsed, 1.0f, true, true);
    EXPECT_EQ(Draws(), 0) << "a row of no length has no direction";

    Camera camera;
    lmMatrix4::Identity(camera.m_mView);
    // A matrix of zeros has no inverse, so no corners can be worked out from it.
    std::memset(&camera.m_mProjection, 0, sizeof camera.m_mProjection);
    lrPrimDraw::DrawFrustum(camera, 0xFFFFFFFF);
    EXPECT_EQ(Draws(), 0) << "a singular projection has no view volume";
}

TEST_F(PrimDraw, AFrustumRunsFromTheNearToTheFarPlane)
{
    Camera camera;
    lmMatrix4::Identity(camera.m_mView);
    camera.m_mView[3][0] = 10; // the camera stands at x = 10 looking down +z
    // With a 90-degree angle and an aspect of 1, half the width at a given depth equals the depth,
    // because tan 45 is 1.
    camera.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    lrPrimDraw::DrawFrustum(camera, 0xFF00FF00);
    ASSERT_EQ(Draws(), 1);
    EXPECT_GE(Calls().Find("DrawIndexedPrimitive(2, 0, 0, 8, 0, 12)"), 0);
    const std::vector<StandardVertex> corners = Vertices(8);
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the corner's number selects the plane: even corners are at depth 1 and odd ones
        // at depth 100.
        const float depth = i & 1 ? 100.0f : 1.0f; // a 90-degree cone is as wide as it is deep
        // The tolerance grows with the depth, 0.0001 at the near plane and 0.01 at the far one, as
        // the rounding error does.
        EXPECT_NEAR(corners[i].z, depth, depth * 1e-4f) << i;
        // The camera's own position, x = 10, is taken off first, so the corners must already be in
        // world space.
        EXPECT_NEAR(std::fabs(corners[i].x - 10), depth, depth * 1e-4f) << i;
        EXPECT_NEAR(std::fabs(corners[i].y), depth, depth * 1e-4f) << i;
        EXPECT_EQ(corners[i].colour, 0xFF00FF00u);
    }
    const std::vector<uint16_t> edges = Indices(24);
    for (int e = 0; e < 12; ++e) {
        const int differ = edges[2 * e] ^ edges[2 * e + 1];
        EXPECT_TRUE(differ == 1 || differ == 2 || differ == 4) << e;
    }
}

TEST_F(PrimDraw, SceneNodesDrawThroughTheHook)
{
    lrPrimDrawHook hook;
    lSceneDebugDraw::Set(&hook);
    lSceneCamera camera;
    camera.Draw();
    EXPECT_EQ(Draws(), 1 + 9 + 1) << "sphere, axes, frustum";
    lmMatrix4 world, identity;
    lmMatrix4::Identity(identity);
    lRender::GetMatrix(0, world);
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0);
    // The hook is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    lSceneDebugDraw::Set(nullptr);
}

} // namespace
