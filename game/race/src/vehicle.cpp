/*
 * Runs one racer's vehicle. Update turns the controls into steering, throttle and brake for the
 * physics and refreshes sounds, particles and the rider's animation. StepPhysics advances the body
 * and turns a ground impact into sparks, shake, rumble and sound. The steering angle links the
 * steps of an update: wobble adds to it, then skid and lean read it. Player 0 alone owns a Rumble,
 * so m_pRumble is null for the other racers and is tested before use.
 */
#include "race/vehicle.h"

#include "raceangles.h"
#include "rumble.h"
#include "data/soundmanager.h"
#include "data/vehicledesc.h"
#include "effects/groundshadow.h"
#include "effects/particlesystem.h"
#include "race/player.h"
#include "race/raceworld.h"
#include "race/vehiclecontrols.h"
#include "race/vehiclephysics.h"

#include "kelvane/platform/llog.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr float kPi = 3.14159265f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Moves value toward target by step, stopping at it.
float Approach(float value, float target, float step)
{
    if (value < target)
        return value + step < target ? value + step : target;
    return value - step > target ? value - step : target;
}

} // namespace

// A linear congruential step, of which 15 high bits are used. The scale is inclusive: r of 32767
// gives n itself, so a caller needing n values must cap the result.
int VehicleRandom::Next(int n)
{
    m_uState = m_uState * 214013u + 2531011u;
    const uint32_t r = (m_uState >> 16) & 0x7FFF;
    return static_cast<int>(static_cast<float>(r) * (static_cast<float>(n) * (1.0f / 32767.0f)));
}

// The world and the description are borrowed; the shadow, physics, emitters and rumble are owned.
// The random state starts from the player number, so a racer's sequence repeats from run to run.
Vehicle::Vehicle(RaceWorld* world, VehicleDesc* desc, int32_t playerNumber)
    : m_iPlayerNumber(playerNumber), m_pWorld(world), m_pDesc(desc), m_random(static_cast<uint32_t>(playerNumber))
{
    // Loaded in the description's order: engine, horn, skid, the nine collisions, then the boosts.
    const VehicleSoundSet& set = desc->GetSoundSet();
    // Maps the position in the load order to a sound slot. Each collision size must keep its three
    // slots in a row, because PlayCollisionSound adds a variant number to the first.
    static const int kSlotOfName[kSoundCount] = {
        kSoundEngine,              kSoundHorn,                kSoundSkid,
        kSoundSmallCollision,      kSoundSmallCollision + 1,  kSoundSmallCollision + 2,
        kSoundMediumCollision,     kSoundMediumCollision + 1, kSoundMediumCollision + 2,
        kSoundLargeCollision,      kSoundLargeCollision + 1,  kSoundLargeCollision + 2,
        kSoundBoostStart,          kSoundFailedBoost,
    };
    for (int i = 0; i < kSoundCount; ++i)
        m_aSounds[kSlotOfName[i]] = SoundManager::Load(set.Get(i).CStr());
    CreateEmitters();
    if (playerNumber == 0)
        m_pRumble = new Rumble;
    lmMatrix4::Identity(m_shrinkMatrix);
    m_pShadow = new GroundShadow(world);
    m_pPhysics = new VehiclePhysics(world, desc);
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    m_pPhysics->Reset(identity);
    m_pDesc->m_riderAnim.SetState(VehicleAnim::kStateStopped);
}

Vehicle::~Vehicle()
{
    for (int& sound : m_aSounds)
        SoundManager::Release(&sound);
    delete m_pPhysics;
    m_pWorld = nullptr;
    m_pDesc = nullptr;
    if (m_pRumble) {
        // Sends a zero first, or the motor could keep the last value after the object is gone.
        m_pRumble->Stop();
        delete m_pRumble;
    }
    delete m_pShadow;
    for (ParticleSystem* emitter : m_apEmitters)
        delete emitter;
}

