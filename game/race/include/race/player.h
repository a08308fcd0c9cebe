// Player: one racer, the human (number 0) or a computer rider (1 and up). It owns the racer's vehicle,
// its control record and the computer-rider controller that drives computer riders always and the
// human once finished. It turns the human's bindings into controls, keeps the racer's place on the
// track, its laps, split and best times, places the bike on the track (searching a free spot after
// the start), runs the start boost and its penalty, spots a stuck computer rider, and fires and times
// its pickups.
#pragma once

#include "level/tracksample.h"

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class AIController;
class lPhysicsWorld;
class Pickup;
class RaceWorld;
class Vehicle;
class VehicleControls;
struct PlayerBindings;

class Player {
public:
    enum : int32_t { kPickupBoost = 0, kPickupBully, kPickupShrink, kPickupMirror, kPickupBomb, kPickupRocket };
    enum : uint8_t { kBoostStart = 0, kBoostPenalty = 1 };
    // The extents: along-track minimum and maximum, then lateral minimum and maximum.
    enum : int { kAlongMin = 0, kAlongMax, kLateralMin, kLateralMax };

    Player(RaceWorld* world, int32_t vehicleIndex, int32_t number, bool computer, float gridForwardOffset,
           float gridLateral);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void Update(float dt);
    void StepPhysics(lPhysicsWorld* physicsWorld, float dt);
    // Puts the bike at the distance along the track, at the lateral position across it.
    void Reset(float distance, float lateral);
    void ResetHere();
    void ResetForRace(float gridForwardOffset, float gridLateral);
    void ResetAnimation();
    void UpdateBounds();
    // The vehicle's transform with the description's camera offset added to its translation.
    void GetCameraMatrix(lmMatrix4& out) const;

    // False while a pickup is held; otherwise a held pickup of the world pickup's type.
    bool CollectPickup(const Pickup* worldPickup);
    void UsePickup();
    void StartBoost(uint8_t kind);
    void CancelBoost();
    void SetScale(float scale);
    void Finish(float time);
    void Disqualify(float time);
    void CompleteLap(float time);
    void PassCheckpoint(float time);
    float CalcBestLapTime() const;
    // Race time at the end of lap i (from 0); 0 for a lap not completed.
    float GetLapEndTime(int lap) const;
    int GetNextCheckpoint() const;
    float GetLastLapEndTime() const;
    float GetRaceDistance() const;
    // Only when no delay runs.
    void SetResetDelay(float seconds);

    AIController* GetAIController() const { return m_pController; }
    Vehicle* GetVehicle() const { return m_pVehicle; }
    VehicleControls* GetControls() const { return m_pControls; }
    const TrackSample& GetTrackSample() const { return m_trackSample; }
    const float* GetExtents() const { return m_afExtents; }
    void RequestReset() { m_bResetRequested = true; }
    bool IsResetRequested() const { return m_bResetRequested; }
    bool IsResetRetryPending() const { return m_bResetRetry; }
    float GetResetDelay() const { return m_fResetDelay; }
    int32_t GetNumber() const { return m_iNumber; }
    int32_t GetVehicleIndex() const { return m_iVehicleIndex; }
    bool IsCPU() const { return m_bComputer; }
    float GetTrackDistance() const { return m_fTrackDistance; }
    void SetTrackDistance(float distance) { m_fTrackDistance = distance; }
    int32_t GetLapCount() const { return m_iLaps; }
    int32_t GetPlace() const { return m_iPlace; }
    void SetPlace(int32_t place) { m_iPlace = place; }
    float GetBestRaceTime() const { return m_fBestRaceTime; }
    float GetBestLapTime() const { return m_fBestLapTime; }
    float GetFinishTime() const { return m_fFinishTime; }
    bool HasFinished() const { return m_bFinished; }
    bool IsDisqualified() const { return m_bDisqualified; }
    void SetMissedCheckpoint(bool missed) { m_bMissedCheckpoint = missed; }
    bool HasMissedCheckpoint() const { return m_bMissedCheckpoint; }
    bool IsBully() const { return m_bBully; }
    void SetMirrored(bool mirrored) { m_bMirrored = mirrored; }
    bool IsMirrored() const { return m_bMirrored; }
    bool IsBoosting() const { return m_bBoosting; }
    uint8_t GetBoostKind() const { return m_uBoostKind; }
    float GetBoostTimeLeft() const { return m_fBoostTimeLeft; }
    float GetSpeedScale() const { return m_fSpeedScale; }
    float GetStuckTime() const { return m_fStuckTime; }
    float GetStartRevs() const { return m_fStartRevs; }
    const lArray<float>& GetSplitTimes() const { return m_splitTimes; }
    const Pickup* GetHeldPickup() const { return m_pHeldPickup; }
    const lArray<Pickup*>& GetActivePickups() const { return m_activePickups; }
    // What the race world's tracking keeps on the player.
    float GetGridForwardOffset() const { return m_fGridForwardOffset; }
    float GetGridLateral() const { return m_fGridLateral; }
    bool IsTracked() const { return m_bTracked; }
    void SetTracked(bool tracked) { m_bTracked = tracked; }
    float GetDistanceCovered() const { return m_fDistanceCovered; }
    void SetDistanceCovered(float distance) { m_fDistanceCovered = distance; }
    bool HasCrossedStartLine() const { return m_bStartLineCrossed; }
    void SetStartLineCrossed(bool crossed) { m_bStartLineCrossed = crossed; }

private:
    bool ControllerDrives() const;
    void DriveByBindings(float dt, const PlayerBindings& bindings);
    void UpdateStuck(float dt, bool controllerDrives);
    void UpdateStartRevs(float dt, const PlayerBindings& bindings);
    void UpdateBoost(float dt);
    void UpdateActivePickups(float dt);
    void EndPickupEffect(int type);
    // The free spot nearest behind distance d after the start; false when none was found.
    bool FindResetSpot(float& d, float lateral, bool atStart) const;
    void PlaceAt(float distance, float lateral);

    float m_fGridForwardOffset;
    float m_fGridLateral;
    int32_t m_iVehicleIndex;
    AIController* m_pController = nullptr;
    VehicleControls* m_pControls = nullptr;
    Vehicle* m_pVehicle = nullptr;
    RaceWorld* m_pWorld;
    TrackSample m_trackSample;
    float m_afExtents[4] = {};
    int32_t m_iNumber;
    bool m_bComputer;
    bool m_bResetRequested = false;
    float m_fStuckTime = 0.0f;
    lmVector3 m_vPreviousPosition{0.0f, 0.0f, 0.0f};
    float m_fTrackDistance = 0.0f;
    int32_t m_iLaps = 0;
    int32_t m_iPlace = 0;
    bool m_bFinished = false;
    float m_fFinishTime = 0.0f;
    bool m_bResetRetry = false;
    bool m_bMissedCheckpoint = false;
    lArray<float> m_splitTimes;
    bool m_bDisqualified = false;
    bool m_bTracked = false;
    float m_fDistanceCovered = 0.0f;
    bool m_bStartLineCrossed = false;
    float m_fStartRevs = 0.0f;
    bool m_bBoosting = false;
    uint8_t m_uBoostKind = kBoostStart;
    float m_fBoostTimeLeft = 0.0f;
    float m_fResetDelay = 0.0f;
    float m_fBestRaceTime = 0.0f;
    float m_fBestLapTime = 0.0f;
    Pickup* m_pHeldPickup = nullptr;
    lArray<Pickup*> m_activePickups;
    bool m_bBully = false;
    bool m_bMirrored = false;
    float m_fSpeedScale = 1.0f;
};

} // namespace Kelvane_lib
