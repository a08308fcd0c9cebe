/*
 * Finds closest points by small minimisations and answers two volume-triangle overlap tests. The
 * point-triangle case minimises a quadratic in s and t, and falls back to an edge or corner when
 * the free minimum lies outside the triangle. The segment-triangle case returns 0 for a piercing
 * segment; otherwise it sends the three edges through the segment-segment routine and the two end
 * points through the point-triangle one, and keeps the least. The oriented box tests against
 * vector copies of its data, so Place has to run before TouchesTriangle.
 */
#include "meshdistance.h"

#include "kelvane/math/lmvectorops.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace Kelvane_lib {

using namespace lmVectorOps;

namespace {

constexpr float kParallel = 1.1920929e-7f;
// Below this share of a c, a c - b^2 is rounding noise: the triangle has no interior to speak of.
constexpr float kFlat = 0x1p-20f;

} // namespace

// With A = (0, 0, 0), B = (1, 0, 0), C = (0, 1, 0) and p = (1, 1, 0): a = c = 1, b = 0, d = e =
// -1, f = 2 and det = 1, so s = t = 1 and s + t > det. The diagonal gives w = 1 / 2, hence s = t =
// 0.5 and a result of 0.5.
float lmPointTriangleDistanceSq(const lmVector3& p, const lmVector3& A, const lmVector3& B, const lmVector3& C,
                                float& s, float& t)
{
    const lmVector3 D = A - p, E0 = B - A, E1 = C - A;
    const float a = E0.Dot(E0), b = E0.Dot(E1), c = E1.Dot(E1);
    const float d = E0.Dot(D), e = E1.Dot(D), f = D.Dot(D);
    const float det = std::fabs(a * c - b * b);
    // Both are still multiplied by det, which is not negative, so the region can be chosen by sign
    // and sum before any division.
    s = b * e - c * d;
    t = b * d - a * e;
    // The quadratic a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t + f at (s, t).
    const auto at = [&](float ss, float tt) { return ss * (a * ss + b * tt + 2 * d) + tt * (b * ss + c * tt + 2 * e) + f; };
    // Minimum along the edge from (0, 0) toward s (t = 0) or toward t (s = 0).
    const auto edgeS = [&] {
        t = 0;
        if (d >= 0) {
            s = 0;
            return f;
        }
        if (-d >= a) {
            s = 1;
            return a + 2 * d + f;
        }
        // Reached only with 0 < -d < a, so a zero-length edge never gets to this division.
        s = -d / a;
        return d * s + f;
    };
    const auto edgeT = [&] {
        s = 0;
        if (e >= 0) {
            t = 0;
            return f;
        }
        if (-e >= c) {
            t = 1;
            return c + 2 * e + f;
        }
        t = -e / c;
        return e * t + f;
    };
    // Minimum on the edge s + t = 1, starting from the side where numer > 0.
    const auto diagonal = [&](float numer, bool towardS) {
        const float denom = a - 2 * b + c;
        // numer is positive in each call, so the division happens only when denom, the squared
        // length of BC, is larger still.
        float w = numer >= denom ? 1.0f : numer / denom;
        if (towardS) {
            s = w;
            t = 1 - w;
        } else {
            t = w;
            s = 1 - w;
        }
        if (w == 1.0f)
            return towardS ? a + 2 * d + f : c + 2 * e + f;
        return at(s, t);
    };

    if (s + t <= det) {
        if (s < 0) {
            if (t < 0) {
                if (d < 0)
                    return edgeS();
                return edgeT();
            }
            return edgeT();
        }
        if (t < 0)
            return edgeS();
        // Degenerate, or so nearly that single precision cannot place a point inside it.
        if (det <= kFlat * a * c) {
            // det / (a c) is the squared sine of the angle at A, so the limit is a sine of about
            // 0.001. A caller has to take FLT_MAX as no answer and try edges or vertices itself.
            s = t = 0;
            return FLT_MAX;
        }
        const float inv = 1 / det;
        s *= inv;
        t *= inv;
        return at(s, t);
    }
    if (s < 0) {
        // Beyond corner C either BC or AC can hold the minimum. c + e > b + d means the distance
        // falls when leaving C toward B; otherwise the result is clamped along AC as in edgeT.
        const float tmp0 = b + d, tmp1 = c + e;
        if (tmp1 > tmp0)
            return diagonal(tmp1 - tmp0, true);
        s = 0;
        if (tmp1 <= 0) {
            t = 1;
            return c + 2 * e + f;
        }
        if (e >= 0) {
            t = 0;
            return f;
        }
        t = -e / c;
        return e * t + f;
    }
    if (t < 0) {
        const float tmp0 = b + e, tmp1 = a + d;
        if (tmp1 > tmp0)
            return diagonal(tmp1 - tmp0, false);
        t = 0;
        if (tmp1 <= 0) {
            s = 1;
            return a + 2 * d + f;
        }
        if (d >= 0) {
            s = 0;
            return f;
        }
        s = -d / a;
        return d * s + f;
    }
    const float numer = c + e - b - d;
    if (numer <= 0) {
        s = 0;
        t = 1;
        return c + 2 * e + f;
    }
    return diagonal(numer, true);
}

