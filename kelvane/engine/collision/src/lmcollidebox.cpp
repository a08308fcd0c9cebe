// Box-box by separating axes with face clipping, and box-plane by the deepest corner and its edges: the
// routines and the box's colliders that place the shapes for them.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmplanegeom.h"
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

// Whether x lies inside one side of the rectangle: side x < half, side = +1 for kUpper, -1 otherwise.
template <bool kUpper>
bool Inside(float x, float half)
{
    return (kUpper ? x : -x) < half;
}

// One side of the rectangle: keeps the part of the polygon src (n points) inside it, walking from the
// first point with the last as the one before it, and stops once the buffer is full.
template <int kDir, bool kUpper>
int ClipSide(const float (*src)[2], int n, float half, float (*dst)[2], bool& full)
{
    constexpr int kOther = 1 - kDir;
    const float line = kUpper ? half : -half;
    int emitted = 0;
    const float* prev = src[n - 1];
    bool prevIn = Inside<kUpper>(prev[kDir], half);
    for (int i = 0; i < n; ++i) {
        const float* cur = src[i];
        const bool curIn = Inside<kUpper>(cur[kDir], half);
        if (curIn != prevIn) {
            const float t = (line - prev[kDir]) / (cur[kDir] - prev[kDir]);
            dst[emitted][kDir] = line;
            dst[emitted][kOther] = prev[kOther] + t * (cur[kOther] - prev[kOther]);
            if (++emitted == kMaxClipPoints) {
                full = true;
                return emitted;
            }
        }
        if (curIn) {
            dst[emitted][0] = cur[0];
            dst[emitted][1] = cur[1];
            if (++emitted == kMaxClipPoints) {
                full = true;
                return emitted;
            }
        }
        prev = cur;
        prevIn = curIn;
    }
    return emitted;
}

// One pass of the clip: the polygon src of n points (at least one) is replaced by its clipped part. A
// pass that would only copy the polygon is left out. False when the clip ends here: nothing is left,
// or the buffer filled (n then keeps the count before the pass, as the clip's rule has it).
template <int kDir, bool kUpper>
bool ClipPass(const float (*&src)[2], int& n, float half, float buffer[2][kMaxClipPoints][2], int& next)
{
    bool all = true;
    for (int i = 0; i < n && all; ++i)
        all = Inside<kUpper>(src[i][kDir], half);
    // A copy of a full buffer fills it again.
    if (all)
        return n < kMaxClipPoints;
    float(*dst)[2] = buffer[next];
    next ^= 1;
    bool full = false;
    const int m = ClipSide<kDir, kUpper>(src, n, half, dst, full);
    src = dst;
    if (full)
        return false;
    n = m;
    return n > 0;
}

// Clips the quadrilateral quad (x, y pairs) to |x| < hx, |y| < hy, one side at a time. A pass that fills
// the buffer ends the clip and keeps as many points as the pass before it produced. The points come
// back in out, which is the quad itself or one of the two buffers.
int ClipToRectangle(const float quad[4][2], float hx, float hy, float buffer[2][kMaxClipPoints][2],
                    const float (*&out)[2])
{
    out = quad;
    int n = 4, next = 0;
    ClipPass<0, false>(out, n, hx, buffer, next) && ClipPass<0, true>(out, n, hx, buffer, next) &&
        ClipPass<1, false>(out, n, hy, buffer, next) && ClipPass<1, true>(out, n, hy, buffer, next);
    return n;
}

// Three vectors by their components: lane k of x is w[k].x, and so on.
struct Columns {
    Vec4 x, y, z;
};

Columns ColumnsOf(const Vec4 w[3])
{
    Columns c;
    Transpose3(w, c.x, c.y, c.z);
    return c;
}

// Lane k: v . w[k], its three products summed in the order of lmVector3::Dot.
Vec4 Dots(Vec4 v, const Columns& w)
{
    return Lane<0>(v) * w.x + Lane<1>(v) * w.y + Lane<2>(v) * w.z;
}

// A box over lanes: centre, axes (rows of its placing matrix) and half sides, lane 3 zero.
struct BoxLanes {
    Vec4 c;
    Vec4 u[3];
    Vec4 h;
};

BoxLanes LanesOf(const lmBoxDesc& d)
{
    return {Load(d.m_vCentre), {Load(d.m_vAxis[0]), Load(d.m_vAxis[1]), Load(d.m_vAxis[2])},
            Vec4{d.m_fHalf[0], d.m_fHalf[1], d.m_fHalf[2], 0}};
}