lPhysicsBody* Vehicle::GetBody() const { return m_pPhysics->GetBody(); }
lmCompositeGeom* Vehicle::GetGeom() const { return m_pPhysics->GetGeom(); }
const lmVector3& Vehicle::GetPosition() const { return m_pPhysics->GetPosition(); }
const lmVector3& Vehicle::GetHeading() const { return m_pPhysics->GetHeading(); }
const lmMatrix4& Vehicle::GetTransform() const { return m_pPhysics->GetTransform(); }
float Vehicle::GetSpeed() const { return m_pPhysics->GetSpeed(); }
float Vehicle::GetTravelSpeed() const { return m_pPhysics->GetTravelSpeed(); }
float Vehicle::GetRevs() const { return m_pPhysics->GetRevs(); }
bool Vehicle::IsAirborne() const { return m_pPhysics->CountGroundedWheels() == 0; }

bool Vehicle::HasFinished() const
{
    // A racer not yet in the world's player list counts as not finished.
    return m_iPlayerNumber >= 0 && m_iPlayerNumber < m_pWorld->GetPlayerCount() &&
           m_pWorld->GetPlayer(m_iPlayerNumber)->HasFinished();
}

// The largest steering angle in radians. For a human it narrows with speed: 45 degrees at rest,
// 22.5 at speed 40. A computer racer keeps 45.
float Vehicle::SteerLimit(bool computerSteers) const
{
    return computerSteers ? kPi / 4.0f : kPi / (std::fabs(GetTravelSpeed()) * 0.1f + 4.0f);
}

void Vehicle::Update(float dt, const VehicleControls& controls, bool computerSteers)
{
    if (m_pWorld->IsRaceStarted())
        m_pPhysics->Activate();
    else
        m_pPhysics->Deactivate();
    // Comes before the sounds, because it decides m_bSkidding, which UpdateSounds reads.
    UpdateSteering(dt, controls, computerSteers);
    UpdateSounds(controls);
    UpdateParticles(dt);
    m_pPhysics->SetSteer(m_fSteer);
    m_pPhysics->SetThrottle(controls.GetAccelerate() ? 1.0f : 0.0f);
    m_pPhysics->SetBrake(controls.GetBrake() ? 1.0f : 0.0f);
    UpdateLean(computerSteers);
    VehicleAnim& anim = m_pDesc->m_riderAnim;
    anim.SetSpeed(m_pPhysics->IsReversing() ? -GetTravelSpeed() : GetTravelSpeed());
    anim.Update(dt);
    // Cleared after the skid test has read it, so a boost counts towards skidding for one update
    // per SetBoost call.
    m_fBoostForce = 0.0f;
    UpdateKnock(dt);
}

void Vehicle::UpdateSteering(float dt, const VehicleControls& controls, bool computerSteers)
{
    const float s = controls.GetSteer();
    const float limit = SteerLimit(computerSteers);
    // The step for this frame, smaller at speed: about 6.28 radians per second at rest, about 1.05
    // at speed 10.
    const float h = kPi / (std::fabs(GetTravelSpeed()) * 0.25f + 0.5f) * dt;
    if (s < 0.0f) {
        // While the angle is still on the opposite side it first returns to zero at six times the
        // rate, and builds up to the new side from the next update on.
        if (m_fSteer > 0.0f)
            m_fSteer = Approach(m_fSteer, 0.0f, 6.0f * h);
        else if ((m_fSteer -= h) < s * limit)
            m_fSteer = s * limit;
    } else if (s > 0.0f) {
        if (m_fSteer < 0.0f)
            m_fSteer = Approach(m_fSteer, 0.0f, 6.0f * h);
        else if ((m_fSteer += h) > s * limit)
            m_fSteer = s * limit;
    } else {
        // With the stick released the angle returns to centre at three times the rate.
        m_fSteer = Approach(m_fSteer, 0.0f, 3.0f * h);
    }
    // Air time is not counted before the start, so settling on the grid is no landing.
    if (m_pWorld->IsRaceStarted())
        UpdateAirTime(dt);
    // Follows the air time so that a fresh landing wobbles in the same update, and precedes the
    // skid test so that it sees the final angle.
    UpdateWobble(dt);
    UpdateSkid();
}