// Picks u for the infinite line of q, then derives v. Example: p = (0, 0, 0), q = (3, 0, 0) and dp
// = dq = (2, 0, 0) are parallel, so u = 0; v = -6 / 4 is clamped to 0, u becomes 6 / 4 clamped to
// 1, and the result is 1.
float lmSegmentSegmentDistanceSq(const lmVector3& p, const lmVector3& dp, const lmVector3& q, const lmVector3& dq,
                                 float& u, float& v)
{
    const lmVector3 r = p - q;
    const float a = dp.Dot(dp), c = dq.Dot(dq), f = dq.Dot(r);
    if (a <= kParallel && c <= kParallel) {
        u = v = 0;
    } else if (a <= kParallel) {
        u = 0;
        v = Clamp(f / c, 0, 1);
    } else {
        const float e = dp.Dot(r);
        if (c <= kParallel) {
            v = 0;
            u = Clamp(-e / a, 0, 1);
        } else {
            const float b = dp.Dot(dq);
            const float det = a * c - b * b;
            // Parallel segments: any closest pair will do, so start from p's end.
            u = std::fabs(det) >= kParallel ? Clamp((b * f - c * e) / det, 0, 1) : 0.0f;
            v = (b * u + f) / c;
            // Clamping v fixes the point on q at an end, so u has to be solved again for that end.
            if (v < 0) {
                v = 0;
                u = Clamp(-e / a, 0, 1);
            } else if (v > 1) {
                v = 1;
                u = Clamp((b - e) / a, 0, 1);
            }
        }
    }
    return lmVector3::DistanceSquared(p + dp * u, q + dq * v);
}

float lmSegmentTriangleDistanceSq(const lmVector3& p0, const lmVector3& p1, const lmVector3& A, const lmVector3& B,
                                  const lmVector3& C, float& u, float& s, float& t)
{
    const lmVector3 d = p1 - p0, E0 = B - A, E1 = C - A;
    lmVector3 N;
    E0.Cross(N, E1);
    const float nd = N.Dot(d);
    // The segment's line pierces the plane: distance 0 when it does so inside the triangle.
    if (nd * nd >= kParallel * N.LengthSquared() * d.LengthSquared()) {
        // The sign of N cancels in this ratio, so the winding does not matter. A zero-length
        // segment passes the test above as 0 >= 0, but w is then infinite or NaN and fails the
        // range check.
        const float w = N.Dot(A - p0) / nd;
        if (w >= 0 && w <= 1) {
            const lmVector3 rel = p0 + d * w - A;
            const float a = E0.Dot(E0), b = E0.Dot(E1), c = E1.Dot(E1);
            const float det = a * c - b * b;
            if (det > kFlat * a * c) {
                const float r0 = rel.Dot(E0), r1 = rel.Dot(E1);
                const float ss = (c * r0 - b * r1) / det, tt = (a * r1 - b * r0) / det;
                if (ss >= 0 && tt >= 0 && ss + tt <= 1) {
                    u = w;
                    s = ss;
                    t = tt;
                    return 0;
                }
            }
        }
    }
    // Otherwise the minimum lies on the boundary of segment x triangle.
    float best = FLT_MAX;
    // The strict comparison keeps the first of equal candidates and ignores the FLT_MAX of a flat
    // triangle, leaving its edges to answer.
    const auto keep = [&](float dist, float uu, float ss, float tt) {
        if (dist < best) {
            best = dist;
            u = uu;
            s = ss;
            t = tt;
        }
    };
    float su = 0, sv = 0, dist = 0;
    dist = lmSegmentSegmentDistanceSq(p0, d, A, E0, su, sv);
    keep(dist, su, sv, 0);
    dist = lmSegmentSegmentDistanceSq(p0, d, A, E1, su, sv);
    keep(dist, su, 0, sv);
    dist = lmSegmentSegmentDistanceSq(p0, d, B, C - B, su, sv);
    keep(dist, su, 1 - sv, sv);
    dist = lmPointTriangleDistanceSq(p0, A, B, C, su, sv);
    keep(dist, 0, su, sv);
    dist = lmPointTriangleDistanceSq(p1, A, B, C, su, sv);
    keep(dist, 1, su, sv);
    // Only the point-triangle results can dip below 0 by rounding.
    return best < 0 ? 0 : best;
}

