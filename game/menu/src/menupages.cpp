// Tables and pages live in this one file so that every table is built before the pages that point at
// it (the order of definition within a file is the order of construction).
#include "menu/menupages.h"

#include <cstddef>
#include <strings.h>

namespace Kelvane_lib {

namespace {

// The constant starting state of one row. Numbers left out are zero. It is kept apart from the
// live rows, so that changes made while the menu runs can be undone by copying from here again.
struct ItemSpec {
    int32_t type;
    const char* name;
    int32_t value = 0;
    int32_t max = 0;
    int32_t min = 0;
};

// Every table links itself into this list so the reset can rebuild them all. The head is constant-
// initialised, so it is valid before any table's constructor runs.
struct ItemTableBase {
    ItemTableBase* next = nullptr;
    // Virtual because each table size is a type of its own, and the list has to reset them all
    // through one base.
    virtual void Reset() = 0;

protected:
    // Protected, so no table can be deleted through a base pointer; the tables here are static
    // objects and are never on the heap.
    ~ItemTableBase() = default;
};
ItemTableBase* g_firstTable = nullptr;
// Also constant-initialised, so the count is right whichever table is constructed first.
int g_tableCount = 0;

// N is deduced from the spec array, so a table always has as many rows as its spec: kMain gives 5,
// kOk gives 1. Adding a row to a spec needs no other change here.
template <size_t N>
struct ItemTable final : ItemTableBase {
    explicit ItemTable(const ItemSpec (&spec)[N]) : spec(spec)
    {
        // Puts the table at the head of the list, so the list runs in reverse order of
        // construction. The old head must be saved in next before it is overwritten, or the
        // earlier tables would drop out of the reset.
        next = g_firstTable;
        g_firstTable = this;
        ++g_tableCount;
        // The spec reference and the rows are already constructed when the body runs, so the rows
        // can be filled here. First fill and later reset share the same code.
        Reset();
    }
    // Overwrites the rows in place, so the pages' pointers to them stay valid. Each row is
    // replaced whole, which also puts back fields that the spec does not carry, such as hideItem.
    void Reset() override
    {
        for (size_t i = 0; i < N; ++i)
            rows[i] = MenuItem(spec[i].type, spec[i].name, spec[i].value, spec[i].max, spec[i].min);
    }
    // Cast to the signed type that the MenuPage constructor takes for its count.
    static constexpr int32_t kCount = static_cast<int32_t>(N);