void Vehicle::UpdateAirTime(float dt)
{
    VehicleAnim& anim = m_pDesc->m_riderAnim;
    if (IsAirborne()) {
        m_fAirTime += dt;
        // Very short hops keep the present animation.
        if (m_fAirTime > 0.02f)
            anim.SetState(VehicleAnim::kStateAirborne);
        return;
    }
    // More than a quarter second in the air makes a landing, which starts a one-second wobble;
    // shorter hops just go back to riding or stopped.
    if (m_fAirTime > 0.25f) {
        m_fWobbleTimer = 1.0f;
        m_fWobbleDecay = 0.9f;
        // Grows with both vertical speed and air time: 5 down after 0.6 s gives 0.3, and a landing
        // strength of 0.15.
        m_fWobbleAmplitude = std::fabs(m_pPhysics->GetVelocity().y) * m_fAirTime * 0.1f;
        if (m_iPlayerNumber == 0 && !HasFinished())
            m_pWorld->ShakeView(m_fWobbleAmplitude * 0.005f, m_fWobbleTimer * 0.3f);
        LandingImpact(m_fWobbleAmplitude * 0.5f);
        anim.SetState(m_fAirTime > 0.5f ? VehicleAnim::kStateHeavyLanding : VehicleAnim::kStateSoftLanding);
    } else {
        anim.SetState(GetTravelSpeed() >= 0.2f ? VehicleAnim::kStateRiding : VehicleAnim::kStateStopped);
    }
    // Cleared last, since the landing above is worked out from it.
    m_fAirTime = 0.0f;
}

void Vehicle::UpdateWobble(float dt)
{
    if (m_fWobbleTimer <= 0.0f)
        return;
    m_fWobbleTimer -= dt;
    if (m_fWobbleTimer < 0.0f) {
        m_fWobbleTimer = m_fWobbleAmplitude = m_fWobbleDecay = 0.0f;
        return;
    }
    // In the air the timer runs on but the phase stands still.
    if (!IsAirborne()) {
        // The phase counts cycles: 4 per second at rest, 6 at speed 50. Each full cycle multiplies
        // the amplitude by the decay.
        m_fWobblePhase += dt * (0.04f * GetTravelSpeed() + 4.0f);
        if (m_fWobblePhase > 1.0f) {
            m_fWobblePhase -= 1.0f;
            if (m_fWobbleDecay != 0.0f)
                m_fWobbleAmplitude *= m_fWobbleDecay;
        }
    }
    // Added on top of the steered angle, so it can pass the steering limit. The first factor
    // weakens it with speed: 0.4 at speed 40.
    m_fSteer += (1.0f - 0.015f * GetTravelSpeed()) * (0.15f * m_fWobbleAmplitude) *
                std::sin(2.0f * kPi * m_fWobblePhase);
    if (m_pRumble && !HasFinished() && m_fWobbleAmplitude * 0.5f > 0.05f)
        m_pRumble->Add(m_fWobbleAmplitude * 0.5f);
}

// Looks for a wheel marked for skidding that touches the ground, and either slides faster than 3
// under enough steering or is driven by a boost above 10.
void Vehicle::UpdateSkid()
{
    m_bSkidding = false;
    // The steering needed for a skid falls with speed, from 18 degrees at rest to about 13 at
    // speed 40.
    const float limit = kPi / (std::fabs(GetTravelSpeed()) * 0.1f + 10.0f);
    for (int i = 0; i < m_pPhysics->GetWheelCount(); ++i) {
        const VehiclePhysicsWheel& wheel = m_pPhysics->GetWheel(i);
        if (!(wheel.m_uFlags & VehicleWheelDesc::kSkid) || !wheel.m_bContact)
            continue;
        const float slide = std::sqrt(wheel.m_vContactVelocity.LengthSquared());
        if ((slide > 3.0f && std::fabs(m_fSteer) > limit) || m_fBoostForce > 10.0f)
            m_bSkidding = true;
    }
}