float lmPointBoxDistanceSq(const lmVector3& p, const lmVector3& c, const lmVector3& e)
{
    const float* P = &p.x;
    const float* Cc = &c.x;
    const float* Ee = &e.x;
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        const float d = P[i] - Cc[i];
        if (d < -Ee[i])
            sum += (d + Ee[i]) * (d + Ee[i]);
        else if (d > Ee[i])
            sum += (d - Ee[i]) * (d - Ee[i]);
    }
    return sum;
}

// The squared distance along the segment is convex and continuously differentiable, and its
// derivative is piecewise linear between the parameters where the segment crosses a slab face: the
// minimum is where that derivative changes sign.
float lmSegmentBoxDistanceSq(const lmVector3& p0, const lmVector3& p1, const lmVector3& c, const lmVector3& e)
{
    // With c = (0, 0, 0), e = (1, 1, 1), p0 = (3, 0, 0) and p1 = (0, 4, 0) the slope is -6 at 0,
    // -3.75 at the cut 0.25 and 6.67 at the cut 0.667. The root is 0.4, where the point (1.8, 1.6,
    // 0) has squared distance 0.64 + 0.36 = 1.
    const float* P0 = &p0.x;
    const float* P1 = &p1.x;
    const float* Cc = &c.x;
    const float* Ee = &e.x;
    float o[3], d[3];
    for (int i = 0; i < 3; ++i) {
        o[i] = P0[i] - Cc[i];
        d[i] = P1[i] - P0[i];
    }
    const auto slope = [&](float t) {
        float g = 0;
        for (int i = 0; i < 3; ++i) {
            const float x = o[i] + t * d[i];
            if (x > Ee[i])
                g += d[i] * (x - Ee[i]);
            else if (x < -Ee[i])
                g += d[i] * (x + Ee[i]);
        }
        return g;
    };
    const auto value = [&](float t) {
        float sum = 0;
        for (int i = 0; i < 3; ++i) {
            const float x = o[i] + t * d[i];
            const float out = x > Ee[i] ? x - Ee[i] : (x < -Ee[i] ? x + Ee[i] : 0.0f);
            sum += out * out;
        }
        return sum;
    };
    // Convexity puts the minimum at p0 if the slope does not fall there. A start inside the box
    // and a zero-length segment have slope 0 and end here too.
    const float g0 = slope(0);
    if (g0 >= 0)
        return value(0);
    const float g1 = slope(1);
    if (g1 <= 0)
        return value(1);
    float cuts[6];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0)
            continue;
        for (const float side : {-Ee[i], Ee[i]}) {
            const float tc = (side - o[i]) / d[i];
            if (tc > 0 && tc < 1) {
                int k = n++;
                while (k > 0 && cuts[k - 1] > tc) {
                    cuts[k] = cuts[k - 1];
                    --k;
                }
                cuts[k] = tc;
            }
        }
    }
    float ta = 0, ga = g0;
    for (int k = 0; k <= n; ++k) {
        const float tb = k < n ? cuts[k] : 1.0f;
        const float gb = k < n ? slope(tb) : g1;
        if (gb >= 0) {
            // ga is negative at the start of each span and gb is not, so the linear slope has its
            // zero between them.
            const float t = gb > ga ? ta + (tb - ta) * (-ga / (gb - ga)) : tb;
            return value(t);
        }
        ta = tb;
        ga = gb;
    }
    return value(1);
}

