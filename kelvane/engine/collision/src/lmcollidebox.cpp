// Box-box by separating axes with face clipping, and box-plane by the deepest corner and its edges.
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmvec4.h"
#include "kelvane/math/lmvectorops.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace Kelvane_lib {

using namespace lmVec4;
using namespace lmVectorOps;

namespace {

constexpr int kMaxClipPoints = 8;

// Clips the quadrilateral quad (x, y pairs) to |x| < hx, |y| < hy, one side at a time. A pass that fills
// the buffer ends the clip and keeps as many points as the pass before it produced.
int ClipToRectangle(const float quad[4][2], float hx, float hy, float out[kMaxClipPoints][2])
{
    float buffer[2][kMaxClipPoints][2];
    for (int i = 0; i < 4; ++i) {
        buffer[0][i][0] = quad[i][0];
        buffer[0][i][1] = quad[i][1];
    }
    int n = 4;
    int current = 0;
    bool full = false;
    for (int pass = 0; pass < 4 && !full; ++pass) {
        const int dir = pass / 2;
        const int side = (pass & 1) ? 1 : -1;
        const float half = dir == 0 ? hx : hy;
        const float(*src)[2] = buffer[current];
        float(*dst)[2] = buffer[current ^ 1];
        int emitted = 0;
        for (int i = 0; i < n && !full; ++i) {
            const float* cur = src[i];
            const float* prev = src[i == 0 ? n - 1 : i - 1];
            const bool curIn = side * cur[dir] < half;
            const bool prevIn = side * prev[dir] < half;
            if (curIn != prevIn) {
                const float line = side * half;
                const float t = (line - prev[dir]) / (cur[dir] - prev[dir]);
                dst[emitted][dir] = line;
                dst[emitted][1 - dir] = prev[1 - dir] + t * (cur[1 - dir] - prev[1 - dir]);
                full = ++emitted == kMaxClipPoints;
            }
            if (curIn && !full) {
                dst[emitted][0] = cur[0];
                dst[emitted][1] = cur[1];
                full = ++emitted == kMaxClipPoints;
            }
        }
        current ^= 1;
        if (!full)
            n = emitted;
    }
    // After a full pass n still holds the previous pass's count, which is what is kept.
    for (int i = 0; i < n; ++i) {
        out[i][0] = buffer[current][i][0];
        out[i][1] = buffer[current][i][1];
    }
    return n;
}

// Three vectors by their components: lane k of x is w[k].x, and so on.
struct Columns {
    Vec4 x, y, z;
};

Columns ColumnsOf(const lmVector3 w[3])
{
    return {Vec4{w[0].x, w[1].x, w[2].x, 0}, Vec4{w[0].y, w[1].y, w[2].y, 0}, Vec4{w[0].z, w[1].z, w[2].z, 0}};
}

// Lane k: v . w[k], its three products summed in the order of lmVector3::Dot.
Vec4 Dots(const lmVector3& v, const Columns& w)
{
    return Splat(v.x) * w.x + Splat(v.y) * w.y + Splat(v.z) * w.z;
}

// Contacts of the incident box's face clipped to the reference box's face f. N points out of the
// reference face toward the incident box.
int CollideFace(lmGeomContactList& list, const lmBoxDesc& ref, const lmBoxDesc& inc, int f, const lmVector3& N,
                const lmVector3& normal)
{
    const int f1 = f == 0 ? 1 : 0;
    const int f2 = f == 2 ? 1 : 2;
    const lmVector3* u = ref.m_vAxis;
    const lmVector3* v = inc.m_vAxis;
    const float* hi = inc.m_fHalf;

    // The incident face is the one most facing the reference face.
    float nr[3], anr[3];
    for (int k = 0; k < 3; ++k) {
        nr[k] = Dot(N, v[k]);
        anr[k] = std::fabs(nr[k]);
    }
    int m;
    if (anr[1] > anr[0])
        m = anr[1] > anr[2] ? 1 : 2;
    else
        m = anr[0] > anr[2] ? 0 : 2;
    const int g1 = m == 0 ? 1 : 0;
    const int g2 = m == 2 ? 1 : 2;

    const lmVector3 c = inc.m_vCentre - ref.m_vCentre + (nr[m] >= 0 ? -hi[m] : hi[m]) * v[m];

    // The incident face in the reference face's 2-D frame.
    const float c1 = Dot(c, u[f1]), c2 = Dot(c, u[f2]);
    const float m11 = Dot(u[f1], v[g1]), m12 = Dot(u[f1], v[g2]);
    const float m21 = Dot(u[f2], v[g1]), m22 = Dot(u[f2], v[g2]);
    const float k1 = m11 * hi[g1], k2 = m21 * hi[g1], k3 = m12 * hi[g2], k4 = m22 * hi[g2];
    const float quad[4][2] = {{c1 - k1 - k3, c2 - k2 - k4},
                              {c1 - k1 + k3, c2 - k2 + k4},
                              {c1 + k1 + k3, c2 + k2 + k4},
                              {c1 + k1 - k3, c2 + k2 - k4}};
    float points[kMaxClipPoints][2];
    const int n = ClipToRectangle(quad, ref.m_fHalf[f1], ref.m_fHalf[f2], points);

    // Back from the reference frame onto the incident face; keep the points below the reference face.
    const float det = m11 * m22 - m12 * m21;
    int added = 0;
    for (int i = 0; i < n; ++i) {
        const float x = points[i][0] - c1, y = points[i][1] - c2;
        const float a = (m22 * x - m12 * y) / det;
        const float b = (-m21 * x + m11 * y) / det;
        const lmVector3 q = c + a * v[g1] + b * v[g2];
        const float depth = ref.m_fHalf[f] - Dot(N, q);
        if (depth >= 0 && list.AddContact(q + ref.m_vCentre + (depth * 0.5f) * N, normal, depth))
            ++added;
    }
    return added;
}

} // namespace

