/*
 * Multiplies row vectors by matrices, v' = v M, with translation in row 3. The 3x3 products share
 * MulRows3 and leave translation out, while TransformBy goes through TransformPoint, which adds
 * it.
 */
#include "kelvane/math/lmmatrix.h"


namespace Kelvane_lib {

namespace {

// out = v times the upper-left 3x3 of any matrix with rows; v may be out.
template <class Mat>
void MulRows3(lmVector3& out, const lmVector3& v, const Mat& M)
{
    // Without this copy, writing out.x would spoil the y and z sums when out is v.
    const lmVector3 in = v;
    out.x = in.x * M[0][0] + in.y * M[1][0] + in.z * M[2][0];
    out.y = in.x * M[0][1] + in.y * M[1][1] + in.z * M[2][1];
    out.z = in.x * M[0][2] + in.y * M[1][2] + in.z * M[2][2];
}

} // namespace

void lmVector3::TransformBy(const lmMatrix4& M)
{
    lmMatrix4::TransformPoint(*this, *this, M);
}

void lmVector3::MulMatrix3(lmVector3& out, const lmMatrix4& M) const
{
    MulRows3(out, *this, M);
}

void lmVector3::MulVector3x3(lmVector3& out, const lmMatrix3& M3) const
{
    MulRows3(out, *this, M3);
}

void lmVector3::MulMatrix3x3InPlace(const lmMatrix3& M3)
{
    MulRows3(*this, *this, M3);
}

// Row 3 counts in proportion to w, and the result is not divided by w.
void lmVector4::MulMatrix4(lmVector4& out, const lmVector4& v, const lmMatrix4& M)
{
    const lmVector4 in = v;
    out.x = in.x * M[0][0] + in.y * M[1][0] + in.z * M[2][0] + in.w * M[3][0];
    out.y = in.x * M[0][1] + in.y * M[1][1] + in.z * M[2][1] + in.w * M[3][1];
    out.z = in.x * M[0][2] + in.y * M[1][2] + in.z * M[2][2] + in.w * M[3][2];
    out.w = in.x * M[0][3] + in.y * M[1][3] + in.z * M[2][3] + in.w * M[3][3];
}

} // namespace Kelvane_lib
