/*
 * Makes matrices, triangle meshes and materials for scene surfaces. A MeshBuilder collects
 * vertices and indices: the shape methods compute corners and normals, AddVertex maps texture
 * coordinates into the current rectangle, AddVertexRaw applies the current transform and colour,
 * and AddTriangle settles the winding. Build then copies the lists into a surface. Transform,
 * colour and rectangle are read as each vertex is added, so they must be set before the shape they
 * are meant for and do not alter earlier vertices.
 */
#include "mesh.h"

#include <cmath>
#include <stdexcept>

namespace databuild {

using namespace Kelvane_lib;

lmMatrix4 MeshBuilder::Identity()
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    return M;
}

lmMatrix4 Translation(float x, float y, float z)
{
    lmMatrix4 M = MeshBuilder::Identity();
    M[3][0] = x;
    M[3][1] = y;
    M[3][2] = z;
    return M;
}

lmMatrix4 Translation(const lmVector3& t) { return Translation(t.x, t.y, t.z); }

lmMatrix4 RotationX(float angle) { return Rotation(angle, 0.0f, 0.0f); }
lmMatrix4 RotationY(float angle) { return Rotation(0.0f, angle, 0.0f); }
lmMatrix4 RotationZ(float angle) { return Rotation(0.0f, 0.0f, angle); }

lmMatrix4 Rotation(float x, float y, float z)
{
    lmMatrix4 M = MeshBuilder::Identity();
    M.RotateEuler(lmVector3(x, y, z));
    return M;
}

lmMatrix4 Frame(const lmVector3& forward, const lmVector3& origin)
{
    // Up must not be parallel to forward. Past 0.9 in y, about 64 degrees from level, z takes over
    // as up: forward (0, -1, 0) uses (0, 0, 1).
    const lmVector3 up = std::fabs(Normalised(forward).y) > 0.9f ? lmVector3(0, 0, 1) : lmVector3(0, 1, 0);
    lmMatrix4 M;
    M.SetLookDirection(up, forward);
    M[3][0] = origin.x;
    M[3][1] = origin.y;
    M[3][2] = origin.z;
    return M;
}

lmMatrix4 operator*(const lmMatrix4& a, const lmMatrix4& b)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, a, b);
    return out;
}

lmVector3 TransformPoint(const lmVector3& p, const lmMatrix4& M)
{
    lmVector3 out;
    lmMatrix4::TransformPoint(out, p, M);
    return out;
}

lmVector3 TransformDirection(const lmVector3& d, const lmMatrix4& M)
{
    lmVector3 out;
    d.MulMatrix3(out, M);
    return out;
}

lmVector3 Normalised(const lmVector3& v)
{
    lmVector3 out = v;
    out.Normalise();
    return out;
}

uint16_t MeshBuilder::AddVertex(const lmVector3& position, const lmVector3& normal, float u, float v)
{
    // Takes u and v from 0 to 1 inside the current rectangle: with u0 = 0.25 and u1 = 0.5, u = 0.5
    // becomes 0.375.
    return AddVertexRaw(position, normal, m_uv.u0 + (m_uv.u1 - m_uv.u0) * u, m_uv.v0 + (m_uv.v1 - m_uv.v0) * v);
}

uint16_t MeshBuilder::AddVertexRaw(const lmVector3& position, const lmVector3& normal, float u, float v)
{
    // Indices are 16 bits wide, hence the limit. The test comes before the push, so a failed call
    // leaves the lists unchanged.
    if (m_vertices.size() >= size_t(kMaxVertices))
        throw std::runtime_error("a mesh surface is over 65535 vertices");
    const lmVector3 p = TransformPoint(position, m_transform);
    const lmVector3 n = Normalised(TransformDirection(normal, m_transform));
    lSceneMeshVertex vertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {m_colour.r, m_colour.g, m_colour.b, m_colour.a}, u, v};
    m_vertices.push_back(vertex);
    return uint16_t(m_vertices.size() - 1);
}

