// AIController: the computer rider. Each frame it fills its racer's controls from three rules: follow
// the race line a little into each bend, or move across to pass the rider just ahead when that rider
// is close; slow down behind a slower rider about to be hit; slow down in bends. One number, the
// difficulty, scales its target speed, its look-ahead and its caution.
#pragma once

#include "level/tracksample.h"

namespace Kelvane_lib {

class Player;
class RaceWorld;
class VehicleControls;

class AIController {
public:
    AIController(RaceWorld* world, Player* player);

    // The next sampling searches the whole line.
    void Reset();
    // Clamped to 0.1 .. 0.9.
    void SetDifficulty(float difficulty);
    float GetDifficulty() const { return m_fDifficulty; }
    void Update(float dt, VehicleControls& controls);

    float GetSteerTarget() const { return m_fSteerTarget; }
    float GetTargetSpeed() const { return m_fTargetSpeed; }
    float GetBaseSpeed() const { return m_fBaseSpeed; }
    const TrackSample& GetLookAheadSample() const { return m_lookAhead; }

private:
    // Steer target to pass the rider ahead when it is within 15 m; false when there is none to pass.
    bool PlanPass(const TrackSample& sample, const float* extents);
    void SlowBehindRiders(const float* extents);

    RaceWorld* m_pWorld;
    Player* m_pPlayer;
    TrackSample m_lookAhead;
    float m_fSteerTarget = 0.0f;
    float m_fTargetSpeed = 0.0f;
    float m_fBaseSpeed = 0.0f;
    float m_fDifficulty = 0.9f;
};

namespace Extents {
// a's lateral span reaches into b's by more than the margin from one side (equal spans, or an a that
// contains b, do not count).
bool Overlaps(const float* a, const float* b, float margin);
} // namespace Extents

} // namespace Kelvane_lib
