// config/menu.ini and config/credits.ini.
#include "menutesting.h"

#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

using MenuConfig = MenuTest;

// One menu.ini with several sections is loaded once, and the page globals then show how a key is
// looked up: first in the page's own section, then in default, then as a built-in fallback such as
// "no data" for an item name. Upper-case MAIN reaches the main page as well.
TEST_F(MenuConfig, PageSections)
{
    // Each section covers a case of its own: a page with some keys, hide flags set to false, a
    // section with only a title, a popup that takes no section, and a name that matches no page.
    Write("menu.ini", "[default]\nitemColourG=0\n"
                      "[MAIN]\ntitle=Welcome %s%n\ntextColourR=300\nitemName1=Start\nhideItem4=true\n"
                      "[options]\ntitle=Options\nhideItem6=false\nhideItem4=false\n"
                      "[new_game]\ntitle=Mode\n"
                      "[cheat_activated]\ntitle=x\nitemName0=y\n"
                      "[nonsense]\ntitle=z\n");
    Make();
    EXPECT_STREQ(g_mainPage.title.CStr(), "Welcome %s%n") << "texts are data, never formats";
    // Colour channels that are not given count as 255. Red 300 is 0x12C and is shifted without a
    // limit, so the result is 0x12CFFFF, with a bit above the red byte.
    EXPECT_EQ(g_mainPage.textColour, (300u << 16) | 0xFFFFu) << "an unclamped red spills over";
    EXPECT_EQ(g_mainPage.itemColour, 0xFF00FFu) << "a key missing from the page comes from default";
    EXPECT_EQ(g_mainPage.activeColour, 0xFFFFFFu);
    EXPECT_STREQ(g_mainPage.GetItem(1).itemName.CStr(), "Start");
    EXPECT_STREQ(g_mainPage.GetItem(2).itemName.CStr(), "no data");
    EXPECT_TRUE(g_mainPage.IsItemHidden(4));
    EXPECT_TRUE(g_mainPage.IsItemHidden(MainItem_Continue)) << "the constructor hides Continue Game";
    // The options section sets hide flags to false, yet the item stays hidden: the constructor has
    // the last word over the file.
    EXPECT_TRUE(g_optionsPage.IsItemHidden(OptionsItem_Load)) << "and Load and Save";

    EXPECT_STREQ(g_newGamePage.backText.CStr(), "Back");
    EXPECT_STREQ(g_newGamePage.selectText.CStr(), "Select");
    // The new_game section exists but has no item names, so the built-in label is replaced by "no
    // data". The file changes only the texts; type and value remain from the item table.
    EXPECT_STREQ(g_newGamePage.GetItem(0).itemName.CStr(), "no data");
    EXPECT_EQ(g_newGamePage.GetItem(0).type, MenuItem_Action) << "types and values stay as built";
    EXPECT_EQ(g_cpuPlayersPage.GetItemValue(0), 5);

    EXPECT_STREQ(g_cheatActivatedPage.GetItem(0).itemName.CStr(), "Ok") << "sectionless popups keep their labels";
    EXPECT_TRUE(g_cheatActivatedPage.title.IsEmpty());
    // Without its section in the file the page is left alone and keeps "Retry Race". A section
    // that merely lacks the key would have turned the label into "no data".
    EXPECT_TRUE(g_retryPage.title.IsEmpty()) << "a page without a section";
    EXPECT_STREQ(g_retryPage.GetItem(0).itemName.CStr(), "Retry Race");
}

// Checks the keys that belong to the menu as a whole. For nearly every group one key is given and
// a neighbour is left out, so both the value read and the built-in default are seen.
TEST_F(MenuConfig, DefaultSection)
{
    // Switches are written both as "true" and as "1", since both forms must turn a flag on.
    Write("menu.ini", "[default]\nokText=Fine\nletterList=XYZ\nwrongWayText=WRONG WAY\nrecordText=Record!\n"
                      "disqualifiedText=Out\nenableDebugKeys=true\nenableMemStats=1\nenablePauseHack=true\n"
                      "hideCreditsMenu=true\nfont=fonts/big.fnt\ntitleFontScale=1.5\nwinScreen=Flag\n"
                      "lockModel=lock.scn\nswooshSound=whoosh.wav\nenterNameMaxSize=12\n"
                      "[options]\nhideItem6=false\n");
    Menu& m = Make();
    EXPECT_STREQ(m.m_texts[MenuText_Ok].CStr(), "Fine");
    EXPECT_STREQ(m.m_texts[MenuText_LetterList].CStr(), "XYZ");
    EXPECT_STREQ(m.m_texts[MenuText_Yes].CStr(), "Yes");
    EXPECT_STREQ(m.m_texts[MenuText_Change].CStr(), "<> Change");
    EXPECT_STREQ(GetWrongWayText().CStr(), "WRONG WAY");
    EXPECT_STREQ(GetRecordText().CStr(), "Record!");
    EXPECT_STREQ(GetDisqualifiedText().CStr(), "Out");
    EXPECT_TRUE(GetDebugKeys());
    EXPECT_TRUE(GetMemStats());
    EXPECT_TRUE(m.m_bEnablePauseHack);
    EXPECT_TRUE(m.m_bHideCreditsMenu);
    // The options section asks for item 6, the credits, to be shown, but hideCreditsMenu outranks
    // it.
    EXPECT_TRUE(g_optionsPage.IsItemHidden(OptionsItem_Credits)) << "whatever the options section says";
    EXPECT_STREQ(m.m_fontName.CStr(), "fonts/big.fnt");
    EXPECT_FLOAT_EQ(m.m_fTitleFontScale, 1.5f);
    EXPECT_FLOAT_EQ(m.m_fHelpFontScale, 1.0f);
    EXPECT_STREQ(m.m_screenNames[MenuScreen_Win].CStr(), "Flag");
    EXPECT_STREQ(m.m_screenNames[MenuScreen_Backdrop].CStr(), "Backdrop");
    EXPECT_STREQ(m.m_pcButtonsName.CStr(), "PC_Buttons");
    EXPECT_STREQ(m.m_lockModelName.CStr(), "lock.scn");
    EXPECT_STREQ(m.m_completeModelName.CStr(), "2d/menu/padlock/padlock.scn");
    EXPECT_STREQ(m.m_soundNames[MenuSound_Swoosh].CStr(), "whoosh.wav");
    EXPECT_STREQ(m.m_soundNames[MenuSound_Select].CStr(), "audio/FrontEnd/FEError.wav");
    EXPECT_EQ(m.m_iEnterNameMaxSize, 12);

    // Options from the main page keep the credits hidden.
    g_mainPage.selected = MainItem_Options;
    // Entering the options through the main page's own action is a second way in, and it must not
    // bring the hidden credits item back.
    Press(MenuControl_Enter);
    EXPECT_TRUE(g_optionsPage.IsItemHidden(OptionsItem_Credits));
}

