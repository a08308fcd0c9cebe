// Debug lines: boxes, segments, wire spheres, axes and frustums, each drawn at once as a line list of
// standard vertices.
#include "kelvane/render/lrprimdraw.h"
#include "kelvane/render/lrender.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

using StandardVertex = lrStandardVertex;

// m4x4 reads the four registers c0 to c3, which is why the colour sits in c4. The output colour
// comes from that constant and not from the vertex, so SetLineColour has to run before a draw with
// this program.
const char kPrimVertexProgram[] =
    "vs.1.1\n\ndcl_position v0\n\nm4x4 oPos, v0, c0   ; transform vertices by view/projection matrix\nmov oD0, c4\n";
const char kPrimPixelProgram[] = "ps.1.1\nmov r0, v0\n";

// Corners numbered by bits: bit 0 max x, bit 1 max y, bit 2 max z.
const uint16_t kBoxEdges[24] = {0, 1, 1, 5, 5, 4, 4, 0, 3, 7, 7, 6, 6, 2, 2, 3, 0, 2, 4, 6, 7, 5, 1, 3};
// Corners numbered by bits: bit 0 far, bits 1 and 2 the two screen axes.
const uint16_t kFrustumEdges[24] = {0, 4, 4, 6, 6, 2, 2, 0, 5, 7, 7, 3, 3, 1, 1, 5, 0, 1, 2, 3, 7, 6, 4, 5};

// A line end with a fixed unit vector along Y after the position; the sphere's vertices carry
// their own position there instead.
StandardVertex Line(float x, float y, float z, uint32_t colour) { return {x, y, z, 0, 1, 0, colour, 0, 0}; }

// The wire sphere: 10 rings of 10 points between the poles, every point joined to its ring neighbours
// and to the points above and below it.
struct Sphere {
    // Point j of ring k is vertex 10 * k + j; 100 is the pole at +z and 101 the one at -z. The
    // constructor writes 102 vertices and 420 indices, so the two constants must not be smaller
    // than that.
    StandardVertex vertices[lrPrimDraw::kSphereVertexCount];
    uint16_t indices[lrPrimDraw::kSphereIndexCount];

    Sphere()
    {
        const float degrees = 3.14159265f / 180.0f;
        for (int k = 0; k < 10; ++k) {
            // The 180 degrees are split into 11 steps and the rings take the ten inner marks, from
            // about 16.4 to 163.6 degrees, so that no ring shrinks to a pole.
            const float polar = static_cast<float>(k + 1) * 180.0f / 11.0f * degrees;
            for (int j = 0; j < 10; ++j) {
                const float longitude = static_cast<float>(j) * 36.0f * degrees;
                const float x = std::sin(polar) * std::cos(longitude), y = std::sin(polar) * std::sin(longitude),
                            z = std::cos(polar);
                vertices[10 * k + j] = {x, y, z, x, y, z, 0xFFFFFFFF, 0, 0};
            }
        }
        vertices[100] = {0, 0, 1, 0, 0, 1, 0xFFFFFFFF, 0, 0};
        vertices[101] = {0, 0, -1, 0, 0, -1, 0xFFFFFFFF, 0, 0};
        int n = 0;
        auto pair = [&](int a, int b) {
            indices[n++] = static_cast<uint16_t>(a);
            indices[n++] = static_cast<uint16_t>(b);
        };
        for (int k = 0; k < 10; ++k)
            for (int j = 0; j < 10; ++j) {
                // The first ring joins the pole, the others the point ten places earlier. For k =
                // 3, j = 9 the pairs are 29-39 and 39-30, the modulo closing the ring.
                pair(k == 0 ? 100 : 10 * (k - 1) + j, 10 * k + j);
                pair(10 * k + j, 10 * k + (j + 1) % 10);
            }
        // Ring 9 is vertices 90 to 99; the loop above joined it only upwards.
        for (int j = 0; j < 10; ++j)
            pair(101, 90 + j);
    }
};

const Sphere& SphereTables()
{
    // Built at the first sphere drawn and shared from then on. The vertices can stay white because
    // the shader takes its colour from c4.
    static const Sphere sphere;
    return sphere;
}

