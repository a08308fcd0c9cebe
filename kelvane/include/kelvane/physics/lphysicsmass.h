// lPhysicsMass: mass, centre of gravity and inertia tensor of a rigid body, built from primitive
// shapes centred on the body origin and summed. The solver reads mass and inertia only.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class lPhysicsMass {
public:
    void SetZero();
    void SetSphereTotal(float totalMass, float radius);
    void SetBoxTotal(float totalMass, const lmVector3& sides);
    // Sums masses and tensors as they are: each shape is centred on the body origin.
    void Add(const lPhysicsMass& other);
    // Stores everything, then reports Check.
    bool SetParameters(float mass, const lmVector3& centre, float I11, float I22, float I33, float I12,
                       float I13, float I23);
    // Positive mass, positive-definite inertia, and a centre that fits the inertia; logs the reason.
    bool Check() const;

    float m_fMass;
    lmVector3 m_vCentre;
    lmMatrix3 m_mInertia;
};

} // namespace Kelvane_lib