int lmCollideBoxBox(lmGeomContactList& list, const lmBoxDesc& A, const lmBoxDesc& B)
{
    const lmVector3* uA = A.m_vAxis;
    const lmVector3* uB = B.m_vAxis;
    const float* a = A.m_fHalf;
    const float* b = B.m_fHalf;
    const lmVector3 p = B.m_vCentre - A.m_vCentre;

    // The axes taken over lanes: lane i of Rrow[k] is R[k][i] = uAk.uBi, of Rcol[k] it is R[i][k].
    const Columns cA = ColumnsOf(uA), cB = ColumnsOf(uB);
    const Vec4 Rrow[3] = {Dots(uA[0], cB), Dots(uA[1], cB), Dots(uA[2], cB)};
    const Vec4 Rcol[3] = {Dots(uB[0], cA), Dots(uB[1], cA), Dots(uB[2], cA)};
    const Vec4 av = Vec4{a[0], a[1], a[2], 0}, bv = Vec4{b[0], b[1], b[2], 0};

    // The face axes of A, then of B: lane i is the axis i.
    const Vec4 eA = Dots(p, cA);
    const Vec4 sA = Abs(eA) - (av + Splat(b[0]) * Abs(Rcol[0]) + Splat(b[1]) * Abs(Rcol[1]) + Splat(b[2]) * Abs(Rcol[2]));
    if (Any3(sA > 0.0f))
        return 0;
    const Vec4 eB = Dots(p, cB);
    const Vec4 sB = Abs(eB) - (Splat(a[0]) * Abs(Rrow[0]) + Splat(a[1]) * Abs(Rrow[1]) + Splat(a[2]) * Abs(Rrow[2]) + bv);
    if (Any3(sB > 0.0f))
        return 0;

    // For n = uAi x uBj the triple products uAk.n and uBk.n are, up to sign, the dots of the axes with
    // the cross products of each box's own axes, which are shared by all nine edge pairs: lane k of
    // PA[m] is |xa[m].uBk|, lane m of PB[k] is |uAk.xb[m]|.
    const lmVector3 xa[3] = {Cross(uA[1], uA[2]), Cross(uA[2], uA[0]), Cross(uA[0], uA[1])};
    const lmVector3 xb[3] = {Cross(uB[1], uB[2]), Cross(uB[2], uB[0]), Cross(uB[0], uB[1])};
    const Columns cXb = ColumnsOf(xb);
    const Vec4 PA[3] = {Abs(Dots(xa[0], cB)), Abs(Dots(xa[1], cB)), Abs(Dots(xa[2], cB))};
    const Vec4 PB[3] = {Abs(Dots(uA[0], cXb)), Abs(Dots(uA[1], cXb)), Abs(Dots(uA[2], cXb))};
    // The edge axes n = uAi x uBj are only formed for the winner: p.n is (p x uAi).uBj and |n|^2 is
    // |uAi|^2 |uBj|^2 - (uAi.uBj)^2. Lane j of eE[i], sE[i] and lengthSq[i] is the pair (i, j).
    const Vec4 lengthB = cB.x * cB.x + cB.y * cB.y + cB.z * cB.z;
    Vec4 eE[3], sE[3], lengthSq[3];
    bool apart = false;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        eE[i] = Dots(Cross(p, uA[i]), cB);
        // b[j1] PB[i][j2] + b[j2] PB[i][j1] with j1, j2 the axes after j.
        sE[i] = Abs(eE[i]) - (Splat(a[i1]) * PA[i2] + Splat(a[i2]) * PA[i1] + YZX(bv) * ZXY(PB[i]) + ZXY(bv) * YZX(PB[i]));
        apart |= Any3(sE[i] > 0.0f);
        lengthSq[i] = Splat(uA[i].LengthSquared()) * lengthB - Rrow[i] * Rrow[i];
    }
    if (apart)
        return 0;

    // The axis of least penetration, in the order face A, face B, edges; ties keep the earlier one.
    float best = -FLT_MAX;
    lmVector3 axis(0, 0, 0);
    bool invert = false;
    int code = -1;
    for (int i = 0; i < 3; ++i) {
        if (sA[i] > best) {
            best = sA[i];
            axis = uA[i];
            invert = eA[i] < 0;
            code = i;
        }
    }
    for (int j = 0; j < 3; ++j) {
        if (sB[j] > best) {
            best = sB[j];
            axis = uB[j];
            invert = eB[j] < 0;
            code = 3 + j;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Nearly parallel edges only take part in the separation test.
            const float nSq = lengthSq[i][j];
            if (!(nSq > 0.0001f))
                continue;
            // Edge axes must be clearly better to win: s / |n| * 1.05 > best, with both sides at most 0
            // compared squared, so that losers need no square root.
            const float s = sE[i][j];
            const float biased = s * 1.05f;
            if (biased * biased < best * best * nSq) {
                const float length = std::sqrt(nSq);
                best = s / length;
                axis = Cross(uA[i], uB[j]) * (1.0f / length);
                invert = eE[i][j] < 0;
                code = 6 + 3 * i + j;
            }
        }
    }
    // No axis compares (non-finite input): nothing can be said.
    if (code < 0)
        return 0;
    if (invert)
        axis = -axis;
    const lmVector3 normal = -axis;
    const float depth = -best;

    if (code >= 6) {
        lmVector3 qa = A.m_vCentre, qb = B.m_vCentre;
        for (int k = 0; k < 3; ++k) {
            qa = qa + (Dot(axis, uA[k]) > 0 ? a[k] : -a[k]) * uA[k];
            qb = qb + (Dot(axis, uB[k]) > 0 ? -b[k] : b[k]) * uB[k];
        }
        const lmVector3& u = uA[(code - 6) / 3];
        const lmVector3& v = uB[(code - 6) % 3];
        const lmVector3 w = qb - qa;
        const float c = Dot(u, v);
        const float d = 1 - c * c;
        float alpha = 0, beta = 0;
        if (d >= 0.0001f) {
            alpha = (Dot(u, w) - c * Dot(v, w)) / d;
            beta = (c * Dot(u, w) - Dot(v, w)) / d;
        }
        const lmVector3 position = ((qa + alpha * u) + (qb + beta * v)) * 0.5f;
        return list.AddContact(position, normal, depth) ? 1 : 0;
    }
    if (code < 3)
        return CollideFace(list, A, B, code, axis, normal);
    return CollideFace(list, B, A, code - 3, -axis, normal);
}