// Vertex description, white texture on stages 0-3, streams and the line draw.
void DrawLines(const StandardVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount)
{
    lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
    for (int stage = 0; stage < 4; ++stage)
        lRender::SetTexture(stage, nullptr);
    // 36 is the size of one vertex in bytes, while the stride comes from sizeof; the two must
    // agree if the vertex layout changes.
    lRender::SetVertexStream({0, vertices, sizeof(StandardVertex), vertexCount * 36, nullptr});
    lRender::SetIndexStream({indices, 2, indexCount * 2, nullptr});
    // The count passed is that of indices, not of lines: 24 for the twelve edges of a box.
    lRender::Draw(kLineList, 0, indexCount, __FILE__, __func__, __LINE__);
}

// c4 as red, green, blue, alpha.
void SetLineColour(uint32_t colour)
{
    // The colour is packed as 0xAARRGGBB, so 0xFFFF0000 becomes (1, 0, 0, 1).
    const float rgba[4] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
                           static_cast<float>(colour >> 24) / 255.0f};
    lRender::SetVertexShaderConstants(4, rgba, 1);
}

// The axis is not normalised here, so its own length multiplies the distance.
lmVector3 Along(const lmVector3& from, const lmVector3& axis, float length)
{
    return lmVector3(from.x + axis.x * length, from.y + axis.y * length, from.z + axis.z * length);
}

} // namespace

bool PrimDrawShader::Select(lrRenderContext& context)
{
    // The programs are static, so the PrimDrawShader objects that the draw methods make on the
    // stack all share one pair, built at the first Select.
    static lrVertexShaderInline vertexProgram(kPrimVertexProgram);
    static lrPixelShaderInline pixelProgram(kPrimPixelProgram);
    lrRenderStateBlock block(true);
    block.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    block.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    block.SetRenderState(D3DRS_ZENABLE, TRUE);
    block.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    block.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    block.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // With no pixel shaders, stage 0 of the fixed pipeline passes the diffuse colour straight
    // through, which is what the pixel program does with v0.
    if (lRender::GetPixelShaderVersion() == 0) {
        block.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        block.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        block.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        block.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }
    return ApplyAndSelect(block, vertexProgram, pixelProgram, context);
}

// Each bit of the corner number picks min or max on one axis: corner 5 has max x, min y and max z.
// The edge table depends on this numbering.
void lrPrimDraw::DrawAABox(const lmAABox& box, uint32_t colour)
{
    StandardVertex corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Line(i & 1 ? box.m_vMax.x : box.m_vMin.x, i & 2 ? box.m_vMax.y : box.m_vMin.y,
                          i & 4 ? box.m_vMax.z : box.m_vMin.z, colour);
    PrimDrawShader shader;
    lRender::SetShader(&shader);
    SetLineColour(colour);
    DrawLines(corners, 8, kBoxEdges, 24);
}

void lrPrimDraw::DrawSeg(const lmVector3& from, const lmVector3& to, uint32_t colour)
{
    static const uint16_t indices[2] = {0, 1};
    const StandardVertex ends[2] = {Line(from.x, from.y, from.z, colour), Line(to.x, to.y, to.z, colour)};
    // No constant is set here as the other shapes do for PrimDrawShader; the colour travels only
    // in the two vertices.
    lRender::SetDefaultShader();
    DrawLines(ends, 2, indices, 2);
}

void lrPrimDraw::DrawSphereOutline(const lmVector3& centre, float radius, uint32_t colour)
{
    lmMatrix4 place;
    lmMatrix4::Identity(place);
    // The shared unit sphere is left alone and a matrix places it, with the radius on the diagonal
    // and the centre in row 3. For radius 2 and centre (5, 0, 0) the pole (0, 0, 1) lands at (5,
    // 0, 2).
    place[0][0] = place[1][1] = place[2][2] = radius;
    place[3][0] = centre.x;
    place[3][1] = centre.y;
    place[3][2] = centre.z;
    lRender::PushMatrix(place);
    {
        const Sphere& sphere = SphereTables();
        PrimDrawShader shader;
        lRender::SetShader(&shader);
        SetLineColour(colour);
        DrawLines(sphere.vertices, kSphereVertexCount, sphere.indices, kSphereIndexCount);
    }
    lRender::PopMatrix();
}

