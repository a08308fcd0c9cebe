// Drawing a level on the recording device: the sky first, the opaque meshes, then the blended ones
// without depth writes, and the caller's options as they were.
#include "leveltesting.h"
#include "render_test_support.h"

#include "tempdir.h"

#include "kelvane/math/lmcamera.h"
#include "kelvane/scene/lscenemeshrender.h"

#include <gtest/gtest.h>

namespace Kelvane_lib {
namespace {

using compat::d3d9::Calls;

class LevelRender : public render_test::RecordedSurface {
protected:
    void SetUp() override
    {
        RecordedSurface::SetUp();
        test::LevelFileSpec spec;
        spec.boxes = {test::RootBox(1, 1)};
        spec.boxes[0].halfExtents = lmVector3(50, 50, 50);
        for (int i = 0; i < 2; ++i) {
            spec.opaque.push_back(test::MeshNode(
                "m", lmVector3(0, 0, 0), {test::QuadSurface({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, "m", "t")}));
        }
        spec.blended = {spec.opaque.back()};
        spec.opaque.pop_back();
        ASSERT_TRUE(test::LoadLevel(level, dir, test::WriteLevelFile(spec)));

        Camera camera;
        camera.SetPerspective(90.0f, 1.0f, 1.0f, 2000.0f);
        lmMatrix4 place, view;
        lmMatrix4::Identity(place);
        place.LookAt(lmVector3(0, 30, -30), lmVector3(0, 1, 0), lmVector3(0, 0, 0));
        lmMatrix4::InvertOrthonormal(view, place);
        lRender::SetMatrix(1, view);
        lRender::SetMatrix(2, camera.m_mProjection);
        Calls().Clear();
    }

    // Indices of the draw calls and of the depth-write switches in the call log.
    std::vector<int> Lines(const std::string& prefix) const
    {
        std::vector<int> out;
        for (int i = 0; i < int(Calls().lines.size()); ++i)
            if (Calls().lines[i].compare(0, prefix.size(), prefix) == 0)
                out.push_back(i);
        return out;
    }

    TempDir dir;
    Level level{nullptr};
};

TEST_F(LevelRender, SkyThenOpaqueThenBlendedWithoutDepthWrites)
{
    ASSERT_NE(level.GetSkyDome(), nullptr);
    lSceneMeshRenderOptions options;
    options.m_uFlags = 0x220013;
    options.m_uReserved = 1;
    for (int pass = 0; pass < 2; ++pass) {
        Calls().Clear();
        level.Render(options);
        const std::vector<int> draws = Lines("DrawIndexedPrimitive(");
        ASSERT_EQ(draws.size(), 3u) << "pass " << pass << ": nothing stays deferred";
        EXPECT_EQ(Calls().lines[draws[0]].rfind("DrawIndexedPrimitive(4, 0, 0, 1225, ", 0), 0u) << "the sky first";
        EXPECT_EQ(level.GetTrianglesDrawn(), 2);
        // Depth writes come back on for the opaque mesh and go off again for the blended one.
        auto between = [&](const char* line, int a, int b) {
            const int i = Calls().Find(line, draws[a]);
            return i > draws[a] && i < draws[b];
        };
        EXPECT_TRUE(between("SetRenderState(14, 1)", 0, 1)) << pass;
        EXPECT_TRUE(between("SetRenderState(14, 0)", 1, 2)) << pass;
        EXPECT_EQ(options.m_uFlags, 0x220013u);
        EXPECT_EQ(options.m_uReserved, 0u);
    }
}

} // namespace
} // namespace Kelvane_lib