int lmCollideBoxPlane(lmGeomContactList& list, const lmBoxDesc& box, const lmPlane3& plane)
{
    const lmVector3& n = plane.m_vNormal;
    const lmVector3* u = box.m_vAxis;
    float side[3], A[3], B[3];
    for (int k = 0; k < 3; ++k) {
        side[k] = 2 * box.m_fHalf[k];
        A[k] = Dot(n, u[k]) * side[k];
        B[k] = std::fabs(A[k]);
    }
    float depth = (B[0] + B[1] + B[2]) * 0.5f - (Dot(n, box.m_vCentre) + plane.m_fD);
    if (!(depth >= 0))
        return 0;

    // The deepest corner, then along its two edges that rise least from the plane.
    lmVector3 q = box.m_vCentre;
    for (int k = 0; k < 3; ++k)
        q = q + (A[k] > 0 ? -box.m_fHalf[k] : box.m_fHalf[k]) * u[k];
    int added = list.AddContact(q, n, depth) ? 1 : 0;

    int edge;
    if (B[0] < B[1])
        edge = B[2] < B[0] ? 2 : 0;
    else
        edge = B[2] < B[1] ? 2 : 1;
    int next;
    if (edge == 0)
        next = B[1] < B[2] ? 1 : 2;
    else if (edge == 2)
        next = B[0] < B[1] ? 0 : 1;
    else
        next = B[0] < B[2] ? 0 : 2;

    for (const int k : {edge, next}) {
        depth -= B[k];
        if (depth < 0)
            break;
        if (list.AddContact(q + (A[k] > 0 ? side[k] : -side[k]) * u[k], n, depth))
            ++added;
    }
    return added;
}

} // namespace Kelvane_lib
