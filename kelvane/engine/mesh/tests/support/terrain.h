// Generated collision meshes for the mesh tests, fuzz seeds and the benchmark: a rolling height field over
// a square grid, cut into strips of sub-meshes (every second one stored with the flip byte and its
// indices reversed, so all triangles still face up), reproducible from a seed on any machine.
#pragma once

#include "kelvane/mesh/lmeshgeom.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Kelvane_lib::test {

// A small generator whose numbers do not depend on the standard library.
class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [lo, hi).
    float Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() >> 40) * 0x1p-24f; }
    int Below(int n) { return int(Next() % uint64_t(n)); }
    // A unit vector, uniform on the sphere.
    lmVector3 Direction()
    {
        for (;;) {
            const lmVector3 v(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
            const float l2 = v.LengthSquared();
            if (l2 > 0.01f && l2 <= 1) {
                const float s = 1 / std::sqrt(l2);
                return lmVector3(v.x * s, v.y * s, v.z * s);
            }
        }
    }
    // A random rotation in the upper 3x3 and the translation in row 3.
    lmMatrix4 Pose(const lmVector3& position)
    {
        const lmVector3 x = Direction();
        lmVector3 y = Direction(), z;
        y = lmVector3(y.x - x.x * x.Dot(y), y.y - x.y * x.Dot(y), y.z - x.z * x.Dot(y));
        y.Normalise();
        x.Cross(z, y);
        lmMatrix4 M;
        lmMatrix4::Identity(M);
        const lmVector3 rows[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            M[i][0] = rows[i].x;
            M[i][1] = rows[i].y;
            M[i][2] = rows[i].z;
        }
        M[3][0] = position.x;
        M[3][1] = position.y;
        M[3][2] = position.z;
        return M;
    }

private:
    uint64_t m_state;
};

struct TerrainPart {
    std::vector<float> vertices;      // x, y, z per vertex
    std::vector<uint16_t> triangles;  // three indices per triangle
    bool flip = false;
};

struct Terrain {
    std::vector<TerrainPart> parts;
    float size = 0;       // the grid spans [0, size] in x and z
    float amplitude = 0;  // heights stay within [-amplitude, amplitude]

    int TriangleCount() const
    {
        int n = 0;
        for (const TerrainPart& p : parts)
            n += int(p.triangles.size() / 3);
        return n;
    }
};

inline float TerrainHeight(float x, float z, float amplitude)
{
    return amplitude * 0.5f * (std::sin(x * 0.37f) * std::cos(z * 0.23f) + 0.5f * std::sin((x + z) * 0.11f));
}

// cells x cells quads of side `cell`, the rows shared out over `strips` sub-meshes; each vertex is
// jittered a little so no two quads are alike.
inline Terrain MakeTerrain(int cells, float cell, float amplitude, int strips, uint64_t seed)
{
    SplitMix rng(seed);
    Terrain t;
    t.size = cells * cell;
    t.amplitude = amplitude;
    std::vector<float> heights(size_t(cells + 1) * size_t(cells + 1));
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            heights[size_t(j) * (cells + 1) + i] =
                TerrainHeight(i * cell, j * cell, amplitude) + rng.Uniform(-0.2f, 0.2f) * amplitude * 0.25f;
    for (int s = 0; s < strips; ++s) {
        const int r0 = cells * s / strips, r1 = cells * (s + 1) / strips;
        TerrainPart part;
        part.flip = (s & 1) != 0;
        for (int j = r0; j <= r1; ++j)
            for (int i = 0; i <= cells; ++i) {
                part.vertices.push_back(i * cell);
                part.vertices.push_back(heights[size_t(j) * (cells + 1) + i]);
                part.vertices.push_back(j * cell);
            }
        const auto at = [&](int i, int j) { return uint16_t((j - r0) * (cells + 1) + i); };
        const auto add = [&](uint16_t a, uint16_t b, uint16_t c) {
            // Stored reversed under the flip byte, which reverses them back.
            const uint16_t tri[3] = {part.flip ? c : a, b, part.flip ? a : c};
            part.triangles.insert(part.triangles.end(), tri, tri + 3);
        };
        for (int j = r0; j < r1; ++j)
            for (int i = 0; i < cells; ++i) {
                add(at(i, j), at(i, j + 1), at(i + 1, j));
                add(at(i + 1, j), at(i, j + 1), at(i + 1, j + 1));
            }
        t.parts.push_back(std::move(part));
    }
    return t;
}

// Adds one sub-mesh of n loose triangles over the terrain, facing anywhere, some of them degenerate
// (a repeated vertex, or three points on a line).
inline void AddClutter(Terrain& t, int n, uint64_t seed)
{
    SplitMix rng(seed);
    TerrainPart part;
    for (int k = 0; k < n; ++k) {
        const lmVector3 c(rng.Uniform(0, t.size), rng.Uniform(-t.amplitude, 2 * t.amplitude), rng.Uniform(0, t.size));
        lmVector3 v[3];
        for (lmVector3& p : v) {
            const lmVector3 d = rng.Direction();
            const float r = rng.Uniform(0.2f, 3.0f);
            p = lmVector3(c.x + d.x * r, c.y + d.y * r, c.z + d.z * r);
        }
        if (k % 7 == 3)
            v[2] = v[0];
        if (k % 7 == 5)
            v[2] = lmVector3((v[0].x + v[1].x) * 0.5f, (v[0].y + v[1].y) * 0.5f, (v[0].z + v[1].z) * 0.5f);
        for (int i = 0; i < 3; ++i) {
            part.vertices.insert(part.vertices.end(), {v[i].x, v[i].y, v[i].z});
            part.triangles.push_back(uint16_t(3 * k + i));
        }
    }
    t.parts.push_back(std::move(part));
}

// The geometry of the terrain, one BuildTree call per part, the tree built on the last.
inline lMeshGeom* BuildMesh(const Terrain& t)
{
    lMeshGeom* mesh = new lMeshGeom(nullptr);
    for (size_t i = 0; i < t.parts.size(); ++i) {
        const TerrainPart& p = t.parts[i];
        mesh->BuildTree(p.vertices.data(), 12, uint32_t(p.vertices.size() / 3), p.triangles.data(), 6,
                        uint32_t(p.triangles.size() / 3), p.flip ? 1 : 0, i + 1 == t.parts.size() ? 1 : 0, nullptr);
    }
    return mesh;
}

} // namespace Kelvane_lib::test
