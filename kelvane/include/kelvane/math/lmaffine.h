// Affine matrices taken apart into stretch, rotation, sign and translation and put together again,
// so that animation can blend and fit matrix keys part by part.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmquaternion.h"

namespace Kelvane_lib {

// M = R(u^-1) K R(u) R(q) F T in row-vector form: a point is scaled along the axes of u, rotated by q,
// mirrored through the origin when f is -1, then moved by t. The fourth floats of t and k are unused.
struct lmAffineParts {
    lmVector4 t;
    lmQuaternion q;
    lmQuaternion u;
    lmVector4 k;
    float f;
};

// Polar decomposition M = Q S, then S = U K U^T; among the frames that give the same S the one
// closest to the identity is kept. A scale within tol of 1 on every axis becomes exactly 1 with no
// stretch rotation; a scale within tol of uniform keeps its values with no stretch rotation.
void lmDecomposeAffine(const lmMatrix4& M, lmAffineParts& parts, float tol);
void lmComposeAffine(lmMatrix4& out, const lmAffineParts& parts);

} // namespace Kelvane_lib
