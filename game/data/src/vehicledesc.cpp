/*
 * Reads or writes a vehicle description through one Serialize path and, after a read, derives
 * run-time data from it. InitData has the model prepared through a hook, then gives it the texture
 * and works out the shadow. The order matters, since the last two steps use the model and bounds
 * that the preparation fills in. The wheel-name table serves the model preparation, and the sound
 * set lists its names by index for preloading.
 */
#include "data/vehicledesc.h"

#include "descserializer.h"
#include "vehiclemodel.h"
#include "data/gamedatahooks.h"

#include "kelvane/platform/llog.h"

#include <strings.h>

#include <cmath>

namespace Kelvane_lib {

namespace {

struct WheelName {
    const char* m_pName;
    uint32_t m_uFlags;
};

constexpr WheelName kWheelNames[] = {
    {"FWheel", VehicleWheelDesc::kFront},
    {"RWheel", VehicleWheelDesc::kRear | VehicleWheelDesc::kSkid},
    {"FLWheel", VehicleWheelDesc::kFront | VehicleWheelDesc::kLeft},
    {"RLWheel", VehicleWheelDesc::kRear | VehicleWheelDesc::kLeft | VehicleWheelDesc::kSkid},
    {"FRWheel", VehicleWheelDesc::kFront | VehicleWheelDesc::kRight},
    {"RRWheel", VehicleWheelDesc::kRear | VehicleWheelDesc::kRight | VehicleWheelDesc::kSkid},
};

} // namespace

// Matches the whole name without regard to case, so "flwheel" gives front and left. Zero, also
// returned for null, tells PrepareVehicleModel that the node is no wheel.
uint32_t VehicleWheelDesc::FlagsForName(const char* nodeName)
{
    for (const WheelName& wheel : kWheelNames)
        if (nodeName && strcasecmp(nodeName, wheel.m_pName) == 0)
            return wheel.m_uFlags;
    return 0;
}

const lString& VehicleSoundSet::Get(int i) const
{
    // The position is the index, so the order counts: 3 to 5 are the small collisions, 6 to 8 the
    // medium and 9 to 11 the large ones. The index has to lie within 0 to kCount - 1.
    const lString* sounds[kCount] = {&engineSound,           &hornSound,
                                     &skidSound,             &smallCollisionSound1,
                                     &smallCollisionSound2,  &smallCollisionSound3,
                                     &mediumCollisionSound1, &mediumCollisionSound2,
                                     &mediumCollisionSound3, &largeCollisionSound1,
                                     &largeCollisionSound2,  &largeCollisionSound3,
                                     &boostStartSound,       &failedBoostStartSound};
    return *sounds[i];
}

void VehicleSoundSet::Serialize(DescSerializer& s)
{
    s.Value("engineSound", engineSound, "");
    s.Value("hornSound", hornSound, "");
    s.Value("skidSound", skidSound, "");
    s.Value("smallCollisionSound1", smallCollisionSound1, "");
    s.Value("smallCollisionSound2", smallCollisionSound2, "");
    s.Value("smallCollisionSound3", smallCollisionSound3, "");
    s.Value("mediumCollisionSound1", mediumCollisionSound1, "");
    s.Value("mediumCollisionSound2", mediumCollisionSound2, "");
    s.Value("mediumCollisionSound3", mediumCollisionSound3, "");
    s.Value("largeCollisionSound1", largeCollisionSound1, "");
    s.Value("largeCollisionSound2", largeCollisionSound2, "");
    s.Value("largeCollisionSound3", largeCollisionSound3, "");
    s.Value("boostStartSound", boostStartSound, "");
    s.Value("failedBoostStartSound", failedBoostStartSound, "");
}

void VehicleSoundSet::Load() const
{
    // Without a hook nothing is loaded; with one, empty names are passed on as well.
    if (void (*preload)(const char*) = GameData::GetHooks().preloadSound)
        for (int i = 0; i < kCount; ++i)
            preload(Get(i).CStr());
}

void VehicleDesc::Serialize(lConfig& config, bool write, const char* section)
{
    DescSerializer s(config, write, section);
    s.Value("name", name, "NoName");
    s.Value("model", model, "");
    s.Value("anim", anim, "");
    s.Value("texture", texture, "");
    s.Value("menuImage", menuImage, "");
    s.Value("unlocked", unlocked, true);
    s.Value("hidden", hidden, false);
    // Only a read records the starting values, so saving a changed unlocked or hidden leaves them
    // as loaded.
    if (!write) {
        unlockedAtStart = unlocked;
        hiddenAtStart = hidden;
    }
    soundSet.Serialize(s);
    s.ModelPlacement(fModelRotateX, fModelRotateY, fModelRotateZ, fModelScaleX, fModelScaleY, fModelScaleZ);
    s.Value("fCameraOffsetX", fCameraOffsetX, 0.0f);
    s.Value("fCameraOffsetY", fCameraOffsetY, 0.0f);
    s.Value("fCameraOffsetZ", fCameraOffsetZ, 0.0f);
    s.Value("maxTris", maxTris, 0);
    s.Value("maxVerts", maxVerts, 0);
    s.Value("boostTime", boostTime, 3.0f);
    s.Value("boostRevsMin", boostRevsMin, 0.6f);
    s.Value("boostRevsMax", boostRevsMax, 0.8f);
    s.Value("fShadowScale", fShadowScale, 1.0f);
    // Runs last because InitData works from the model name, scales and shadow scale read above.
    if (!write)
        InitData();
}

void VehicleDesc::InitData()
{
    lPrintf("VehicleDesc::InitData: %s\n", name.CStr());
    bool (*prepare)(VehicleDesc&) = GameData::GetHooks().prepareVehicleModel;
    if (!prepare) {
        lPrintf("VehicleDesc::InitData: Failed to load vehicle %s\n", model.CStr());
        return;
    }
    // On failure the texture and shadow stay untouched, as there is no prepared model to take them
    // from.
    if (!prepare(*this))
        return;
    lPrintf("VehicleDesc::InitData: %s completed\n", name.CStr());
    ReplaceVehicleTexture(*this);
    DeriveShadow();
}

void VehicleDesc::DeriveShadow()
{
    // size = E.z * scale / 2 and aspect = E.z / E.x for the model's extent E; a flat, empty or
    // unscaled model keeps a round shadow rather than an infinite one.
    m_fShadowSize = 0.0f;
    m_fShadowAspect = 1.0f;
    if (m_modelBounds.IsEmpty())
        return;
    lmVector3 extent;
    m_modelBounds.GetSize(extent);
    // An extent of 0.8 across and 2 along with scale 1 gives a size of 1 and an aspect of 1 / 0.4
    // = 2.5.
    const float size = extent.z * fShadowScale * 0.5f;
    const float across = extent.x * fShadowScale * 0.5f;
    if (!std::isfinite(size))
        return;
    m_fShadowSize = size;
    if (across != 0.0f && std::isfinite(size / across))
        m_fShadowAspect = size / across;
}

} // namespace Kelvane_lib
