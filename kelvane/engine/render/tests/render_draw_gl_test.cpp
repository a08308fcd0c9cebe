// The draw path of the render module on the GL device: a vertex-coloured triangle drawn with the default
// draw shader lands where its clip-space corners say, and moves with the world matrix.
#include "lrenderpc_state.h"
#include "render_test_support.h"

#include "compat/d3d9hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Kelvane_lib;
using namespace Kelvane_lib::lRenderPC_Private;
using render_test::GameDesc;

namespace {

using StandardVertex = lrStandardVertex;

class RenderDrawGL : public render_test::GLSurface<64, 64> {
protected:
    // One triangle over the top-left quarter in clip space, red, green and blue at its corners.
    void DrawTriangle()
    {
        static const StandardVertex vertices[] = {
            {-1.0f, 1.0f, 0.5f, 0, 0, 1, 0xFFFF0000, 0, 0},
            {0.0f, 1.0f, 0.5f, 0, 0, 1, 0xFF00FF00, 1, 0},
            {-1.0f, 0.0f, 0.5f, 0, 0, 1, 0xFF0000FF, 0, 1},
        };
        static const uint16_t indices[] = {0, 1, 2};
        lRender::SetDefaultShader();
        lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
        lRender::SetVertexStream({0, vertices, sizeof(StandardVertex), sizeof vertices, nullptr});
        lRender::SetIndexStream({indices, 2, sizeof indices, nullptr});
        lRender::Draw(kTriangleList, 0, 3, __FILE__, __func__, __LINE__);
    }
};

TEST_F(RenderDrawGL, ADefaultShaderTriangleLandsWhereItsCornersAre)
{
    lRender::BufferClear(0xFF000000);
    DrawTriangle();
    // Near each corner its own colour dominates; the rest of the surface keeps the clear colour.
    const D3DCOLOR nearRed = Pixel(1, 1), nearGreen = Pixel(29, 1), nearBlue = Pixel(1, 29);
    EXPECT_GT((nearRed >> 16) & 0xFF, 200u) << std::hex << nearRed;
    EXPECT_GT((nearGreen >> 8) & 0xFF, 200u) << std::hex << nearGreen;
    EXPECT_GT(nearBlue & 0xFF, 200u) << std::hex << nearBlue;
    EXPECT_TRUE(Near(Pixel(20, 20), 0xFF000000, 0)) << "beyond the long edge";
    EXPECT_TRUE(Near(Pixel(48, 48), 0xFF000000, 0));

    // A world matrix moving it by one clip-space unit right and down puts it in the bottom-right quarter.
    lmMatrix4 move;
    lmMatrix4::Identity(move);
    move[3][0] = 1.0f;
    move[3][1] = -1.0f;
    lRender::PushMatrix(move);
    lRender::BufferClear(0xFF000000);
    DrawTriangle();
    lRender::PopMatrix();
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFF000000, 0));
    EXPECT_GT((Pixel(33, 33) >> 16) & 0xFF, 200u);
    lRender::BufferSwap();
}

} // namespace
