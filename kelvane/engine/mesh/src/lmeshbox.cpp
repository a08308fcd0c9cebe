// The mesh-box collider: per triangle a separating-axis test over the triangle normal, the three box
// axes and the nine box-axis x triangle-edge crosses; the axis of least penetration decides whether a
// box face is clipped by the triangle, the triangle by a box face, or two edges meet in one contact.
// Triangles are taken in the order C, B, A, so their outside is the side (B - C) x (A - C) points to.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/platform/llog.h"

#include "meshvec.h"

#include <cfloat>
#include <cmath>

namespace Kelvane_lib {

using namespace lmVectorOps;

namespace {

// Scaled by the largest component first, so tiny and huge vectors keep their direction; zero gives x.
lmVector3 RobustUnit(const lmVector3& v)
{
    // With v = (0, 3e-30, 4e-30) the squares would underflow to zero in float; dividing by m =
    // 4e-30 first gives (0, 0.75, 1), whose length 1.25 yields (0, 0.6, 0.8).
    const float m = Max(std::fabs(v.x), Max(std::fabs(v.y), std::fabs(v.z)));
    if (m == 0)
        return lmVector3(1, 0, 0);
    const lmVector3 s = v * (1 / m);
    return s * (1 / std::sqrt(s.LengthSquared()));
}

// Enough for a quadrilateral clipped by four planes or a triangle by five.
constexpr int kMaxPolygon = 9;

struct Polygon {
    lmVector3 p[kMaxPolygon];
    int n = 0;
};

// Keeps the part with u . x + o >= 0.
void Clip(Polygon& poly, const lmVector3& u, float o)
{
    Polygon out;
    for (int i = 0; i < poly.n; ++i) {
        // The predecessor of vertex 0 is the last vertex, which closes the loop, so vertices must
        // be stored in order around the perimeter.
        const lmVector3& a = poly.p[i == 0 ? poly.n - 1 : i - 1];
        const lmVector3& b = poly.p[i];
        const float da = u.Dot(a) + o, db = u.Dot(b) + o;
        // A vertex on the plane is kept once: the crossing test below is strict on both sides and
        // adds no duplicate for it.
        if (da >= 0 && out.n < kMaxPolygon)
            out.p[out.n++] = a;
        // With da = 3 and db = -1 the cut lies 3/4 of the way from a to b. Opposite signs keep the
        // divisor from being zero.
        if (((da > 0 && db < 0) || (da < 0 && db > 0)) && out.n < kMaxPolygon)
            out.p[out.n++] = a - (a - b) * (da / (da - db));
    }
    poly = out;
}

// Tests one triangle after another against a fixed box. A holds the box's axes, h its half sides
// and p its centre, in the same frame as the triangles. Separated fills the best axis, and
// Triangle then picks the contact routine from it.
struct BoxCollision {
    lmGeomContactList& list;
    int start;  // contacts before this call are other pairs' and never merged with
    lmVector3 p;
    lmVector3 A[3] = {};
    float h[3] = {};

    // The current triangle and its best axis.
    lmVector3 V0 = {}, V1 = {}, V2 = {}, E0 = {}, E1 = {}, E2 = {}, N = {};
    // 0 is none, 1 the triangle normal, 2 to 4 the box axes, 5 to 13 the crosses as 5 + 3 * box
    // axis + triangle edge.
    int bestAxis = 0;
    float bestDepth = FLT_MAX;
    lmVector3 bestNormal = {};

    void Candidate(int axis, float depth, const lmVector3& normal)
    {
        // Strict, so on a tie the axis tested earlier stays.
        if (depth < bestDepth) {
            bestAxis = axis;
            bestDepth = depth;
            bestNormal = normal;
        }
    }

    // Each returns true when the axis separates the box and the triangle.
    bool NormalAxis(float p0)
    {
        // The box's radius along N. N is not unit here, but p0 and R carry the same factor, so the
        // sign of their sum already decides separation.
        const float R = h[0] * std::fabs(A[0].Dot(N)) + h[1] * std::fabs(A[1].Dot(N)) + h[2] * std::fabs(A[2].Dot(N));
        const float depth = p0 + R;
        if (depth < 0)
            return true;
        // One-sided: with unit N and R = 0.5, a centre 0.3 outside gives depth 0.2, while 0.3
        // behind gives 0.8. The normal is -N, pointing from the box towards the triangle as on the
        // other axes.
        const float len = std::sqrt(N.LengthSquared());
        if (len > 0)
            Candidate(1, depth / len, N * (-1 / len));
        return false;
    }

