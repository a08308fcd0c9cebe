/*
 * Stores light arriving from all directions as nine RGB spherical harmonic coefficients. Lights
 * are summed into the coefficients by adding each colour scaled by the basis values of its
 * direction, so their order does not matter beyond rounding. For drawing, the sums are folded into
 * seven four-component shader constants.
 */
#include "kelvane/scene/lsphericalharmonics.h"

namespace Kelvane_lib {

namespace {

float Channel(const lmVector3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

} // namespace

void lSphericalHarmonics::Clear()
{
    for (lmVector3& c : m_L)
        c = lmVector3(0.0f, 0.0f, 0.0f);
}

bool lSphericalHarmonics::Set(const float* values, int count)
{
    // The count is in RGB triples, not floats, so the array must hold three times as many values.
    // A refused call leaves the old coefficients in place.
    if (count != kCoefficients || !values)
        return false;
    for (int i = 0; i < kCoefficients; ++i)
        m_L[i] = lmVector3(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
    return true;
}

void lSphericalHarmonics::Copy(const lSphericalHarmonics& other)
{
    for (int i = 0; i < kCoefficients; ++i)
        m_L[i] = other.m_L[i];
}

void lSphericalHarmonics::Add(const lSphericalHarmonics& other)
{
    for (int i = 0; i < kCoefficients; ++i)
        lmVector3::Add(m_L[i], m_L[i], other.m_L[i]);
}

void lSphericalHarmonics::EvalBasis(const lmVector3& d, float w, float out[kCoefficients])
{
    // The direction is used as given and should have unit length, since the 3zz - 1 term relies on
    // it. For (0, 0, 1) and w = 1, out[2] is 8/17, out[6] is 10/68, out[0] is 4/17 and the rest
    // are 0.
    const float x = d.x, y = d.y, z = d.z;
    out[0] = w * (4.0f / 17.0f);
    out[1] = w * y * (8.0f / 17.0f);
    out[2] = w * z * (8.0f / 17.0f);
    out[3] = w * x * (8.0f / 17.0f);
    out[4] = w * (x * y) * (15.0f / 17.0f);
    out[5] = w * (y * z) * (15.0f / 17.0f);
    out[6] = w * (3.0f * z * z - 1.0f) * (5.0f / 68.0f);
    out[7] = w * (x * z) * (15.0f / 17.0f);
    out[8] = w * (x * x - y * y) * (15.0f / 68.0f);
}

void lSphericalHarmonics::AddDirectional(const lmVector3& direction, const lmVector3& colour)
{
    float basis[kCoefficients];
    EvalBasis(direction, kDirectionalWeight, basis);
    for (int i = 0; i < kCoefficients; ++i) {
        lmVector3 term;
        lmVector3::Scale(term, colour, basis[i]);
        lmVector3::Add(m_L[i], m_L[i], term);
    }
}

void lSphericalHarmonics::SetDirectional(const lmVector3& direction, const lmVector3& colour)
{
    // Without clearing, the new light would be added to what is already stored.
    Clear();
    AddDirectional(direction, colour);
}

void lSphericalHarmonics::GetShaderConstants(lmVector4* out, int) const
{
    constexpr float c0 = 0.28209478f;  // 1 / (2 sqrt(pi))
    constexpr float c1 = 0.3257350f;   // sqrt(3) / (3 sqrt(pi))
    constexpr float c2 = 0.2731371f;   // sqrt(15) / (8 sqrt(pi))
    constexpr float c3 = 0.07884789f;  // sqrt(5) / (16 sqrt(pi))
    constexpr float c2Half = 0.13656855f;
    for (int k = 0; k < 3; ++k) {
        // One vector per colour channel, to be dotted with (x, y, z, 1) of the normal. The
        // constant part of the 3zz - 1 term has no direction, so it is taken off in w.
        out[k] = lmVector4(c1 * Channel(m_L[3], k), c1 * Channel(m_L[1], k), c1 * Channel(m_L[2], k),
                           c0 * Channel(m_L[0], k) - c3 * Channel(m_L[6], k));
        // The factors of xy, yz, zz and xz for the same channel.
        out[3 + k] = lmVector4(c2 * Channel(m_L[4], k), c2 * Channel(m_L[5], k), 3.0f * c3 * Channel(m_L[6], k),
                               c2 * Channel(m_L[7], k));
    }
    // The factor of xx - yy, with all three channels in one vector. The caller's array must have
    // room for seven vectors.
    out[6] = lmVector4(c2Half * m_L[8].x, c2Half * m_L[8].y, c2Half * m_L[8].z, 0.0f);
}

} // namespace Kelvane_lib
