// Capsule against capsule, box, sphere, plane and ray. A capsule is its segment swept by its radius, so
// most pairs reduce to closest points and the sphere pair rule.
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmvectorops.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace Kelvane_lib {

using namespace lmVectorOps;

namespace {

// Below this squared length a segment or offset counts as a point.
constexpr float kPointSq = 9.999999e-9f;

struct Contact {
    lmVector3 position;
    lmVector3 normal;
    float depth;
};

int Add(lmGeomContactList& list, const Contact& c)
{
    return list.AddContact(c.position, c.normal, c.depth) ? 1 : 0;
}

// The point of segment p0-p1 closest to c.
lmVector3 ClosestOnSegment(const lmVector3& p0, const lmVector3& p1, const lmVector3& c)
{
    const lmVector3 d = p1 - p0;
    const float lengthSq = d.LengthSquared();
    if (lengthSq < kPointSq)
        return p0;
    return p0 + Clamp(Dot(c - p0, d) / lengthSq, 0, 1) * d;
}

// Two spheres (q1, r1) and (q2, r2); the normal points toward the first. Coincident centres take the
// given normal.
bool SpherePair(const lmVector3& q1, float r1, const lmVector3& q2, float r2, const lmVector3& coincident,
                Contact& out)
{
    const lmVector3 w = q1 - q2;
    const float lengthSq = w.LengthSquared();
    if (lengthSq < kPointSq) {
        out = {q1, coincident, std::min(r1, r2)};
        return true;
    }
    const float R = r1 + r2;
    if (!(R * R > lengthSq))
        return false;
    const float length = std::sqrt(lengthSq);
    const lmVector3 u = w * (1.0f / length);
    const float depth = R - length;
    out = {q2 + u * (r2 - depth * 0.5f), u, depth};
    return true;
}

// Parameters s on p0-p1 and t on q0-q1 of the closest points of two segments, both limited to [0, 1].
void ClosestSegmentParams(const lmVector3& p0, const lmVector3& p1, const lmVector3& q0, const lmVector3& q1,
                          float& s, float& t)
{
    const lmVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = d1.LengthSquared(), e = d2.LengthSquared();
    const float b = Dot(d1, d2), c = Dot(d1, r), f = Dot(d2, r);
    const float denom = a * e - b * b;
    s = denom > 0 ? Clamp((b * f - c * e) / denom, 0, 1) : 0;
    t = e > 0 ? (b * s + f) / e : 0;
    if (t < 0) {
        t = 0;
        s = a > 0 ? Clamp(-c / a, 0, 1) : 0;
    } else if (t > 1) {
        t = 1;
        s = a > 0 ? Clamp((b - c) / a, 0, 1) : 0;
    }
}

// The parameter t in [0, 1] of segment p0 + t d closest to the solid box (centre, axes, half sides).
float ClosestSegmentBoxParam(const lmVector3& p0, const lmVector3& d, const lmBoxDesc& box)
{
    float x0[3], dx[3];
    float breaks[8];
    int n = 0;
    breaks[n++] = 0;
    breaks[n++] = 1;
    const lmVector3 rel = p0 - box.m_vCentre;
    for (int k = 0; k < 3; ++k) {
        x0[k] = Dot(rel, box.m_vAxis[k]);
        dx[k] = Dot(d, box.m_vAxis[k]);
        if (dx[k] == 0)
            continue;
        for (const float bound : {-box.m_fHalf[k], box.m_fHalf[k]}) {
            const float t = (bound - x0[k]) / dx[k];
            if (t > 0 && t < 1)
                breaks[n++] = t;
        }
    }
    // At most eight: insertion order is enough.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && breaks[j] < breaks[j - 1]; --j)
            std::swap(breaks[j], breaks[j - 1]);

    // The squared distance is convex and quadratic between break points: minimise on each piece.
    float bestT = 0, bestF = FLT_MAX;
    for (int i = 0; i + 1 < n; ++i) {
        const float ta = breaks[i], tb = breaks[i + 1];
        const float mid = 0.5f * (ta + tb);
        float num = 0, den = 0;
        float bound[3];
        bool out[3];
        for (int k = 0; k < 3; ++k) {
            const float x = x0[k] + mid * dx[k];
            const float h = box.m_fHalf[k];
            out[k] = x < -h || x > h;
            bound[k] = x < -h ? -h : h;
            if (out[k]) {
                num -= dx[k] * (x0[k] - bound[k]);
                den += dx[k] * dx[k];
            }
        }
        const float t = den > 0 ? Clamp(num / den, ta, tb) : ta;
        float f = 0;
        for (int k = 0; k < 3; ++k) {
            if (out[k]) {
                const float e = x0[k] + t * dx[k] - bound[k];
                f += e * e;
            }
        }
        if (f < bestF) {
            bestF = f;
            bestT = t;
        }
    }
    return bestT;
}

// The point of the solid box closest to p.
lmVector3 ClosestOnBox(const lmBoxDesc& box, const lmVector3& p)
{
    const lmVector3 rel = p - box.m_vCentre;
    lmVector3 q = box.m_vCentre;
    for (int k = 0; k < 3; ++k)
        q = q + Clamp(Dot(rel, box.m_vAxis[k]), -box.m_fHalf[k], box.m_fHalf[k]) * box.m_vAxis[k];
    return q;
}

// Entry and exit of the line o + t v (v unit) through the sphere (c, r); false when it misses.
bool LineSphere(const lmVector3& o, const lmVector3& v, const lmVector3& c, float r, float& t0, float& t1)
{
    const lmVector3 oc = o - c;
    const float b = Dot(oc, v);
    const float disc = b * b - (oc.LengthSquared() - r * r);
    if (!(disc >= 0))
        return false;
    const float root = std::sqrt(disc);
    t0 = -b - root;
    t1 = -b + root;
    return true;
}

// Entry and exit of the line through the cylinder of radius r around p0 + s a (a unit), 0 <= s <= height.
bool LineCylinder(const lmVector3& o, const lmVector3& v, const lmVector3& p0, const lmVector3& a, float height,
                  float r, float& t0, float& t1)
{
    const lmVector3 w = o - p0;
    const float wa = Dot(w, a), va = Dot(v, a);
    const lmVector3 wp = w - wa * a, vp = v - va * a;
    const float A = vp.LengthSquared();
    if (!(A > 0))
        return false;
    const float B = Dot(wp, vp);
    const float disc = B * B - A * (wp.LengthSquared() - r * r);
    if (!(disc >= 0))
        return false;
    const float root = std::sqrt(disc);
    t0 = (-B - root) / A;
    t1 = (-B + root) / A;
    // Limited to the part between the end circles.
    if (va != 0) {
        float s0 = (0 - wa) / va, s1 = (height - wa) / va;
        if (s0 > s1)
            std::swap(s0, s1);
        t0 = std::max(t0, s0);
        t1 = std::min(t1, s1);
    } else if (wa < 0 || wa > height) {
        return false;
    }
    return t0 <= t1;
}

} // namespace

int lmCollideCapsuleSphere(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmSphereDesc& sphere)
{
    lmVector3 p0, p1;
    capsule.GetEnds(p0, p1);
    const lmVector3 q = ClosestOnSegment(p0, p1, sphere.m_vCentre);
    Contact c;
    if (!SpherePair(q, capsule.m_fRadius, sphere.m_vCentre, sphere.m_fRadius, lmVector3(0, 1, 0), c))
        return 0;
    return Add(list, c);
}

int lmCollideCapsuleCapsule(lmGeomContactList& list, const lmCapsuleDesc& A, const lmCapsuleDesc& B)
{
    const float rA = A.m_fRadius, rB = B.m_fRadius;
    const lmVector3 coincident(0, -1, 0);
    lmVector3 a0, a1, b0, b1;
    A.GetEnds(a0, a1);
    B.GetEnds(b0, b1);
    const lmVector3 dA = a1 - a0, dB = b1 - b0;
    const bool pointA = dA.LengthSquared() < kPointSq;
    const bool pointB = dB.LengthSquared() < kPointSq;
    Contact c;

    if (pointA || pointB) {
        const lmVector3 qa = pointA ? a0 : ClosestOnSegment(a0, a1, b0);
        const lmVector3 qb = pointB ? b0 : ClosestOnSegment(b0, b1, a0);
        return SpherePair(qa, rA, qb, rB, coincident, c) ? Add(list, c) : 0;
    }

    const float lengthA = Length(dA);
    const lmVector3 uA = dA * (1.0f / lengthA);
    const lmVector3 uB = dB * (1.0f / Length(dB));
    const float cosine = Dot(uA, uB);
    if (1 - cosine * cosine < 0.0001f) {
        // Nearly parallel: B's extent along A, limited to A.
        float lo = Dot(b0 - a0, uA), hi = Dot(b1 - a0, uA);
        if (lo > hi)
            std::swap(lo, hi);
        lo = std::max(lo, 0.0f);
        hi = std::min(hi, lengthA);
        if (lo <= hi) {
            const auto pairAt = [&](float t, Contact& out) {
                const lmVector3 qa = a0 + t * uA;
                return SpherePair(qa, rA, ClosestOnSegment(b0, b1, qa), rB, coincident, out);
            };
            Contact c1, c2;
            if (hi > lo && pairAt(lo, c1) && pairAt(hi, c2))
                return Add(list, c1) + Add(list, c2);
            return pairAt(0.5f * (lo + hi), c) ? Add(list, c) : 0;
        }
    }

    float s, t;
    ClosestSegmentParams(a0, a1, b0, b1, s, t);
    return SpherePair(a0 + s * dA, rA, b0 + t * dB, rB, coincident, c) ? Add(list, c) : 0;
}

int lmCollideCapsulePlane(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmPlane3& plane)
{
    const lmVector3& n = plane.m_vNormal;
    const float r = capsule.m_fRadius;
    lmVector3 ends[2];
    capsule.GetEnds(ends[0], ends[1]);
    int added = 0;
    for (const lmVector3& p : ends) {
        const float h = Dot(n, p) + plane.m_fD;
        if (h < r && list.AddContact(p - ((r + h) * 0.5f) * n, n, r - h))
            ++added;
    }
    return added;
}

int lmCollideCapsuleBox(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmBoxDesc& box)
{
    const lmVector3& u = capsule.m_vAxis;
    const lmVector3& centre = capsule.m_vCentre;
    const float half = capsule.m_fHalfLength;
    const float r = capsule.m_fRadius;
    lmVector3 p0, p1;
    capsule.GetEnds(p0, p1);

    float best = -FLT_MAX;
    int winner = -1;
    lmVector3 axis(0, 0, 0);

    // Candidate 0: the closest points of the segment and the solid box.
    const lmVector3 seg = p1 - p0;
    const lmVector3 qs = p0 + ClosestSegmentBoxParam(p0, seg, box) * seg;
    const lmVector3 qb = ClosestOnBox(box, qs);
    const lmVector3 gap = qs - qb;
    const float gapSq = gap.LengthSquared();
    if (gapSq > 0.0001f) {
        const float length = std::sqrt(gapSq);
        const float s = length - r;
        if (s > 0)
            return 0;
        if (s > best - 0.0001f) {
            best = s;
            winner = 0;
            axis = gap * (1.0f / length);
        }
    }
    // Candidates 1 to 3: the box's face axes, pointing from the capsule toward the box.
    const lmVector3 between = box.m_vCentre - centre;
    for (int k = 0; k < 3; ++k) {
        const lmVector3& b = box.m_vAxis[k];
        const float e = Dot(between, b);
        const float s = std::fabs(e) - (std::fabs(Dot(b, u)) * half + box.m_fHalf[k] + r);
        if (s > 0)
            return 0;
        if (s > best - 0.0001f) {
            best = s;
            winner = 1 + k;
            axis = e < 0 ? -b : b;
        }
    }
    if (winner < 0)
        return 0;
    if (winner == 0)
        return list.AddContact(qb + (best * 0.5f) * axis, axis, -best) ? 1 : 0;

    const int k = winner - 1;
    const lmVector3 normal = -axis;
    const lmVector3 w = axis - Dot(axis, u) * u;
    const float wSq = w.LengthSquared();
    if (wSq >= 0.0001f) {
        // The capsule's surface line nearest the box, clipped to the face's slabs.
        const lmVector3 shift = (r / std::sqrt(wSq)) * w;
        const lmVector3 s0 = p0 + shift;
        const lmVector3 d = p1 - p0;
        const float segLength = Length(d);
        float lo = 0, hi = 1;
        for (int j = 0; j < 3 && lo <= hi; ++j) {
            if (j == k)
                continue;
            const float h = box.m_fHalf[j];
            const float x0 = Dot(s0 - box.m_vCentre, box.m_vAxis[j]);
            const float dx = Dot(d, box.m_vAxis[j]);
            if (std::fabs(dx) <= 0.0001f * segLength) {
                if (x0 < -h || x0 > h)
                    lo = 1, hi = 0;
                continue;
            }
            float t0 = (-h - x0) / dx, t1 = (h - x0) / dx;
            if (t0 > t1)
                std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        }
        if (lo <= hi) {
            int added = 0;
            for (const float t : {lo, hi}) {
                const lmVector3 p = s0 + t * d;
                const float q = box.m_fHalf[k] + Dot(p - box.m_vCentre, axis);
                if (q > 0.0001f && list.AddContact(p - (q * 0.5f) * axis, normal, q))
                    ++added;
                if (hi == lo)
                    break;
            }
            return added;
        }
    }
    const float D = -best;
    const lmVector3 P = centre + (Dot(u, axis) > 0 ? half : -half) * u + r * axis;
    return list.AddContact(P - (D * 0.5f) * axis, normal, D) ? 1 : 0;
}

int lmCollideCapsuleRay(lmGeomContactList& list, const lmCapsuleDesc& capsule, const lmRay& ray)
{
    const lmVector3& o = ray.m_vOrigin;
    const lmVector3& v = ray.m_vDirection;
    const float r = capsule.m_fRadius;
    lmVector3 p0, p1;
    capsule.GetEnds(p0, p1);
    const lmVector3 d = p1 - p0;
    const float height = Length(d);

    // The capsule is convex: the line's interval through it spans the intervals through its pieces.
    float tin = FLT_MAX, tout = -FLT_MAX;
    const auto take = [&](float t0, float t1) {
        tin = std::min(tin, t0);
        tout = std::max(tout, t1);
    };
    float t0, t1;
    if (LineSphere(o, v, p0, r, t0, t1))
        take(t0, t1);
    if (height >= 1.1920929e-7f) {
        if (LineSphere(o, v, p1, r, t0, t1))
            take(t0, t1);
        const lmVector3 a = d * (1.0f / height);
        if (std::fabs(Dot(a, v)) < 0.9999999f && LineCylinder(o, v, p0, a, height, r, t0, t1))
            take(t0, t1);
    }
    if (tin > tout)
        return 0;
    int added = 0;
    for (const float t : {tin, tout}) {
        lmVector3 position;
        ray.GetPoint(position, t);
        if (t >= 0 && t < ray.m_fLength && list.AddContact(position, -v, t))
            ++added;
        if (tout == tin)
            break;
    }
    return added;
}

} // namespace Kelvane_lib