void Vehicle::UpdateLean(bool computerSteers)
{
    const float steer = m_fSteer / SteerLimit(computerSteers);
    const lmVector3& v = m_pPhysics->GetVelocity();
    float lean = steer;
    // Below a speed of 0.2 the direction of travel means little, so the lean follows the steering
    // alone.
    if (v.LengthSquared() >= 0.2f * 0.2f) {
        // The slip is the turn from travel to heading, held to 45 degrees either way and scaled to
        // -1 to 1. Full steering with 22.5 degrees of slip gives 0.5 + 0.25 = 0.75.
        const float slip = Clamp(AngleDifference(GroundAngle(v), GroundAngle(GetHeading())), -kPi / 4.0f, kPi / 4.0f);
        lean = steer * 0.5f + slip * (4.0f / kPi) * 0.5f;
    }
    m_pDesc->m_riderAnim.SetLean(lean);
}

void Vehicle::UpdateKnock(float dt)
{
    if (m_fKnockTimer <= 0.0f)
        return;
    m_fKnockTimer -= dt;
    if (m_fKnockTimer <= 0.0f) {
        m_fKnockTimer = 0.0f;
        return;
    }
    // After the first 0.2 s the phase runs from -1 to 1 again and again, so the torque changes
    // sign about every 0.2 s until the timer ends.
    m_fKnockPhase += 5.0f * dt;
    if (m_fKnockPhase > 1.0f)
        m_fKnockPhase = -1.0f;
    m_pPhysics->SetYawTorque(m_fKnockPhase > 0.0f, 10.0f);
}

// Gives the sound its place relative to the listener. Both move, so playing sounds are placed
// again as they update.
void Vehicle::Place3D(int sound) const
{
    lmVector3 relative;
    lmVector3::Sub(relative, GetPosition(), m_pWorld->GetListenerPosition());
    SoundManager::Set3D(sound, relative, m_pWorld->GetListenerDirection());
}

void Vehicle::UpdateSounds(const VehicleControls& controls)
{
    if (m_pWorld->IsRaceOver()) {
        StopSounds();
        return;
    }
    const int engine = m_aSounds[kSoundEngine];
    if (!SoundManager::IsPlaying(engine))
        SoundManager::PlayLooped(engine, true);
    // Before the start the pitch follows the start revs: a value of 1 sounds like 8000 revs, 30000
    // + 16000 = 46000.
    const float pitch = m_pWorld->IsRaceStarted() ? GetRevs() * 3.75f + 16000.0f
                                                  : 8000.0f * 3.75f * m_fStartRevs + 16000.0f;
    // Revs and start revs are never negative; a pitch beyond the cap (or not a number) is the cap.
    const int hertz = pitch < 60000.0f ? static_cast<int>(pitch) : 60000;
    SoundManager::SetPitch(engine, static_cast<uint32_t>(hertz < 0 ? 0 : hertz));
    Place3D(engine);

    const int horn = m_aSounds[kSoundHorn];
    if (controls.GetFlag()) {
        // Stopped first so that a repeated press starts the horn from its beginning.
        if (SoundManager::IsPlaying(horn))
            SoundManager::Stop(horn);
        SoundManager::Play(horn, false);
        Place3D(horn);
    }

    const int skid = m_aSounds[kSoundSkid];
    if (m_bSkidding) {
        if (!SoundManager::IsPlaying(skid))
            SoundManager::Play(skid, false);
        SoundManager::SetPitch(skid, 28000);
        Place3D(skid);
    } else {
        SoundManager::Stop(skid);
    }
}