void MeshBuilder::AddTriangle(uint16_t a, uint16_t b, uint16_t c)
{
    auto pos = [&](uint16_t i) {
        const float* p = m_vertices[i].m_position;
        return lmVector3(p[0], p[1], p[2]);
    };
    auto nrm = [&](uint16_t i) {
        const float* n = m_vertices[i].m_normal;
        return lmVector3(n[0], n[1], n[2]);
    };
    const lmVector3 face = Cross(pos(b) - pos(a), pos(c) - pos(a));
    // The length of the cross product is twice the area, so this drops triangles with almost no
    // area, as at a sphere's poles or the centre of a cylinder cap. Their vertices stay in the
    // list.
    if (face.LengthSquared() < 1e-14f)
        return;
    const lmVector3 mean = nrm(a) + nrm(b) + nrm(c);
    // The normals decide the winding, so callers may give corners in either direction. For
    // (0,0,0), (1,0,0), (0,0,1) the cross product is (0,-1,0); with normals pointing up the dot
    // product is negative and b and c are swapped.
    if (face.Dot(mean) < 0.0f)
        std::swap(b, c);
    m_indices.insert(m_indices.end(), {a, b, c});
}

void MeshBuilder::AddQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void MeshBuilder::Box(const lmVector3& lo, const lmVector3& hi)
{
    // Each face: normal, and its four corners picked from lo/hi by bit masks (x = 1, y = 2, z = 4).
    struct Face {
        lmVector3 normal;
        int corners[4];
    };
    static const Face faces[6] = {
        {{1, 0, 0}, {1, 3, 7, 5}},  {{-1, 0, 0}, {0, 4, 6, 2}}, {{0, 1, 0}, {2, 6, 7, 3}},
        {{0, -1, 0}, {0, 1, 5, 4}}, {{0, 0, 1}, {4, 5, 7, 6}},  {{0, 0, -1}, {0, 2, 3, 1}},
    };
    static const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Face& f : faces) {
        // Four vertices of its own for each face, 24 in all, since neighbouring faces differ in
        // normal.
        uint16_t ids[4];
        for (int k = 0; k < 4; ++k) {
            const int m = f.corners[k];
            // Corner 5 is 1 + 4, so it takes x and z from hi and y from lo.
            const lmVector3 p(m & 1 ? hi.x : lo.x, m & 2 ? hi.y : lo.y, m & 4 ? hi.z : lo.z);
            ids[k] = AddVertex(p, f.normal, uv[k][0], uv[k][1]);
        }
        AddQuad(ids[0], ids[1], ids[2], ids[3]);
    }
}

void MeshBuilder::Lathe(const std::vector<std::pair<float, float>>& profile, int sides, float angle0, float angle1)
{
    float total = 0.0f;
    for (size_t i = 1; i < profile.size(); ++i)
        total += std::hypot(profile[i].first - profile[i - 1].first, profile[i].second - profile[i - 1].second);
    float along = 0.0f;
    for (size_t i = 1; i < profile.size(); ++i) {
        const auto [r0, y0] = profile[i - 1];
        const auto [r1, y1] = profile[i];
        const float length = std::hypot(r1 - r0, y1 - y0);
        // Skips repeated points, which have no direction. It also prevents a division by a total
        // of 0, as then every segment has length 0.
        if (length <= 0.0f)
            continue;
        // The segment turned by a quarter: going up at a constant radius gives nr = 1, pointing
        // outward. A profile must therefore run from bottom to top along the outside, or the
        // surface faces inward.
        const float nr = (y1 - y0) / length, ny = -(r1 - r0) / length;
        const float v0 = 1.0f - along / total, v1 = 1.0f - (along + length) / total;
        along += length;
        std::vector<uint16_t> ring0, ring1;
        // One more vertex than sides: after a full turn the last lies on the first but has u = 1
        // instead of 0.
        for (int s = 0; s <= sides; ++s) {
            const float t = float(s) / float(sides);
            const float a = angle0 + (angle1 - angle0) * t;
            const float c = std::cos(a), sn = std::sin(a);
            const lmVector3 n(nr * c, ny, nr * sn);
            ring0.push_back(AddVertex({r0 * c, y0, r0 * sn}, n, t, v0));
            ring1.push_back(AddVertex({r1 * c, y1, r1 * sn}, n, t, v1));
        }
        for (int s = 0; s < sides; ++s)
            AddQuad(ring0[s], ring0[s + 1], ring1[s + 1], ring1[s]);
    }
}

