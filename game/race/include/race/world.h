// World: one race. The loaded track, the rigid-body world in which the bikes and props move, the
// racers (player 0 the human, then the computer riders), the race order, the one view that shows the
// race to the human, the track's pickups and props, the race sounds, the race clocks and the rules'
// parameters. The game object makes one per race, sets it up with Init and BeginPlay, steps it with
// Update, draws it with Render, pauses, continues and restarts it, reads its racers for the results
// and destroys it.
//
// The racers read the race through the RaceWorld record the world keeps current (its players, race
// order, checkpoints, flags, track and physics world, the listener, the view's shake).
#pragma once

#include "race/raceworld.h"

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class Level;
class lPhysicsBody;
class lPhysicsWorld;
class GameMenu;
class Pickup;
class Player;
class Prop;
class RaceSettings;
class View;
struct lmGeomContactPoint;

class World {
public:
    enum : int32_t { kNotPlaying = 0, kPlaying = 1, kPaused = 2 };
    // The race sounds, in the order they are loaded.
    enum : int {
        kSound3 = 0,
        kSound2,
        kSound1,
        kSoundGo,
        kSoundBlip,
        kSoundLapped,
        kSoundFinishedHigh,
        kSoundFinishedMedium,
        kSoundFinishedLow,
        kSoundCount,
    };
    using ContactSurface = EffectsWorld::ContactSurface;
    static constexpr ContactSurface kRiderSurface = EffectsWorld::kRiderSurface;
    static constexpr ContactSurface kPropSurface = EffectsWorld::kPropSurface;

    static constexpr float kStep = 0.02f;
    static constexpr float kMaxFrame = 0.1f;
    static constexpr int kMaxStepsPerFrame = 2;
    static constexpr int kSolverIterations = 12;
    static constexpr int kSettleIterations = 10;
    static constexpr float kOverRelaxation = 1.3f;
    static constexpr float kSettleTime = 2.5f;
    static constexpr float kCountdownLength = 4.0f;
    static constexpr float kRaceTimeLimit = 600.0f;
    static constexpr float kEstimateLimit = 1800.0f;
    static constexpr float kContactRange = 10.0f;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void Init(const RaceSettings& settings, GameMenu* menu);
    void BeginPlay();
    void ContinuePlay();
    void PausePlay();
    bool IsPaused() const { return m_iPlayState == kPaused; }
    void Restart();
    void Deinit();

    void Update(float dt);
    void Render();
    void RenderView(View& view, bool reverse);

    // Race rules (worldrules.cpp).
    bool CheckLineCross(float previous, float current, float line) const;
    float UnwrapDistance(float distance, float reference) const { return m_race.UnwrapDistance(distance, reference); }
    void EndRace();
    void ShrinkOthers(int except) { m_race.ShrinkOthers(except); }
    void UnshrinkOthers(int except) { m_race.UnshrinkOthers(except); }
    void SetMirrorOthers(bool on, int except) { m_race.SetMirrorOthers(on, except); }
    void BombBlast(const lmVector3& position, int except) { m_race.BombBlast(position, except); }
    void RocketBlast(const lmVector3& position);

    static void AddContactJoint(lPhysicsWorld* physicsWorld, const lmGeomContactPoint& contact, ContactSurface surface,
                                lPhysicsBody* a, lPhysicsBody* b)
    {
        EffectsWorld::AddContactJoint(physicsWorld, contact, surface, a, b);
    }

    uint32_t GetClearColour() const { return m_uClearColour; }
    void ResetRiderAnimations();
    lmVector3& GetListenerPosition();
    lmVector3& GetListenerDirection();

