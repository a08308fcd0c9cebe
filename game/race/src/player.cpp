/*
 * Runs one racer, who owns a vehicle, its controls and a computer rider. Each Update carries out a
 * due reset, fills the controls from the bindings or the computer rider, works out the boosts,
 * moves the vehicle, samples the track at the new position and steps the pickups in use.
 * Checkpoint and lap times share one list, m_splitTimes, from which lap ends, the next checkpoint
 * and the best lap are computed. Pickups are reached only through the racer hooks, which may be
 * empty and are tested before use.
 */
#include "race/player.h"

#include "computerrider.h"
#include "data/descriptions.h"
#include "data/options.h"
#include "data/playerbindings.h"
#include "data/vehicledesc.h"
#include "level/tracksplines.h"
#include "race/racerhooks.h"
#include "race/raceworld.h"
#include "race/vehicle.h"
#include "race/vehiclecontrols.h"
#include "race/vehiclephysics.h"

#include "kelvane/input/linput.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lrandom.h"

namespace Kelvane_lib {

namespace {

// Raw controls the debug keys use: Q, left Shift, the Up and Down arrows, and the pad's thumb and
// right shoulder buttons.
enum : int {
    kKeyAutopilot = 16,
    kKeyShift = 42,
    kKeyUp = 200,
    kKeyDown = 208,
    kPadAutopilot = 544,
    kPadForward = 545,
    kPadBack = 547,
};

// Controls are analogue values, so anything but zero counts as held; without an input object
// nothing is.
bool Held(int control)
{
    const lInput* input = lInput::GetCurrent();
    return input && input->m_controls[0][control] != 0.0f;
}

} // namespace

Player::Player(RaceWorld* world, int32_t vehicleIndex, int32_t number, bool computer, float gridForwardOffset,
               float gridLateral)
    : m_fGridForwardOffset(gridForwardOffset), m_fGridLateral(gridLateral), m_iVehicleIndex(vehicleIndex),
      m_pWorld(world), m_iNumber(number), m_bComputer(computer)
{
    m_pVehicle = new Vehicle(world, GameData::GetVehicleDesc(vehicleIndex), number);
    m_pControls = new VehicleControls;
    m_pController = new AIController(world, this);
    // The same two base speeds appear in SetScale; change them together.
    m_pVehicle->SetMaxSpeed(computer ? 45.0f : 35.0f);
    const float start = world->GetRaceStart();
    lPrintf("Player starting at Start() %.2f - %.2f = %.2f\n", start, gridForwardOffset, start - gridForwardOffset);
    // The grid offset is subtracted, so the racer waits before the line: a start at 20 with an
    // offset of 6 gives distance 14.
    Reset(start - gridForwardOffset, gridLateral);
    ResetAnimation();
}

Player::~Player()
{
    delete m_pVehicle;
    delete m_pControls;
    delete m_pController;
    // UsePickup moves a pickup from the held slot to the active list, so none is found in both and
    // destroyed twice.
    const RacerHooks& hooks = GetRacerHooks();
    if (hooks.destroyPickup) {
        if (m_pHeldPickup)
            hooks.destroyPickup(m_pHeldPickup);
        for (Pickup* pickup : m_activePickups)
            hooks.destroyPickup(pickup);
    }
    m_activePickups.Clear();
    m_splitTimes.Clear();
}

void Player::StepPhysics(lPhysicsWorld* physicsWorld, float dt) { m_pVehicle->StepPhysics(physicsWorld, dt); }

// Uses the distance of the last track sample, so the racer returns to where it was last tracked.
void Player::ResetHere() { Reset(m_trackSample.distance, 0.0f); }

// Clears the state of one race. The best race and lap times are not among the fields cleared here,
// so they can carry over a restart.
void Player::ResetForRace(float gridForwardOffset, float gridLateral)
{
    m_fGridForwardOffset = gridForwardOffset;
    m_fGridLateral = gridLateral;
    m_bResetRequested = false;
    m_fStuckTime = 0.0f;
    m_iLaps = 0;
    m_iPlace = 0;
    m_bFinished = false;
    m_fFinishTime = 0.0f;
    m_bStartLineCrossed = false;
    m_fDistanceCovered = 0.0f;
    m_bTracked = false;
    m_fTrackDistance = 0.0f;
    m_bResetRetry = false;
    m_bMissedCheckpoint = false;
    m_bDisqualified = false;
    // A segment of -1 makes the next sampling search the whole line instead of starting near where
    // the last race left off.
    m_trackSample.centreState.segment = -1;
    m_trackSample.leftState.segment = -1;
    m_trackSample.rightState.segment = -1;
    m_pController->Reset();
    m_vPreviousPosition = lmVector3(0, 0, 0);
    m_splitTimes.Reset();
    Reset(m_pWorld->GetRaceStart() - gridForwardOffset, gridLateral);
    ResetAnimation();
}

void Player::ResetAnimation()
{
    VehicleAnim& anim = m_pVehicle->GetDesc()->m_riderAnim;
    anim.SetLean(0.0f);
    anim.SetSpeed(0.0f);
    anim.PlaySegment(VehicleAnim::kStatePrerace);
    // Scales the random number by 2 to the power of 32, so 2147483648 advances the animation by
    // 0.5; riders on the grid then need not move in step.
    anim.Update(static_cast<float>(g_random.Next()) * (1.0f / 4294967296.0f));
}

void Player::GetCameraMatrix(lmMatrix4& out) const
{
    out = m_pVehicle->GetTransform();
    const lmVector3 offset = m_pVehicle->GetDesc()->GetCameraOffset();
    // The offset is added along the world's axes; it does not turn with the vehicle.
    out[3][0] += offset.x;
    out[3][1] += offset.y;
    out[3][2] += offset.z;
}

// A player who has finished is ridden by the computer from then on.
bool Player::ControllerDrives() const
{
    return m_bFinished || m_bComputer || (GetDebugKeys() && (Held(kKeyAutopilot) || Held(kPadAutopilot)));
}

void Player::Update(float dt)
{
    if (m_bResetRetry) {
        m_bResetRetry = false;
        ResetHere();
    } else if (m_fResetDelay > 0.0f) {
        // With 0.05 s left and frames of 0.02 s, the reset comes in the third frame.
        m_fResetDelay -= dt;
        if (m_fResetDelay <= 0.0f) {
            m_fResetDelay = 0.0f;
            ResetHere();
        }
    }

    // A computer racer gets empty bindings, which keeps the player's input out of it.
    const PlayerBindings bindings = m_bComputer ? PlayerBindings() : ReadPlayerBindings();
    const bool controllerDrives = ControllerDrives();
    if (m_pWorld->IsRaceStarted()) {
        if (controllerDrives)
            m_pController->Update(dt, *m_pControls);
        else
            DriveByBindings(dt, bindings);
        UpdateStuck(dt, controllerDrives);
    } else {
        // Before the start the vehicle gets no input, even with the accelerator held;
        // UpdateStartRevs reads the bindings directly.
        m_pControls->Clear();
    }
    UpdateStartRevs(dt, bindings);
    UpdateBoost(dt);

    m_pVehicle->Update(dt, *m_pControls, controllerDrives);
    // Sampling follows the move so that the sample fits the new position. The computer rider and
    // ResetHere read it in the next frame.
    if (const TrackSplines* splines = m_pWorld->GetTrackSplines())
        splines->Track(m_pVehicle->GetPosition(), m_trackSample);

    // Tests for a computer racer, not for who is driving, so a player on autopilot can still use a
    // pickup.
    if (!m_bComputer && bindings.m_bUsePickup)
        UsePickup();
    UpdateActivePickups(dt);
}

void Player::DriveByBindings(float dt, const PlayerBindings& bindings)
{
    m_pControls->SetBrake(bindings.m_bBrake);
    m_pControls->SetAccelerate(bindings.m_bAccelerate);
    m_pControls->SetSteer(SteerFromBindings(bindings, m_bMirrored));
    if (!GetDebugKeys())
        return;
    // Moves 250 units of track distance per second, or 5 in a frame of 0.02 s. Update samples the
    // track again afterwards, so holding the keys keeps the racer moving.
    if ((Held(kKeyShift) && Held(kKeyUp)) || Held(kPadForward))
        Reset(m_trackSample.distance + 250.0f * dt, 0.0f);
    else if ((Held(kKeyShift) && Held(kKeyDown)) || Held(kPadBack))
        Reset(m_trackSample.distance - 250.0f * dt, 0.0f);
}

void Player::UpdateStuck(float dt, bool controllerDrives)
{
    const lmVector3& position = m_pVehicle->GetPosition();
    const float moved = lmVector3::DistanceSquared(m_vPreviousPosition, position);
    // Stored before the early return, so that distance covered under the player's own control is
    // not counted as one large move when the computer takes over.
    m_vPreviousPosition = position;
    if (!controllerDrives || !m_pControls->GetAccelerate())
        return;
    // Stuck is making less than 1 m/s of progress while trying to ride.
    if (moved < dt * dt)
        m_fStuckTime += dt;
    else
        m_fStuckTime = 0.0f;
    // Only raises the request; the reset itself is not done here. Frames without acceleration
    // neither add to the stuck time nor clear it.
    if (m_fStuckTime > 5.0f)
        m_bResetRequested = true;
}

void Player::UpdateStartRevs(float dt, const PlayerBindings& bindings)
{
    if (m_bComputer) {
        if (!m_pWorld->IsRaceStarted())
            m_pVehicle->SetStartRevs(0.1f);
        return;
    }
    if (!m_pWorld->IsRaceStarted()) {
        // Revs climb by 0.6 per second, so half a second of throttle gives 0.3. Once they reach 1
        // the second branch takes over even with the throttle held, and they hover around full.
        if (bindings.m_bAccelerate && m_fStartRevs < 1.0f)
            m_fStartRevs += 0.6f * dt;
        else if (m_fStartRevs > 0.0f)
            m_fStartRevs -= 0.6f * dt;
        m_pVehicle->SetStartRevs(m_fStartRevs);
        return;
    }
    const VehicleDesc* desc = m_pVehicle->GetDesc();
    // Judges the revs held at the start. If the range were 0.6 to 0.8, 0.7 would earn the boost,
    // 0.9 the penalty and 0.5 nothing.
    if (m_fStartRevs >= desc->GetBoostRevsMin() && m_fStartRevs <= desc->GetBoostRevsMax()) {
        lPrintf("BOOST %f revs\n", m_fStartRevs);
        m_pVehicle->PlayBoostStartSound();
        StartBoost(kBoostStart);
    } else if (m_fStartRevs > desc->GetBoostRevsMax()) {
        lPrintf("BOOST PENALTY %f revs\n", m_fStartRevs);
        m_pVehicle->PlayFailedBoostSound();
        StartBoost(kBoostPenalty);
    }
    // Clearing the revs makes the judgement happen once. This relies on a minimum above zero, or
    // the boost would start again every frame.
    m_fStartRevs = 0.0f;
}

void Player::UpdateBoost(float dt)
{
    // A boost pickup sets m_bBoosting but no time here; with no time left, its end comes from
    // EndPickupEffect instead.
    if (!m_bBoosting || m_fBoostTimeLeft <= 0.0f)
        return;
    m_fBoostTimeLeft -= dt;
    const float length = m_pVehicle->GetDesc()->GetBoostTime();
    if (m_uBoostKind == kBoostStart) {
        m_pVehicle->SetBoost(20.0f, length);
        // The rumble rises from 30000 toward 50000 as the boost runs out, passing 40000 halfway.
        m_pVehicle->SetBoostRumble(30000 + static_cast<int32_t>(20000.0f * ((length - m_fBoostTimeLeft) / length)));
    } else {
        m_pVehicle->SetBoost(3.0f, length);
        // The penalty shakes at 40000 for the first 35% of its time, then drops to about 31600 and
        // fades toward 16000.
        m_pVehicle->SetBoostRumble(m_fBoostTimeLeft > 0.65f * length
                                       ? 40000
                                       : static_cast<int32_t>(m_fBoostTimeLeft / length * 24000.0f) + 16000);
    }
    if (m_fBoostTimeLeft <= 0.0f) {
        m_bBoosting = false;
        m_pVehicle->ClearBoostRumble();
        m_uBoostKind = kBoostStart;
    }
}

void Player::StartBoost(uint8_t kind)
{
    m_bBoosting = true;
    m_uBoostKind = kind;
    m_fBoostTimeLeft = m_pVehicle->GetDesc()->GetBoostTime();
}

void Player::CancelBoost()
{
    m_bBoosting = false;
    // Replaces the boost last given to the vehicle with a weak, very short one.
    m_pVehicle->SetBoost(5.0f, 0.1f);
}

// A scale of 0.5 gives a computer racer 22.5 and a player 17.5.
void Player::SetScale(float scale)
{
    m_fSpeedScale = scale;
    m_pVehicle->SetMaxSpeed(scale * (m_bComputer ? 45.0f : 35.0f));
}

void Player::SetResetDelay(float seconds)
{
    // The first delay stands: a later call cannot postpone a reset that is already counting down.
    if (m_fResetDelay <= 0.0f)
        m_fResetDelay = seconds;
}

// Makes the racer a pickup of its own with the world pickup's type. Returns true only if the racer
// took it, so false covers a full slot, a missing hook and a failed creation.
bool Player::CollectPickup(const Pickup* worldPickup)
{
    const RacerHooks& hooks = GetRacerHooks();
    if (m_pHeldPickup || !hooks.createPickup)
        return false;
    const int type = hooks.getPickupType ? hooks.getPickupType(worldPickup) : -1;
    m_pHeldPickup = hooks.createPickup(lmVector3(0, 0, 0), type);
    if (!m_pHeldPickup)
        return false;
    // A held pickup stays switched off until UsePickup triggers it.
    if (hooks.activatePickup)
        hooks.activatePickup(m_pHeldPickup, false);
    return true;
}

void Player::UsePickup()
{
    if (!m_pHeldPickup)
        return;
    const RacerHooks& hooks = GetRacerHooks();
    // Triggered before the switch, so the boost case reads the time left of a pickup already set
    // going.
    if (hooks.triggerPickup)
        hooks.triggerPickup(m_pHeldPickup);
    switch (hooks.getPickupType ? hooks.getPickupType(m_pHeldPickup) : -1) {
    case kPickupBoost:
        lPrintf("TRIGGERED BOOST EFFECT\n");
        m_bBoosting = true;
        m_pVehicle->SetBoost(10.0f, hooks.getPickupTimeLeft ? hooks.getPickupTimeLeft(m_pHeldPickup) : 0.0f);
        break;
    case kPickupBully:
        lPrintf("TRIGGERED BULLY EFFECT\n");
        m_bBully = true;
        break;
    case kPickupShrink:
        lPrintf("TRIGGERED SHRINKER EFFECT\n");
        m_pWorld->ShrinkOthers(m_iNumber);
        break;
    case kPickupMirror:
        lPrintf("TRIGGERED MIRROR EFFECT\n");
        m_pWorld->SetMirrorOthers(true, m_iNumber);
        break;
    case kPickupBomb:
        lPrintf("TRIGGERED BOMB EFFECT\n");
        m_pWorld->BombBlast(m_pVehicle->GetPosition(), m_iNumber);
        break;
    case kPickupRocket:
        if (hooks.launchPickup) {
            lmVector3 from;
            // Launches from one unit above the vehicle's position.
            lmVector3::Add(from, m_pVehicle->GetPosition(), lmVector3(0, 1, 0));
            hooks.launchPickup(m_pHeldPickup, from, m_pVehicle->GetHeading());
        }
        break;
    default: break;
    }
    // Pickups without a lasting effect go on the list too, since UpdateActivePickups is what steps
    // and destroys them. Emptying the slot lets the racer collect another meanwhile.
    m_activePickups.Append(m_pHeldPickup);
    m_pHeldPickup = nullptr;
}

// Undoes what UsePickup switched on. Bombs and rockets leave nothing to undo and fall to the
// default.
void Player::EndPickupEffect(int type)
{
    switch (type) {
    case kPickupBoost:
        lPrintf("BOOST EFFECT OFF\n");
        m_bBoosting = false;
        break;
    case kPickupBully:
        lPrintf("BULLY EFFECT OFF\n");
        m_bBully = false;
        break;
    case kPickupShrink:
        lPrintf("SHRINKER EFFECT OFF\n");
        m_pWorld->UnshrinkOthers(m_iNumber);
        break;
    case kPickupMirror:
        lPrintf("MIRROR EFFECT OFF\n");
        m_pWorld->SetMirrorOthers(false, m_iNumber);
        break;
    default: break;
    }
}

void Player::UpdateActivePickups(float dt)
{
    const RacerHooks& hooks = GetRacerHooks();
    // The index advances only past a pickup that stays; after a removal the same index is looked
    // at again.
    for (int i = 0; i < m_activePickups.Size();) {
        Pickup* pickup = m_activePickups[i];
        if (hooks.updatePickup)
            hooks.updatePickup(pickup, dt);
        if (hooks.isPickupActive && hooks.isPickupActive(pickup)) {
            ++i;
            continue;
        }
        // The type has to be read before the pickup is destroyed.
        EndPickupEffect(hooks.getPickupType ? hooks.getPickupType(pickup) : -1);
        if (hooks.destroyPickup)
            hooks.destroyPickup(pickup);
        m_activePickups.Remove(i);
    }
}

void Player::Finish(float time)
{
    m_bFinished = true;
    m_fFinishTime = time;
    // Zero means no time yet, so a first finish of 92.5 is stored and a later 95 leaves it alone.
    if (m_fBestRaceTime == 0.0f || m_fBestRaceTime > time)
        m_fBestRaceTime = time;
    const float bestLap = CalcBestLapTime();
    if (m_fBestLapTime == 0.0f || m_fBestLapTime > bestLap)
        m_fBestLapTime = bestLap;
}

void Player::Disqualify(float time)
{
    m_bDisqualified = true;
    Finish(time);
}

// The time is measured from the start of the race, not of the lap; CalcBestLapTime takes the
// differences.
void Player::CompleteLap(float time)
{
    m_splitTimes.Append(time);
    ++m_iLaps;
}

void Player::PassCheckpoint(float time) { m_splitTimes.Append(time); }

float Player::GetLapEndTime(int lap) const
{
    // Each lap fills one entry per checkpoint plus one for its end. With 3 checkpoints, lap 1 (the
    // second) ends at index 4 * 2 - 1 = 7.
    const int index = (m_pWorld->GetCheckpointCount() + 1) * (lap + 1) - 1;
    // Only a completed lap has an end.
    return lap >= 0 && index < m_splitTimes.Size() ? m_splitTimes[index] : 0.0f;
}

int Player::GetNextCheckpoint() const
{
    // With 3 checkpoints, one lap done and 6 times stored, 6 - 4 gives checkpoint 2. A result
    // equal to the checkpoint count means the lap's end is next.
    return m_splitTimes.Size() - (m_pWorld->GetCheckpointCount() + 1) * m_iLaps;
}

float Player::GetLastLapEndTime() const { return m_iLaps > 0 ? GetLapEndTime(m_iLaps - 1) : 0.0f; }

// Lap ends at 40, 78 and 120 give laps of 40, 38 and 42, so 38 is returned; without a completed
// lap the result is 0.
float Player::CalcBestLapTime() const
{
    float best = 0.0f;
    for (int i = 0; i < m_iLaps; ++i) {
        const float lap = GetLapEndTime(i) - (i > 0 ? GetLapEndTime(i - 1) : 0.0f);
        if (i == 0 || lap < best)
            best = lap;
    }
    return best;
}

float Player::GetRaceDistance() const
{
    if (!m_bStartLineCrossed)
        return 0.0f;
    const TrackSplines* splines = m_pWorld->GetTrackSplines();
    const float length = splines ? splines->GetLength() : 0.0f;
    const float front = m_afExtents[kAlongMax];
    const float start = m_pWorld->GetRaceStart();
    // Measured at the front of the racer's extents: one lap of 1000 done, the start at 20 and the
    // front at 120 give 1100.
    return static_cast<float>(m_iLaps) * length + (front > start ? front - start : front);
}

} // namespace Kelvane_lib
