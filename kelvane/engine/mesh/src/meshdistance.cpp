#include "meshdistance.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace Kelvane_lib {

namespace {

constexpr float kParallel = 1.1920929e-7f;
// Below this share of a c, a c - b^2 is rounding noise: the triangle has no interior to speak of.
constexpr float kFlat = 0x1p-20f;

float Clamp01(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

lmVector3 Minus(const lmVector3& a, const lmVector3& b)
{
    return lmVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

lmVector3 Along(const lmVector3& p, const lmVector3& d, float t)
{
    return lmVector3(p.x + d.x * t, p.y + d.y * t, p.z + d.z * t);
}

const float* Components(const lmVector3& v)
{
    return &v.x;
}

} // namespace

float lmPointTriangleDistanceSq(const lmVector3& p, const lmVector3& A, const lmVector3& B, const lmVector3& C,
                                float& s, float& t)
{
    const lmVector3 D = Minus(A, p), E0 = Minus(B, A), E1 = Minus(C, A);
    const float a = E0.Dot(E0), b = E0.Dot(E1), c = E1.Dot(E1);
    const float d = E0.Dot(D), e = E1.Dot(D), f = D.Dot(D);
    const float det = std::fabs(a * c - b * b);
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
            s = t = 0;
            return FLT_MAX;
        }
        const float inv = 1 / det;
        s *= inv;
        t *= inv;
        return at(s, t);
    }
    if (s < 0) {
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

float lmSegmentSegmentDistanceSq(const lmVector3& p, const lmVector3& dp, const lmVector3& q, const lmVector3& dq,
                                 float& u, float& v)
{
    const lmVector3 r = Minus(p, q);
    const float a = dp.Dot(dp), c = dq.Dot(dq), f = dq.Dot(r);
    if (a <= kParallel && c <= kParallel) {
        u = v = 0;
    } else if (a <= kParallel) {
        u = 0;
        v = Clamp01(f / c);
    } else {
        const float e = dp.Dot(r);
        if (c <= kParallel) {
            v = 0;
            u = Clamp01(-e / a);
        } else {
            const float b = dp.Dot(dq);
            const float det = a * c - b * b;
            // Parallel segments: any closest pair will do, so start from p's end.
            u = std::fabs(det) >= kParallel ? Clamp01((b * f - c * e) / det) : 0.0f;
            v = (b * u + f) / c;
            if (v < 0) {
                v = 0;
                u = Clamp01(-e / a);
            } else if (v > 1) {
                v = 1;
                u = Clamp01((b - e) / a);
            }
        }
    }
    return lmVector3::DistanceSquared(Along(p, dp, u), Along(q, dq, v));
}

float lmSegmentTriangleDistanceSq(const lmVector3& p0, const lmVector3& p1, const lmVector3& A, const lmVector3& B,
                                  const lmVector3& C, float& u, float& s, float& t)
{
    const lmVector3 d = Minus(p1, p0), E0 = Minus(B, A), E1 = Minus(C, A);
    lmVector3 N;
    E0.Cross(N, E1);
    const float nd = N.Dot(d);
    // The segment's line pierces the plane: distance 0 when it does so inside the triangle.
    if (nd * nd >= kParallel * N.LengthSquared() * d.LengthSquared()) {
        const float w = N.Dot(Minus(A, p0)) / nd;
        if (w >= 0 && w <= 1) {
            const lmVector3 rel = Minus(Along(p0, d, w), A);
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
    dist = lmSegmentSegmentDistanceSq(p0, d, B, Minus(C, B), su, sv);
    keep(dist, su, 1 - sv, sv);
    dist = lmPointTriangleDistanceSq(p0, A, B, C, su, sv);
    keep(dist, 0, su, sv);
    dist = lmPointTriangleDistanceSq(p1, A, B, C, su, sv);
    keep(dist, 1, su, sv);
    return best < 0 ? 0 : best;
}

float lmPointBoxDistanceSq(const lmVector3& p, const lmVector3& c, const lmVector3& e)
{
    const float* P = Components(p);
    const float* Cc = Components(c);
    const float* Ee = Components(e);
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
    const float* P0 = Components(p0);
    const float* P1 = Components(p1);
    const float* Cc = Components(c);
    const float* Ee = Components(e);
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
    if (lmVector3::DistanceSquared(a, centre) <= r2 || lmVector3::DistanceSquared(b, centre) <= r2 ||
        lmVector3::DistanceSquared(c, centre) <= r2)
        return true;
    float s, t;
    return lmPointTriangleDistanceSq(centre, a, b, c, s, t) < r2;
}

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
}

void lmOrientedBox::ToBoxFrame(const float* p, float out[3]) const
{
    const float rel[3] = {p[0] - m_vCentre.x, p[1] - m_vCentre.y, p[2] - m_vCentre.z};
    for (int j = 0; j < 3; ++j)
        out[j] = rel[0] * m_R[j][0] + rel[1] * m_R[j][1] + rel[2] * m_R[j][2];
}

bool lmOrientedBox::TouchesTriangle(const float* a, const float* b, const float* c) const
{
    const float* E = m_fHalf;
    float v[3][3];
    ToBoxFrame(a, v[0]);
    ToBoxFrame(b, v[1]);
    ToBoxFrame(c, v[2]);
    for (int j = 0; j < 3; ++j) {
        const float lo = std::fmin(v[0][j], std::fmin(v[1][j], v[2][j]));
        const float hi = std::fmax(v[0][j], std::fmax(v[1][j], v[2][j]));
        if (lo > E[j] || hi < -E[j])
            return false;
    }
    float f[3][3];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            f[k][j] = v[(k + 1) % 3][j] - v[k][j];
    // The triangle's plane, normal (B - A) x (C - B) through A: the box corners farthest along the
    // negative and the positive normal must lie on either side.
    const float n[3] = {f[0][1] * f[1][2] - f[0][2] * f[1][1], f[0][2] * f[1][0] - f[0][0] * f[1][2],
                        f[0][0] * f[1][1] - f[0][1] * f[1][0]};
    float nearSide = 0, farSide = 0;
    for (int j = 0; j < 3; ++j) {
        const float lo = n[j] > 0 ? -E[j] - v[0][j] : E[j] - v[0][j];
        const float hi = n[j] > 0 ? E[j] - v[0][j] : -E[j] - v[0][j];
        nearSide += n[j] * lo;
        farSide += n[j] * hi;
    }
    if (nearSide > 0 || farSide < 0)
        return false;
    // Edge x box axis: axis e_j x f_k has component j1 = -f[k][j2] and component j2 = f[k][j1].
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float a1 = -f[k][j2], a2 = f[k][j1];
            float lo = FLT_MAX, hi = -FLT_MAX;
            for (int m = 0; m < 3; ++m) {
                const float p = a1 * v[m][j1] + a2 * v[m][j2];
                lo = std::fmin(lo, p);
                hi = std::fmax(hi, p);
            }
            const float rad = E[j1] * std::fabs(a1) + E[j2] * std::fabs(a2);
            if (lo > rad || hi < -rad)
                return false;
        }
    return true;
}

} // namespace Kelvane_lib
