// A camera set-up of "config/cameras.ini" for the race views; its name is its section's name.
#pragma once

#include "kelvane/containers/lstring.h"

namespace Kelvane_lib {

class lConfig;

class CameraDesc {
public:
    // write false reads the keys; true writes them.
    void Serialize(lConfig& config, bool write, const char* section);

    // Scalars get their values from Serialize.
    lString name;
    bool bPointCamera{};
    bool bFreeCamera{};
    float fFOV{};
    float fFrontPlane{};
    float fBackPlane{};
    float fUpDist{};
    float fBackDist{};
    float fCamSpringMin{};
    float fCamSpringMax{};
    float fCamSpringRest{};
    float fCamSpringK{};
    float fTargetSpringMin{};
    float fTargetSpringMax{};
    float fTargetSpringRest{};
    float fTargetSpringK{};
    bool bHideVehicle{};
    float fPointPositionX{};
    float fPointPositionY{};
    float fPointPositionZ{};
    float fPointTargetX{};
    float fPointTargetY{};
    float fPointTargetZ{};
    bool bFlic{};
};

} // namespace Kelvane_lib