void Vehicle::PlayCollisionSound(float strength, float large, float medium, float small)
{
    // One collision sound at a time: while any of the nine plays, a new hit stays silent.
    for (int i = kSoundSmallCollision; i < kSoundLargeCollision + 3; ++i)
        if (SoundManager::IsPlaying(m_aSounds[i]))
            return;
    // Next(3) can return 3, which would make k 4 and reach past the three variants, hence the cap.
    int k = m_random.Next(3) + 1;
    if (k > 3)
        k = 3;
    int first;
    if (strength > large)
        first = kSoundLargeCollision;
    else if (strength > medium)
        first = kSoundMediumCollision;
    else if (strength > small)
        first = kSoundSmallCollision;
    else
        return;
    const int sound = m_aSounds[first + k - 1];
    SoundManager::Play(sound, false);
    Place3D(sound);
}

// Gives rumble and view shake in three steps by strength. Both depend on m_pRumble, so other
// racers' hits do not shake the view.
void Vehicle::ImpactRumble(float s)
{
    if (!m_pRumble || HasFinished())
        return;
    if (s > 0.5f) {
        m_pRumble->Add(0.8f);
        m_pWorld->ShakeView(1.0f, 0.4f);
    } else if (s > 0.25f) {
        m_pRumble->Add(0.6f);
        m_pWorld->ShakeView(0.6f, 0.4f);
    } else if (s > 0.1f) {
        m_pRumble->Add(0.4f);
        m_pWorld->ShakeView(0.3f, 0.4f);
    }
}

// Picks the rider's bump animation by where the other racer is. An index outside the player list,
// such as a negative one, is ignored.
void Vehicle::BumpState(int32_t other)
{
    if (other < 0 || other >= m_pWorld->GetPlayerCount())
        return;
    lmVector3 heading(GetHeading().x, 0.0f, GetHeading().z);
    heading.Normalise();
    const lmVector3& there = m_pWorld->GetPlayer(other)->GetVehicle()->GetPosition();
    lmVector3 away(GetPosition().x - there.x, 0.0f, GetPosition().z - there.z);
    away.Normalise();
    // away points from the other racer to this one, so a negative dot with the heading puts the
    // other ahead.
    m_pDesc->m_riderAnim.SetState(heading.Dot(away) < 0.0f ? VehicleAnim::kStateBumpAhead
                                                             : VehicleAnim::kStateBumpBehind);
}

void Vehicle::GroundImpact(float depth, const lmVector3& point, const lmVector3& normal)
{
    if (m_pWorld->IsRaceOver())
        return;
    // Depth 0.2 at speed 30 gives 0.6: sparks, the strongest rumble and a large collision sound.
    const float s = depth * 0.1f * GetSpeed();
    if (s > 0.5f)
        ThrowSparks(point, normal, 5.0f * s + 3.0f, 4.0f, 1.5f, s + 1.0f, 3.0f, 1.0f);
    ImpactRumble(s);
    PlayCollisionSound(s, 0.5f, 0.25f, 0.1f);
}

// Makes the sound alone; the rumble of a landing comes from UpdateWobble.
void Vehicle::LandingImpact(float strength)
{
    if (m_pWorld->IsRaceOver())
        return;
    PlayCollisionSound(strength, 0.5f, 0.25f, 0.1f);
}

void Vehicle::CollideRider(float strength, const lmVector3& point, const lmVector3& normal, int32_t other)
{
    if (m_pWorld->IsRaceOver())
        return;
    const float s = strength * 0.1f * GetSpeed();
    ThrowSparks(point, normal, 12.0f * s, 7.0f * s, 2.5f * s, 5.0f * s, 5.0f * s, 1.75f * s);
    BumpState(other);
    ImpactRumble(s);
    // The thresholds are far below those for the ground: 0.1 is already a large collision here.
    PlayCollisionSound(s, 0.1f, 0.05f, 0.01f);
}

