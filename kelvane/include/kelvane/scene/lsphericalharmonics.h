// Ambient light as a second-order spherical-harmonic expansion: nine RGB coefficients, turned into
// the seven float4 constants that the generated mesh shaders evaluate per vertex.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class lSphericalHarmonics {
public:
    enum { kCoefficients = 9, kShaderConstants = 7 };
    // Weight of one directional light's contribution.
    static constexpr float kDirectionalWeight = 2.954795f;

    void Clear();
    // False, and nothing changes, unless count is 9: values holds 27 floats, three per coefficient.
    bool Set(const float* values, int count);
    void Copy(const lSphericalHarmonics& other);
    void Add(const lSphericalHarmonics& other);
    // The nine basis values of a unit direction times the weight.
    static void EvalBasis(const lmVector3& direction, float weight, float out[kCoefficients]);
    void AddDirectional(const lmVector3& direction, const lmVector3& colour);
    void SetDirectional(const lmVector3& direction, const lmVector3& colour);
    // The count is not used.
    void GetShaderConstants(lmVector4* out, int count) const;

    // L0 constant; L1 y, L2 z, L3 x; L4 xy, L5 yz, L6 3z^2 - 1, L7 xz, L8 x^2 - y^2.
    lmVector3 m_L[kCoefficients];
};

} // namespace Kelvane_lib