    int32_t GetTrackIndex() const { return m_iTrackIndex; }
    Level* GetLevel() const { return m_pLevel; }
    lPhysicsWorld* GetPhysicsWorld() const { return m_pPhysicsWorld; }
    // The level's collision geometry, null without one.
    lmGeom* GetCollision() const { return m_race.m_pCollision; }
    lmGeomContactList& GetContactList() { return m_contacts; }
    int32_t GetMode() const { return m_iMode; }
    float GetRaceStart() const { return m_race.m_fRaceStart; }
    float GetRaceEnd() const { return m_fRaceEnd; }
    int32_t GetLapCount() const { return m_iLapCount; }
    bool IsRaceStarted() const { return m_race.m_bRaceStarted; }
    bool IsRaceOver() const { return m_race.m_bRaceOver; }
    float GetCountdownLength() const { return m_fCountdownLength; }
    float GetCountdownLeft() const { return m_fCountdownLeft; }
    float GetTimeSinceEnd() const { return m_fTimeSinceEnd; }
    float GetRaceTime() const { return m_fRaceTime; }
    float GetRecordTime() const { return m_fRecordTime; }
    void SetRecordTime(float seconds) { m_fRecordTime = seconds; }
    float GetRecordLapTime() const { return m_fRecordLapTime; }
    void SetRecordLapTime(float seconds) { m_fRecordLapTime = seconds; }
    int32_t GetRecordPlace() const { return m_iRecordPlace; }
    GameMenu* GetMenu() const { return m_pMenu; }
    int GetPlayerCount() const { return m_race.m_players.Size(); }
    Player* GetPlayer(int i) const { return m_race.m_players[i]; }
    Player* GetPlayerByPlace(int i) const { return m_race.m_raceOrder[i]; }
    int GetCheckpointCount() const { return m_race.m_checkpoints.Size(); }
    float GetCheckpoint(int i) const { return m_race.m_checkpoints[i]; }
    View* GetMainView() const { return m_views[0]; }
    int GetViewCount() const { return m_views.Size(); }
    int GetPickupCount() const { return m_pickups.Size(); }
    Pickup* GetPickup(int i) const { return m_pickups[i]; }
    int GetPropCount() const { return m_props.Size(); }
    Prop* GetProp(int i) const { return m_props[i]; }
    int32_t GetPlayState() const { return m_iPlayState; }
    float GetPlayClock() const { return m_fPlayClock; }
    float GetStepRemainder() const { return m_fStepRemainder; }
    float GetFinishTimer() const { return m_fFinishTimer; }
    float GetFinishTimeOut() const { return m_fFinishTimeOut; }
    int32_t GetFinishPlayerCount() const { return m_iFinishPlayerCount; }
    int GetRaceSound(int i) const { return m_aRaceSounds[i]; }
    float GetIntroClock() const { return m_fIntroClock; }
    float GetIntroLength() const { return m_fIntroLength; }
    uint32_t GetStartBoostSeed() const { return m_uStartBoostSeed; }
    // Physics steps run since Init, settling included.
    int GetStepCount() const { return m_iStepCount; }
    // What the racers read of the race.
    RaceWorld& GetRaceWorld() { return m_race; }

private:
    // Set-up (world.cpp).
    void PlaceRaceLine(const class LevelDesc& track, float length, bool looped);
    void CreatePlayers(const RaceSettings& settings, const class LevelDesc& track);
    void Settle(bool withProps);
    void AttachLevel();
    // The racers' copy of the 3-D listener.
    void RefreshListener();

    // One frame (worldupdate.cpp).
    void StepPhysics();
    void CollideRiders();
    void CollidePickups();
    void CollideRockets();
    void CollideProps();

    // Rules (worldrules.cpp).
    void TrackPlayers();
    void TrackPlayer(int index);
    void CheckCorridor(Player& player);
    void SortRaceOrder();
    void FinishPlayers(float dt);
    void PlaceFinishCamera(Player& player);
    void ApplyEndRules(float dt);
    void UpdateCountdown(float dt);
    void HandOutStartBoosts(float dt);
    // The start boosts' generator: 0 to 32767.
    int NextStartBoostDraw();
    void RequestReset(Player& player);
    void PlaySound(int sound) const;

    static void ShakeMainView(void* user, float strength, float seconds);

    float m_fPlayClock = 0.0f;
    float m_fStepRemainder = 0.0f;
    int32_t m_iPlayState = kNotPlaying;
    int32_t m_iTrackIndex = 0;
    Level* m_pLevel = nullptr;
    lPhysicsWorld* m_pPhysicsWorld = nullptr;
    // Players (owned; index = player number), race order, checkpoints, race start, flags.
    RaceWorld m_race;
    lArray<View*> m_views;
    lArray<Pickup*> m_pickups;
    lArray<Prop*> m_props;
    GameMenu* m_pMenu = nullptr;
    float m_fRaceEnd = 0.0f;
    int32_t m_iLapCount = 0;
    float m_fPlayerResetDistance = 0.0f;
    float m_fCorridorResetDistance = 0.0f;
    bool m_bNoCorridorReset = false;
    int32_t m_iMode = 1;
    float m_fFinishTimeOut = 10.0f;
    float m_fFinishTimer = 0.0f;
    int32_t m_iFinishPlayerCount = 4;
    lmVector3 m_vListenerPosition{0.0f, 0.0f, 0.0f};
    lmVector3 m_vListenerDirection{0.0f, 0.0f, 1.0f};
    float m_fCountdownLength = 0.0f;
    float m_fCountdownLeft = 0.0f;
    float m_fTimeSinceEnd = 0.0f;
    float m_fRaceTime = 0.0f;
    int m_aRaceSounds[kSoundCount];
    float m_fRecordTime = 0.0f;
    int32_t m_iRecordPlace = -1;
    float m_fRecordLapTime = 0.0f;
    uint32_t m_uStartBoostSeed = 1;
    uint32_t m_uStartBoostState = 1;
    float m_fIntroClock = 0.0f;
    float m_fIntroLength = 0.0f;
    uint32_t m_uClearColour = 0;

    // Grid set-up kept for Restart.
    float m_fGridForward = 0.0f;
    float m_fGridTangent = 0.0f;
    int m_iStepCount = 0;
    // Racers whose laps reached the lap count, as of this frame's finishing pass.
    int m_iFinishedCount = 0;
    // The one contact buffer of the world update and the props' level contacts.
    lmGeomContactList m_contacts;
    // The box of the pickup or rocket under test, refilled for every test of a step.
    lmBoxGeom m_pickupBox;
};

// The estimated finish time of a racer still on the track when the race ends: the race time scaled by
// how much of the race it covered, at most 1800 s.
// A start-boost draw (0 to 32767) scaled to 0 to n, and the player it picks of count, within the list.
int ScaleStartBoostDraw(int draw, int n);
int StartBoostPick(int draw, int count);

float EstimateFinishTime(bool looped, float trackLength, int laps, int lapCount, float distance, float raceStart,
                         float raceEnd, float raceTime);

} // namespace Kelvane_lib
