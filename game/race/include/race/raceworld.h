// What the racers of one race read of it and the calls they make back into it: the physics world and
// the track's collision and race lines, the race flags, the players in list and race order, the 3-D
// listener, the view's camera shake and the pickups' area effects. The race world keeps these current
// (it is one, or holds one); an empty hook does nothing, so racers run, and are tested, on their own.
#pragma once

#include "effects/effectsworld.h"

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class Player;
class TrackSplines;

struct RaceWorldHooks {
    void* m_pUser = nullptr;
    // The main view's camera shake with a strength for so many seconds.
    void (*shakeView)(void* user, float strength, float seconds) = nullptr;
};

// The effects placed in the race read their part of it (physics, collision, the followed bike).
class RaceWorld : public EffectsWorld {
public:
    RaceWorld();

    const TrackSplines* GetTrackSplines() const { return m_pTrackSplines; }
    float GetRaceStart() const { return m_fRaceStart; }
    bool IsRaceStarted() const { return m_bRaceStarted; }
    bool IsRaceOver() const { return m_bRaceOver; }

    int GetPlayerCount() const { return m_players.Size(); }
    Player* GetPlayer(int i) const { return m_players[i]; }
    // 0 is the leader.
    Player* GetPlayerByPlace(int i) const { return m_raceOrder[i]; }

    int GetCheckpointCount() const { return m_checkpoints.Size(); }
    float GetCheckpoint(int i) const { return m_checkpoints[i]; }

    const lmVector3& GetListenerPosition() const { return m_vListenerPosition; }
    const lmVector3& GetListenerDirection() const { return m_vListenerDirection; }

    void ShakeView(float strength, float seconds) const;

    // On a looped track, x moved by one lap to within half a lap of the reference; else x.
    float UnwrapDistance(float x, float reference) const;

    // The pickups' area effects on every player but the one at index except.
    void ShrinkOthers(int except) const;
    void UnshrinkOthers(int except) const;
    void SetMirrorOthers(bool on, int except) const;
    // Knocks every other rider within 10 m of the position.
    void BombBlast(const lmVector3& position, int except) const;

    const TrackSplines* m_pTrackSplines = nullptr;
    float m_fRaceStart = 0.0f;
    bool m_bRaceStarted = false;
    bool m_bRaceOver = false;
    lArray<Player*> m_players;   // not owned; index = player number
    lArray<Player*> m_raceOrder; // not owned
    lArray<float> m_checkpoints; // distances of the checkpoint lines, in track order
    lmVector3 m_vListenerPosition{0.0f, 0.0f, 0.0f};
    lmVector3 m_vListenerDirection{0.0f, 0.0f, 1.0f};
    RaceWorldHooks m_hooks;
};

} // namespace Kelvane_lib
