// The whole vocabulary of the front end: 59 static pages (10 lists, 5 carousels, 8 display pages and
// 36 popups) and the 41 item tables behind them, built before main and kept for the whole run. The
// storage questions, busy lines and messages are configured like every page but no flow opens them.
#pragma once

#include "menu/menupage.h"

namespace Kelvane_lib {

// List pages.
extern MenuPage g_mainPage;
extern MenuPage g_newGamePage;
extern MenuPage g_optionsPage;
extern MenuPage g_cpuPlayersPage;
extern MenuPage g_numLapsPage;
extern MenuPage g_configPage;
extern MenuPage g_rankingsPage;
extern MenuPage g_pausePage;
extern MenuPage g_retryPage;
extern MenuPage g_quitGameConfirmPage;

// Carousels over the game data: the selection is the entry shown.
extern MenuPage g_tournamentPage;
extern MenuPage g_trackPage;
extern MenuPage g_vehiclePage;
extern MenuPage g_tournamentRankingsPage;
extern MenuPage g_timeTrialRankingsPage;

// Display pages.
extern MenuPage g_enterNamePage;
extern MenuPage g_resultsPage;
extern MenuPage g_standingsPage;
extern MenuPage g_cupResultsPage;
extern MenuPage g_wonPage;
extern MenuPage g_unlockedPage;
extern MenuPage g_completePage;
extern MenuPage g_creditsPage;

// Popups with a section of their own in config/menu.ini.
extern MenuPage g_pressKeyPage; // its title starts the key prompt; active while a key is awaited
extern MenuPage g_disconnectedPage;
extern MenuPage g_confirmNewPage;
extern MenuPage g_loadPage;
extern MenuPage g_savePage;
extern MenuPage g_formatPage;
extern MenuPage g_overwritePage;
extern MenuPage g_createPage;
extern MenuPage g_loadWarningPage;
extern MenuPage g_checkingSystemPage;
extern MenuPage g_checkingPage;
extern MenuPage g_checkingSpacePage;
extern MenuPage g_searchingPage;
extern MenuPage g_creatingPage;
extern MenuPage g_readingPage;
extern MenuPage g_writingPage;
extern MenuPage g_formattingPage;
extern MenuPage g_noCardPage;
extern MenuPage g_noSpacePage;
extern MenuPage g_cantLoadPage;
extern MenuPage g_cantSavePage;
extern MenuPage g_cantFormatPage;
extern MenuPage g_loadCompletePage;
extern MenuPage g_saveCompletePage;
extern MenuPage g_formatCompletePage;
extern MenuPage g_mediaChangedPage;
extern MenuPage g_noExistPage;
extern MenuPage g_loadNoCardPage;
extern MenuPage g_initialNoCardPage;
extern MenuPage g_initialNoSpacePage;
extern MenuPage g_initialCreatePage;
extern MenuPage g_initialFormatPage;

// Popups without a section: they keep their built-in labels.
extern MenuPage g_keyPromptPage;
extern MenuPage g_cheatActivatedPage;
extern MenuPage g_startupLoadPage; // marks the start-up load; nothing is drawn for it
extern MenuPage g_saveFlowPage;    // marks a save; nothing is drawn for it

struct MenuPageSection {
    const char* name;
    MenuPage* page;
};

constexpr int kMenuPageCount = 59;
constexpr int kMenuItemTableCount = 41;
constexpr int kMenuConfiguredPageCount = 55;

// The pages with a section in config/menu.ini, by section name.
extern const MenuPageSection g_menuPageSections[kMenuConfiguredPageCount];
// Every page, the configured ones first.
extern MenuPage* const g_menuPages[kMenuPageCount];

// How many item tables were built (one per page that has items).
int CountMenuItemTables();
// The configured page of a section name (any case), or null.
MenuPage* FindMenuPage(const char* section);
// Every table and page back to its built-in state: labels, values and hide flags of the items; no
// page active, every selection 0, colours 0 and texts empty.
void ResetMenuPages();

enum MainItemIndex { MainItem_Continue, MainItem_NewGame, MainItem_Rankings, MainItem_Options, MainItem_Quit };
enum NewGameItemIndex { NewGameItem_Tournament, NewGameItem_TimeTrial, NewGameItem_QuickRace };
enum OptionsItemIndex {
    OptionsItem_MusicVolume,
    OptionsItem_SoundVolume,
    OptionsItem_ControlConfig,
    OptionsItem_Rumble, // value 0 = rumble on
    OptionsItem_Load,
    OptionsItem_Save,
    OptionsItem_Credits,
};
// The config page's rows, which are also the actions that can be rebound.
enum ConfigItemIndex {
    ConfigItem_SteerLeft,
    ConfigItem_SteerRight,
    ConfigItem_Accelerate,
    ConfigItem_Brake,
    ConfigItem_ReverseView,
    ConfigItem_CameraMode,
    ConfigItem_ResetVehicle,
    ConfigItem_Count,
};
enum RankingsItemIndex { RankingsItem_Tournament, RankingsItem_TimeTrial };
enum PauseItemIndex { PauseItem_Continue, PauseItem_Restart, PauseItem_Quit, PauseItem_Options };
enum RetryItemIndex { RetryItem_Retry, RetryItem_ReturnToMenu };
enum QuitConfirmItemIndex { QuitConfirmItem_Yes, QuitConfirmItem_No };

} // namespace Kelvane_lib
