// The steps of the affine decomposition, on column-vector 3x3 matrices (v' = M v) in double precision.
#pragma once

namespace Kelvane_lib::lmPolar {

struct Mat3 {
    double m[3][3];
};

struct Quat {
    double x, y, z, w;
};

// M = Q S with Q orthogonal and S symmetric positive semi-definite; returns det(Q), +1 or -1.
double PolarDecompose(const Mat3& M, Mat3& Q, Mat3& S);
// S (symmetric) = U diag(k) U^T with U a rotation, by Jacobi sweeps.
void SpectralDecompose(const Mat3& S, Mat3& U, double k[3]);
// The unit quaternion of a rotation matrix.
Quat QuatFromMatrix(const Mat3& R);
// The rotation matrix of a unit quaternion.
Mat3 MatrixFromQuat(const Quat& q);
// Among the stretch frames that give the same stretch (axis permutations and sign changes, and any
// turn within a plane of equal scale factors) picks the one closest to the identity; k follows.
void Snuggle(Quat& u, float k[3]);

} // namespace Kelvane_lib::lmPolar