    bool FaceAxis(int i, const lmVector3& D)
    {
        // The triangle's interval is measured from the box centre. With h = 1 and a triangle
        // spanning 0.8 to 3, dmin is 0.2 and dmax 4, so L wins with depth 0.2. Depths are not
        // divided by a length, so the box axes must be unit.
        const lmVector3& L = A[i];
        const float p0 = L.Dot(D), p1 = p0 + L.Dot(E0), p2 = p0 + L.Dot(E1);
        const float lo = Min(p0, Min(p1, p2)), hi = Max(p0, Max(p1, p2));
        const float dmin = h[i] - lo, dmax = hi + h[i];
        if (dmin < 0 || dmax < 0)
            return true;
        if (dmin > dmax)
            Candidate(2 + i, dmax, -L);
        else
            Candidate(2 + i, dmin, L);
        return false;
    }

    bool EdgeAxis(int axis, const lmVector3& L, float p0, float p1, float R)
    {
        const float len2 = L.LengthSquared();
        // An edge almost parallel to the box axis, or a very short one, gives a cross too small to
        // normalise; the axis is passed over as not separating.
        if (len2 <= 1.1920929e-7f)
            return false;
        const float lo = Min(p0, p1), hi = Max(p0, p1);
        const float dmin = R - lo, dmax = hi + R;
        if (dmin < 0 || dmax < 0)
            return true;
        const float len = std::sqrt(len2);
        float depth = dmin;
        lmVector3 normal = L;
        if (dmin > dmax) {
            depth = dmax;
            normal = -L;
        }
        depth /= len;
        // Edge contacts must beat a face by half again to be chosen.
        if (1.5f * depth < bestDepth) {
            // The stored depth is without the factor, so a later edge must beat this one by half
            // again too: after a face at 0.3, an edge at 0.19 is taken, and the next must be below
            // about 0.127.
            bestAxis = axis;
            bestDepth = depth;
            bestNormal = normal * (1 / len);
        }
        return false;
    }

    // Stops at the first separating axis, leaving the best axis only partly searched, so it may be
    // used only after a false result.
    bool Separated()
    {
        const lmVector3 D = V0 - p;
        if (NormalAxis(N.Dot(D)))
            return true;
        for (int i = 0; i < 3; ++i)
            if (FaceAxis(i, D))
                return true;
        const lmVector3 edges[3] = {E0, E1, E2};
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            const float an = A[i].Dot(N);
            for (int e = 0; e < 3; ++e) {
                const lmVector3 L = Cross(A[i], edges[e]);
                const float p0 = L.Dot(D);
                // Both ends of the crossed edge project to the same value, so two numbers cover
                // the triangle. For E0 the odd vertex is V2, at p0 + an; for E1 it is V1 and for
                // E2 it is V0, and the two values differ by an with the opposite sign.
                const float p1 = e == 0 ? p0 + an : p0 - an;
                // Axis i is perpendicular to L and adds nothing; the other two axes swap, since
                // |A[i1] . L| equals |A[i2] . edge|.
                const float R = h[i1] * std::fabs(A[i2].Dot(edges[e])) + h[i2] * std::fabs(A[i1].Dot(edges[e]));
                if (EdgeAxis(5 + 3 * i + e, L, p0, p1, R))
                    return true;
            }
        }
        return false;
    }

    // A new contact close to one of this call's with the same normal deepens it instead.
    void MergeOrAppend(const lmVector3& x, const lmVector3& m, float d)
    {
        for (int i = start; i < list.Size(); ++i) {
            lmGeomContactPoint& c = list[i];
            if (lmVector3::DistanceSquared(x, c.m_vPosition) < 0.0001f && std::fabs(m.Dot(c.m_vNormal)) > 0.9999f) {
                if (d > c.m_fDepth)
                    c.m_fDepth = d;
                return;
            }
        }
        list.AddContact(x, m, d);
    }

