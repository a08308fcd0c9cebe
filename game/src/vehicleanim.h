// The rider animation of one vehicle description: the pose state that its blend graph is driven by.
// Only the state a new description starts with lives here so far; the graph is built over the model
// scene once that is loaded.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cfloat>
#include <cstdint>

namespace Kelvane_lib {

class VehicleAnim {
public:
    VehicleAnim()
    {
        lmMatrix4::Identity(m_worldMatrix);
        lmMatrix4::Identity(m_modelMatrix);
    }

    lmMatrix4 m_worldMatrix;
    lmMatrix4 m_modelMatrix;
    int32_t m_iCurrentPose = 0;
    int32_t m_iTargetPose = 0;
    int32_t m_iPendingPose = 0;
    int32_t m_iFollowUpPose = 0;
    float m_fPoseTimer = FLT_MAX; // FLT_MAX: no one-shot pose running
    int32_t m_iRiderState = 0;
    float m_fWheelAngle = 0.0f;   // degrees
    float m_fWheelSpeed = 0.0f;   // m/s
};

} // namespace Kelvane_lib
