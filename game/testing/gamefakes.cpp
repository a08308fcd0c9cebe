/*
 * Supplies factories for a fake menu and a fake race world, which append their calls to one global
 * event list and keep their state in public fields that a test can set or read. InstallFakes
 * registers the factories and RemoveFakes puts default links back. The event list is not emptied
 * by either, so a test clears Events() itself before comparing.
 */
#include "gamefakes.h"

#include "data/music.h"

namespace gamefakes {

namespace {

std::vector<std::string> g_events;

DWORD g_fadeTicks = 0;

void Log(const std::string& event) { g_events.push_back(event); }

// Each reading is 5000 ticks after the last: 5000, 10000, 15000. The count runs on from test to
// test, so only differences between readings mean anything.
DWORD QuickTicks() { return g_fadeTicks += 5000; }

GameMenu* CreateMenu()
{
    Log("menu.new");
    return new FakeMenu();
}

GameWorld* CreateWorld()
{
    Log("world.new");
    return new FakeWorld();
}

} // namespace

FakeWorld::Player g_nextHuman;

std::vector<std::string>& Events() { return g_events; }

std::string EventText()
{
    std::string text;
    for (const std::string& e : g_events)
        text += (text.empty() ? "" : " ") + e;
    return text;
}

bool HasEvent(const std::string& event)
{
    for (const std::string& e : g_events)
        if (e == event)
            return true;
    return false;
}

FakeMenu::~FakeMenu() { Log("menu.delete"); }
void FakeMenu::SetState(MenuState state)
{
    Log("menu.SetState(" + std::to_string(state) + ")");
    // m_prevState is left alone, so a test that depends on GetPrevState sets that field directly.
    m_state = state;
}
void FakeMenu::Update(float dt)
{
    m_fLastDt = dt;
    Log("menu.Update");
}
void FakeMenu::Render() { Log("menu.Render"); }
void FakeMenu::ShowDisconnected() { Log("menu.ShowDisconnected"); }
// Leaves no event, so expected event lists do not mention this call.
void FakeMenu::HideDisconnected() {}
void FakeMenu::ShowRestartItem() { Log("menu.ShowRestartItem"); }
void FakeMenu::HideRestartItem() { Log("menu.HideRestartItem"); }
void FakeMenu::RaceStarted()
{
    Log("menu.RaceStarted");
    m_state = MenuState_Racing;
}
void FakeMenu::RaceOver(const RankingArray& rows)
{
    Log("menu.RaceOver(" + std::to_string(rows.Size()) + ")");
    m_results = rows;
    m_state = MenuState_FrontEnd;
}
void FakeMenu::ReturnToMainMenu()
{
    Log("menu.ReturnToMainMenu");
    m_state = MenuState_FrontEnd;
}

FakeWorld::~FakeWorld() { Log("world.delete"); }
void FakeWorld::Init(const RaceSettings& settings, GameMenu* menu)
{
    Log("world.Init");
    m_settings = settings;
    m_pMenu = menu;
    // Replaces the player list with one copy of g_nextHuman. Set that variable before Init; later
    // changes to it do not reach this world, but m_players can still be edited.
    m_players = {g_nextHuman};
}
void FakeWorld::BeginPlay() { Log("world.BeginPlay"); }
void FakeWorld::Update(float dt)
{
    m_fLastDt = dt;
    Log("world.Update");
}
void FakeWorld::Render() { Log("world.Render"); }
void FakeWorld::Restart() { Log("world.Restart"); }
void FakeWorld::PausePlay()
{
    Log("world.PausePlay");
    m_bPaused = true;
}
void FakeWorld::ContinuePlay()
{
    Log("world.ContinuePlay");
    m_bPaused = false;
}
void FakeWorld::SetRecordTime(float seconds)
{
    Log("world.SetRecordTime");
    m_fRecordTime = seconds;
}
void FakeWorld::ResetRiderAnimations() { Log("world.ResetRiderAnimations"); }

void InstallFakes(bool withWorld)
{
    GameLinks links;
    links.createMenu = CreateMenu;
    links.createWorld = withWorld ? CreateWorld : nullptr;
    SetGameLinks(links);
}

void RemoveFakes() { SetGameLinks(GameLinks()); }

void UseQuickMusicFades()
{
    Music::FadeHooks hooks;
    hooks.tickCount = QuickTicks;
    Music::SetFadeHooks(hooks);
}

void RestoreMusicFades() { Music::SetFadeHooks(Music::FadeHooks()); }

} // namespace gamefakes