bool lmSphereTouchesTriangle(const lmVector3& centre, float r2, const lmVector3& a, const lmVector3& b,
                             const lmVector3& c)
{
    // A vertex counts at exactly the radius, the face only when strictly closer. A flat triangle,
    // for which the routine below may give FLT_MAX, can still be found by its vertices.
    if (lmVector3::DistanceSquared(a, centre) <= r2 || lmVector3::DistanceSquared(b, centre) <= r2 ||
        lmVector3::DistanceSquared(c, centre) <= r2)
        return true;
    float s, t;
    return lmPointTriangleDistanceSq(centre, a, b, c, s, t) < r2;
}

// The half sizes are copied unscaled, so the placement must not scale. Public fields and vector
// copies are both written here; TouchesTriangle reads only the copies, so a later change to a
// public field does not reach it.
void lmOrientedBox::Place(const lmAABox& box, const lmMatrix4& placement)
{
    lmVector3 local, half;
    box.GetCentre(local);
    box.GetHalfExtents(half);
    lmMatrix4::TransformPoint(m_vCentre, local, placement);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            m_R[j][i] = placement[j][i];
    m_fHalf[0] = half.x;
    m_fHalf[1] = half.y;
    m_fHalf[2] = half.z;
    m_centre4 = lmVec4::Load(m_vCentre);
    m_half4 = lmVec4::Load(half);
    for (int i = 0; i < 3; ++i)
        m_Rcol[i] = lmVec4::Vec4{m_R[0][i], m_R[1][i], m_R[2][i], 0};
}

lmVec4::Vec4 lmOrientedBox::ToBoxFrame(const float* p) const
{
    using lmVec4::Splat;
    const lmVec4::Vec4 rel = lmVec4::Vec4{p[0], p[1], p[2], 0} - m_centre4;
    return Splat(rel[0]) * m_Rcol[0] + Splat(rel[1]) * m_Rcol[1] + Splat(rel[2]) * m_Rcol[2];
}

// Tries 13 axes in the box's frame: 3 box axes, the triangle's normal and 9 cross products. One
// separating axis is enough for false. The comparisons are strict, so mere contact counts as
// touching.
bool lmOrientedBox::TouchesTriangle(const float* a, const float* b, const float* c) const
{
    using namespace lmVec4;
    const Vec4 E = m_half4;
    const Vec4 v0 = ToBoxFrame(a), v1 = ToBoxFrame(b), v2 = ToBoxFrame(c);
    // The box axes.
    const Vec4 lo = v0 < v1 ? v0 : v1, hi = v0 < v1 ? v1 : v0;
    if (Any3(((lo < v2 ? lo : v2) > E) | ((hi < v2 ? v2 : hi) < -E)))
        return false;
    const Vec4 f0 = v1 - v0, f1 = v2 - v1, f2 = v0 - v2;
    // The triangle's plane, normal (B - A) x (C - B) through A: the box corners farthest along the
    // negative and the positive normal must lie on either side.
    const Vec4 n = YZX(f0) * ZXY(f1) - ZXY(f0) * YZX(f1);
    const Vec4i up = n > 0.0f;
    const Vec4 nearCorner = (Vec4)((up & (Vec4i)(-E - v0)) | (~up & (Vec4i)(E - v0)));
    const Vec4 farCorner = (Vec4)((up & (Vec4i)(E - v0)) | (~up & (Vec4i)(-E - v0)));
    // A zero-area triangle has n = 0; both sums are then 0 and this axis rejects nothing.
    if (Sum3(n * nearCorner) > 0 || Sum3(n * farCorner) < 0)
        return false;
    // Edge x box axis: on the axis e_j x f the vertices project to component j of f x v, and the two
    // ends of the edge project alike.
    const Vec4 edges[3] = {f0, f1, f2};
    const Vec4 others[3] = {v2, v0, v1};
    const Vec4 ends[3] = {v0, v1, v2};
    for (int k = 0; k < 3; ++k) {
        const Vec4 f = edges[k], af = Abs(f);
        const Vec4 p = YZX(f) * ZXY(ends[k]) - ZXY(f) * YZX(ends[k]);
        const Vec4 q = YZX(f) * ZXY(others[k]) - ZXY(f) * YZX(others[k]);
        // The box's half width on three axes at once. An edge parallel to a box axis makes p, q
        // and rad 0 in that lane, which rejects nothing.
        const Vec4 rad = YZX(E) * ZXY(af) + ZXY(E) * YZX(af);
        if (Any3(((p < q ? p : q) > rad) | ((p < q ? q : p) < -rad)))
            return false;
    }
    return true;
}

} // namespace Kelvane_lib
