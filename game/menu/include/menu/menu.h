// Menu: the one front-end object. The game object creates it at start-up, calls Update once per frame
// while menus or popups are up, reads its state to start, pause, restart or quit races, reads the race
// choice for the race request, and hands it the results. The fields are the record the renderer draws
// from; the renderer also advances the page fade (AdvancePageTransition).
#pragma once

#include "data/racesettings.h"
#include "data/ranking.h"
#include "menu/menupages.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

class Confetti;
class lConfig;
class lStorage;
class lrFont;
struct MenuResources; // owned by the resource loader (MenuServices)

// One block of the credits page.
struct Credits {
    lString title;
    lArray<lString> names;
};

// Display texts of config/menu.ini, in the order they are read.
enum MenuText : int32_t {
    MenuText_AcceptLetter,
    MenuText_AcceptName,
    MenuText_Change,
    MenuText_ChooseLetter,
    MenuText_Continue,
    MenuText_Select,
    MenuText_Delete,
    MenuText_Yes,
    MenuText_No,
    MenuText_Ok,
    MenuText_On,
    MenuText_Off,
    MenuText_Position,
    MenuText_Name,
    MenuText_Circuit,
    MenuText_Points,
    MenuText_Time,
    MenuText_Ranking,
    MenuText_TotalPoints,
    MenuText_TotalTime,
    MenuText_RecordTime,
    MenuText_FinalPlace,
    MenuText_WrongWay,
    MenuText_MissedCheckpoint,
    MenuText_Record,
    MenuText_Disqualified,
    MenuText_NewRecord,
    MenuText_LetterList,
    MenuText_Count,
};

enum MenuSound : int32_t {
    MenuSound_Select,
    MenuSound_Back,
    MenuSound_Change,
    MenuSound_Swoosh,
    MenuSound_Confetti,
    MenuSound_Unlocked,
    MenuSound_TopScore,
    MenuSound_Count,
};

enum MenuScreen : int32_t {
    MenuScreen_Backdrop,
    MenuScreen_Win,
    MenuScreen_Complete,
    MenuScreen_PopupBackdrop,
    MenuScreen_SelectionBox,
    MenuScreen_AnimTile,
    MenuScreen_Count,
};

// Answers of a question or message popup.
enum PopupAnswer : int32_t { PopupAnswer_None, PopupAnswer_Ok, PopupAnswer_Yes, PopupAnswer_No };

class Menu {
public:
    static constexpr int kPageStackSize = 8;
    static constexpr int kMaxNameLength = 20; // what the save data holds
    static constexpr int kExpandSize = 1024;

    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // "-nomenu": the race the constructor starts at once. Reset clears it again.
    static void SetOverride(int track, int cpuPlayers);
    static void ResetOverride();

    // State (menustate.cpp).
    void SetState(MenuState state);
    MenuState GetState() const { return m_state; }
    void RaceStarted();
    void ShowDisconnected();
    void HideDisconnected();
    void HideRestartItem();
    void ShowRestartItem();

    // Page stack and popups (menustate.cpp).
    void EnterPage(MenuPage* page);
    void PopPage();
    void GoToPage(MenuPage* page);
    void GoBack();
    bool IsFading() const { return m_fFadeCounter != 0.0f; }
    // One drawn frame of the page fade: advances it by the frame time and switches the page once, at
    // its midpoint. Returns the drawn progress, rising from 0 to 1 and falling back, or -1 when no fade
    // runs.
    float AdvancePageTransition();
    void ShowPopup(MenuPage* popup);
    void PushPopup(MenuPage* popup);
    void ClosePopup();
    void CloseAllPopups();
    void ShowKeyPrompt(const lString& text);
    // Starts the answer delay that closes the current popup (all of them with closeAll).
    void StartPopupClose(bool closeAll);
    bool PopupTimersRunning() const;

    // Frame update and input (menuinput.cpp).
    bool Update(float dt);
    void UpdateTimers(float dt);

    // Actions (menuactions.cpp).
    void Select();
    void Back();
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    void EnterNameInput();
    void SetupLoadingScreen();
    void UnlockAll();
    // The key prompt's frame while the press_key page is active.
    void UpdateKeyPrompt();
    // Locks of cups, tracks and vehicles back to their configured values.
    static void ResetLocks();