// The box as lmPlaceBox places it.
BoxLanes LanesOf(const lmVector3& sides, const lmMatrix4& M)
{
    return {Xyz(LoadRow(M, 3)), {Xyz(LoadRow(M, 0)), Xyz(LoadRow(M, 1)), Xyz(LoadRow(M, 2))},
            Vec4{sides.x * 0.5f, sides.y * 0.5f, sides.z * 0.5f, 0}};
}

// The separating-axis test: false when an axis separates the boxes or none compares; otherwise the
// axis of least penetration (code 0 to 2 A's faces, 3 to 5 B's, 6 + 3i + j the edge uAi x uBj), its
// separation (at most 0) and its direction from A toward B.
struct Axis {
    int code;
    float best;
    Vec4 axis;
};

__attribute__((always_inline)) inline bool FindAxis(const BoxLanes& A, const BoxLanes& B, Axis& out)
{
    const Vec4* uA = A.u;
    const Vec4* uB = B.u;
    const Vec4 p = B.c - A.c;

    // Lane j of Rrow[i] is R[i][j] = uAi.uBj; lane i of Rcol[j] is the same float.
    const Columns cA = ColumnsOf(uA), cB = ColumnsOf(uB);
    const Vec4 Rrow[3] = {Dots(uA[0], cB), Dots(uA[1], cB), Dots(uA[2], cB)};
    Vec4 Rcol[3];
    Transpose3(Rrow, Rcol[0], Rcol[1], Rcol[2]);
    const Vec4 av = A.h, bv = B.h;

    // The face axes of A, then of B: lane i is the axis i.
    const Vec4 eA = Dots(p, cA);
    const Vec4 sA = Abs(eA) - (av + Lane<0>(bv) * Abs(Rcol[0]) + Lane<1>(bv) * Abs(Rcol[1]) + Lane<2>(bv) * Abs(Rcol[2]));
    if (Any3(sA > 0.0f))
        return false;
    const Vec4 eB = Dots(p, cB);
    const Vec4 sB = Abs(eB) - (Lane<0>(av) * Abs(Rrow[0]) + Lane<1>(av) * Abs(Rrow[1]) + Lane<2>(av) * Abs(Rrow[2]) + bv);
    if (Any3(sB > 0.0f))
        return false;

    // For n = uAi x uBj the triple products uAk.n and uBk.n are, up to sign, the dots of the axes with
    // the cross products of each box's own axes, which are shared by all nine edge pairs: lane k of
    // PA[m] is |xa[m].uBk|, lane m of PB[k] is |uAk.xb[m]|.
    const Vec4 xa[3] = {Cross3(uA[1], uA[2]), Cross3(uA[2], uA[0]), Cross3(uA[0], uA[1])};
    const Vec4 xb[3] = {Cross3(uB[1], uB[2]), Cross3(uB[2], uB[0]), Cross3(uB[0], uB[1])};
    const Columns cXb = ColumnsOf(xb);
    const Vec4 PA[3] = {Abs(Dots(xa[0], cB)), Abs(Dots(xa[1], cB)), Abs(Dots(xa[2], cB))};
    const Vec4 PB[3] = {Abs(Dots(uA[0], cXb)), Abs(Dots(uA[1], cXb)), Abs(Dots(uA[2], cXb))};
    // The edge axes n = uAi x uBj are only formed for the winner: p.n is (p x uAi).uBj and |n|^2 is
    // |uAi|^2 |uBj|^2 - (uAi.uBj)^2. Lane j of eE[i], sE[i] and lengthSq[i] is the pair (i, j).
    const Vec4 lengthB = cB.x * cB.x + cB.y * cB.y + cB.z * cB.z;
    const Vec4 bNext = YZX(bv), bAfter = ZXY(bv);
    Vec4 eE[3], sE[3], lengthSq[3];
    bool apart = false;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        eE[i] = Dots(Cross3(p, uA[i]), cB);
        // b[j1] PB[i][j2] + b[j2] PB[i][j1] with j1, j2 the axes after j.
        sE[i] = Abs(eE[i]) - (Splat(av[i1]) * PA[i2] + Splat(av[i2]) * PA[i1] + bNext * ZXY(PB[i]) + bAfter * YZX(PB[i]));
        apart |= Any3(sE[i] > 0.0f);
        lengthSq[i] = Splat(Sum3(uA[i] * uA[i])) * lengthB - Rrow[i] * Rrow[i];
    }
    if (apart)
        return false;

    // In the order face A, face B, edges; ties keep the earlier axis.
    float best = -FLT_MAX;
    Vec4 axis = {0, 0, 0, 0};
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
                axis = Cross3(uA[i], uB[j]) * Splat(1.0f / length);
                invert = eE[i][j] < 0;
                code = 6 + 3 * i + j;
            }
        }
    }
    // No axis compares (non-finite input): nothing can be said.
    if (code < 0)
        return false;
    out = {code, best, invert ? -axis : axis};
    return true;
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
    float buffer[2][kMaxClipPoints][2];
    const float(*points)[2] = nullptr;
    const int n = ClipToRectangle(quad, ref.m_fHalf[f1], ref.m_fHalf[f2], buffer, points);

    // Back from the reference frame onto the incident face, four points at a time (by components);
    // keep the points below the reference face, in clip order.
    const float det = m11 * m22 - m12 * m21;
    const Vec4 detv = Splat(det), c1v = Splat(c1), c2v = Splat(c2);
    const Vec4 Nx = Splat(N.x), Ny = Splat(N.y), Nz = Splat(N.z);
    int added = 0;
    for (int first = 0; first < n; first += 4) {
        Vec4 px = Splat(0.0f), py = Splat(0.0f);
        for (int k = 0; k < 4 && first + k < n; ++k) {
            px[k] = points[first + k][0];
            py[k] = points[first + k][1];
        }
        const Vec4 x = px - c1v, y = py - c2v;
        const Vec4 a = (Splat(m22) * x - Splat(m12) * y) / detv;
        const Vec4 b = (Splat(-m21) * x + Splat(m11) * y) / detv;
        const Vec4 qx = Splat(c.x) + a * Splat(v[g1].x) + b * Splat(v[g2].x);
        const Vec4 qy = Splat(c.y) + a * Splat(v[g1].y) + b * Splat(v[g2].y);
        const Vec4 qz = Splat(c.z) + a * Splat(v[g1].z) + b * Splat(v[g2].z);
        const Vec4 depth = Splat(ref.m_fHalf[f]) - (Nx * qx + Ny * qy + Nz * qz);
        const Vec4 half = depth * Splat(0.5f);
        const Vec4 x3 = qx + Splat(ref.m_vCentre.x) + half * Nx;
        const Vec4 y3 = qy + Splat(ref.m_vCentre.y) + half * Ny;
        const Vec4 z3 = qz + Splat(ref.m_vCentre.z) + half * Nz;
        for (int k = 0; k < 4 && first + k < n; ++k)
            if (depth[k] >= 0 && list.AddContact(lmVector3(x3[k], y3[k], z3[k]), normal, depth[k]))
                ++added;
    }
    return added;
}

