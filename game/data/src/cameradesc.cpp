/*
 * Maps one configuration section to the fields of a camera description and back, one key per
 * field, with the write flag choosing the direction. The key strings are the file format: renaming
 * one here would cut it off from existing files.
 */
#include "data/cameradesc.h"

#include "descserializer.h"

namespace Kelvane_lib {

void CameraDesc::Serialize(lConfig& config, bool write, const char* section)
{
    DescSerializer s(config, write, section);
    // The name is the section's own title, not a key, so it is taken only when reading; when
    // writing, the caller's section argument decides where the keys go.
    if (!write)
        name = section;
    s.Value("bPointCamera", bPointCamera, false);
    s.Value("bFreeCamera", bFreeCamera, false);
    s.Value("fFOV", fFOV, 65.0f);
    s.Value("fFrontPlane", fFrontPlane, 1.3f);
    s.Value("fBackPlane", fBackPlane, 1500.0f);
    s.Value("fUpDist", fUpDist, 3.0f);
    s.Value("fBackDist", fBackDist, -14.0f);
    s.Value("fCamSpringMin", fCamSpringMin, 0.0f);
    s.Value("fCamSpringMax", fCamSpringMax, 1.0f);
    s.Value("fCamSpringRest", fCamSpringRest, 0.0f);
    s.Value("fCamSpringK", fCamSpringK, 2.0f);
    s.Value("fTargetSpringMin", fTargetSpringMin, 0.0f);
    s.Value("fTargetSpringMax", fTargetSpringMax, 1.0f);
    s.Value("fTargetSpringRest", fTargetSpringRest, 0.0f);
    s.Value("fTargetSpringK", fTargetSpringK, 2.0f);
    s.Value("bHideVehicle", bHideVehicle, false);
    s.Value("fPointPositionX", fPointPositionX, 0.0f);
    s.Value("fPointPositionY", fPointPositionY, 0.0f);
    s.Value("fPointPositionZ", fPointPositionZ, 0.0f);
    s.Value("fPointTargetX", fPointTargetX, 0.0f);
    s.Value("fPointTargetY", fPointTargetY, 0.0f);
    s.Value("fPointTargetZ", fPointTargetZ, 0.0f);
    s.Value("bFlic", bFlic, true);
}

} // namespace Kelvane_lib
