// The sky dome: its rings and bands, and its drawing centred on the camera on the recording device.
#include "lscenemeshshader.h"
#include "render_test_support.h"
#include "level/skydome.h"

#include "kelvane/scene/lscenemesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kelvane_lib;

namespace {

// Needs a dome that still has its mesh, so it must not be called after Release.
const lSceneMeshSurface& Surface(const SkyDome& dome) { return dome.GetMesh()->m_surfaceList[0]; }

TEST(SkyDome, RingsBandsAndCap)
{
    // A dome has rings + 1 rows of segments + 1 vertices, the extra column closing the seam: 25 *
    // 49 = 1225. The indices are 6 per segment for rings / 2 bands plus 3 per segment for the cap:
    // 12 * 6 * 48 + 3 * 48 = 3600. With one ring the halving gives no bands, and 3 segments leave
    // 9 cap indices.
    const struct {
        int segments, rings;
        int vertices, indices;
    } cases[] = {{48, 24, 1225, 3600}, {8, 5, 54, 120}, {3, 1, 8, 9}};
    for (const auto& c : cases) {
        SkyDome dome(c.segments, c.rings, 100.0f);
        const lSceneMeshSurface& s = Surface(dome);
        EXPECT_EQ(s.m_flags, lSceneMeshSurface::LMESH_SURFACE_TRILIST);
        ASSERT_NE(s.m_pMaterial, nullptr);
        EXPECT_EQ(s.m_vertices.Size(), c.vertices) << c.segments << " x " << c.rings;
        EXPECT_EQ(s.m_indices.Size(), c.indices) << c.segments << " x " << c.rings;
        // Only the rings down to one band below the horizon are used.
        const int lastUsed = (c.rings / 2 + 2) * (c.segments + 1) - 1;
        // For 48 by 24 the highest index allowed is 14 * 49 - 1 = 685, well below the 1225
        // vertices that exist; the lower rows are built but not drawn.
        for (uint16_t i : s.m_indices)
            ASSERT_LE(int(i), lastUsed);
    }
}

TEST(SkyDome, PoleHorizonAndSeam)
{
    const float R = 998.0f;
    SkyDome dome(48, 24, R);
    const lSceneMeshSurface& s = Surface(dome);
    const float kDeg10 = 0.17453292f;
    // Segment 0 does not lie on the z axis but is turned by 10 degrees: at the horizon x is about
    // -173.3 and z about 982.8. Segment 48 repeats that position with u = 1 instead of 0, so the
    // texture does not run backwards across the last segment.
    const struct {
        int ring, segment;
        float x, y, z, u, v;
    } cases[] = {
        {0, 0, 0.0f, R, 0.0f, 0.0f, 0.0f},
        {12, 0, -R * std::sin(kDeg10), 0.0f, R * std::cos(kDeg10), 0.0f, 0.5f},
        {12, 48, -R * std::sin(kDeg10), 0.0f, R * std::cos(kDeg10), 1.0f, 0.5f}, // the seam closes
        {12, 12, R * std::cos(kDeg10), 0.0f, R * std::sin(kDeg10), 0.25f, 0.5f},
        {24, 5, 0.0f, -R, 0.0f, 5.0f / 48.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // A row is 49 vertices long, so ring 12, segment 12 is vertex 600.
        const lSceneMeshVertex& v = s.m_vertices[c.ring * 49 + c.segment];
        // The allowed error grows with the number of steps from the start: about 0.05 at ring 12,
        // segment 12.
        const float tolerance = R * 2e-6f * float(c.segment + c.ring + 1);
        EXPECT_NEAR(v.m_position[0], c.x, tolerance) << c.ring << "/" << c.segment;
        EXPECT_NEAR(v.m_position[1], c.y, tolerance) << c.ring << "/" << c.segment;
        EXPECT_NEAR(v.m_position[2], c.z, tolerance) << c.ring << "/" << c.segment;
        EXPECT_NEAR(v.m_u, c.u, 1e-6f);
        EXPECT_NEAR(v.m_v, c.v, 1e-6f);
        EXPECT_EQ(v.m_colour[3], 1.0f);
        EXPECT_EQ(v.m_normal[1], 0.0f);
    }
    // The first band and the cap as listed.
    const uint16_t first[6] = {49, 50, 99, 49, 99, 98};
    // The first band joins rings 1 and 2 (rows starting at 49 and 98). Ring 0 is left to the cap,
    // since its vertices coincide at the pole and quads there would have empty halves.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.m_indices[i], first[i]);
    // The bands take 3456 indices. The cap follows, each triangle running from two neighbours on
    // ring 1 to the pole.
    const int cap = 12 * 6 * 48;
    EXPECT_EQ(s.m_indices[cap], 50);
    EXPECT_EQ(s.m_indices[cap + 1], 49);
    EXPECT_EQ(s.m_indices[cap + 2], 0);
}

TEST(SkyDome, ReleaseTwiceIsHarmless)
{
    SkyDome dome(48, 24, 10.0f);
    dome.Release();
    EXPECT_EQ(dome.GetMesh(), nullptr);
    dome.Release();
    // This test runs without the recording fixture, so Render has to cope with a released dome by
    // itself.
    dome.Render(RcPtr<lrTextureResourcePC>()); // nothing left to draw
    EXPECT_EQ(dome.GetMesh(), nullptr);
}

class SkyDraw : public render_test::RecordedSurface {
protected:
    // The world-view-projection the mesh shader was given for the last draw.
    std::vector<float> Wvp()
    {
        std::vector<float> out(16);
        // Four registers of four floats fill the 16 values. They stay on the device until
        // overwritten, so read them before the next draw.
        device->GetVertexShaderConstantF(lMeshRegisters::kWvp, out.data(), 4);
        return out;
    }
    void Camera(const lmMatrix4& cameraMatrix)
    {
        lmMatrix4 view, projection;
        lmMatrix4::InvertOrthonormal(view, cameraMatrix);
        lmMatrix4::Identity(projection);
        // Shrinks depth so that a point 500 ahead, the dome's radius in the test, maps to 0.5.
        projection[2][2] = 0.001f;
        lRender::SetMatrix(1, view);
        lRender::SetMatrix(2, projection);
    }
    static bool Same(const std::vector<float>& a, const std::vector<float>& b)
    {
        // Runs over the length of a, so b must be at least as long; both come from Wvp with 16
        // values.
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 1e-4f)
                return false;
        return true;
    }
};

TEST_F(SkyDraw, FollowsTheCameraAndTurnsWithTheView)
{
    SkyDome dome(48, 24, 500.0f);
    lmMatrix4 camera;
    lmMatrix4::Identity(camera);
    Camera(camera);
    lmMatrix4 before;
    lRender::GetMatrix(0, before);
    dome.Render(RcPtr<lrTextureResourcePC>());
    EXPECT_EQ(compat::d3d9::Calls().Count("DrawIndexedPrimitive"), 1);
    EXPECT_GE(compat::d3d9::Calls().Find("SetRenderState(14, 0)"), 0) << "no depth writes";
    // The matrix for a camera at the origin, the reference for the two draws below.
    const std::vector<float> still = Wvp();

    lmMatrix4 after;
    lRender::GetMatrix(0, after);
    // Compared exactly: a restored matrix has the same bits, while one moved there and back could
    // differ by rounding.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(after[r][c], before[r][c]) << "the world matrix is popped";

    // Row 3 holds the position. The dome is moved to the camera, so this offset and the view's
    // opposite one cancel and the matrix stays the same.
    camera[3][0] = 40, camera[3][1] = 7, camera[3][2] = -300;
    Camera(camera);
    dome.Render(RcPtr<lrTextureResourcePC>());
    EXPECT_TRUE(Same(Wvp(), still)) << "moving the camera moves the dome with it";

    lmMatrix4 turned;
    lmMatrix4::Identity(turned);
    turned.RotateEuler(lmVector3(0.0f, 0.7f, 0.0f));
    // The position differs as well, but the step before showed that it has no effect, so any
    // difference comes from the rotation.
    turned[3][0] = 40;
    Camera(turned);
    dome.Render(RcPtr<lrTextureResourcePC>());
    EXPECT_FALSE(Same(Wvp(), still)) << "turning the camera turns the view of the dome";

    const lSceneMeshMaterial* material = Surface(dome).m_pMaterial;
    EXPECT_TRUE(material->m_bWireframe && material->m_bFlag2);
    EXPECT_EQ(material->m_uBlendMode, 0u);
}

} // namespace
