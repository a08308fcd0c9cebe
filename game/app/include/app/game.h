// Game: ties the front-end menu to the race world. The main loop renders and updates it once per frame;
// Update is a state machine over the menu's state: it leaves the menus to the menu, builds a world when
// the menu asks for a race, steps and pauses the race, turns the racers into result rows when it is
// over, and tells the main loop when to end. The game object owns the menu for its whole life and the
// world for one race (gamelinks.h).
#pragma once

#include "data/gamelinks.h"

#include "kelvane/containers/lsharedptr.h"

#include <cstdint>

namespace Kelvane_lib {

class lrFont;

class Game {
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    GameWorld* GetWorld() const { return m_pWorld; }
    GameMenu* GetMenu() const { return m_pMenu; }
    // Pauses a running race; nothing in any other state.
    void Pause();
    void ClearWorld();
    void StartRace(const RaceSettings& settings);
    void Render();
    // False only to end the main loop.
    bool Update(float dt);

    int32_t GetPeakMemory() const { return m_iPeakMemory; }

private:
    void DeleteWorld();
    void StartRaceSequence();
    void QuitRace();
    void QuitWithoutTimeTrial();
    bool UpdateRace(float dt);
    void RenderMemoryOverlay();

    GameWorld* m_pWorld;
    GameMenu* m_pMenu;
    lSharedPtr<lrFont> m_font;
    int32_t m_iPeakMemory;
};

} // namespace Kelvane_lib
