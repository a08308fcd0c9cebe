// The values that cross between the game object, the race world and the menus: the race mode, the
// menu state the game object steers by, and the race request.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

// Any other value races as a Quick Race.
enum GameMode : int32_t {
    GameMode_Tournament = 0,
    GameMode_QuickRace = 1,
    GameMode_TimeTrial = 2,
};

enum MenuState : int32_t {
    MenuState_Initial = 0,   // before the front end has started
    MenuState_FrontEnd = 1,
    MenuState_PopUp = 2,     // a pop-up page over the previous state
    MenuState_Racing = 3,
    MenuState_StartRace = 4,
    MenuState_Paused = 5,
    MenuState_QuitConfirm = 6,
    MenuState_QuitRace = 7,  // results where there are any
    MenuState_RestartRace = 8,
    MenuState_Exit = 9,
    MenuState_TimeTrialRetry = 10,
};

// What the game object asks the race world for. Indices are those of the description tables.
class RaceSettings {
public:
    RaceSettings() = default;

    int32_t m_mode = GameMode_QuickRace;
    int32_t m_trackIndex = 0;   // in a Tournament: the cup's current track
    int32_t m_vehicleIndex = 0; // the human player's vehicle
    int32_t m_cupIndex = 0;     // Tournament only
    int32_t m_numCpuPlayers = 0;
    float m_recordTime = 0.0f;  // seconds; 0 when there is none
    int32_t m_recordPlace = -1; // -1 when there is none, and always in a Time Trial
    float m_recordLapTime = 0.0f; // seconds; reported in a Time Trial only
    int32_t m_numLaps = 3;      // Quick Race; the other modes take the cup's or the track's
};

} // namespace Kelvane_lib