    // Clips the box face that looks most directly at the triangle against the triangle's plane and
    // its three sides, working relative to V0.
    void FaceOfBox()
    {
        const lmVector3 G = -bestNormal;
        const float k[3] = {G.Dot(A[0]), G.Dot(A[1]), G.Dot(A[2])};
        int b0, b1, b2;
        if (std::fabs(k[1]) > std::fabs(k[0])) {
            if (std::fabs(k[1]) > std::fabs(k[2])) {
                b0 = 1, b1 = 0, b2 = 2;
            } else {
                b0 = 2, b1 = 0, b2 = 1;
            }
        } else if (std::fabs(k[0]) > std::fabs(k[2])) {
            b0 = 0, b1 = 1, b2 = 2;
        } else {
            b0 = 2, b1 = 0, b2 = 1;
        }
        const lmVector3 toFace = A[b0] * h[b0];
        // G is the triangle's unit normal, so the face chosen is the one on the side opposite to
        // G, the deepest in.
        const lmVector3 c = k[b0] > 0 ? p - V0 - toFace : p - V0 + toFace;
        const lmVector3 a = A[b1] * h[b1], b = A[b2] * h[b2];
        Polygon poly;
        // The corners run around the face, as Clip needs.
        poly.p[0] = c + a - b;
        poly.p[1] = c - a - b;
        poly.p[2] = c - a + b;
        poly.p[3] = c + a + b;
        poly.n = 4;
        const lmVector3 unitN = N * (1 / std::sqrt(N.LengthSquared()));
        // Keeps what lies behind the triangle. Axis 1 is offered only for a nonzero N, so the
        // division above is defined.
        Clip(poly, -unitN, 0);
        // N x edge points into the triangle. The sides through V0 have offset 0; the side V1 to V2
        // needs its own.
        const lmVector3 u0 = RobustUnit(Cross(N, E0));
        Clip(poly, u0, 0);
        const lmVector3 u1 = RobustUnit(Cross(N, V2 - V1));
        Clip(poly, u1, (V0 - V2).Dot(u1));
        const lmVector3 u2 = RobustUnit(Cross(N, V0 - V2));
        Clip(poly, u2, 0);
        for (int i = 0; i < poly.n; ++i) {
            float depth = G.Dot(poly.p[i]);
            if (depth > 0)
                depth = 0;
            MergeOrAppend(poly.p[i] + V0, bestNormal, -depth);
        }
    }

    void FaceOfTriangle()
    {
        const lmVector3 G = bestNormal;
        const int i0 = bestAxis - 2;
        const int i1 = i0 == 0 ? 1 : 0, i2 = i0 == 2 ? 1 : 2;
        Polygon poly;
        poly.p[0] = V0 - p;
        poly.p[1] = V1 - p;
        poly.p[2] = V2 - p;
        poly.n = 3;
        // Keeps what lies beneath the touched box face; the next four clips are the box's sides
        // around it. The opposite face is not clipped against.
        Clip(poly, -G, h[i0]);
        Clip(poly, A[i1], h[i1]);
        Clip(poly, -A[i1], h[i1]);
        Clip(poly, A[i2], h[i2]);
        Clip(poly, -A[i2], h[i2]);
        for (int i = 0; i < poly.n; ++i) {
            // With h = 1, a point at 0.7 along G gives -0.3, a contact 0.3 deep; the clamp absorbs
            // rounding above the face.
            float depth = G.Dot(poly.p[i]) - h[i0];
            if (depth > 0)
                depth = 0;
            MergeOrAppend(poly.p[i] + p, bestNormal, -depth);
        }
    }

