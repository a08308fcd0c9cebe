// The front-end menu as the game object sees it (GameMenu over Menu), and its registration: the game
// object's menu factory, "-nomenu", and the menu's access to the control bindings.
#pragma once

#include "data/gamelinks.h"
#include "menu/menu.h"

namespace Kelvane_lib {

class MenuLink final : public GameMenu {
public:
    MenuState GetState() override { return m_menu.GetState(); }
    MenuState GetPrevState() override { return m_menu.m_prevState; }
    void SetState(MenuState state) override { m_menu.SetState(state); }
    void Update(float dt) override { m_menu.Update(dt); }
    void Render() override { m_menu.Render(); }

    void ShowDisconnected() override { m_menu.ShowDisconnected(); }
    void HideDisconnected() override { m_menu.HideDisconnected(); }
    void ShowRestartItem() override { m_menu.ShowRestartItem(); }
    void HideRestartItem() override { m_menu.HideRestartItem(); }

    int32_t GetMode() override { return m_menu.m_mode; }
    int32_t GetTrack() override { return m_menu.m_iTrack; }
    int32_t GetVehicle() override { return m_menu.m_iVehicle; }
    int32_t GetCup() override { return m_menu.m_iCup; }
    int32_t GetCpuPlayers() override { return m_menu.m_iCpuPlayers; }
    int32_t GetLaps() override { return m_menu.m_iLaps; }
    float GetRecordTime() override { return m_menu.GetRecordTime(); }
    int32_t GetRecordPlace() override { return m_menu.GetRecordPlace(); }
    float GetRecordLap() override { return m_menu.GetRecordLap(); }
    bool GetEnablePauseHack() override { return m_menu.m_bEnablePauseHack; }

    void RaceStarted() override { m_menu.RaceStarted(); }
    void RaceOver(const RankingArray& rows) override { m_menu.RaceOver(rows); }
    void ReturnToMainMenu() override { m_menu.ReturnToMainMenu(); }

    void AddTimeTrialResult(const Ranking& row) override { m_menu.AddTimeTrialResult(row); }
    const Ranking* GetBestTime(int32_t r) override { return Row(m_menu.m_bestTimes, r); }
    const Ranking* GetBestLap(int32_t r) override { return Row(m_menu.m_bestLaps, r); }

    // The race world keeps the menu itself.
    Menu& GetMenu() { return m_menu; }

private:
    static const Ranking* Row(const RankingArray& rows, int32_t r) { return r >= 0 && r < rows.Size() ? &rows[r] : nullptr; }

    Menu m_menu;
};

// Makes the game object build a MenuLink, lets "-nomenu" reach the menu, and gives the menu the
// control bindings and their releases. Other links are kept.
void RegisterMenuLink();

} // namespace Kelvane_lib