    // Results and records (menuresults.cpp).
    void RaceOver(const RankingArray& rows);
    void ReturnToMainMenu();
    bool UpdateRecords();
    void AddTimeTrialResult(const Ranking& row);
    void ResetRankings();
    float GetRecordTime() const;
    float GetRecordLap() const;
    int GetRecordPlace() const;
    // Index of the first cup-standings row of the chosen vehicle, or -1.
    int FindPlayerStanding() const;

    // Save data (menusave.cpp). The payload functions take its size and refuse a payload that does
    // not fit the current game data, leaving everything as it was.
    int32_t GetSavePayloadSize() const;
    bool WriteSave(uint8_t* payload, int32_t size);
    bool ReadSave(const uint8_t* payload, int32_t size);
    bool SaveGame(int device);
    bool LoadGame(int device);
    bool HasSaveSpace(int device);
    void SaveLoadCycle(bool start);

    // Configuration (menuconfig.cpp).
    void LoadConfig();
    void SerializePage(lConfig& config, const char* section, MenuPage& page);
    static lString SerializeIndexedString(lConfig& config, const char* section, const char* name, int index);
    static bool SerializeIndexedBool(lConfig& config, const char* section, const char* name, int index);

    // Text macros (textmacros.cpp).
    const char* ExpandText(const char* text);
    void MacroExpand(char* buffer, int size);
    // The value of a macro name, or null when it has none.
    const char* GetMacroValue(const char* name);

    // Resources (menuresources.cpp): what is not drawing runs here; the loading is a service.
    void LoadResources();

    // Drawing (menurender*.cpp, menupreview.cpp): one frame of the front end, drawn from the fields
    // below; it advances only the page fade, the fade-in alpha, the credits' restart and the popup
    // timers of a disconnected pad.
    void Render();
    // The text on a translucent panel, in the font's colour and scale.
    void DrawBoxedText(lrFont* font, float x, float y, const char* text);
    void DrawPageTransition();
    void DrawTrackImage(int track, float spin);
    void DrawCupCarousel(int cup, float angle, float spin);
    void DrawCupModel(int cup, float yaw, float distance, bool behind);
    void DrawVehicleCarousel(int vehicle, float angle, float spin);
    void DrawVehicleModel(int vehicle, float yaw, float distance, bool behind);
    void DrawCompleteModel(float angle);
    void DrawLockModel();

    void PlaySound(MenuSound sound) const;
    bool IsMainPageCurrent() const { return m_pCurrentPage == &g_mainPage; }

    // Font and scales.
    lString m_fontName;
    float m_fTitleFontScale = 1.0f;
    float m_fMenuFontScale = 1.0f;
    float m_fPopupFontScale = 1.0f;
    float m_fHelpFontScale = 1.0f;

    // State.
    MenuState m_state = MenuState_Initial;
    MenuState m_prevState = MenuState_Initial;
    int32_t m_iPopupAnswer = PopupAnswer_None;

    // Pages.
    MenuPage* m_pCurrentPage = nullptr;
    MenuPage* m_pFadeTarget = nullptr;
    MenuPage* m_pFadeSource = nullptr;
    MenuPage* m_pCurrentPopup = nullptr;
    lArray<MenuPage*> m_popupStack;
    MenuPage* m_pageStack[kPageStackSize] = {};
    int32_t m_iStackTop = 0;
    int32_t m_iFadeAlpha = 255;
    float m_fFadeCounter = 0.0f;
    int32_t m_iFadeSteps = 10;
    float m_fFrameTime = 0.0f;

    // The race choice.
    GameMode m_mode = GameMode_QuickRace;
    int32_t m_iTrack = 0;
    int32_t m_iVehicle = 0;
    int32_t m_iCup = 0;

    // Mirrors of the options page.
    int32_t m_iMusicVolume = 0;
    int32_t m_iSoundVolume = 0;
    bool m_bRumble = true;

    // Sizes of the description tables.
    int32_t m_iTrackCount = 0;
    int32_t m_iVehicleCount = 0;
    int32_t m_iCupCount = 0;

