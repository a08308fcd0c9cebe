// A bike with its rider, from "config/vehicles.ini": the model and animation files, how the model is
// turned and scaled, its sounds, start boost, shadow and camera offset, how the menus show it, and
// what is derived once from the model (wheels, bounds, shadow size). Every racer on one description
// shares its one prepared model.
#pragma once

#include "data/vehicleanim.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmaabox.h"

#include <cstdint>

namespace Kelvane_lib {

class DescSerializer;
class lAnimNode;
class lConfig;
class lSceneNode;
struct lSceneMeshRenderOptions;

// The 14 sound names of a vehicle, in the order the vehicle loads them.
class VehicleSoundSet {
public:
    static constexpr int kCount = 14;

    void Serialize(DescSerializer& s);
    // Preloads the 14 sounds into the sound manager.
    void Load() const;
    const lString& Get(int i) const;

    lString engineSound;
    lString hornSound;
    lString skidSound;
    lString smallCollisionSound1;
    lString smallCollisionSound2;
    lString smallCollisionSound3;
    lString mediumCollisionSound1;
    lString mediumCollisionSound2;
    lString mediumCollisionSound3;
    lString largeCollisionSound1;
    lString largeCollisionSound2;
    lString largeCollisionSound3;
    lString boostStartSound;
    lString failedBoostStartSound;
};

// One wheel found in the model.
class VehicleWheelDesc {
public:
    enum : uint32_t { kSkid = 1, kLeft = 2, kRight = 4, kFront = 8, kRear = 16 };
    // The flags of a wheel node's name ("FWheel", "RLWheel", ...; case ignored), 0 for other names.
    static uint32_t FlagsForName(const char* nodeName);

    uint32_t m_uFlags = 0;
    lmVector3 m_vCentre{0.0f, 0.0f, 0.0f}; // model space, relative to the average wheel centre
    float m_fWidth = 0.0f;                 // x extent of the wheel's geometry
    float m_fRadius = 0.0f;                // half its y extent
    lmAABox m_bounds;                      // around the wheel's own centre
};

class VehicleDesc {
public:
    // write false reads the keys and prepares the model; true writes the keys.
    void Serialize(lConfig& config, bool write, const char* section);
    // Prepares the model through the game data hooks, then derives the shadow from its bounds.
    void InitData();

    const char* GetName() const { return name.CStr(); }
    const VehicleSoundSet& GetSoundSet() const { return soundSet; }
    float GetBoostTime() const { return boostTime; }
    float GetBoostRevsMin() const { return boostRevsMin; }
    float GetBoostRevsMax() const { return boostRevsMax; }
    float GetShadowSize() const { return m_fShadowSize; }
    float GetShadowAspect() const { return m_fShadowAspect; }
    const lmAABox& GetModelBounds() const { return m_modelBounds; }
    const lmAABox& GetCollisionBounds() const { return m_collisionBounds; }
    float GetMaxWheelRadius() const { return m_fMaxWheelRadius; }
    lmVector3 GetCameraOffset() const { return lmVector3(fCameraOffsetX, fCameraOffsetY, fCameraOffsetZ); }
    int GetWheelCount() const { return m_wheels.Size(); }
    const VehicleWheelDesc& GetWheel(int i) const { return m_wheels[i]; }

    // Drawing the shared model (vehicledraw.cpp): the rider animation stepped, the posed model drawn
    // under a world matrix, and the model standing still on its wheels for the menus.
    void UpdateAnimation(float dt);
    void PoseModel(const lSceneMeshRenderOptions& options, const lmMatrix4& world);
    void PoseForMenu(const lSceneMeshRenderOptions& options, const lmMatrix4& world);

    lString name;
    lString model;
    lString anim;
    lString texture;
    VehicleSoundSet soundSet;
    float boostTime = 0.0f;
    float boostRevsMin = 0.0f;
    float boostRevsMax = 0.0f;
    float fShadowScale = 0.0f;
    float m_fShadowSize = 0.0f;   // derived; stays 0 without a model
    float m_fShadowAspect = 1.0f; // derived; stays 1 without a model
    float fModelRotateX = 0.0f;
    float fModelRotateY = 0.0f;
    float fModelRotateZ = 0.0f;
    float fModelScaleX = 0.0f;
    float fModelScaleY = 0.0f;
    float fModelScaleZ = 0.0f;
    float fCameraOffsetX = 0.0f;
    float fCameraOffsetY = 0.0f;
    float fCameraOffsetZ = 0.0f;
    lSharedPtr<lSceneNode> m_pModel;
    lSharedPtr<lAnimNode> m_pAnimation;
    lArray<VehicleWheelDesc> m_wheels;
    lmAABox m_modelBounds;
    VehicleAnim m_riderAnim;
    lmAABox m_collisionBounds;
    float m_fMaxWheelRadius = 0.0f;
    lString menuImage;
    bool unlocked = false;
    bool unlockedAtStart = false;
    bool hidden = false;
    bool hiddenAtStart = false;
    int32_t maxTris = 0;
    int32_t maxVerts = 0;

private:
    void DeriveShadow();
};

} // namespace Kelvane_lib