// The contacts for the axis found: one between two edges, or a face clipped.
int BoxBoxContacts(lmGeomContactList& list, const lmBoxDesc& A, const lmBoxDesc& B, const Axis& found)
{
    const lmVector3* uA = A.m_vAxis;
    const lmVector3* uB = B.m_vAxis;
    const float* a = A.m_fHalf;
    const float* b = B.m_fHalf;
    const int code = found.code;
    const lmVector3 axis = ToVector3(found.axis);
    const lmVector3 normal = -axis;
    const float depth = -found.best;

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

} // namespace

int lmCollideBoxBox(lmGeomContactList& list, const lmBoxDesc& A, const lmBoxDesc& B)
{
    Axis found;
    if (!FindAxis(LanesOf(A), LanesOf(B), found))
        return 0;
    return BoxBoxContacts(list, A, B, found);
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

int lmBoxGeom::CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    // Most pairs end at the axis test, which reads the transforms straight; only contacts need the
    // placed shapes.
    const lmBoxGeom& boxA = *static_cast<const lmBoxGeom*>(a);
    const lmBoxGeom& boxB = *static_cast<const lmBoxGeom*>(b);
    Axis found;
    if (!FindAxis(LanesOf(boxA.m_vSides, ma), LanesOf(boxB.m_vSides, mb), found))
        return 0;
    return BoxBoxContacts(list, boxA.Place(ma), boxB.Place(mb), found);
}

int lmBoxGeom::CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideBoxPlane(list, static_cast<const lmBoxGeom*>(a)->Place(ma),
                             static_cast<const lmPlaneGeom*>(b)->Place(mb));
}

} // namespace Kelvane_lib