    void Edges()
    {
        float s[3];
        lmVector3 Pa = p;
        for (int i = 0; i < 3; ++i) {
            // Pa ends as the box corner farthest along the normal, one end of the box edge in
            // question.
            s[i] = bestNormal.Dot(A[i]) > 0 ? 1.0f : -1.0f;
            Pa = Pa + A[i] * (s[i] * h[i]);
        }
        const int c = (bestAxis - 5) / 3, e = (bestAxis - 5) % 3;
        const lmVector3 ua = RobustUnit(A[c]);
        // Any point on the edge's line serves: V0 starts E0, V2 ends E1 and V1 starts E2.
        const lmVector3 Pb = e == 0 ? V0 : (e == 1 ? V2 : V1);
        const lmVector3 ub = RobustUnit(e == 0 ? E0 : (e == 1 ? E1 : E2));
        const lmVector3 w = Pb - Pa;
        const float cc = ua.Dot(ub), q1 = ua.Dot(w), q2 = -ub.Dot(w);
        const float den = 1 - cc * cc;
        // The parameter along the box edge where the two lines come closest; parallel lines have
        // no single answer and take the corner.
        float t = den <= 0 ? 0 : (q1 + cc * q2) / den;
        // The corner is the edge's positive end when s[c] > 0, so with h = 0.5 t is held to -1..0,
        // otherwise to 0..1.
        const float lo = s[c] > 0 ? -2 * h[c] : 0, hi = s[c] > 0 ? 0 : 2 * h[c];
        t = Max(lo, Min(hi, t));
        MergeOrAppend(Pa + ua * t, bestNormal, bestDepth);
    }

    void Triangle(const lmTri<float>& tri)
    {
        V0 = tri.m_vC;
        V1 = tri.m_vB;
        V2 = tri.m_vA;
        E0 = V1 - V0;
        E1 = V2 - V0;
        E2 = E1 - E0;
        // A zero-area triangle has no normal axis (NormalAxis leaves it out); the box's axes and the
        // edge crosses still decide.
        N = Cross(E0, E1);
        // The best axis is shared state and must be cleared for each triangle, or a shallower
        // depth from the previous one would win.
        bestAxis = 0;
        bestDepth = FLT_MAX;
        if (Separated())
            return;
        if (bestAxis == 0) {
            lPrintf("Best seperating axis not found\n");
            return;
        }
        if (bestAxis == 1)
            FaceOfBox();
        else if (bestAxis <= 4)
            FaceOfTriangle();
        else
            Edges();
    }
};

} // namespace

int lMeshGeom::CollideBox(lmGeomContactList& list, lmGeom* mesh, const lmMatrix4& meshMatrix, lmGeom* other,
                          const lmMatrix4& otherMatrix)
{
    const lMeshGeom& m = *static_cast<const lMeshGeom*>(mesh);
    if (!m.m_pTree)
        return 0;
    const lmBoxGeom& box = *static_cast<const lmBoxGeom*>(other);
    // Row 3 of the matrix is the box's position and rows 0 to 2 its axes. The list's size is taken
    // before anything is added, which marks where this call's contacts begin.
    BoxCollision c{list, list.Size(), lmVector3(otherMatrix[3][0], otherMatrix[3][1], otherMatrix[3][2]), {}, {}};
    for (int i = 0; i < 3; ++i)
        c.A[i] = lmVector3(otherMatrix[i][0], otherMatrix[i][1], otherMatrix[i][2]);
    c.h[0] = box.m_vSides.x * 0.5f;
    c.h[1] = box.m_vSides.y * 0.5f;
    c.h[2] = box.m_vSides.z * 0.5f;

    if (m.m_pCache) {
        // Cached triangles are used as they are, without meshMatrix, so they must already be in
        // the frame of otherMatrix.
        for (const lmTri<float>& tri : m.m_pCache->m_triangles)
            c.Triangle(tri);
    } else {
        const lmAABox local(lmVector3(-c.h[0], -c.h[1], -c.h[2]), lmVector3(c.h[0], c.h[1], c.h[2]));
        const meshvec::TriangleSource triangles(m, meshMatrix);
        struct Visitor {
            BoxCollision& collision;
            const meshvec::TriangleSource& triangles;
            static void Visit(uint32_t, const MeshTriangleVertices& v, void* user)
            {
                Visitor& self = *static_cast<Visitor*>(user);
                lmTri<float> tri;
                self.triangles.FromVertices(v, tri);
                self.collision.Triangle(tri);
            }
        } visitor{c, triangles};
        // The tree only preselects triangles, and each one visited goes through the full axis
        // test. The visitor is a local reached through the user pointer, which works because the
        // walk finishes before VisitBox returns.
        m.m_pTree->VisitBox(local, &otherMatrix, triangles.Placement(), Visitor::Visit, &visitor);
    }
    for (int i = c.start; i < list.Size(); ++i)
        list[i].m_vNormal.Normalise();
    // Merged contacts add no entry, so this can be fewer than the points generated.
    return list.Size() - c.start;
}

} // namespace Kelvane_lib