// Rows 0 to 2 of the frame are the axes and row 3 the origin; each axis becomes an arrow of three
// segments. With normalise each arrow has the given length, otherwise the frame's own scale shows
// in it.
void lrPrimDraw::DrawAxes(const lmMatrix4& frame, float length, bool normalise, bool handleMirroring)
{
    lmVector3 axes[3];
    for (int i = 0; i < 3; ++i)
        axes[i] = lmVector3(frame[i][0], frame[i][1], frame[i][2]);
    float scale[3] = {1, 1, 1};
    if (normalise) {
        for (int i = 0; i < 3; ++i) {
            // This length is divided out further down. The test is written as a negation because a
            // NaN compares false and so leaves as well. Nothing has been drawn yet at that point.
            scale[i] = std::sqrt(axes[i].LengthSquared());
            // A collapsed axis has no direction to show.
            if (!(scale[i] > 0.0f) || !std::isfinite(scale[i]))
                return;
        }
    }
    if (handleMirroring) {
        lmVector3 cross;
        // In a mirrored frame X cross Y points away from Z. Turning all three axes makes it
        // right-handed again: X, Y and -Z become -X, -Y and Z, whose cross product does point
        // along Z.
        axes[0].Cross(cross, axes[1]);
        if (cross.Dot(axes[2]) < 0.0f)
            for (float& s : scale)
                s = -s;
    }
    // Without normalise the divisor is 1 or -1, so this step leaves an axis as it is or just turns
    // it round.
    for (int i = 0; i < 3; ++i)
        lmVector3::Scale(axes[i], axes[i], 1.0f / scale[i]);
    const lmVector3 origin(frame[3][0], frame[3][1], frame[3][2]);
    const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i) {
        // The heads of Y and Z open along X, that of X along Y.
        const lmVector3& across = axes[i == 0 ? 1 : 0];
        const lmVector3 tip = Along(origin, axes[i], length);
        // The head runs from the tip to two points a fifth of the length back and a fifth to
        // either side: for unit axes and length 10, at 8 along the axis and 2 across.
        const lmVector3 back = Along(origin, axes[i], 0.8f * length);
        DrawSeg(origin, tip, colours[i]);
        DrawSeg(tip, Along(back, across, 0.2f * length), colours[i]);
        DrawSeg(tip, Along(back, across, -0.2f * length), colours[i]);
    }
}

// Finds the corners by taking those of the clip volume back through the inverse of view times
// projection. The camera's m_mView is inverted first to get the view used in that product.
void lrPrimDraw::DrawFrustum(const Camera& camera, uint32_t colour)
{
    lmMatrix4 view, viewProjection, inverse;
    lmMatrix4::InvertOrthonormal(view, camera.m_mView);
    lmMatrix4::Multiply(viewProjection, view, camera.m_mProjection);
    // A singular matrix has no view volume; its corners would all come out at the origin or at infinity.
    if (!viewProjection.Invert(inverse))
        return;
    StandardVertex corners[8];
    for (int i = 0; i < 8; ++i) {
        // Clip depth runs from 0 at the near plane to 1 at the far one, as in Direct3D, while the
        // other two axes run from -1 to 1. Corner 3 is therefore (1, -1, 1, 1), a far one.
        const lmVector4 clip(i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, i & 1 ? 1.0f : 0.0f, 1.0f);
        lmVector4 world;
        lmVector4::MulMatrix4(world, clip, inverse);
        // The divide by w needs a finite value other than zero. One bad corner gives up the whole
        // frustum, before any line is drawn.
        if (!(world.w != 0.0f) || !std::isfinite(world.w))
            return;
        corners[i] = Line(world.x / world.w, world.y / world.w, world.z / world.w, colour);
    }
    lRender::SetDefaultShader();
    DrawLines(corners, 8, kFrustumEdges, 24);
}

} // namespace Kelvane_lib