// The accepted length runs from 1 to 20. Values outside are moved to the nearer limit and
// reported: 21 becomes 20, and both 0 and -5 become 1. The limits themselves pass without a
// warning.
TEST_F(MenuConfig, NameLengthStaysWithinTheSave)
{
    const struct {
        const char* value;
        int size;
        bool warned;
    } cases[] = {{"20", 20, false}, {"21", 20, true}, {"0", 1, true}, {"-5", 1, true}, {"1", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Write("menu.ini", std::string("[default]\nenterNameMaxSize=") + c.value + "\n");
        Make();
        EXPECT_EQ(menu->m_iEnterNameMaxSize, c.size);
        // The log may hold only this case's output: the last case expects no warning straight
        // after three cases that give one.
        EXPECT_EQ(log.find("WARN    : enterNameMaxSize") != std::string::npos, c.warned);
        // The menu goes before the next file is written, so that each value is read by a newly
        // built menu.
        menu.reset();
    }
}

// With an empty menu.ini the pages keep their built-in labels and zero colours, unlike a page
// whose section exists but lacks keys. The menu's own keys still receive their defaults.
TEST_F(MenuConfig, MissingFilesKeepTheBuiltInPages)
{
    Write("menu.ini", "");
    Menu& m = Make();
    EXPECT_TRUE(g_mainPage.title.IsEmpty());
    EXPECT_EQ(g_mainPage.textColour, 0u);
    EXPECT_STREQ(g_mainPage.GetItem(1).itemName.CStr(), "New Game");
    EXPECT_STREQ(m.m_texts[MenuText_Select].CStr(), "Select") << "the default keys take their defaults";
    EXPECT_EQ(m.m_iEnterNameMaxSize, 8);
    EXPECT_STREQ(m.m_fontName.CStr(), "fonts/font30.fnt");
    EXPECT_TRUE(m.m_credits.IsEmpty());
}

// Each section other than default becomes one credits block, in file order. The default section
// gives no block but fills in keys the others lack, as the block Empty shows.
TEST_F(MenuConfig, Credits)
{
    Write("credits.ini", "[default]\ntitle=Never\nqtyNames=1\n"
                         "[Code]\ntitle=Code\nqtyNames=2\nname0=A. Coder\n"
                         "[Art]\ntitle=Art %d\nqtyNames=1\nname0=B. Painter\n"
                         "[Empty]\nx=1\n"
                         "[Huge]\nqtyNames=2000000000\n");
    Menu& m = Make();
    ASSERT_EQ(m.m_credits.Size(), 4);
    EXPECT_STREQ(m.m_credits[0].title.CStr(), "Code");
    ASSERT_EQ(m.m_credits[0].names.Size(), 2);
    EXPECT_STREQ(m.m_credits[0].names[0].CStr(), "A. Coder");
    // The count decides the length of the list, not the names present: qtyNames=2 with only name0
    // gives a second entry of "no data".
    EXPECT_STREQ(m.m_credits[0].names[1].CStr(), "no data");
    EXPECT_STREQ(m.m_credits[1].title.CStr(), "Art %d");
    EXPECT_STREQ(m.m_credits[2].title.CStr(), "Never") << "missing keys come from the default section";
    ASSERT_EQ(m.m_credits[2].names.Size(), 1);
    EXPECT_STREQ(m.m_credits[2].names[0].CStr(), "no data");
    // The count comes straight from the file, so without the limit of 256 this block would ask for
    // two billion names. The rest is dropped with a warning that names the block.
    EXPECT_EQ(m.m_credits[3].names.Size(), 256) << "a runaway count is cut";
    EXPECT_NE(log.find("WARN    : Credits block Huge"), std::string::npos);
}

} // namespace
