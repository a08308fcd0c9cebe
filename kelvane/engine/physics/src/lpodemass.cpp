/*
 * Sets, combines and validates the mass, centre and inertia tensor of a physics body. The tensor
 * is held about the body origin, not the centre of mass, so Add can sum tensors directly while
 * Check has to shift them. Only SetParameters runs Check itself; after the other setters or Add
 * that is left to the caller.
 */
#include "kelvane/physics/lphysicsmass.h"

#include "kelvane/platform/llog.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

namespace {

// Cholesky factorisation row by row; fails at the first pivot that is not positive.
bool IsPositiveDefinite(const lmMatrix3& A)
{
    // r keeps the reciprocal of each finished pivot. Only the lower triangle of A is read, so the
    // caller must pass a symmetric matrix.
    float L[3][3] = {};
    float r[3] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < i; ++j) {
            float sum = A[i][j];
            for (int k = 0; k < j; ++k)
                sum -= L[i][k] * L[j][k];
            L[i][j] = sum * r[j];
        }
        float s = A[i][i];
        for (int k = 0; k < i; ++k)
            s -= L[i][k] * L[i][k];
        // The negated comparison also rejects a NaN pivot.
        if (!(s > 0.0f))
            return false;
        L[i][i] = std::sqrt(s);
        r[i] = 1.0f / L[i][i];
    }
    return true;
}

bool Fail(const char* reason)
{
    lPrintf("PHYSICS2DBG : %s\n", reason);
    return false;
}

} // namespace

void lPhysicsMass::SetZero()
{
    m_fMass = 0.0f;
    m_vCentre = lmVector3(0.0f, 0.0f, 0.0f);
    std::memset(m_mInertia.m, 0, sizeof(m_mInertia.m));
}

void lPhysicsMass::SetSphereTotal(float totalMass, float radius)
{
    SetZero();
    m_fMass = totalMass;
    const float I = 0.4f * totalMass * radius * radius;
    m_mInertia[0][0] = I;
    m_mInertia[1][1] = I;
    m_mInertia[2][2] = I;
}

void lPhysicsMass::SetBoxTotal(float totalMass, const lmVector3& sides)
{
    SetZero();
    m_fMass = totalMass;
    // One twelfth of the mass: 12 with sides 1, 2 and 3 gives k = 1 and a diagonal of 13, 10 and
    // 5.
    const float k = totalMass * 0.083333336f;
    m_mInertia[0][0] = k * (sides.y * sides.y + sides.z * sides.z);
    m_mInertia[1][1] = k * (sides.x * sides.x + sides.z * sides.z);
    m_mInertia[2][2] = k * (sides.x * sides.x + sides.y * sides.y);
}

void lPhysicsMass::Add(const lPhysicsMass& other)
{
    // The sum must not be zero. Masses 1 and 3 at x = 0 and x = 4 meet at x = 3.
    const float total = m_fMass + other.m_fMass;
    const float k = 1.0f / total;
    m_vCentre.x = (m_fMass * m_vCentre.x + other.m_fMass * other.m_vCentre.x) * k;
    m_vCentre.y = (m_fMass * m_vCentre.y + other.m_fMass * other.m_vCentre.y) * k;
    m_vCentre.z = (m_fMass * m_vCentre.z + other.m_fMass * other.m_vCentre.z) * k;
    m_fMass = total;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_mInertia[i][j] += other.m_mInertia[i][j];
}

bool lPhysicsMass::SetParameters(float mass, const lmVector3& centre, float I11, float I22, float I33,
                                 float I12, float I13, float I23)
{
    // Values are stored before the check, so a false result leaves the rejected ones in place.
    m_fMass = mass;
    m_vCentre = centre;
    const float rows[3][3] = {{I11, I12, I13}, {I12, I22, I23}, {I13, I23, I33}};
    std::memcpy(m_mInertia.m, rows, sizeof(rows));
    return Check();
}

bool lPhysicsMass::Check() const
{
    if (!(m_fMass > 0.0f))
        return Fail("mass must be > 0");
    if (!IsPositiveDefinite(m_mInertia))
        return Fail("inertia must be positive definite");
    // I + m·C·C with C the cross-product matrix of the centre; C·C = c cᵀ − |c|² E.
    const float c[3] = {m_vCentre.x, m_vCentre.y, m_vCentre.z};
    const float cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    lmMatrix3 shifted;
    // Mass 2 at centre (1, 0, 0) takes 2 off the y and z diagonal, so those moments must exceed 2.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            shifted[i][j] = m_mInertia[i][j] + m_fMass * (c[i] * c[j] - (i == j ? cc : 0.0f));
    if (!IsPositiveDefinite(shifted))
        return Fail("center of mass inconsistent with mass parameters");
    return true;
}

} // namespace Kelvane_lib