void MeshBuilder::Cylinder(float radius, float height, int sides)
{
    const float h = height * 0.5f;
    // Bottom cap, wall and top cap in one profile centred on the origin. With radius 1 and height
    // 2 the profile length is 4 and the wall runs from v = 0.75 to 0.25.
    Lathe({{0.0f, -h}, {radius, -h}, {radius, h}, {0.0f, h}}, sides);
}

void MeshBuilder::Sphere(float radius, int sides, int rings)
{
    std::vector<std::vector<uint16_t>> grid(size_t(rings + 1));
    for (int r = 0; r <= rings; ++r) {
        const float phi = -1.5707963f + 3.1415927f * float(r) / float(rings);
        for (int s = 0; s <= sides; ++s) {
            const float theta = 6.2831853f * float(s) / float(sides);
            const lmVector3 n(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
            grid[size_t(r)].push_back(AddVertex(n * radius, n, float(s) / float(sides), 1.0f - float(r) / float(rings)));
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s)
            AddQuad(grid[r][s], grid[r][s + 1], grid[r + 1][s + 1], grid[r + 1][s]);
}

void MeshBuilder::Torus(float R, float r, int sides, int tubeSides, float angle0, float angle1)
{
    std::vector<std::vector<uint16_t>> grid(size_t(sides + 1));
    for (int s = 0; s <= sides; ++s) {
        const float theta = angle0 + (angle1 - angle0) * float(s) / float(sides);
        for (int t = 0; t <= tubeSides; ++t) {
            const float phi = 6.2831853f * float(t) / float(tubeSides);
            const lmVector3 n(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
            // The tube's centre line lies in the plane y = 0. An arc shorter than a full turn
            // stays open at its ends.
            const lmVector3 centre(R * std::cos(theta), 0.0f, R * std::sin(theta));
            grid[size_t(s)].push_back(
                AddVertex(centre + n * r, n, float(s) / float(sides), float(t) / float(tubeSides)));
        }
    }
    for (int s = 0; s < sides; ++s)
        for (int t = 0; t < tubeSides; ++t)
            AddQuad(grid[s][t], grid[s + 1][t], grid[s + 1][t + 1], grid[s][t + 1]);
}

lSceneMeshSurface MeshBuilder::Build(lSceneMeshMaterial* material) const
{
    lSceneMeshSurface surface;
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    // Depends on AddTriangle having wound the triangles by their normals.
    surface.m_uCullMode = lSceneMeshSurface::kCull_CounterClockwise;
    for (const lSceneMeshVertex& v : m_vertices)
        surface.m_vertices.Append(v);
    for (uint16_t i : m_indices)
        surface.m_indices.Append(i);
    surface.m_pMaterial = material;
    return surface;
}

lSceneMeshMaterial* MakeMaterial(const MaterialSpec& spec)
{
    // Allocated here and not freed here; the caller takes it over.
    auto* material = new lSceneMeshMaterial;
    material->m_name = spec.name.c_str();
    lSceneMeshMaterial::Layer& base = material->m_layers[lSceneMeshMaterial::kBaseLayer];
    base.m_name = spec.texture.c_str();
    base.m_bWrapU = spec.wrapU;
    base.m_bWrapV = spec.wrapV;
    auto put = [](float* out, const Colour& c) {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    };
    put(material->m_diffuse, spec.diffuse);
    put(material->m_ambient, spec.ambient);
    put(material->m_specular, spec.specular);
    material->m_fPower = spec.power;
    return material;
}

} // namespace databuild
