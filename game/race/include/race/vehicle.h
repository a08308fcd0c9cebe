// Vehicle: one racer's bike and rider at run time. Each frame it turns the racer's controls into
// steering, throttle and brake for its physics model, follows jumps and landings (wobble, camera
// shake, landing sounds), detects skids, plays the engine, horn and skid sounds in 3-D, drives its
// exhaust, mud, spark and debris emitters and the rider animation of its description; each fixed step
// it steps the physics and answers chassis impacts. It draws its ground shadow, model and particles.
// The human racer's vehicle also owns the pad rumble.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class GroundShadow;
class lmCompositeGeom;
class lPhysicsBody;
class lPhysicsWorld;
class ParticleSystem;
class RaceWorld;
struct lSceneMeshRenderOptions;
class Rumble;
class VehicleControls;
class VehicleDesc;
class VehiclePhysics;

// The vehicle's own linear congruential generator.
class VehicleRandom {
public:
    explicit VehicleRandom(uint32_t seed) : m_uSeed(seed), m_uState(seed) {}
    // 0 to n; n itself only for the largest draw.
    int Next(int n);

private:
    uint32_t m_uSeed;
    uint32_t m_uState;
};

class Vehicle {
public:
    // The 14 sounds, in the order they are kept.
    enum : int {
        kSoundEngine = 0,
        kSoundHorn,
        kSoundSkid,
        kSoundBoostStart,
        kSoundFailedBoost,
        kSoundSmallCollision,  // three of each size
        kSoundMediumCollision = kSoundSmallCollision + 3,
        kSoundLargeCollision = kSoundMediumCollision + 3,
        kSoundCount = kSoundLargeCollision + 3,
    };

    Vehicle(RaceWorld* world, VehicleDesc* desc, int32_t playerNumber);
    ~Vehicle();
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    // Once per frame; computerSteers widens the steering limit to the computer rider's.
    void Update(float dt, const VehicleControls& controls, bool computerSteers);
    void StepPhysics(lPhysicsWorld* physicsWorld, float dt);
    // At rest at the transform.
    void Reset(const lmMatrix4& transform);

    void SetBoost(float force, float time);
    // Stops the bike and spins it about the vertical, one way or the other.
    void Crash(bool positive);
    // The bike twitches left and right for so many seconds.
    void Knock(float seconds);
    void Shrink();
    void Unshrink();
    void SetMaxSpeed(float metresPerSecond);
    void SetStartRevs(float revs) { m_fStartRevs = revs; }
    void SetBoostRumble(int32_t strength) { m_iBoostRumble = strength; }
    void ClearBoostRumble() { m_iBoostRumble = -1; }
    void PlayBoostStartSound();
    void PlayFailedBoostSound();

    // A contact with another racer (by player index): the first of a pair gets CollideRider, which
    // also throws sparks and plays a sound; the second CollideRiderOther.
    void CollideRider(float strength, const lmVector3& point, const lmVector3& normal, int32_t other);
    void CollideRiderOther(float strength, const lmVector3& point, const lmVector3& normal, int32_t other);
    void GroundImpact(float depth, const lmVector3& point, const lmVector3& normal);
    void LandingImpact(float strength);

    void StopSounds();
    void StopRumble();

    // The ground shadow (drawn without depth writes), the posed model, then the four emitters.
    void Render(const lSceneMeshRenderOptions& options) const;
    // Rebuilds the ground shadow around the bike; after the frame's physics.
    void UpdateShadow(float value);

    VehicleDesc* GetDesc() const { return m_pDesc; }
    VehiclePhysics* GetPhysics() const { return m_pPhysics; }
    Rumble* GetRumble() const { return m_pRumble; }
    GroundShadow* GetShadow() const { return m_pShadow; }
    // 0 exhaust, 1 mud, 2 spark, 3 debris.
    enum : int { kExhaust = 0, kMud, kSpark, kDebris, kEmitterCount };
    ParticleSystem* GetEmitter(int i) const { return m_apEmitters[i]; }
    lPhysicsBody* GetBody() const;
    lmCompositeGeom* GetGeom() const;
    const lmVector3& GetPosition() const;
    const lmVector3& GetHeading() const;
    const lmMatrix4& GetTransform() const;
    float GetSpeed() const;
    float GetTravelSpeed() const;
    float GetRevs() const;
    bool IsAirborne() const;
    int32_t GetGear() const { return 0; }

    int32_t GetPlayerNumber() const { return m_iPlayerNumber; }
    float GetSteer() const { return m_fSteer; }
    float GetStartRevs() const { return m_fStartRevs; }
    int32_t GetBoostRumble() const { return m_iBoostRumble; }
    float GetAirTime() const { return m_fAirTime; }
    float GetWobbleAmplitude() const { return m_fWobbleAmplitude; }
    float GetWobbleTimer() const { return m_fWobbleTimer; }
    bool IsSkidding() const { return m_bSkidding; }
    float GetKnockTimer() const { return m_fKnockTimer; }
    float GetKnockPhase() const { return m_fKnockPhase; }
    const lmMatrix4& GetShrinkMatrix() const { return m_shrinkMatrix; }
    int GetSound(int i) const { return m_aSounds[i]; }

private:
    void UpdateSteering(float dt, const VehicleControls& controls, bool computerSteers);
    void UpdateAirTime(float dt);
    void UpdateWobble(float dt);
    void UpdateSkid();
    void UpdateSounds(const VehicleControls& controls);
    void UpdateLean(bool computerSteers);
    void UpdateKnock(float dt);
    void CreateEmitters();
    void UpdateParticles(float dt);
    // Sparks and debris thrown from the point along the normal, on top of the bike's velocity.
    void ThrowSparks(const lmVector3& point, const lmVector3& normal, float sparks, float sparkSpeed,
                     float sparkRange, float debris, float debrisSpeed, float debrisRange);
    // The steering limit: wide for the computer, narrowing with speed for the human.
    float SteerLimit(bool computerSteers) const;
    void Place3D(int sound) const;
    // Plays one collision sound of the size the strength reaches, unless one is already playing.
    void PlayCollisionSound(float strength, float large, float medium, float small);
    // Rumble pulse and camera shake of an impact of strength s (human racer only).
    void ImpactRumble(float s);
    // Rider state 7 when the other racer is ahead, 8 when behind.
    void BumpState(int32_t other);
    bool HasFinished() const;
    bool IsHuman() const { return m_pRumble != nullptr; }

    int32_t m_iPlayerNumber;
    RaceWorld* m_pWorld;
    VehicleDesc* m_pDesc;
    VehicleRandom m_random;
    Rumble* m_pRumble = nullptr;
    VehiclePhysics* m_pPhysics = nullptr;
    GroundShadow* m_pShadow = nullptr;
    ParticleSystem* m_apEmitters[kEmitterCount] = {};
    int m_aSounds[kSoundCount];
    float m_fStartRevs = 0.0f;
    int32_t m_iBoostRumble = -1;
    float m_fSteer = 0.0f; // radians; negative = left
    float m_fWobblePhase = 0.0f;
    float m_fWobbleAmplitude = 0.0f;
    float m_fWobbleTimer = 0.0f;
    float m_fWobbleDecay = 0.0f;
    float m_fAirTime = 0.0f;
    bool m_bSkidding = false;
    float m_fBoostForce = 0.0f;
    bool m_bShrunk = false;
    lmMatrix4 m_shrinkMatrix;
    float m_fKnockTimer = 0.0f;
    float m_fKnockPhase = 0.0f;
};

} // namespace Kelvane_lib
