// The mesh-capsule collider. Triangles are taken in the order C, B, A, so their outside is the side that
// (B - C) x (A - C) points to; a capsule whose middle lies behind a triangle's plane does not touch it.
#include "kelvane/math/lmcapsulegeom.h"
#include "kelvane/mesh/lmeshgeom.h"

#include "meshdistance.h"
#include "meshvec.h"

#include <cmath>

namespace Kelvane_lib {

using namespace lmVectorOps;

namespace {

struct CapsuleTriangle {
    lmGeomContactList& list;
    lmVector3 P0, P1, d;
    float r;
    lmVector3 T0, T1, T2;
    lmVector3 n = {};  // unit face normal
    // Inward edge normals and the offsets of their half-spaces N . x >= offset.
    lmVector3 edge[3] = {};
    float offset[3] = {};

    void SetEdges()
    {
        edge[0] = Cross(n, T1 - T0);
        offset[0] = edge[0].Dot(T0);
        edge[1] = Cross(T2 - T0, n);
        offset[1] = edge[1].Dot(T0);
        edge[2] = Cross(n, T2 - T1);
        offset[2] = edge[2].Dot(T1);
    }

    // The sphere at E against the plane n . x = h: halfway between its deepest point and the plane.
    void SpherePlane(const lmVector3& E, float h)
    {
        const float depth = r - (n.Dot(E) - h);
        list.AddContact(E - n * (r - depth / 2), -n, depth);
    }

    const lmVector3& LowerEnd() const { return n.Dot(P0) < n.Dot(P1) ? P0 : P1; }

    bool InsidePrism(const lmVector3& E) const
    {
        for (int k = 0; k < 3; ++k)
            if (edge[k].Dot(E) < offset[k])
                return false;
        return true;
    }

    // The part of the axis over the triangle, one sphere contact at each end.
    void Prism(float h)
    {
        lmVector3 E0 = P0, E1 = P1;
        for (int k = 0; k < 3; ++k) {
            const float o = offset[k];
            const float e0 = edge[k].Dot(E0), e1 = edge[k].Dot(E1);
            if (e0 < o && e1 < o)
                return;
            if ((e0 > o && e1 > o) || e0 == e1)
                continue;
            const lmVector3 cut = E0 + (E1 - E0) * ((o - e0) / (e1 - e0));
            if (e1 <= e0)
                E1 = cut;
            else
                E0 = cut;
        }
        SpherePlane(E0, h);
        SpherePlane(E1, h);
    }

    void Run()
    {
        const lmVector3 m = Cross(T1 - T0, T2 - T0);
        // A degenerate triangle has no face to push along.
        if (m.LengthSquared() == 0)
            return;
        n = Unit(m);
        const lmVector3 mid = (P0 + P1) * 0.5f;
        const float h = n.Dot(T0);
        if (n.Dot(mid) - h < 0)
            return;
        SetEdges();
        const float md = m.Dot(d);
        const float k = md * md;
        const float g = d.LengthSquared() * m.LengthSquared();
        if (k < 0.0001f * g) {
            if (std::fabs(n.Dot(mid) - h) < r)
                Prism(h);
            return;
        }
        if (k > g - 0.0001f * g) {
            const lmVector3& E = LowerEnd();
            if (n.Dot(E) < h + r && InsidePrism(E))
                SpherePlane(E, h);
            return;
        }
        float u, s, t;
        const float q = lmSegmentTriangleDistanceSq(P0, P1, T0, T1, T2, u, s, t);
        const lmVector3 Qs = P0 + d * u;
        const lmVector3 Qt = T0 + ((T1 - T0) * s + (T2 - T0) * t);
        if (q < 0.0001f) {
            if (k < g - 0.0001f * g)
                SpherePlane(Qs, h);
            SpherePlane(LowerEnd(), h);
            return;
        }
        if (q >= r * r)
            return;
        if (m.Dot(Qs) < m.Dot(T0)) {
            Prism(h);
            return;
        }
        const float depth = r - std::sqrt(q);
        const lmVector3 w = Unit(Qs - Qt);
        list.AddContact(Qs - w * (r - depth / 2), -w, depth);

        // The line of the capsule's surface facing the triangle may reach behind it further along.
        const lmVector3 z = Unit(Cross(d, Cross(d, m)));
        const lmVector3 B0 = P0 + z * r, B1 = P1 + z * r;
        float u2, s2, t2;
        const float q2 = lmSegmentTriangleDistanceSq(B0, B1, T0, T1, T2, u2, s2, t2);
        const lmVector3 Q2 = B0 + d * u2;
        if (q2 > 0.0001f && std::fabs(u - u2) > 0.0001f && n.Dot(Q2) < h) {
            const lmVector3 Qt2 = T0 + ((T1 - T0) * s2 + (T2 - T0) * t2);
            list.AddContact((Qt2 + Q2) * 0.5f, Unit(Q2 - Qt2), std::sqrt(q2));
        }
    }
};

} // namespace

int lMeshGeom::CollideCapsule(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                              const lmMatrix4& otherMatrix)
{
    const lMeshGeom& m = *static_cast<const lMeshGeom*>(mesh);
    if (!m.m_pTree)
        return 0;
    const lmCapsuleGeom& capsule = *static_cast<const lmCapsuleGeom*>(other);
    lmVector3 P0(0, 0, -capsule.m_fLength / 2), P1(0, 0, capsule.m_fLength / 2);
    P0.TransformBy(otherMatrix);
    P1.TransformBy(otherMatrix);
    MeshQueryResult result;
    if (!m.m_pTree->QueryCapsule(P0, P1, capsule.m_fRadius, result, nullptr, &meshMatrix))
        return 0;
    const int start = list.Size();
    const meshvec::TriangleSource triangles(m, meshMatrix);
    for (const uint32_t g : result.m_indices) {
        lmTri<float> tri;
        triangles.Get(g, tri);
        CapsuleTriangle test{list, P0, P1, P1 - P0, capsule.m_fRadius, tri.m_vC, tri.m_vB, tri.m_vA};
        test.Run();
    }
    return list.Size() - start;
}

} // namespace Kelvane_lib