    // The entry unlocked by the last unlock step, -1 for none.
    int32_t m_iUnlockedVehicle = -1;
    int32_t m_iUnlockedTrack = -1;
    int32_t m_iUnlockedCup = -1;
    int32_t m_iUnlockCount = 0;

    // A race follows the pages now shown.
    bool m_bContinue = false;

    float m_fPreviewAngle = 0.0f;
    float m_fCarouselSpin = 0.0f; // +1 / -1 starts a spin to the next / previous entry

    Confetti* m_pConfetti[2] = {};
    int32_t m_iStorageDevice = -1;
    // No save file was loaded (or none there could be): a file there is kept aside before a save
    // replaces it.
    bool m_bSaveRefused = true;

    int32_t m_iCpuPlayers = 0;
    int32_t m_iLaps = 3;

    // Resource names from config/menu.ini; the loaded resources are the renderer's.
    lString m_completeModelName;
    lString m_lockModelName;
    lString m_screenNames[MenuScreen_Count];
    float m_fBackdropScroll = 0.0f;
    lString m_pcButtonsName;
    lString m_ps2ButtonsName;
    int32_t m_iButtonSet = 1;
    float m_fButtonIconWidth = 0.0f;
    float m_fButtonIconHeight = 0.0f;
    MenuResources* m_pResources = nullptr;
    bool m_bResourcesLoaded = false;

    // Rankings and records.
    RankingArray m_lastRace;
    RankingArray m_cupStandings;
    RankingArray m_cupTracks;
    RankingArray m_tournamentRecords;
    RankingArray m_bestTimes;
    RankingArray m_bestLaps;

    lString m_texts[MenuText_Count];

    // Name entry.
    lString m_playerName;
    lArray<int32_t> m_letterChoices;
    int32_t m_iEnterNameMaxSize = 8;
    int32_t m_iCursor = 0;
    int32_t m_iCurrentLetter = 0;

    lArray<Credits> m_credits;
    float m_fCreditsScroll = 0.0f;

    lString m_soundNames[MenuSound_Count];
    int32_t m_iSounds[MenuSound_Count] = {-1, -1, -1, -1, -1, -1, -1};

    // Navigation repeat.
    float m_fRepeatDelay = 0.65f;
    float m_fRepeatRate = 0.2f;
    bool m_bDirectionHeld = false;
    float m_fRepeatTimer = 0.0f;

    bool m_bEnablePauseHack = false;
    bool m_bHideCreditsMenu = false;

    float m_fPulse = 255.0f;
    float m_fSlideTimer = 0.0f;
    float m_fSlideDuration = 0.15f;
    int32_t m_iSlideFrom = 0;

    // Popup timers.
    float m_fOpenTimer = 0.0f;
    float m_fOpenDuration = 0.2f;
    float m_fShownTimer = 0.0f;
    float m_fShownDuration = 0.2f;
    float m_fCloseTimer = 0.0f;
    float m_fCloseDuration = 0.2f;
    float m_fAnswerDelay = 0.0f;
    float m_fAnswerDuration = 0.2f;
    bool m_bCloseAll = false;
    bool m_bDisconnectedShown = false;

    float m_fFadeInTimer = 0.0f;
    float m_fFadeInDuration = 0.5f;

    bool m_bMusicStarted = false; // the load/save cycle starts the title music once

private:
    void ForceStatePage();
    void MoveVertically(int direction);
    void MoveSideways(int direction);
    void MakeCurrentAlone(MenuPage* page);
    void ResetName();
    void UnlockStep();
    void NameRows();
    void SelectDisplayPage();
    void SelectListPage();
    void SelectCarouselPage();
    void StepPopupTimers(float dt);
    void Navigate(float dt);
    bool SaveToFirstDevice();
    bool KeepRefusedSave(lStorage& storage);
    void ApplyOptionItems();
    void ReadDefaultSection(lConfig& config);
    void ReadCredits(lConfig& config);

    char m_szExpand[kExpandSize] = {};
    char m_szMacroValue[64] = {};
};

} // namespace Kelvane_lib
