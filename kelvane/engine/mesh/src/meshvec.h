// The mesh tree's quantised node boxes in four-lane form, and the source of a mesh's triangles in the
// caller's frame. Vector arithmetic is the engine's (kelvane/math/lmvectorops.h, lmvec4.h).
#pragma once

#include "kelvane/math/lmtri.h"
#include "kelvane/math/lmvec4.h"
#include "kelvane/math/lmvectorops.h"
#include "kelvane/mesh/lmeshgeom.h"

#include <cstdint>
#include <cstring>

namespace Kelvane_lib::meshvec {

using lmVec4::Vec4;
using lmVec4::Vec4i;
using lmVec4::Vec4u;
typedef int16_t Vec8s __attribute__((vector_size(16)));
typedef int64_t Vec2l __attribute__((vector_size(16)));

// Four 16-bit values each in the upper half of a 32-bit lane: shifted down arithmetically they are
// signed, logically unsigned.
inline Vec4i Widen16(const void* p)
{
    int64_t bits;
    std::memcpy(&bits, p, 8);
    const Vec8s v = (Vec8s)Vec2l{bits, 0};
    return (Vec4i)__builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3);
}

// The node's box: its centre and half-extents times the tree's scales.
inline void Dequantise(const MeshAABBNode& n, Vec4 centreScale, Vec4 extentScale, Vec4& c, Vec4& e)
{
    c = __builtin_convertvector(Widen16(n.m_centre) >> 16, Vec4) * centreScale;
    e = __builtin_convertvector((Vec4i)((Vec4u)Widen16(n.m_extents) >> 16), Vec4) * extentScale;
}

// The mesh's triangles as lMeshGeom::GetTriangle gives them, carried by the matrix; an identity
// matrix, the common case of a track mesh, is noticed once and skipped.
class TriangleSource {
public:
    TriangleSource(const lMeshGeom& mesh, const lmMatrix4& matrix) : m_mesh(mesh), m_matrix(matrix)
    {
        // Bit for bit: a matrix with a -0 merely takes the general path.
        static const lmMatrix4 s_identity = [] {
            lmMatrix4 M;
            lmMatrix4::Identity(M);
            return M;
        }();
        m_bIdentity = std::memcmp(&matrix, &s_identity, sizeof(lmMatrix4)) == 0;
    }

    bool IsIdentity() const { return m_bIdentity; }
    // The mesh matrix for a tree query: none when it is the identity.
    const lmMatrix4* Placement() const { return m_bIdentity ? nullptr : &m_matrix; }

    void Get(uint32_t g, lmTri<float>& out) const
    {
        MeshTriangleVertices v;
        meshCallback(g, v, m_mesh.m_pTable);
        FromVertices(v, out);
    }

    // The triangle whose vertices, in the mesh's own frame, the tree handed over.
    void FromVertices(const MeshTriangleVertices& v, lmTri<float>& out) const
    {
        lmVector3* corner[3] = {&out.m_vA, &out.m_vB, &out.m_vC};
        for (int k = 0; k < 3; ++k) {
            const float* p = v.m_pVertex[k];
            if (m_bIdentity) {
                *corner[k] = lmVectorOps::Vector3(p);
            } else {
                const lmMatrix4& M = m_matrix;
                *corner[k] = lmVector3(p[0] * M[0][0] + p[1] * M[1][0] + p[2] * M[2][0] + M[3][0],
                                       p[0] * M[0][1] + p[1] * M[1][1] + p[2] * M[2][1] + M[3][1],
                                       p[0] * M[0][2] + p[1] * M[1][2] + p[2] * M[2][2] + M[3][2]);
            }
        }
    }

private:
    const lMeshGeom& m_mesh;
    const lmMatrix4& m_matrix;
    bool m_bIdentity;
};

} // namespace Kelvane_lib::meshvec