    // A reference, not a copy: the spec has to live as long as the table, which the
    // namespace-level constants do.
    const ItemSpec (&spec)[N];
    MenuItem rows[N];
};

// One-item tables that several popups share in content; each popup keeps a table of its own.
constexpr ItemSpec kYesNoBlank[] = {{MenuItem_YesNo, ""}};
constexpr ItemSpec kBusyBlank[] = {{MenuItem_Busy, ""}};
constexpr ItemSpec kOk[] = {{MenuItem_Action, "Ok"}};

// Rows are reached by index, so their order matters to whoever reads the selection: Options is 3
// here, and a row inserted above it would move it to 4.
constexpr ItemSpec kMain[] = {{MenuItem_Action, "Continue Game"},
                              {MenuItem_Action, "New Game"},
                              {MenuItem_Action, "Rankings"},
                              {MenuItem_Action, "Options"},
                              {MenuItem_Action, "Quit"}};
constexpr ItemSpec kNewGame[] = {
    {MenuItem_Action, "Tournament"}, {MenuItem_Action, "Time Trial"}, {MenuItem_Action, "Quick Race"}};
constexpr ItemSpec kOptions[] = {{MenuItem_Range, "Music Volume", 0, 10, 0},
                                 {MenuItem_Range, "Sound Volume", 0, 10, 0},
                                 {MenuItem_Action, "Control Config"},
                                 {MenuItem_OnOff, "Rumble"},
                                 {MenuItem_Action, "Load"},
                                 {MenuItem_Action, "Save"},
                                 {MenuItem_Action, "Credits"}};
// The numbers are value, max, min, in that order. This row starts at its maximum of 5 and can go
// down to 0.
constexpr ItemSpec kCpuPlayers[] = {{MenuItem_Range, "CPU Players", 5, 5, 0}};
// Starts at 3 in a range of 1 to 10; the minimum comes last in the row.
constexpr ItemSpec kNumLaps[] = {{MenuItem_Range, "Number Of Laps", 3, 10, 1}};
constexpr ItemSpec kConfig[] = {{MenuItem_Action, "Steer Left"},   {MenuItem_Action, "Steer Right"},
                                {MenuItem_Action, "Accelerate"},   {MenuItem_Action, "Brake"},
                                {MenuItem_Action, "Reverse View"}, {MenuItem_Action, "Camera Mode"},
                                {MenuItem_Action, "Reset Vehicle"}};
constexpr ItemSpec kRankings[] = {{MenuItem_Action, "Tournament Rankings"}, {MenuItem_Action, "Time Trial Rankings"}};
constexpr ItemSpec kPause[] = {{MenuItem_Action, "Continue"},
                               {MenuItem_Action, "Restart Race"},
                               {MenuItem_Action, "Quit Race"},
                               {MenuItem_Action, "Options"}};
constexpr ItemSpec kRetry[] = {{MenuItem_Action, "Retry Race"}, {MenuItem_Action, "Return to Menu"}};
// Two separate action rows on a list page, unlike the popups that ask with a single YesNo row.
constexpr ItemSpec kQuitConfirm[] = {{MenuItem_Action, "Yes"}, {MenuItem_Action, "No"}};
constexpr ItemSpec kLoad[] = {{MenuItem_YesNo, "Load game"}};
constexpr ItemSpec kSave[] = {{MenuItem_YesNo, "Save game"}};
// Used for both the no-card and the no-space page. Retry is at index 2 here but at index 3 in the
// create and format specs below, so an index means nothing without knowing the page.
constexpr ItemSpec kInitialNoCard[] = {
    {MenuItem_Action, ""}, {MenuItem_Action, "Continue without saving"}, {MenuItem_Action, "Retry"}};
constexpr ItemSpec kInitialCreate[] = {{MenuItem_Action, ""},
                                       {MenuItem_Action, "Create file"},
                                       {MenuItem_Action, "Continue without saving"},
                                       {MenuItem_Action, "Retry"}};
constexpr ItemSpec kInitialFormat[] = {{MenuItem_Action, ""},
                                       {MenuItem_Action, "Format"},
                                       {MenuItem_Action, "Continue without saving"},
                                       {MenuItem_Action, "Retry"}};

// The 41 tables, in page order.
ItemTable g_mainItems(kMain);
ItemTable g_newGameItems(kNewGame);
ItemTable g_optionsItems(kOptions);
ItemTable g_cpuPlayersItems(kCpuPlayers);
ItemTable g_numLapsItems(kNumLaps);
ItemTable g_configItems(kConfig);
ItemTable g_rankingsItems(kRankings);
ItemTable g_pauseItems(kPause);
ItemTable g_retryItems(kRetry);
ItemTable g_quitConfirmItems(kQuitConfirm);
// The first of five tables built from the same YesNo spec. Since each has its own rows, a value or
// hidden flag set on one popup does not show up on another.
ItemTable g_confirmNewItems(kYesNoBlank);
ItemTable g_loadItems(kLoad);
ItemTable g_saveItems(kSave);
ItemTable g_formatItems(kYesNoBlank);
ItemTable g_overwriteItems(kYesNoBlank);
ItemTable g_createItems(kYesNoBlank);
ItemTable g_loadWarningItems(kYesNoBlank);
ItemTable g_checkingSystemItems(kBusyBlank);
ItemTable g_checkingItems(kBusyBlank);
ItemTable g_checkingSpaceItems(kBusyBlank);
ItemTable g_searchingItems(kBusyBlank);
ItemTable g_creatingItems(kBusyBlank);
ItemTable g_readingItems(kBusyBlank);
ItemTable g_writingItems(kBusyBlank);
ItemTable g_formattingItems(kBusyBlank);
ItemTable g_noCardItems(kOk);
ItemTable g_noSpaceItems(kOk);
ItemTable g_cantLoadItems(kOk);
ItemTable g_cantSaveItems(kOk);
ItemTable g_cantFormatItems(kOk);
ItemTable g_loadCompleteItems(kOk);
ItemTable g_saveCompleteItems(kOk);
ItemTable g_formatCompleteItems(kOk);
ItemTable g_mediaChangedItems(kOk);
ItemTable g_noExistItems(kOk);
ItemTable g_loadNoCardItems(kOk);
// This table and the next start out equal but are separate objects, so changing a row for one page
// leaves the other as it was.
ItemTable g_initialNoCardItems(kInitialNoCard);
ItemTable g_initialNoSpaceItems(kInitialNoCard);
ItemTable g_initialCreateItems(kInitialCreate);
ItemTable g_initialFormatItems(kInitialFormat);
ItemTable g_cheatActivatedItems(kOk);

// Expands to the two constructor arguments, rows and count, taken from the same table so that they
// cannot disagree. TABLE(g_mainItems) passes its rows and 5.
#define TABLE(t) t.rows, t.kCount

} // namespace

// The pages store the address of a table's rows, not a copy. SetItem on a page therefore writes
// into the table, and resetting the table is seen through the page.
MenuPage g_mainPage(MenuPage_List, TABLE(g_mainItems));
MenuPage g_newGamePage(MenuPage_List, TABLE(g_newGameItems));
MenuPage g_optionsPage(MenuPage_List, TABLE(g_optionsItems));
MenuPage g_cpuPlayersPage(MenuPage_List, TABLE(g_cpuPlayersItems));
MenuPage g_numLapsPage(MenuPage_List, TABLE(g_numLapsItems));
MenuPage g_configPage(MenuPage_List, TABLE(g_configItems));
MenuPage g_rankingsPage(MenuPage_List, TABLE(g_rankingsItems));
MenuPage g_pausePage(MenuPage_List, TABLE(g_pauseItems));
MenuPage g_retryPage(MenuPage_List, TABLE(g_retryItems));
MenuPage g_quitGameConfirmPage(MenuPage_List, TABLE(g_quitConfirmItems));

// Carousels have no row table, so their item count is 0 and GetItem must not be called on them.
// Their selection is stepped by the end of a carousel spin in Menu::UpdateTimers.
MenuPage g_tournamentPage(MenuPage_Carousel, nullptr, 0);
MenuPage g_trackPage(MenuPage_Carousel, nullptr, 0);
MenuPage g_vehiclePage(MenuPage_Carousel, nullptr, 0);
MenuPage g_tournamentRankingsPage(MenuPage_Carousel, nullptr, 0);
MenuPage g_timeTrialRankingsPage(MenuPage_Carousel, nullptr, 0);

// Display pages have no rows either.
MenuPage g_enterNamePage(MenuPage_Display, nullptr, 0);
MenuPage g_resultsPage(MenuPage_Display, nullptr, 0);
MenuPage g_standingsPage(MenuPage_Display, nullptr, 0);
MenuPage g_cupResultsPage(MenuPage_Display, nullptr, 0);
MenuPage g_wonPage(MenuPage_Display, nullptr, 0);
MenuPage g_unlockedPage(MenuPage_Display, nullptr, 0);
MenuPage g_completePage(MenuPage_Display, nullptr, 0);
MenuPage g_creditsPage(MenuPage_Display, nullptr, 0);

// These two popups have no rows. Menu::Update treats them specially: the first hands input to
// UpdateKeyPrompt, the second stops the frame before timers and input.
MenuPage g_pressKeyPage(MenuPage_Popup, nullptr, 0);
MenuPage g_disconnectedPage(MenuPage_Popup, nullptr, 0);
MenuPage g_confirmNewPage(MenuPage_Popup, TABLE(g_confirmNewItems));
MenuPage g_loadPage(MenuPage_Popup, TABLE(g_loadItems));
MenuPage g_savePage(MenuPage_Popup, TABLE(g_saveItems));
MenuPage g_formatPage(MenuPage_Popup, TABLE(g_formatItems));
MenuPage g_overwritePage(MenuPage_Popup, TABLE(g_overwriteItems));
MenuPage g_createPage(MenuPage_Popup, TABLE(g_createItems));
MenuPage g_loadWarningPage(MenuPage_Popup, TABLE(g_loadWarningItems));
MenuPage g_checkingSystemPage(MenuPage_Popup, TABLE(g_checkingSystemItems));
MenuPage g_checkingPage(MenuPage_Popup, TABLE(g_checkingItems));
MenuPage g_checkingSpacePage(MenuPage_Popup, TABLE(g_checkingSpaceItems));
MenuPage g_searchingPage(MenuPage_Popup, TABLE(g_searchingItems));
MenuPage g_creatingPage(MenuPage_Popup, TABLE(g_creatingItems));
MenuPage g_readingPage(MenuPage_Popup, TABLE(g_readingItems));
MenuPage g_writingPage(MenuPage_Popup, TABLE(g_writingItems));
MenuPage g_formattingPage(MenuPage_Popup, TABLE(g_formattingItems));
MenuPage g_noCardPage(MenuPage_Popup, TABLE(g_noCardItems));
MenuPage g_noSpacePage(MenuPage_Popup, TABLE(g_noSpaceItems));
MenuPage g_cantLoadPage(MenuPage_Popup, TABLE(g_cantLoadItems));
MenuPage g_cantSavePage(MenuPage_Popup, TABLE(g_cantSaveItems));
MenuPage g_cantFormatPage(MenuPage_Popup, TABLE(g_cantFormatItems));
MenuPage g_loadCompletePage(MenuPage_Popup, TABLE(g_loadCompleteItems));
MenuPage g_saveCompletePage(MenuPage_Popup, TABLE(g_saveCompleteItems));
MenuPage g_formatCompletePage(MenuPage_Popup, TABLE(g_formatCompleteItems));
MenuPage g_mediaChangedPage(MenuPage_Popup, TABLE(g_mediaChangedItems));
MenuPage g_noExistPage(MenuPage_Popup, TABLE(g_noExistItems));
MenuPage g_loadNoCardPage(MenuPage_Popup, TABLE(g_loadNoCardItems));
MenuPage g_initialNoCardPage(MenuPage_Popup, TABLE(g_initialNoCardItems));
MenuPage g_initialNoSpacePage(MenuPage_Popup, TABLE(g_initialNoSpaceItems));
MenuPage g_initialCreatePage(MenuPage_Popup, TABLE(g_initialCreateItems));
MenuPage g_initialFormatPage(MenuPage_Popup, TABLE(g_initialFormatItems));

// This page and the three after it have no entry in g_menuPageSections. FindMenuPage cannot return
// them, but they are in g_menuPages and so are reset with the others.
MenuPage g_keyPromptPage(MenuPage_Popup, nullptr, 0);
MenuPage g_cheatActivatedPage(MenuPage_Popup, TABLE(g_cheatActivatedItems));
MenuPage g_startupLoadPage(MenuPage_Popup, nullptr, 0);
MenuPage g_saveFlowPage(MenuPage_Popup, nullptr, 0);

#undef TABLE

// Maps section names to pages for FindMenuPage. The size is fixed by the constant, so removing an
// entry without lowering the constant would leave a null name at the end for strcasecmp to read.
const MenuPageSection g_menuPageSections[kMenuConfiguredPageCount] = {
    {"main", &g_mainPage},
    {"new_game", &g_newGamePage},
    {"enter_name", &g_enterNamePage},
    {"tournament", &g_tournamentPage},
    {"options", &g_optionsPage},
    {"cpu_players", &g_cpuPlayersPage},
    {"num_laps", &g_numLapsPage},
    {"config", &g_configPage},
    {"rankings", &g_rankingsPage},
    {"tournament_rankings", &g_tournamentRankingsPage},
    {"time_trial_rankings", &g_timeTrialRankingsPage},
    {"vehicle", &g_vehiclePage},
    {"track", &g_trackPage},
    {"pause", &g_pausePage},
    {"retry", &g_retryPage},
    {"quitgameconfirm", &g_quitGameConfirmPage},
    {"results", &g_resultsPage},
    {"standings", &g_standingsPage},
    {"cupresults", &g_cupResultsPage},
    {"won", &g_wonPage},
    {"credits", &g_creditsPage},
    {"complete", &g_completePage},
    {"unlocked", &g_unlockedPage},
    {"press_key", &g_pressKeyPage},
    {"disconnected", &g_disconnectedPage},
    {"load", &g_loadPage},
    {"save", &g_savePage},
    {"format", &g_formatPage},
    {"overwrite", &g_overwritePage},
    {"create", &g_createPage},
    {"no_card", &g_noCardPage},
    {"checking_system", &g_checkingSystemPage},
    {"checking", &g_checkingPage},
    {"checking_space", &g_checkingSpacePage},
    {"searching", &g_searchingPage},
    {"creating", &g_creatingPage},
    {"reading", &g_readingPage},
    {"writing", &g_writingPage},
    {"formatting", &g_formattingPage},
    {"no_space", &g_noSpacePage},
    {"cant_load", &g_cantLoadPage},
    {"cant_save", &g_cantSavePage},
    {"cant_format", &g_cantFormatPage},
    {"load_complete", &g_loadCompletePage},
    {"save_complete", &g_saveCompletePage},
    {"media_changed", &g_mediaChangedPage},
    {"format_complete", &g_formatCompletePage},
    {"initial_no_card", &g_initialNoCardPage},
    {"initial_no_space", &g_initialNoSpacePage},
    {"initial_create", &g_initialCreatePage},
    {"initial_format", &g_initialFormatPage},
    {"confirm_new", &g_confirmNewPage},
    {"load_warning", &g_loadWarningPage},
    {"no_exist", &g_noExistPage},
    {"load_no_card", &g_loadNoCardPage},
};

// Every page that ResetMenuPages has to clear. The first 55 follow the order of the section table,
// and the last four are the pages without a section. A new page must be added here as well as
// defined, with the count raised, or its state would survive a reset.
MenuPage* const g_menuPages[kMenuPageCount] = {
    &g_mainPage,          &g_newGamePage,         &g_enterNamePage,        &g_tournamentPage,
    &g_optionsPage,       &g_cpuPlayersPage,      &g_numLapsPage,          &g_configPage,
    &g_rankingsPage,      &g_tournamentRankingsPage, &g_timeTrialRankingsPage, &g_vehiclePage,
    &g_trackPage,         &g_pausePage,           &g_retryPage,            &g_quitGameConfirmPage,
    &g_resultsPage,       &g_standingsPage,       &g_cupResultsPage,       &g_wonPage,
    &g_creditsPage,       &g_completePage,        &g_unlockedPage,         &g_pressKeyPage,
    &g_disconnectedPage,  &g_loadPage,            &g_savePage,             &g_formatPage,
    &g_overwritePage,     &g_createPage,          &g_noCardPage,           &g_checkingSystemPage,
    &g_checkingPage,      &g_checkingSpacePage,   &g_searchingPage,        &g_creatingPage,
    &g_readingPage,       &g_writingPage,         &g_formattingPage,       &g_noSpacePage,
    &g_cantLoadPage,      &g_cantSavePage,        &g_cantFormatPage,       &g_loadCompletePage,
    &g_saveCompletePage,  &g_mediaChangedPage,    &g_formatCompletePage,   &g_initialNoCardPage,
    &g_initialNoSpacePage, &g_initialCreatePage,  &g_initialFormatPage,    &g_confirmNewPage,
    &g_loadWarningPage,   &g_noExistPage,         &g_loadNoCardPage,       &g_keyPromptPage,
    &g_cheatActivatedPage, &g_startupLoadPage,    &g_saveFlowPage,
};

// Gives 41 once static construction of this file is over; a call from an earlier static
// constructor would see fewer.
int CountMenuItemTables() { return g_tableCount; }

// Ignores case, so "MAIN" finds the main page. A null or unknown name gives null, which the caller
// has to check. The search is linear and the first match wins.
MenuPage* FindMenuPage(const char* section)
{
    if (!section)
        return nullptr;
    for (const MenuPageSection& entry : g_menuPageSections)
        if (strcasecmp(entry.name, section) == 0)
            return entry.page;
    return nullptr;
}

// Returns rows and pages to their starting state. Values changed since then are lost: the lap
// count goes back to 3, for example. The kind, row pointer and row count of a page are left alone,
// so its link to its table holds.
void ResetMenuPages()
{
    // The reverse order of the list does no harm, since each table writes only its own rows.
    for (ItemTableBase* table = g_firstTable; table; table = table->next)
        table->Reset();
    for (MenuPage* page : g_menuPages) {
        page->active = false;
        page->selected = 0;
        // Texts and colours are cleared too, so whatever filled them in has to do so again after a
        // reset.
        page->title = "";
        page->textColour = page->itemColour = page->activeColour = 0;
        page->backText = "";
        page->selectText = "";
    }
}

} // namespace Kelvane_lib
