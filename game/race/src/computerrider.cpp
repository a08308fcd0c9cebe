#include "computerrider.h"

#include "raceangles.h"
#include "level/tracksplines.h"
#include "race/player.h"
#include "race/raceworld.h"
#include "race/vehicle.h"
#include "race/vehiclecontrols.h"

#include <cfloat>
#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr float kPi = 3.14159265f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

bool Extents::Overlaps(const float* a, const float* b, float margin)
{
    const float aMin = a[Player::kLateralMin], aMax = a[Player::kLateralMax];
    const float bMin = b[Player::kLateralMin], bMax = b[Player::kLateralMax];
    return (aMin > bMin && aMin + margin < bMax) || (aMax < bMax && aMax - margin > bMin + margin);
}

AIController::AIController(RaceWorld* world, Player* player) : m_pWorld(world), m_pPlayer(player) {}

void AIController::Reset()
{
    m_lookAhead.centreState.segment = -1;
    m_lookAhead.leftState.segment = -1;
    m_lookAhead.rightState.segment = -1;
}

void AIController::SetDifficulty(float difficulty)
{
    m_fDifficulty = difficulty;
    if (m_fDifficulty > 0.9f)
        m_fDifficulty = 0.9f;
    if (m_fDifficulty < 0.1f)
        m_fDifficulty = 0.1f;
}

bool AIController::PlanPass(const TrackSample& s, const float* e)
{
    const int place = m_pPlayer->GetPlace();
    if (place <= 0)
        return false;
    const Player* ahead = m_pWorld->GetPlayerByPlace(place - 1);
    if (ahead->GetRaceDistance() - m_pPlayer->GetRaceDistance() > 15.0f)
        return false;
    const float* f = ahead->GetExtents();
    const float left = e[Player::kLateralMax] - f[Player::kLateralMin];
    const float right = f[Player::kLateralMax] - e[Player::kLateralMin];
    if (left < 0.0f || right < 0.0f) {
        m_fSteerTarget = s.lateral;
        return true;
    }
    const bool leftFits = e[Player::kLateralMin] - left >= -s.leftWidth;
    const bool rightFits = e[Player::kLateralMax] + right <= s.rightWidth;
    const float move = rightFits && (!leftFits || left >= right) ? right : -left;
    const float metres = move + s.lateral * (s.lateral >= 0.0f ? s.rightWidth : s.leftWidth);
    const float width = metres >= 0.0f ? s.rightWidth : s.leftWidth;
    // A track without that edge line has no width to divide by: keep to the centre line.
    m_fSteerTarget = width != 0.0f ? metres / width : 0.0f;
    return true;
}

void AIController::SlowBehindRiders(const float* e)
{
    const float v = std::fabs(m_pPlayer->GetVehicle()->GetSpeed());
    const float mine = m_pPlayer->GetRaceDistance();
    for (int k = m_pPlayer->GetPlace() - 1; k >= 0; --k) {
        const Player* other = m_pWorld->GetPlayerByPlace(k);
        const float w = std::fabs(other->GetVehicle()->GetSpeed());
        if (!(w < v))
            continue;
        const float t = (other->GetRaceDistance() - mine - 2.0f) / (v - w);
        if (!(t < 0.5f) || !Extents::Overlaps(other->GetExtents(), e, 0.3f))
            continue;
        float candidate;
        if (t != 0.0f)
            candidate = -w / (t * m_fDifficulty);
        else if (w > 0.0f)
            candidate = -FLT_MAX; // already 2 m behind and closing: brake hard
        else
            continue;
        if (candidate < m_fTargetSpeed)
            m_fTargetSpeed = candidate;
    }
}

void AIController::Update(float /*dt*/, VehicleControls& controls)
{
    controls.Clear();
    m_fBaseSpeed = m_fTargetSpeed = 10.0f * m_fDifficulty + 25.0f;
    const TrackSplines* splines = m_pWorld->GetTrackSplines();
    if (!splines)
        return; // no race line to follow
    const TrackSample& s = m_pPlayer->GetTrackSample();
    const float* e = m_pPlayer->GetExtents();
    const bool passing = PlanPass(s, e);
    SlowBehindRiders(e);

    splines->Sample(s.distance + 10.0f * m_fDifficulty + 30.0f, m_lookAhead);
    // Heading straight for a point this far ahead cuts a bend by metres, whatever line the rider wants:
    // the aim moves toward the outside line by the bend's share, and the rider takes the bend a little
    // inside its line, the centre line or the one it passes on.
    const float bend = Clamp(AngleDelta(GroundAngle(s.centreDirection), GroundAngle(m_lookAhead.centreDirection)),
                             -kPi / 4.0f, kPi / 4.0f);
    m_fSteerTarget = (passing ? m_fSteerTarget : 0.0f) - bend * (4.0f / kPi) * 0.8f;

    const lmVector3 aim = m_lookAhead.GetPointAcross(m_fSteerTarget);
    // From where the rider stands: off the track that is beyond the edge line, not on it.
    const lmVector3 from = s.GetPointAcross(s.lateralRatio);
    lmVector3 direction;
    lmVector3::Sub(direction, aim, from);
    direction.Normalise();
    const lmMatrix4& transform = m_pPlayer->GetVehicle()->GetTransform();
    lmVector3 forward(transform[2][0], transform[2][1], transform[2][2]);
    forward.Normalise();
    const float steer = Clamp(AngleDelta(GroundAngle(forward), GroundAngle(direction)) * (4.0f / kPi), -1.0f, 1.0f);
    controls.SetSteer(steer);

    const float bendSpeed = (1.5f - std::fabs(steer)) * m_fBaseSpeed;
    if (m_fBaseSpeed * 0.5f < m_fTargetSpeed && bendSpeed < m_fTargetSpeed)
        m_fTargetSpeed = bendSpeed;

    const float u = std::fabs(m_pPlayer->GetVehicle()->GetTravelSpeed());
    if (u < m_fTargetSpeed)
        controls.SetAccelerate(true);
    else if (u > 1.5f * m_fTargetSpeed)
        controls.SetBrake(true);
}

} // namespace Kelvane_lib
