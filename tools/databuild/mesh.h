// Geometry for the scenes: a builder of one mesh surface with the shapes the models are made of, and
// helpers that make scene nodes and materials the way the engine's archives expect them.
//
// Winding: every triangle is stored clockwise as seen from the side its vertex normals point to, so
// (B - A) x (C - A) points outward. Surfaces are drawn with cull mode 0 (counter-clockwise faces
// culled), which shows exactly those sides.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/lobject.h"
#include "kelvane/scene/lscenemesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace databuild {

using Kelvane_lib::lmMatrix4;
using Kelvane_lib::lmVector3;

struct Colour {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// The part of a texture a shape's coordinates 0..1 are mapped into.
struct UVRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

class MeshBuilder {
public:
    static constexpr int kMaxVertices = 65535;

    // Applied to the positions and normals of every vertex added from now on.
    void SetTransform(const lmMatrix4& M) { m_transform = M; }
    void SetUVRect(const UVRect& rect) { m_uv = rect; }
    void SetColour(const Colour& colour) { m_colour = colour; }

    // u, v in 0..1 of the current rectangle.
    uint16_t AddVertex(const lmVector3& position, const lmVector3& normal, float u, float v);
    // Coordinates used as they are (tiling textures), no rectangle.
    uint16_t AddVertexRaw(const lmVector3& position, const lmVector3& normal, float u, float v);
    // Turned to face along the mean of its vertex normals; triangles of no area are dropped.
    void AddTriangle(uint16_t a, uint16_t b, uint16_t c);
    // Corners in order around the quad.
    void AddQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d);

    void Box(const lmVector3& min, const lmVector3& max);
    // Revolves the profile (radius, height) about the y axis; each profile segment is shaded flat
    // along the profile and smoothly around the axis. Profile points with radius 0 close the ends.
    void Lathe(const std::vector<std::pair<float, float>>& profile, int sides, float angle0 = 0.0f,
               float angle1 = 6.2831853f);
    // Cylinder about the y axis, centred on the origin, with flat caps.
    void Cylinder(float radius, float height, int sides);
    void Sphere(float radius, int sides, int rings);
    // Ring of major radius R about the y axis, tube radius r, over the angle range.
    void Torus(float R, float r, int sides, int tubeSides, float angle0 = 0.0f, float angle1 = 6.2831853f);

    int VertexCount() const { return int(m_vertices.size()); }
    int TriangleCount() const { return int(m_indices.size() / 3); }
    bool Empty() const { return m_indices.empty(); }

    // A triangle-list surface with cull mode 0 and the material (owned by the surface; may be null).
    Kelvane_lib::lSceneMeshSurface Build(Kelvane_lib::lSceneMeshMaterial* material) const;

private:
    std::vector<Kelvane_lib::lSceneMeshVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    lmMatrix4 m_transform = Identity();
    UVRect m_uv;
    Colour m_colour;

public:
    static lmMatrix4 Identity();
};

// Material with the texture in layer 1, white colours unless given.
struct MaterialSpec {
    std::string name;
    std::string texture; // relative to the scene's folder, no extension; empty: none
    bool wrapU = false;
    bool wrapV = false;
    Colour diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Colour ambient{0.5f, 0.5f, 0.5f, 1.0f};
    Colour specular{0.2f, 0.2f, 0.2f, 1.0f};
    float power = 10.0f;
};
Kelvane_lib::lSceneMeshMaterial* MakeMaterial(const MaterialSpec& spec);

// A registered object made through its class record, as the archives make them.
template <class T>
T* MakeNode(const char* name)
{
    T* node = static_cast<T*>(Kelvane_lib::lClass::ClassConstructor(T::GetStaticClass(), nullptr, nullptr));
    node->m_name = name;
    return node;
}

template <class Parent, class Child>
Child* Attach(Parent* parent, Child* child)
{
    child->m_parent = parent;
    parent->m_children.Append(child);
    return child;
}

lmMatrix4 Translation(float x, float y, float z);
lmMatrix4 Translation(const lmVector3& t);
// Row-vector rotations about one axis, angles in radians.
lmMatrix4 RotationX(float angle);
lmMatrix4 RotationY(float angle);
lmMatrix4 RotationZ(float angle);
// The engine's Euler rotation: about x, then y, then z.
lmMatrix4 Rotation(float x, float y, float z);
// Rows right, up, forward from the forward direction, placed at the origin.
lmMatrix4 Frame(const lmVector3& forward, const lmVector3& origin);
lmMatrix4 operator*(const lmMatrix4& a, const lmMatrix4& b);
lmVector3 TransformPoint(const lmVector3& p, const lmMatrix4& M);
lmVector3 TransformDirection(const lmVector3& d, const lmMatrix4& M);

inline lmVector3 operator+(const lmVector3& a, const lmVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline lmVector3 operator-(const lmVector3& a, const lmVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline lmVector3 operator*(const lmVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline lmVector3 Cross(const lmVector3& a, const lmVector3& b)
{
    lmVector3 out;
    a.Cross(out, b);
    return out;
}
lmVector3 Normalised(const lmVector3& v);

} // namespace databuild
