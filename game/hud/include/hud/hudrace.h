// What the HUD reads of the race it shows: its mode, clocks, records, countdown, line distances, track
// and racers, each racer as a small record, behind an interface the race world implements
// (hudworld.h). The HUD is then built, stepped, drawn and tested without a world.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class LevelDesc;
class TrackSplines;

// What the HUD shows of one racer.
struct HudRacer {
    bool m_bFinished = false;
    bool m_bComputer = false;
    int32_t m_iLaps = 0;  // completed laps
    int32_t m_iPlace = 0; // 0 is the leader
    float m_fFinishTime = 0.0f;
    float m_fLastLapEndTime = 0.0f;
    float m_fBestLapTime = 0.0f; // 0 before the first completed lap
    float m_fSpeed = 0.0f;       // of the vehicle, metres per second
    float m_fRevs = 0.0f;
    int32_t m_iGear = 0;
    lmVector3 m_vTrackPoint{0.0f, 0.0f, 0.0f}; // the centre-line point of the racer's track sample
};

class HudRace {
public:
    virtual ~HudRace();

    virtual int32_t GetMode() const = 0; // GameMode
    virtual int32_t GetLapCount() const = 0;
    virtual float GetRaceTime() const = 0;
    // 0 when there is none.
    virtual float GetRecordTime() const = 0;
    virtual float GetRecordLapTime() const = 0;
    virtual int GetPlayerCount() const = 0;
    // Player 0 is the human.
    virtual HudRacer GetRacer(int player) const = 0;
    virtual bool IsRaceStarted() const = 0;
    virtual bool IsRaceOver() const = 0;
    virtual float GetCountdownLength() const = 0;
    virtual float GetCountdownLeft() const = 0;
    // Distances along the centre line.
    virtual float GetRaceStart() const = 0;
    virtual float GetRaceEnd() const = 0;
    virtual int GetCheckpointCount() const = 0;
    virtual float GetCheckpoint(int i) const = 0;
    // The track's description and race lines; null and empty when there are none.
    virtual const LevelDesc* GetTrackDesc() const = 0;
    virtual lSharedPtr<TrackSplines> GetTrackSplines() const = 0;
};

} // namespace Kelvane_lib
