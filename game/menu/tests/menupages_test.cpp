// The static pages and item tables of the front end.
#include "menu/menupages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Kelvane_lib;

namespace {

// The pages are globals shared by all tests in the program, so every test ends by resetting them;
// otherwise a changed label or value would reach the next one.
class MenuPages : public testing::Test {
protected:
    void TearDown() override { ResetMenuPages(); }
};

// Walks the page list once, sorting pages by kind and gathering their item tables, then compares
// the totals. A page added to or taken from the list needs these numbers changed with it.
TEST_F(MenuPages, VocabularyCounts)
{
    int kinds[4] = {};
    std::set<const MenuItem*> tables;
    for (const MenuPage* page : g_menuPages) {
        // The kind is used as an index into an array of four, so these checks must stop the test
        // before the count is written.
        ASSERT_GE(page->kind, 0);
        ASSERT_LT(page->kind, 4);
        ++kinds[page->kind];
        if (page->items) {
            EXPECT_GT(page->itemCount, 0);
            // The set keeps each pointer once, so two pages sharing a table would lower the number
            // of tables found.
            tables.insert(page->items);
        } else {
            // Code that walks items by itemCount relies on this: a count above zero with no table
            // would read through a null pointer.
            EXPECT_EQ(page->itemCount, 0) << "a page without a table reports no items";
        }
    }
    // A page listed twice would shrink the set below 59, which is also the sum of the four kinds:
    // 10 + 5 + 8 + 36.
    EXPECT_EQ(std::set<const MenuPage*>(std::begin(g_menuPages), std::end(g_menuPages)).size(), 59u);
    EXPECT_EQ(kinds[MenuPage_List], 10);
    EXPECT_EQ(kinds[MenuPage_Carousel], 5);
    EXPECT_EQ(kinds[MenuPage_Display], 8);
    EXPECT_EQ(kinds[MenuPage_Popup], 36);
    EXPECT_EQ(tables.size(), 41u) << "every page with items has a table of its own";
    EXPECT_EQ(CountMenuItemTables(), 41);
}

// Section names find their page whatever the case of the letters. Popups without a section, the
// default section, the empty name and null all give null, so the caller has to test the result.
TEST_F(MenuPages, SectionsNameTheConfiguredPagesInAnyCase)
{
    std::set<std::string> names;
    for (const MenuPageSection& s : g_menuPageSections)
        names.insert(s.name);
    // Fifty-five names are the 59 pages less the four popups listed below as having no section. A
    // name used twice would lower the count.
    EXPECT_EQ(names.size(), 55u);
    EXPECT_EQ(FindMenuPage("Main"), &g_mainPage);
    EXPECT_EQ(FindMenuPage("QUITGAMECONFIRM"), &g_quitGameConfirmPage);
    EXPECT_EQ(FindMenuPage("load_no_card"), &g_loadNoCardPage);
    for (const char* sectionless : {"key_prompt", "cheat_activated", "startup_load", "save_flow", "default", ""})
        EXPECT_EQ(FindMenuPage(sectionless), nullptr) << sectionless;
    EXPECT_EQ(FindMenuPage(nullptr), nullptr);
}

// Samples the item tables as built, before any file is read, with rows for each item type used
// here and for first and later positions on a page.
TEST_F(MenuPages, BuiltInItems)
{
    struct Case {
        const MenuPage* page;
        int index;
        int type;
        const char* name;
        // For a range item the value must lie within its limits, such as 3 laps in 1 to 10. The
        // other types leave all three at zero.
        int value, min, max;
    } cases[] = {
        {&g_mainPage, 0, MenuItem_Action, "Continue Game", 0, 0, 0},
        {&g_mainPage, 4, MenuItem_Action, "Quit", 0, 0, 0},
        {&g_optionsPage, 0, MenuItem_Range, "Music Volume", 0, 0, 10},
        {&g_optionsPage, 1, MenuItem_Range, "Sound Volume", 0, 0, 10},
        {&g_optionsPage, 3, MenuItem_OnOff, "Rumble", 0, 0, 0},
        {&g_optionsPage, 6, MenuItem_Action, "Credits", 0, 0, 0},
        {&g_cpuPlayersPage, 0, MenuItem_Range, "CPU Players", 5, 0, 5},
        {&g_numLapsPage, 0, MenuItem_Range, "Number Of Laps", 3, 1, 10},
        {&g_configPage, 6, MenuItem_Action, "Reset Vehicle", 0, 0, 0},
        {&g_quitGameConfirmPage, 1, MenuItem_Action, "No", 0, 0, 0},
        {&g_confirmNewPage, 0, MenuItem_YesNo, "", 0, 0, 0},
        {&g_loadPage, 0, MenuItem_YesNo, "Load game", 0, 0, 0},
        {&g_writingPage, 0, MenuItem_Busy, "", 0, 0, 0},
        {&g_noExistPage, 0, MenuItem_Action, "Ok", 0, 0, 0},
        {&g_initialCreatePage, 1, MenuItem_Action, "Create file", 0, 0, 0},
        {&g_initialFormatPage, 3, MenuItem_Action, "Retry", 0, 0, 0},
        {&g_cheatActivatedPage, 0, MenuItem_Action, "Ok", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MenuItem item = c.page->GetItem(c.index);
        EXPECT_EQ(item.type, c.type) << c.name;
        EXPECT_STREQ(item.itemName.CStr(), c.name);
        EXPECT_EQ(item.value, c.value) << c.name;
        EXPECT_EQ(item.min, c.min) << c.name;
        EXPECT_EQ(item.max, c.max) << c.name;
        // Descriptions and hide flags start out empty and false; hiding an item such as Continue
        // Game is done later by the menu, not by the table.
        EXPECT_TRUE(item.itemDescription.IsEmpty());
        EXPECT_FALSE(item.hideItem);
    }
    EXPECT_EQ(g_optionsPage.itemCount, 7);
    EXPECT_EQ(g_initialNoSpacePage.itemCount, 3);
    EXPECT_EQ(g_mainPage.textColour, 0u);
    EXPECT_TRUE(g_mainPage.title.IsEmpty());
}

// Shows that an edit takes effect only once it is written back, and that the reset undoes changes
// to both the items and the page's own fields.
TEST_F(MenuPages, ItemsChangeOnlyThroughSetItemAndResetRestoresThem)
{
    MenuItem copy = g_numLapsPage.GetItem(0);
    copy.value = 7;
    copy.itemName = "Laps";
    EXPECT_EQ(g_numLapsPage.GetItem(0).value, 3) << "GetItem hands out a copy";
    // Writing the copy back replaces the whole item, so it should start from GetItem to keep the
    // fields that are not meant to change.
    g_numLapsPage.SetItem(0, copy);
    EXPECT_EQ(g_numLapsPage.GetItem(0).value, 7);
    EXPECT_STREQ(g_numLapsPage.GetItem(0).itemName.CStr(), "Laps");
    g_mainPage.SetItemHidden(0, true);
    g_mainPage.active = true;
    g_mainPage.selected = 3;
    g_mainPage.title = "T";

    // The reset must reach the item tables as well as the page: the laps go from 7 back to 3, and
    // the hide flag, selection and title are cleared.
    ResetMenuPages();
    EXPECT_EQ(g_numLapsPage.GetItem(0).value, 3);
    EXPECT_STREQ(g_numLapsPage.GetItem(0).itemName.CStr(), "Number Of Laps");
    EXPECT_FALSE(g_mainPage.IsItemHidden(0));
    EXPECT_FALSE(g_mainPage.active);
    EXPECT_EQ(g_mainPage.selected, 0);
    EXPECT_TRUE(g_mainPage.title.IsEmpty());
}

} // namespace
