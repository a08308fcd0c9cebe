// A plane: unit normal and offset; p lies on it when normal . p + d = 0.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

template <int N, class T>
class lmPlane;

template <>
class lmPlane<3, float> {
public:
    lmPlane() = default;
    lmPlane(const lmVector3& normal, float d) : m_vNormal(normal), m_fD(d) {}

    // The plane through three points; false (the fields partly written) when they are degenerate.
    bool FromPoints(const lmVector3& a, const lmVector3& b, const lmVector3& c);
    // The image under a rotation-plus-translation matrix.
    void Transform(const lmMatrix4& M);

    lmVector3 m_vNormal;
    float m_fD;
};

} // namespace Kelvane_lib