// Takes the same hit with bump and rumble but no sparks or sound, which CollideRider makes.
void Vehicle::CollideRiderOther(float strength, const lmVector3& /*point*/, const lmVector3& /*normal*/,
                                int32_t other)
{
    if (m_pWorld->IsRaceOver())
        return;
    BumpState(other);
    ImpactRumble(strength * 0.1f * GetSpeed());
}

void Vehicle::StepPhysics(lPhysicsWorld* physicsWorld, float dt)
{
    m_pPhysics->Step(physicsWorld, dt);
    if (m_pPhysics->HasImpact()) {
        lPrintf("Ground impact\n");
        GroundImpact(m_pPhysics->GetImpactDepth(), m_pPhysics->GetImpactPoint(), m_pPhysics->GetImpactNormal());
        // Cleared once handled, so that one impact is not answered again in the next step.
        m_pPhysics->ClearImpact();
    }
    if (m_pRumble) {
        // After the finish the pulses are dropped, whatever was still queued.
        if (HasFinished())
            m_pRumble->Stop();
        else
            m_pRumble->Update(dt);
    }
}

void Vehicle::Reset(const lmMatrix4& transform)
{
    m_pPhysics->Reset(transform);
    m_fStartRevs = 0.0f;
    m_iBoostRumble = -1;
    // Steering, wobble and air time belong to the old place. Left in, a jump cut short by the
    // reset would count as a landing at the new one.
    m_fSteer = 0.0f;
    m_fWobbleAmplitude = m_fWobbleTimer = 0.0f;
    m_fAirTime = 0.0f;
    m_pDesc->m_riderAnim.SetState(VehicleAnim::kStateStopped);
}

// Remembers the force beside the physics' own boost, because UpdateSkid tests it.
void Vehicle::SetBoost(float force, float time)
{
    m_pPhysics->ApplyBoost(force, time);
    m_fBoostForce = force;
}

// Ends the boost force and spins the vehicle with a hundred times the torque of a knock; positive
// chooses the direction.
void Vehicle::Crash(bool positive)
{
    m_pPhysics->ApplyBoost(0.0f, 1.0f);
    m_fBoostForce = 0.0f;
    m_pPhysics->SetYawTorque(positive, 1000.0f);
}

void Vehicle::Knock(float seconds)
{
    // A second knock starts the time again and does not add to what is left.
    m_fKnockTimer = seconds;
    m_fKnockPhase = 0.0f;
}

void Vehicle::Shrink()
{
    // A second shrink while shrunk (two riders' pickups) keeps the one half size.
    if (m_bShrunk)
        return;
    m_bShrunk = true;
    m_pPhysics->Shrink();
    // Scales the upper 3 by 3 part and leaves the translation row alone.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_shrinkMatrix[i][j] *= 0.5f;
}

void Vehicle::Unshrink()
{
    // Calling this on a vehicle that was not shrunk does nothing, which matters because
    // UnshrinkOthers calls it for all racers but one.
    if (!m_bShrunk)
        return;
    m_bShrunk = false;
    m_pPhysics->Unshrink();
    lmMatrix4::Identity(m_shrinkMatrix);
}

void Vehicle::SetMaxSpeed(float metresPerSecond) { m_pPhysics->SetTopSpeed(metresPerSecond); }

void Vehicle::PlayBoostStartSound()
{
    if (!SoundManager::IsPlaying(m_aSounds[kSoundBoostStart]))
        SoundManager::Play(m_aSounds[kSoundBoostStart], true);
}

void Vehicle::PlayFailedBoostSound()
{
    if (!SoundManager::IsPlaying(m_aSounds[kSoundFailedBoost]))
        SoundManager::Play(m_aSounds[kSoundFailedBoost], true);
}

void Vehicle::StopSounds()
{
    for (int sound : m_aSounds)
        SoundManager::Stop(sound);
}

void Vehicle::StopRumble()
{
    if (m_pRumble)
        m_pRumble->Stop();
}

} // namespace Kelvane_lib
