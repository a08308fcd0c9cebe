// Meshes and a camera for the mesh drawing tests: quads and a cube built surface by surface, and an
// orthographic view from the origin along +z that maps x and y in -2..2 onto the whole surface.
#pragma once

#include "kelvane/render/lrender.h"
#include "kelvane/scene/lscenemesh.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace mesh_test {

using namespace Kelvane_lib;

inline lmMatrix4 Translation(float x, float y, float z)
{
    lmMatrix4 m;
    lmMatrix4::Identity(m);
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

inline lmMatrix4 RotationY(float radians)
{
    lmMatrix4 m;
    lmMatrix4::Identity(m);
    const float c = std::cos(radians), s = std::sin(radians);
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
    return m;
}

inline lmMatrix4 Product(const lmMatrix4& a, const lmMatrix4& b)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, a, b);
    return out;
}

// Camera at the origin looking along +z; depth 0..20 onto 0..1.
inline void SetCamera()
{
    lmMatrix4 view, projection;
    lmMatrix4::Identity(view);
    lmMatrix4::Identity(projection);
    projection[0][0] = 0.5f;
    projection[1][1] = 0.5f;
    projection[2][2] = 0.05f;
    lRender::SetMatrix(1, view);
    lRender::SetMatrix(2, projection);
    lRender::SetMatrix(0, view);
}

inline lSceneMeshVertex Vertex(float x, float y, float z, const float normal[3], const float colour[4], float u,
                               float v)
{
    lSceneMeshVertex out;
    out.m_position[0] = x, out.m_position[1] = y, out.m_position[2] = z;
    for (int i = 0; i < 3; ++i)
        out.m_normal[i] = normal[i];
    for (int i = 0; i < 4; ++i)
        out.m_colour[i] = colour[i];
    out.m_u = u;
    out.m_v = v;
    return out;
}

// Four corners in order top-left, top-right, bottom-right, bottom-left, as two triangles of a list.
inline void AddQuad(lSceneMeshSurface& s, const lSceneMeshVertex corners[4])
{
    const auto base = static_cast<uint16_t>(s.m_vertices.Size());
    for (int i = 0; i < 4; ++i)
        s.m_vertices.Append(corners[i]);
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (uint16_t i : order)
        s.m_indices.Append(static_cast<uint16_t>(base + i));
}

// A quad facing the camera from x0..x1, y1 (top)..y0 at depth z.
inline void AddFacingQuad(lSceneMeshSurface& s, float x0, float y0, float x1, float y1, float z,
                          const float colour[4])
{
    const float normal[3] = {0, 0, -1};
    const lSceneMeshVertex corners[4] = {
        Vertex(x0, y1, z, normal, colour, 0, 0), Vertex(x1, y1, z, normal, colour, 1, 0),
        Vertex(x1, y0, z, normal, colour, 1, 1), Vertex(x0, y0, z, normal, colour, 0, 1)};
    AddQuad(s, corners);
}

// A cube of side 2 round the origin, one quad per face with its normal, drawn without culling.
inline lSceneMeshSurface& AddCube(lSceneMesh& mesh, const float colour[4])
{
    lSceneMeshSurface& s = mesh.m_surfaceList[mesh.m_surfaceList.AddDefault()];
    s.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    s.m_uCullMode = lSceneMeshSurface::kCull_None;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            float n[3] = {0, 0, 0};
            n[axis] = sign;
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            lSceneMeshVertex corners[4];
            const float du[4] = {-1, 1, 1, -1}, dv[4] = {1, 1, -1, -1};
            for (int k = 0; k < 4; ++k) {
                float p[3];
                p[axis] = sign;
                p[a] = du[k];
                p[b] = dv[k];
                corners[k] = Vertex(p[0], p[1], p[2], n, colour, 0, 0);
            }
            AddQuad(s, corners);
        }
    }
    return s;
}

} // namespace mesh_test
