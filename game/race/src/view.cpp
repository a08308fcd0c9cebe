/*
 * Turns one player's state into two follow cameras, a fade, a wrong-way timer and the handling of
 * that player's camera, reset and results keys. Each Update picks the set-up and advances the
 * fade, sets the camera goals, lets the shake displace them, and only then moves the cameras. The
 * fade and the player's reset work as a loop: a request darkens the screen, full black lets the
 * player be reset, and a cleared request brings the picture back. The HUD is reached only through
 * optional hooks, and a view without a player does nothing in Update.
 */
#include "race/view.h"

#include "data/bindings.h"
#include "data/cameradesc.h"
#include "data/controls.h"
#include "data/descriptions.h"
#include "data/gamelinks.h"
#include "data/ranking.h"
#include "level/tracksample.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/world.h"
#include "race/worldhooks.h"

#include "kelvane/input/linput.h"
#include "kelvane/platform/llog.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <strings.h>

namespace Kelvane_lib {

namespace {

constexpr int kKeyEnter = 28;
constexpr float kCycleTransition = 2.0f;
constexpr float kFinishTransition = 10.0f;
constexpr float kResetFade = 0.25f;
constexpr float kWrongWaySpeed = 5.0f;

// The set-up a view falls back on when the camera table gives it none: the table's own defaults.
const CameraDesc& BuiltInCamera()
{
    // Built on the first call and kept for the life of the program, so GetCameraDesc can hand out
    // its address.
    static const CameraDesc desc = [] {
        CameraDesc d;
        d.name = "built-in";
        d.fFOV = 65.0f;
        d.fFrontPlane = 1.3f;
        d.fBackPlane = 1500.0f;
        d.fUpDist = 3.0f;
        d.fBackDist = -14.0f;
        d.fCamSpringMax = 1.0f;
        d.fCamSpringK = 2.0f;
        d.fTargetSpringMax = 1.0f;
        d.fTargetSpringK = 2.0f;
        // Makes FollowMain cut to the new goals instead of blending towards them.
        d.bFlic = true;
        return d;
    }();
    return desc;
}

lmVector3 PointPosition(const CameraDesc& d) { return lmVector3(d.fPointPositionX, d.fPointPositionY, d.fPointPositionZ); }
lmVector3 PointTarget(const CameraDesc& d) { return lmVector3(d.fPointTargetX, d.fPointTargetY, d.fPointTargetZ); }

void SetSprings(FollowCamera& camera, const CameraDesc& d)
{
    camera.SetEyeSpring(d.fCamSpringMin, d.fCamSpringMax, d.fCamSpringRest, d.fCamSpringK);
    camera.SetTargetSpring(d.fTargetSpringMin, d.fTargetSpringMax, d.fTargetSpringRest, d.fTargetSpringK);
}

// The goals of a camera that follows the bike's matrix by the set-up.
void FollowDesc(FollowCamera& camera, const lmMatrix4& M, const CameraDesc& d)
{
    // A point camera keeps its eye and target at fixed points in the bike's own space, so both
    // turn and tilt with it.
    if (d.bPointCamera) {
        lmVector3 eye, target;
        lmMatrix4::TransformPoint(eye, PointPosition(d), M);
        lmMatrix4::TransformPoint(target, PointTarget(d), M);
        camera.SetGoals(eye, target);
    } else {
        camera.Follow(M, d.fUpDist, d.fBackDist);
    }
}

bool Pressed(int32_t key, int32_t pad, int32_t extra = -1)
{
    return Controls::IsPressed(key) || Controls::IsPressed(pad) || Controls::IsPressed(extra);
}

// The Enter key, consumed when it is down.
bool TakeEnter()
{
    lInput* input = lInput::GetCurrent();
    if (!input || input->m_controls[0][kKeyEnter] == 0.0f)
        return false;
    // Zeroing the control makes later readings find the key up until the input sets it again, so
    // one press is not taken twice in the same frame.
    input->m_controls[0][kKeyEnter] = 0.0f;
    return true;
}

} // namespace

// The reverse set-up is kept apart so that cycling never lands on it; if both names match one
// entry, reverse wins. Names compare without regard to case, and among duplicates the last one
// found is used.
View::View(World* world, Player* player, const char* defaultCameraName, const char* reverseCameraName)
    : m_pWorld(world), m_mainCamera(lmVector3(0, 1, 0), lmVector3(0, 0, 1)),
      m_reverseCamera(lmVector3(0, 1, 0), lmVector3(0, 0, 1)), m_pPlayer(player)
{
    const char* defaultName = defaultCameraName ? defaultCameraName : "";
    const char* reverseName = reverseCameraName ? reverseCameraName : "";
    for (int i = 0; i < GameData::GetCameraCount(); ++i) {
        const CameraDesc* desc = GameData::GetCameraDesc(i);
        if (!desc)
            continue;
        if (strcasecmp(desc->name.CStr(), reverseName) == 0) {
            m_pReverseDesc = desc;
            continue;
        }
        // Size is read before the append, so it is the index this entry is about to get: with two
        // kept already, it lands at 2.
        if (strcasecmp(desc->name.CStr(), defaultName) == 0)
            m_iSelectedCamera = m_cameras.Size();
        m_cameras.Append(desc);
    }
    if (m_cameras.IsEmpty())
        lPrintfChannel("WARN", "View: no camera set-up besides '%s'; using the built-in one\n", reverseName);
    if (m_pReverseDesc)
        Apply(*m_pReverseDesc, m_reverseCamera, true);
    Apply(*GetCameraDesc(), m_mainCamera, true);

    if (RaceHud* (*create)(World&, Player*) = GetWorldHooks().createHud; create)
        m_pHud = create(*world, player);
    Reset();

    const CameraDesc& selected = *GetCameraDesc();
    // A free camera's points go to the goals untransformed, so they are world positions, unlike
    // those of a point camera, which FollowDesc puts through the bike's matrix.
    if (selected.bFreeCamera) {
        m_vFixedEye = PointPosition(selected);
        m_vFixedTarget = PointTarget(selected);
        m_bFixedPointMode = true;
    }
    lPrintf("View::View: %p\n", static_cast<void*>(this));
}

View::~View()
{
    lPrintf("View::~View: %p\n", static_cast<void*>(this));
    if (m_pHud)
        if (void (*destroy)(RaceHud*) = GetWorldHooks().destroyHud)
            destroy(m_pHud);
    m_pHud = nullptr;
    m_cameras.Clear();
}

// Never returns null: the constructor appends only non-null entries, and an empty list gives the
// built-in set-up.
const CameraDesc* View::GetCameraDesc() const
{
    return m_cameras.IsEmpty() ? &BuiltInCamera() : m_cameras[m_iSelectedCamera];
}

void View::Apply(const CameraDesc& d, FollowCamera& camera, bool snapFov)
{
    camera.SetFrontPlane(d.fFrontPlane);
    camera.SetBackPlane(d.fBackPlane);
    camera.SetFov(d.fFOV, snapFov);
    SetSprings(camera, d);
}

// Clears the fade, timers and results page, but not a running shake or the fixed-point mode;
// World::Restart calls ClearFinishCamera afterwards for the latter.
void View::Reset()
{
    if (m_pHud)
        if (void (*reset)(RaceHud*) = GetWorldHooks().resetHud)
            reset(m_pHud);
    // The old alpha may stay behind, since RenderHud draws no fade in this state.
    m_iFadeState = kClear;
    m_fFadeLength = 0.0f;
    m_fFadeTime = 0.0f;
    m_fTransitionTime = 0.0f;
    m_fTransitionLength = 0.6f;
    m_fWrongWayTime = 0.0f;
    m_iResultsStep = 0;
    // Full blend and a one-second step bring both cameras close to their goals, so no slow
    // catch-up is left over from before the reset.
    for (FollowCamera* camera : {&m_mainCamera, &m_reverseCamera}) {
        camera->SetEyeBlend(1.0f);
        camera->SetTargetBlend(1.0f);
        camera->Update(1.0f);
    }
    m_fResetMessageTime = 0.0f;
}

// Fades towards black: alpha rises from 0 to 1. A call while already darkening or black is
// ignored, which lets UpdateReset ask on every frame without restarting the clock.
void View::StartFadeIn(float length)
{
    if (m_iFadeState != kClear && m_iFadeState != kFadingOut)
        return;
    m_iFadeState = kFadingIn;
    m_fFadeLength = length;
    m_fFadeTime = 0.0f;
}

// Fades back from black by running the clock down from length to zero. Repeated calls are ignored
// here too, once the picture is clearing or clear.
void View::StartFadeOut(float length)
{
    if (m_iFadeState != kFadingIn && m_iFadeState != kBlack)
        return;
    m_iFadeState = kFadingOut;
    m_fFadeLength = length;
    m_fFadeTime = length;
    // Both notices belong to the situation before the reset, so they end as the picture returns.
    m_fWrongWayTime = 0.0f;
    m_fResetMessageTime = 0.0f;
}

void View::SetFinishCamera(const lmVector3& eye, const lmVector3& target)
{
    m_bFixedPointMode = true;
    m_vFixedEye = eye;
    m_vFixedTarget = target;
    // Equal time and length make FollowMain start at blend 1 - 10/10 = 0 and reach 0.5 after five
    // seconds, unless the set-up cuts.
    m_fTransitionTime = m_fTransitionLength = kFinishTransition;
}

// Returns to whatever the selected set-up calls for. The camera blends are left as they are, so
// Restart runs Reset first to bring them to 1.
void View::ClearFinishCamera()
{
    m_fTransitionTime = 0.0f;
    m_fTransitionLength = 0.6f;
    m_bFixedPointMode = GetCameraDesc()->bFreeCamera;
}

// A new shake replaces the running one, even if it is weaker or shorter.
void View::Shake(float strength, float duration)
{
    m_fShakeStrength = strength;
    m_fShakeTime = duration;
}

void View::CycleCamera()
{
    // The check looks at the world's first player, not at this view's own.
    if (m_pWorld->GetPlayerCount() == 0 || m_pWorld->GetPlayer(0)->HasFinished())
        return;
    if (!Pressed(GetKeyCameraMode(), GetPadCameraMode(), GetExtraCameraMode()))
        return;
    // Clearing the bindings makes one press advance one camera, and happens even when there is
    // nothing to cycle through.
    Controls::Clear(GetKeyCameraMode());
    Controls::Clear(GetPadCameraMode());
    Controls::Clear(GetExtraCameraMode());
    if (m_cameras.IsEmpty())
        return;
    // Wraps round: with three set-ups, index 2 goes to (2 + 1) % 3 = 0.
    m_iSelectedCamera = (m_iSelectedCamera + 1) % m_cameras.Size();
    const CameraDesc& desc = *m_cameras[m_iSelectedCamera];
    Apply(desc, m_mainCamera, false);
    m_bFixedPointMode = desc.bFreeCamera;
    m_fTransitionTime = m_fTransitionLength = kCycleTransition;
}

void View::UpdateFade(float dt)
{
    // With a length of 0.25, alpha is 0.4 after 0.1 seconds. A step that overshoots is pinned to
    // exactly 1, and the black state then holds until StartFadeOut.
    if (m_iFadeState == kFadingIn) {
        m_fFadeTime += dt;
        m_fFadeAlpha = m_fFadeTime / m_fFadeLength;
        if (m_fFadeTime >= m_fFadeLength) {
            m_fFadeAlpha = 1.0f;
            m_iFadeState = kBlack;
        }
    }
    if (m_iFadeState == kFadingOut) {
        m_fFadeTime -= dt;
        m_fFadeAlpha = m_fFadeTime / m_fFadeLength;
        if (m_fFadeTime <= 0.0f) {
            m_fFadeAlpha = 0.0f;
            m_iFadeState = kClear;
        }
    }
}

// Sets the main camera's blend and goals for this frame without moving it; Update does that after
// the shake. A transition weights the new goals by the share of time gone: with 1.5 of 2 seconds
// left, blend is 1 - 0.75 = 0.25.
void View::FollowMain(float dt, const lmMatrix4& M, const CameraDesc& d)
{
    if (m_fTransitionTime > 0.0f) {
        if (d.bFlic) {
            m_mainCamera.SetEyeBlend(1.0f);
            m_mainCamera.SetTargetBlend(1.0f);
            m_fTransitionTime = 0.0f;
        } else {
            const float blend = 1.0f - m_fTransitionTime / m_fTransitionLength;
            m_mainCamera.SetEyeBlend(blend);
            m_mainCamera.SetTargetBlend(blend);
            m_fTransitionTime -= dt;
            if (m_fTransitionTime <= 0.0f)
                m_fTransitionTime = 0.0f;
        }
    } else {
        SetSprings(m_mainCamera, d);
    }
    // Fixed points replace following altogether, yet the blend above still applies, which is how
    // the finish camera glides in.
    if (m_bFixedPointMode)
        m_mainCamera.SetGoals(m_vFixedEye, m_vFixedTarget);
    else
        FollowDesc(m_mainCamera, M, d);
}

void View::FollowReverse(const lmMatrix4& M)
{
    if (!m_pReverseDesc)
        return;
    SetSprings(m_reverseCamera, *m_pReverseDesc);
    FollowDesc(m_reverseCamera, M, *m_pReverseDesc);
}

// Displaces the goals that the two follow steps have just set, so it must run after them and
// before the cameras update. As the goals are rebuilt each frame, the offsets do not add up.
void View::ApplyShake(float dt)
{
    if (!(m_fShakeTime > 0.0f))
        return;
    // The remaining time drives the phase at 50 radians a second, about eight swings. The size
    // stays constant until the end: strength 0 still gives 0.1 and strength 1 gives 0.3.
    const float a = m_fShakeTime * 50.0f;
    const float k = m_fShakeStrength * 0.2f + 0.1f;
    const float vertical = std::sin(a) * k;
    const float sideways = -std::cos(a) * k;
    m_fShakeTime -= dt;
    if (m_fShakeTime <= 0.0f)
        m_fShakeTime = 0.0f;
    for (FollowCamera* camera : {&m_mainCamera, &m_reverseCamera}) {
        // Leaving the loop is enough because the reverse camera is last in the list.
        if (camera == &m_reverseCamera && !m_pReverseDesc)
            break;
        const lmVector3& look = camera->GetLookDirection();
        // Horizontal and at right angles to the look direction: looking along (0, 0, 1) gives (-1,
        // 0, 0).
        lmVector3 side(-look.z, 0.0f, look.x);
        side.Normalise();
        const lmVector3& goal = camera->GetTargetGoal();
        const lmVector3 moved(goal.x + side.x * sideways, goal.y + side.y * sideways + vertical,
                              goal.z + side.z * sideways);
        // Only the target swings; the eye goal goes back unchanged, copied first so that SetGoals
        // is not handed a reference into the camera it writes to.
        const lmVector3 eye = camera->GetEyeGoal();
        camera->SetGoals(eye, moved);
    }
}

// Runs after UpdateFade, so the frame that reaches full black also performs the reset. A finished
// player gets no fade; its delay is set anew on each update while the request stands.
void View::UpdateReset()
{
    Player& p = *m_pPlayer;
    if (p.IsResetRequested()) {
        if (p.HasFinished())
            p.SetResetDelay(kResetFade);
        else if (m_iFadeState != kBlack)
            StartFadeIn(kResetFade);
        else
            p.ResetHere();
    }
    // Asked again after the step above, so a request that ResetHere clears starts the fade back in
    // the same frame.
    if (!p.IsResetRequested() && m_iFadeState != kClear)
        StartFadeOut(kResetFade);

    // Requiring a clear screen keeps the key from raising another request while a fade is still
    // running.
    if (Pressed(GetKeyResetVehicle(), GetPadResetVehicle()) && m_pWorld->IsRaceStarted() && !p.HasFinished() &&
        m_iFadeState == kClear)
        p.RequestReset();
}

// A time trial needs two presses of Enter, one to leave the lap table and one to end the race.
// Other modes, and a disqualified time trial, end on the first.
void View::UpdateFinished()
{
    Player& p = *m_pPlayer;
    if (!p.HasFinished())
        return;
    if (m_pWorld->GetMode() == GameMode_TimeTrial && !p.IsDisqualified()) {
        if (m_iResultsStep == 0) {
            if (!TakeEnter())
                return;
            lPrintf("   Next time trial results screen\n");
            m_iResultsStep = 1;
            const float best = p.CalcBestLapTime();
            // Zero means no record yet. The update waits for the key press because RenderLapTable
            // compares against the old record while step 0 is on screen.
            if (m_pWorld->GetRecordLapTime() > best || m_pWorld->GetRecordLapTime() == 0.0f)
                m_pWorld->SetRecordLapTime(best);
            // Moving to step 1 beforehand ensures that the result is added once per race.
            Ranking row(p.GetVehicleIndex(), p.GetFinishTime(), m_pWorld->GetTrackIndex());
            row.m_fBestLap = best;
            if (GameMenu* menu = m_pWorld->GetMenu())
                menu->AddTimeTrialResult(row);
        } else if (m_iResultsStep == 1 && !m_pWorld->IsRaceOver() && TakeEnter()) {
            lPrintf("Race ended at users request\n");
            m_pWorld->EndRace();
        }
        return;
    }
    if (!m_pWorld->IsRaceOver() && TakeEnter()) {
        lPrintf("Race ended at users request\n");
        m_pWorld->EndRace();
    }
}

// The timer grows while the bike points more than 90 degrees away from the track's direction and
// clears when it does not. At a speed of 5 or less it holds its value, so stopping neither raises
// nor dismisses the warning.
void View::UpdateWrongWay(float dt)
{
    const Vehicle& vehicle = *m_pPlayer->GetVehicle();
    if (!(std::fabs(vehicle.GetTravelSpeed()) > kWrongWaySpeed))
        return;
    lmVector3 heading = vehicle.GetHeading();
    heading.Normalise();
    if (heading.Dot(m_pPlayer->GetTrackSample().centreDirection) < 0.0f)
        m_fWrongWayTime += dt;
    else
        m_fWrongWayTime = 0.0f;
}

void View::Update(float dt)
{
    if (!m_pPlayer)
        return;
    CycleCamera();
    UpdateFade(dt);

    // Fetched after CycleCamera, so a camera chosen this frame is used at once.
    const CameraDesc& desc = *GetCameraDesc();
    lmMatrix4 M;
    m_pPlayer->GetCameraMatrix(M);
    FollowMain(dt, M, desc);
    FollowReverse(M);
    ApplyShake(dt);
    m_mainCamera.Update(dt);
    m_reverseCamera.Update(dt);

    UpdateReset();
    UpdateFinished();
    if (m_pHud)
        if (void (*update)(RaceHud*, float) = GetWorldHooks().updateHud)
            update(m_pHud, dt);
    UpdateWrongWay(dt);

    if (m_fResetMessageTime > 0.0f) {
        m_fResetMessageTime -= dt;
        if (m_fResetMessageTime <= 0.0f)
            m_fResetMessageTime = 0.0f;
    }
}

// Takes a zero-based place, so 3 gives "4th". From there on the text sits in one shared buffer,
// which the next such call overwrites; use or copy it first.
const char* GetOrdinalSuffix(int32_t place)
{
    static char buffer[16];
    switch (place) {
    case 0: return "1st";
    case 1: return "2nd";
    case 2: return "3rd";
    default: std::snprintf(buffer, sizeof buffer, "%dth", place + 1); return buffer;
    }
}

} // namespace Kelvane_lib
