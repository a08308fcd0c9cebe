/*
 * Evaluates a tension-continuity-bias spline over keys sorted by ascending time. CalcTCBHint finds
 * the segment around a time, starting from the caller's hint, and leaves the value, derivative and
 * segment offset in members. It returns the segment index, which serves as the hint for the next
 * call.
 */
#include "kelvane/math/lmspline.h"

namespace Kelvane_lib {

namespace {

// Hermite weights of the two values and the two tangents at u, with their derivatives.
struct Hermite {
    explicit Hermite(float u)
    {
        const float u2 = u * u;
        const float u3 = u2 * u;
        h[0] = 2 * u3 - 3 * u2 + 1;
        h[1] = 3 * u2 - 2 * u3;
        h[2] = u3 - 2 * u2 + u;
        h[3] = u3 - u2;
        d[0] = 6 * u2 - 6 * u;
        d[1] = 6 * u - 6 * u2;
        d[2] = 3 * u2 - 4 * u + 1;
        d[3] = 3 * u2 - 2 * u;
    }
    float h[4];
    float d[4];
};

// a / b, or 0 where keys share a time (b = 0).
float Ratio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

} // namespace

// The key owns m_pUserData, so that pointer must be one lPlatform_MemFree accepts.
lmSplineTCBKey::~lmSplineTCBKey()
{
    lPlatform_MemFree(m_pUserData);
}

lmSplineTCB::lmSplineTCB(int keyCount, int dimension)
{
    m_keys.AddDefault(keyCount);
    m_curVec.AddDefault(dimension);
    m_curDeriv.AddDefault(dimension);
    for (lmSplineTCBKey& key : m_keys)
        key.m_vec.AddDefault(dimension);
}

// Members go in reverse order: derivative, value, then the keys.
lmSplineTCB::~lmSplineTCB() = default;

// The time is clamped to the key range. With no keys nothing is written; with one key only the
// value is, so the derivative and offset keep their earlier contents.
int32_t lmSplineTCB::CalcTCBHint(float time, int32_t hint)
{
    const int n = m_keys.Size();
    if (n == 0)
        return 0;
    if (n == 1) {
        m_curVec = m_keys[0].m_vec;
        return 0;
    }
    const float first = m_keys[0].m_fTime;
    const float last = m_keys[n - 1].m_fTime;
    const float t = time < first ? first : (time > last ? last : time);

    // A hint from elsewhere may lie outside the keys.
    int k = hint < 0 ? 0 : (hint > n - 2 ? n - 2 : hint);
    if (t < m_keys[k].m_fTime) {
        // Strides of four shorten long backward moves: from hint 10 to segment 3 the steps are 10,
        // 6, 5, 4, 3.
        while (k >= 4 && m_keys[k - 4].m_fTime > t)
            k -= 4;
        while (k > 0 && m_keys[k].m_fTime > t)
            --k;
    } else {
        // Stops at n - 2 so that key k + 1 exists. A time equal to that key's stays in this
        // segment, at u = 1.
        while (k < n - 2 && t > m_keys[k + 1].m_fTime)
            ++k;
    }

    lmSplineTCBKey& key0 = m_keys[k];
    lmSplineTCBKey& key1 = m_keys[k + 1];
    const int dim = m_curVec.Size();
    if (!L_ASSERT(key0.m_vec.Size() == dim && key1.m_vec.Size() == dim, "keyList(0).vec.Size() == curVec.Size()"))
        return k;
    const bool hasBefore = k > 0;
    const bool hasAfter = k + 2 < n;
    if (!L_ASSERT((!hasBefore || m_keys[k - 1].m_vec.Size() == dim) && (!hasAfter || m_keys[k + 2].m_vec.Size() == dim),
                  "key1[1].vec.Size() == curVec.Size()"))
        return k;
    // A one-key spline copies its key's vector, whatever its size, into the value.
    if (m_curDeriv.Size() != dim)
        m_curDeriv = m_curVec;

    // A segment that spans the whole spline stays linear.
    const bool startsAtFirst = key0.m_fTime == first;
    // Both end tests compare times, but the first and last segments always pass theirs, so the
    // neighbours k - 1 and k + 2 are read only where they exist.
    const bool endsAtLast = key1.m_fTime == last;
    if (startsAtFirst && endsAtLast)
        key1.m_bLinear = 1;

    const float dt = key1.m_fTime - key0.m_fTime;
    const float u = Ratio(t - key0.m_fTime, dt);
    const float* P1 = key0.m_vec.Data();
    const float* P2 = key1.m_vec.Data();
    float* value = m_curVec.Data();
    float* deriv = m_curDeriv.Data();

    // The end key's flag decides for the segment. Derivatives are per unit of u, not of time: from
    // 2 to 6 over 4 seconds, one second in, u is 0.25, the value 3 and the derivative 4.
    if (key1.m_bLinear) {
        for (int i = 0; i < dim; ++i) {
            const float D = P2[i] - P1[i];
            value[i] = P1[i] + D * u;
            deriv[i] = D;
        }
    } else {
        const float T0 = key0.m_fTension, C0 = key0.m_fContinuity, B0 = key0.m_fBias;
        const float T1 = key1.m_fTension, C1 = key1.m_fContinuity, B1 = key1.m_fBias;
        const float a0 = (1 - T0) * (1 + C0) * (1 + B0);
        const float b0 = (1 - T0) * (1 - C0) * (1 - B0);
        const float a1 = (1 - T1) * (1 + C1) * (1 - B1);
        const float b1 = (1 - T1) * (1 - C1) * (1 + B1);
        // Scales the tangent for uneven key spacing. With even spacing s0 is 0.5, so zero tension,
        // continuity and bias with values 0, 1, 3 give R1 = (1 + 2) * 0.5 = 1.5.
        const float s0 = startsAtFirst ? 0.0f : Ratio(dt, key1.m_fTime - m_keys[k - 1].m_fTime);
        const float s1 = endsAtLast ? 0.0f : Ratio(dt, m_keys[k + 2].m_fTime - key0.m_fTime);
        const float* P0 = startsAtFirst ? nullptr : m_keys[k - 1].m_vec.Data();
        const float* P3 = endsAtLast ? nullptr : m_keys[k + 2].m_vec.Data();
        const Hermite w(u);
        for (int i = 0; i < dim; ++i) {
            const float D = P2[i] - P1[i];
            const float R1 = P0 ? ((P1[i] - P0[i]) * a0 + D * b0) * s0 : D * (a0 + b0) * 0.5f;
            const float R2 = P3 ? ((P3[i] - P2[i]) * a1 + D * b1) * s1 : D * (a1 + b1) * 0.5f;
            value[i] = w.h[0] * P1[i] + w.h[1] * P2[i] + w.h[2] * R1 + w.h[3] * R2;
            deriv[i] = w.d[0] * P1[i] + w.d[1] * P2[i] + w.d[2] * R1 + w.d[3] * R2;
        }
    }

    // In time units, unlike u.
    m_fSegmentOffset = t - key0.m_fTime;
    return k;
}

} // namespace Kelvane_lib
