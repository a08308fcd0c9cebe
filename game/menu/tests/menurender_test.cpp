// The menu's drawing on the recording device: which texts it prints where, in which colour, for the
// pages and popups in their states, and what drawing changes in the menu (the page fade, the credits'
// restart, the fade-in alpha). A font of fixed 8 x 16 pixel glyphs makes every extent known.
#include "menudraw.h"
#include "menuresources.h"
#include "menutesting.h"
#include "recordedsurface.h"
#include "data/controls.h"
#include "menu/menudrawservices.h"

#include "kelvane/render/lrfont.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane_lib::test {
namespace {

constexpr float kCharWidth = 8.0f / 800.0f;
constexpr float kLineHeight = 16.0f / 600.0f;

// One text as the probe reports it. The text is copied into a string, so the record does not
// depend on how long the drawing code keeps its buffer.
struct Printed {
    float x, y;
    uint32_t colour;
    std::string text;
};
// A global, because the probe's lambda captures nothing and could not reach a member of the
// fixture.
std::vector<Printed> g_printed;

// Fills in the font's fields by hand instead of loading a file. With all glyphs alike, a text's
// width is its length times 8 pixels, which the tests use to work out expected positions.
lSharedPtr<lrFont> FixedFont()
{
    lrFont* font = new lrFont();
    font->m_uDefaultHeight = 16;
    for (lrFont::Glyph& g : font->m_glyphs) {
        g.width = 8;
        g.height = 16;
    }
    return lSharedPtr<lrFont>(font);
}

// Turns a rendered frame into a list that can be searched. SetUp installs the probe, MakeDrawn
// builds a menu with the fixed font, Enter or Popup brings it to rest on a page, Draw renders one
// frame, and Find looks up a text in it. MakeDrawn has to come before the others, which use the
// menu it makes.
class MenuRenderTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_printed.clear();
        SetMenuTextProbe([](float x, float y, uint32_t colour, float, const char* text) {
            g_printed.push_back({x, y, colour, text});
        });
    }
    // The probe is removed first, so nothing is recorded during the teardown. Resources made by
    // MakeDrawn are deleted here and the pointer is cleared before the base class takes over, so
    // that nobody meets the freed object.
    void TearDown() override
    {
        SetMenuTextProbe(nullptr);
        if (menu && fake().resourceLoads >= 0 && ownResources) {
            delete menu->m_pResources;
            menu->m_pResources = nullptr;
        }
        MenuTest::TearDown();
    }

    // The menu with the fixed font; page colours that tell text, items and the active item apart.
    Menu& MakeDrawn()
    {
        Make();
        // Only the font is filled in; models and images stay as the constructor leaves them, which
        // is enough for checking texts.
        menu->m_pResources = new MenuResources();
        menu->m_pResources->font = FixedFont();
        ownResources = true;
        // Ends the fade-in, so texts are printed at full alpha and can be compared with the
        // constants kItem and kActive.
        menu->m_fFadeInTimer = 0.0f;
        menu->m_iFadeAlpha = 255;
        for (MenuPage* page : g_menuPages) {
            page->textColour = 0x0000FF;
            page->itemColour = 0x00FF00;
            page->activeColour = 0xFF0000;
        }
        return *menu;
    }
    // Records are dropped before each frame, so Find sees the last frame only. Whatever the
    // rendering prints is added to the log.
    void Draw()
    {
        g_printed.clear();
        log += CapturedOutput([&] { menu->Render(); });
    }
    // The whole text must match, and the first match in drawing order wins. Callers have to test
    // the result before reading from it when the text may be absent.
    std::optional<Printed> Find(const std::string& text) const
    {
        for (const Printed& p : g_printed)
            if (p.text == text)
                return p;
        return std::nullopt;
    }
    // Ends the slide at once, so the rows stand at their final places in the next frame.
    void Enter(MenuPage& page)
    {
        menu->EnterPage(&page);
        menu->m_fSlideTimer = 0.0f;
    }
    // The popup shown with its open and shown timers run out.
    void Popup(MenuPage& page)
    {
        menu->ShowPopup(&page);
        menu->m_fOpenTimer = menu->m_fShownTimer = 0.0f;
    }

    RecordedSurface surface;
    bool ownResources = false;
};

// The page colours set by MakeDrawn with full alpha in the top byte, as they reach the probe.
constexpr uint32_t kText = 0xFF0000FF, kItem = 0xFF00FF00, kActive = 0xFFFF0000;

// Follows the wrapping rules through small widths. At 5 characters one place is kept for the "-",
// so "abcdefghij" breaks after four letters, twice, and ends with "ij". The height returned is the
// number of lines times the line height.
TEST_F(MenuRenderTest, WrapBreaksAtBlanksAndCutsLongWords)
{
    MakeDrawn();
    const lSharedPtr<lrFont> font = menu->m_pResources->font;
    struct Case {
        const char* text;
        int chars; // line width in characters, one of them the room for "-"
        const char* wrapped;
        int lines;
    };
    const Case cases[] = {
        {"one two three", 9, "one two\nthree", 2},
        {"one two three", 20, "one two three", 1},
        {"abcdefghij", 5, "abcd-\nefgh-\nij", 3},
        {"abcd ef", 5, "abcd\n ef", 2}, // the blank that does not fit starts the next line
        {"a\nb", 5, "a\nb", 2},
        {"", 5, "", 1},
        {"anything", -1, "", 0}, // no room for the "-"
    };
    for (const Case& c : cases) {
        float height = -1.0f;
        // Half a character is added to the width so that a text that just fits is not decided by
        // float rounding. For -1 the width comes out negative, which gives no text and no height.
        const std::string wrapped =
            WrapText(&height, font, c.text, (static_cast<float>(c.chars) + 0.5f) * kCharWidth);
        EXPECT_EQ(wrapped, c.wrapped) << c.text << " in " << c.chars;
        EXPECT_NEAR(height, c.lines * kLineHeight, 1e-6f) << c.text << " in " << c.chars;
    }
}

// Covers widths at which little or nothing fits: the loop must still get on with the text, and the
// output must stop inside its fixed buffer.
TEST_F(MenuRenderTest, WrapEndsOnNarrowLinesAndStaysInItsBuffer)
{
    MakeDrawn();
    const lSharedPtr<lrFont> font = menu->m_pResources->font;
    float height;
    // Room for the "-" but not for a blank: the blank is placed, not wrapped for ever.
    EXPECT_EQ(std::string(WrapText(&height, font, "a b", 1.5f * kCharWidth)), "-\na\n\nb");
    const std::string words(3000, 'w');
    // Each letter becomes three characters, "w-" and a line break, so 3000 letters would grow to
    // about 9000. The length must stay below the buffer size, which leaves a place for the final
    // zero.
    const std::string wrapped = WrapText(&height, font, words.c_str(), 1.5f * kCharWidth);
    EXPECT_LT(wrapped.size(), static_cast<size_t>(kWrapBufferSize));
    EXPECT_EQ(wrapped.substr(0, 8), "-\nw-\nw-\n");
}

TEST_F(MenuRenderTest, ListRowsShareHalfTheScreenAmongVisibleItems)
{
    MakeDrawn();
    struct Case {
        bool continueShown;
        float newGameY, quitY;
    };
    // Four rows 0.125 apart round the middle; five rows 0.1 apart from 0.3 to 0.7.
    const Case cases[] = {{false, 0.3125f, 0.6875f}, {true, 0.4f, 0.7f}};
    for (const Case& c : cases) {
        // A hidden item takes up no row. Without Continue Game, New Game is the first of four
        // rows, at 0.5 - 1.5 x 0.125 = 0.3125; with it, New Game is the second of five, at 0.3 +
        // 0.1 = 0.4.
        g_mainPage.SetItemHidden(MainItem_Continue, !c.continueShown);
        Draw();
        ASSERT_TRUE(Find("New Game")) << c.continueShown;
        EXPECT_NEAR(Find("New Game")->y, c.newGameY, 1e-5f);
        EXPECT_NEAR(Find("Quit")->y, c.quitY, 1e-5f);
        EXPECT_EQ(Find("Continue Game").has_value(), c.continueShown);
    }
    // A single visible row stands exactly in the middle.
    const MenuListLayout one = GetListLayout(g_cpuPlayersPage);
    EXPECT_EQ(one.visible, 1);
    EXPECT_FLOAT_EQ(one.firstRow, 0.5f);
}

// Collects the notes of a frame. The static pointer is there because the note callback captures
// nothing and needs some way to find the collector.
struct Noted {
    std::vector<std::string> lines;
    static Noted* current;
};
Noted* Noted::current = nullptr;

// The panel behind a list page reaches a label height past its first and last rows, and past the widest
// row on each side, as the notes of a captured frame tell.
TEST_F(MenuRenderTest, ListPanelsEncloseEveryRow)
{
    MakeDrawn();
    Noted noted;
    Noted::current = &noted;
    MenuDrawNotes notes;
    // Answering true asks for notes on every frame drawn while these callbacks are installed.
    notes.wanted = [] { return true; };
    notes.note = [](const char* line) { Noted::current->lines.push_back(line); };
    SetMenuDrawNotes(notes);
    MenuPage* pages[] = {&g_mainPage, &g_optionsPage, &g_rankingsPage, &g_newGamePage};
    for (MenuPage* page : pages) {
        Enter(*page);
        noted.lines.clear();
        Draw();
        float fx = 0, fy = 0, fw = 0, fh = 0;
        int frames = 0;
        // Adds one for every line that parses as a frame with four numbers. Exactly one is
        // required, so the position and size kept belong to the page's only panel.
        for (const std::string& line : noted.lines)
            frames += std::sscanf(line.c_str(), "frame %f %f %f %f", &fx, &fy, &fw, &fh) == 4;
        ASSERT_EQ(frames, 1) << page->title.CStr();
        for (int i = 0; i < page->itemCount; ++i) {
            if (page->IsItemHidden(i))
                continue;
            const std::string label = page->items[i].itemName.CStr();
            float x = 0, y = 0, w = 0, h = 0;
            bool found = false;
            for (const std::string& line : noted.lines) {
                char text[256] = {};
                unsigned colour = 0;
                // A text note holds position, size, a hexadecimal colour and then the text to the
                // end of the line, blanks included. The limit of 255 leaves room for the final
                // zero in the buffer of 256.
                if (std::sscanf(line.c_str(), "text %f %f %f %f %x %255[^\n]", &x, &y, &w, &h, &colour, text) == 6 &&
                    label == text) {
                    found = true;
                    break;
                }
            }
            ASSERT_TRUE(found) << label;
            // One percent less than a label height is accepted, since the numbers have been
            // through printed text and lost some digits.
            EXPECT_GE(y - fy, kLineHeight * 0.99f) << label << ": room above";
            EXPECT_GE(fy + fh - (y + h), kLineHeight * 0.99f) << label << ": room below";
            EXPECT_GE(x - fx, kLineHeight * 0.99f) << label << ": room on the left";
            EXPECT_GE(fx + fw - (x + w), kLineHeight * 0.99f) << label << ": room on the right";
        }
    }
    // The callbacks are taken out before the collector, a local object, goes out of scope; a later
    // frame would otherwise write through a dangling pointer.
    SetMenuDrawNotes(MenuDrawNotes());
    Noted::current = nullptr;
}

// An on/off item stores 0 for On and 1 for Off, the reverse of a truth value. The stored choice is
// lit even though another row is selected, while the label follows the selection.
TEST_F(MenuRenderTest, OnOffAndRangeItemsShowTheirValues)
{
    MakeDrawn();
    Enter(g_optionsPage);
    g_optionsPage.selected = OptionsItem_MusicVolume;
    for (int value : {0, 1}) {
        g_optionsPage.SetItemValue(OptionsItem_Rumble, value);
        g_optionsPage.SetItemValue(OptionsItem_MusicVolume, 7);
        Draw();
        ASSERT_TRUE(Find("On") && Find("Off"));
        EXPECT_EQ(Find("On")->colour, value == 0 ? kActive : kItem) << value;
        EXPECT_EQ(Find("Off")->colour, value == 1 ? kActive : kItem) << value;
        EXPECT_EQ(Find("Rumble")->colour, kItem);
        EXPECT_EQ(Find("Music Volume")->colour, kActive);
        ASSERT_TRUE(Find("7"));
        // The number of a range item is drawn on the same row as its label.
        EXPECT_EQ(Find("7")->y, Find("Music Volume")->y);
        EXPECT_TRUE(Find("<> Change")) << "the range item's change hint";
    }
}

// Labels start at 0.05, key names are centred on 0.5 and pad names end at 0.95, so a text's column
// can be told from its position and length.
TEST_F(MenuRenderTest, ConfigRowsShowBothBindings)
{
    MakeDrawn();
    Enter(g_configPage);
    Draw();
    ASSERT_TRUE(Find("Steer Left"));
    EXPECT_FLOAT_EQ(Find("Steer Left")->x, 0.05f);
    int keys = 0, greyPads = 0;
    for (const Printed& p : g_printed) {
        const float w = static_cast<float>(p.text.size()) * kCharWidth;
        if (std::fabs(p.x - (0.5f - w / 2.0f)) < 1e-5f)
            ++keys;
        if (std::fabs(p.x - (0.95f - w)) < 1e-5f && p.colour == 0xFF404040)
            ++greyPads;
    }
    // At least seven, because other centred texts, such as a title or hint, may match as well.
    EXPECT_GE(keys, 7) << "every row's key binding is centred";
    EXPECT_EQ(greyPads, 2) << "the steering rows' pad binding is grey";
}

// A row names the bindings of its own item, the one that selecting it rebinds, also below a hidden item;
// the steering items' pad bindings are the grey ones.
TEST_F(MenuRenderTest, ConfigRowsNameTheBindingsOfTheirOwnItem)
{
    MakeDrawn();
    // Each slot bound to an entry of its own, so every name tells its slot.
    for (int slot = 0; slot < Binding_Count; ++slot)
        fake().bindings[slot] = slot % 2 ? kFirstPadInputName + 3 + slot : slot + 1;
    const char* labels[ConfigItem_Count] = {"Steer Left",  "Steer Right", "Accelerate",    "Brake",
                                            "Reverse View", "Camera Mode", "Reset Vehicle"};
    // Each action's pad slot directly follows its key slot, which is why the pad name is read at
    // the key slot plus one.
    const int keySlots[ConfigItem_Count] = {Binding_KeySteerLeft,   Binding_KeySteerRight, Binding_KeyAccelerate,
                                            Binding_KeyBrake,       Binding_KeyReverseView, Binding_KeyCameraMode,
                                            Binding_KeyResetVehicle};
    Enter(g_configPage);
    // Hiding the first item moves every other item up one row. If bindings were taken by row
    // instead of by item, Steer Right would show the names of Steer Left.
    g_configPage.SetItemHidden(ConfigItem_SteerLeft, true);
    Draw();
    EXPECT_FALSE(Find("Steer Left"));
    for (int item = ConfigItem_SteerRight; item < ConfigItem_Count; ++item) {
        SCOPED_TRACE(labels[item]);
        const std::optional<Printed> label = Find(labels[item]);
        ASSERT_TRUE(label);
        const std::string key = Controls::GetName(fake().bindings[keySlots[item]]).CStr();
        const std::string pad = Controls::GetName(fake().bindings[keySlots[item] + 1]).CStr();
        const std::optional<Printed> keyName = Find(key), padName = Find(pad);
        ASSERT_TRUE(keyName && padName) << key << " / " << pad;
        EXPECT_FLOAT_EQ(keyName->y, label->y);
        EXPECT_FLOAT_EQ(padName->y, label->y);
        // Both steering items have a grey pad name, but with Steer Left hidden only Steer Right is
        // left to show it.
        EXPECT_EQ(padName->colour == 0xFF404040u, item == ConfigItem_SteerRight);
    }
    g_configPage.SetItemHidden(ConfigItem_SteerLeft, false);
}

TEST_F(MenuRenderTest, PopupBoxTitleAndBottomLine)
{
    MakeDrawn();
    Enter(g_optionsPage);

    // Only a title: the box keeps its least height and the title sits in the middle.
    g_keyPromptPage.title = "Press a key";
    // ShowPopup is called directly here, not through the helper, because the opening phase itself
    // is being checked.
    menu->ShowPopup(&g_keyPromptPage);
    Draw();
    EXPECT_FALSE(Find("Press a key")) << "no text while the box opens";
    EXPECT_TRUE(Find("Rumble")) << "the page under the popup is drawn";
    // Drawing the page beneath must leave the popup state and the state to return to as they were
    // before the frame.
    EXPECT_EQ(menu->GetState(), MenuState_PopUp);
    EXPECT_EQ(menu->m_prevState, MenuState_FrontEnd);
    menu->m_fOpenTimer = menu->m_fShownTimer = 0.0f;
    Draw();
    ASSERT_TRUE(Find("Press a key"));
    EXPECT_EQ(Find("Press a key")->x, lrFont::kCentre);
    EXPECT_EQ(Find("Press a key")->y, lrFont::kCentre);
    // The title alone needs less than the least height, so the box stays at a quarter of the
    // screen.
    EXPECT_FLOAT_EQ(GetPopupBox(g_keyPromptPage, kLineHeight, 0.0f, kLineHeight).height, 0.25f);

    // A yes/no line opens on "No".
    menu->ClosePopup();
    Popup(g_loadPage);
    Draw();
    ASSERT_TRUE(Find("Yes") && Find("No") && Find("Load game"));
    EXPECT_EQ(Find("No")->colour, kActive);
    EXPECT_EQ(Find("Yes")->colour, kItem);

    // Choices: choice i is lit when the selection is i - 1.
    menu->ClosePopup();
    Popup(g_initialCreatePage);
    // Selection 1 lights choice 2, "Continue without saving", and not "Create file", which is
    // choice 1.
    g_initialCreatePage.selected = 1;
    Draw();
    ASSERT_TRUE(Find("Create file") && Find("Continue without saving") && Find("Retry"));
    EXPECT_EQ(Find("Continue without saving")->colour, kActive);
    EXPECT_EQ(Find("Create file")->colour, kItem);
    EXPECT_LT(Find("Create file")->y, Find("Retry")->y);
}

// During a race the popup has no menu page to draw under it: only its own texts appear, and the
// race remains the state to return to.
TEST_F(MenuRenderTest, PopupOverARaceLeavesTheRaceViewUnderIt)
{
    MakeDrawn();
    menu->SetState(MenuState_Racing);
    Popup(g_cheatActivatedPage);
    Draw();
    EXPECT_FALSE(Find("New Game")) << "no page is drawn under it";
    EXPECT_TRUE(Find("Ok"));
    EXPECT_EQ(menu->GetState(), MenuState_PopUp);
    EXPECT_EQ(menu->m_prevState, MenuState_Racing);
}

// ShowDisconnected leaves a flag that the next drawn frame takes up, clearing it and ending the
// popup's timers, so the popup does not wait for its opening to run.
TEST_F(MenuRenderTest, DisconnectedPopupShowsAtOnce)
{
    MakeDrawn();
    menu->ShowDisconnected();
    ASSERT_TRUE(menu->m_bDisconnectedShown);
    Draw();
    EXPECT_FALSE(menu->m_bDisconnectedShown);
    EXPECT_FALSE(menu->PopupTimersRunning());
}

TEST_F(MenuRenderTest, PageFadeSwitchesOnceAtItsMidpoint)
{
    MakeDrawn();
    // Rendering moves the fade on by this frame time; no input frame is run here. Ten frames of
    // 0.05 s make up the 0.5 s.
    menu->m_fFrameTime = 0.05f;
    menu->GoToPage(&g_optionsPage);
    int frames = 0, switchedAt = -1;
    // The limit of 50 frames keeps a fade that never ends from hanging the test.
    while (menu->IsFading() && frames < 50) {
        Draw();
        ++frames;
        if (switchedAt < 0 && menu->m_pCurrentPage == &g_optionsPage)
            switchedAt = frames;
        if (switchedAt >= 0) {
            EXPECT_EQ(menu->m_pCurrentPage, &g_optionsPage);
        }
    }
    EXPECT_EQ(frames, 10) << "0.5 s of frames";
    // Five frames use up the first half, 0.25 s, and the sixth makes the switch. The stack grows
    // by one entry only, so the page is entered once.
    EXPECT_EQ(switchedAt, 6);
    EXPECT_EQ(menu->m_iStackTop, 1);
}

// While the carousel turns, neither the name nor any hint is shown. At rest a locked track keeps
// its name and the change hint but loses the select hint, since it cannot be chosen.
TEST_F(MenuRenderTest, CarouselHidesHintsWhileSpinningAndShowsLocks)
{
    MakeDrawn();
    menu->m_mode = GameMode_QuickRace;
    // The mode is set before the page is drawn because the expected lock on track 3 is that of a
    // quick race.
    Enter(g_trackPage);
    g_trackPage.selectText = "Pick";
    struct Case {
        int track;
        float spin;
        bool name, select, change;
    };
    const Case cases[] = {
        {0, 0.0f, true, true, true},
        {0, 45.0f, false, false, false},
        {3, 0.0f, true, false, true}, // locked: only the change hint
    };
    for (const Case& c : cases) {
        g_trackPage.selected = c.track;
        menu->m_fCarouselSpin = c.spin;
        Draw();
        const char* names[] = {"Dunes", "Quarry", "Forest", "Canyon"};
        EXPECT_EQ(Find(names[c.track]).has_value(), c.name) << c.track << " " << c.spin;
        EXPECT_EQ(Find("Pick").has_value(), c.select) << c.track << " " << c.spin;
        EXPECT_EQ(Find("<> Change").has_value(), c.change) << c.track << " " << c.spin;
    }
}

// The image narrows to nothing at 90 degrees and widens again as its neighbour. At 45 and 135 the
// scale is 0.5, and at exactly 90 the old entry still counts. A positive spin leads to the next
// entry and a negative one to the previous, wrapping from 3 to 0 and from 0 to 3.
TEST(MenuCarousel, ImagesFlipOverAtNinetyDegrees)
{
    struct Case {
        int entry;
        float spin;
        int shown;
        float scale;
    };
    const Case cases[] = {
        {1, 0.0f, 1, 1.0f},    {1, 45.0f, 1, 0.5f},   {1, 90.0f, 1, 0.0f},  {1, -90.0f, 1, 0.0f},
        {1, 135.0f, 2, 0.5f},  {1, -135.0f, 0, 0.5f}, {3, 180.0f, 0, 1.0f}, {0, -180.0f, 3, 1.0f},
        {4, 135.0f, -1, 0.5f}, // an entry outside the table has no neighbour
    };
    for (const Case& c : cases) {
        const MenuFlipImage flip = GetFlipImage(c.entry, c.spin, 4);
        EXPECT_EQ(flip.entry, c.shown) << c.entry << " " << c.spin;
        EXPECT_FLOAT_EQ(flip.scale, c.scale) << c.entry << " " << c.spin;
    }
}

// The same four rows are drawn on two pages. The standings light the row whose vehicle is the
// player's, here 2 for Cat, while the cup results give the first three rows colours of their own,
// whoever the player is.
TEST_F(MenuRenderTest, StandingsHighlightThePlayerAndCupResultsThePodium)
{
    MakeDrawn();
    menu->m_iVehicle = 2;
    menu->m_cupStandings.Clear();
    const char* names[] = {"Ann", "Bob", "Cat", "Dan"};
    for (int i = 0; i < 4; ++i) {
        Ranking row(i, 60.0f + static_cast<float>(i), -1);
        std::strcpy(row.m_szName, names[i]);
        menu->m_cupStandings.Append(row);
    }
    Enter(g_standingsPage);
    Draw();
    EXPECT_EQ(Find("Cat")->colour, kActive);
    EXPECT_EQ(Find("Ann")->colour, kItem);
    EXPECT_EQ(Find("Dan")->colour, kItem);

    Enter(g_cupResultsPage);
    Draw();
    EXPECT_EQ(Find("Ann")->colour, 0xFF00FF00u);
    EXPECT_EQ(Find("Bob")->colour, 0xFFFFFF00u);
    EXPECT_EQ(Find("Cat")->colour, 0xFFFF00FFu);
    EXPECT_EQ(Find("Dan")->colour, kItem);
    // Dan is row 3 with 60 + 3 seconds, shown as minutes, seconds and hundredths.
    EXPECT_TRUE(Find("01:03.00")) << "Dan's time";
}

// The tables' column headers stand as menu.ini gives them: "$$" is not turned into "$".
TEST_F(MenuRenderTest, TableHeadersAreDrawnWithoutMacros)
{
    MakeDrawn();
    const int headers[] = {MenuText_Position, MenuText_Name,       MenuText_Circuit,   MenuText_Points,
                           MenuText_Time,     MenuText_Ranking,    MenuText_TotalPoints, MenuText_TotalTime};
    // Every header becomes "$$" followed by its own number, so a text found in the frame tells
    // exactly which header it is.
    for (int text : headers)
        menu->m_texts[text] = lString("$$") + lString(std::to_string(text).c_str());
    menu->m_lastRace.Clear();
    menu->m_lastRace.Append(Ranking(0, 61.0f, -1));
    menu->m_cupStandings = menu->m_lastRace;
    const struct {
        MenuPage* page;
        GameMode mode;
        std::vector<int> shown;
    } cases[] = {
        {&g_resultsPage, GameMode_Tournament, {MenuText_Position, MenuText_Name, MenuText_Points, MenuText_Time}},
        {&g_resultsPage, GameMode_QuickRace, {MenuText_Name, MenuText_Time}},
        {&g_standingsPage, GameMode_Tournament, {MenuText_Ranking, MenuText_Name, MenuText_TotalPoints, MenuText_TotalTime}},
        {&g_tournamentRankingsPage, GameMode_Tournament, {MenuText_Circuit, MenuText_Ranking, MenuText_Time}},
        {&g_timeTrialRankingsPage, GameMode_TimeTrial, {MenuText_Ranking}},
    };
    for (const auto& c : cases) {
        // The mode has to be set before drawing: the results page is expected to show position and
        // points in a tournament, while for a quick race only name and time are looked for.
        menu->m_mode = c.mode;
        Enter(*c.page);
        c.page->selected = 0;
        Draw();
        for (int text : c.shown) {
            const std::string raw = "$$" + std::to_string(text);
            EXPECT_TRUE(Find(raw)) << c.page->title.CStr() << ": " << raw;
            // With macros expanded, "$$5" would be drawn as "$5", which is the raw text without
            // its first character.
            EXPECT_FALSE(Find(raw.substr(1))) << c.page->title.CStr() << ": expanded " << raw;
        }
    }
}

TEST_F(MenuRenderTest, WonPageCelebratesOnlyThePodium)
{
    MakeDrawn();
    int rendered = 0;
    // The callback captures nothing, so it reaches the local count through a static pointer that
    // is set anew on every run.
    static int* counter;
    counter = &rendered;
    // Copies the current services and replaces one entry, so the rest of the fake services keep
    // working.
    MenuServices services = GetMenuServices();
    services.renderConfetti = [](Confetti*) { ++*counter; };
    SetMenuServices(services);
    g_wonPage.title = "You won";
    menu->m_cupStandings.Clear();
    for (int i = 0; i < 4; ++i)
        menu->m_cupStandings.Append(Ranking(i, 60.0f, -1));
    Enter(g_wonPage);
    // The standings list the vehicles in order, so vehicle 1 came second and vehicle 3 fourth. The
    // first gets the title and two confetti draws, the second neither.
    for (int vehicle : {1, 3}) {
        menu->m_iVehicle = vehicle;
        rendered = 0;
        Draw();
        const bool podium = vehicle < 3;
        EXPECT_EQ(Find("You won").has_value(), podium) << vehicle;
        EXPECT_EQ(rendered, podium ? 2 : 0) << vehicle;
    }
}

TEST_F(MenuRenderTest, NameCursorBlinksWithThePulse)
{
    MakeDrawn();
    Enter(g_enterNamePage);
    menu->m_playerName = "AB";
    menu->m_iCursor = 2;
    for (float pulse : {255.0f, 0.4f, -255.0f, -100.0f}) {
        menu->m_fPulse = pulse;
        Draw();
        ASSERT_TRUE(Find("_"));
        EXPECT_EQ(Find("_")->colour, WithAlpha(0xFF0000, static_cast<int32_t>(std::fabs(pulse)))) << pulse;
        // The name is centred and drawn letter by letter: "AB" is 0.02 wide and starts at 0.49,
        // which puts B at 0.5 and the cursor at 0.51.
        EXPECT_NEAR(Find("_")->x, 0.5f + kCharWidth, 1e-5f) << "after the second of two letters";
        EXPECT_NEAR(Find("B")->x, 0.5f, 1e-5f);
    }
}

TEST_F(MenuRenderTest, CreditsStartAgainOnceTheLastLinePassed)
{
    MakeDrawn();
    Credits block;
    block.title = "Code";
    block.names.Append(lString("Someone"));
    menu->m_credits.Append(block);
    Enter(g_creditsPage);
    menu->m_fCreditsScroll = -0.2f; // the block ends at -0.2 + 0.2: still on screen
    Draw();
    // Drawing alone does not scroll the credits; it only restarts them when needed.
    EXPECT_FLOAT_EQ(menu->m_fCreditsScroll, -0.2f);
    EXPECT_NEAR(Find("Someone")->y, -0.08f, 1e-5f);
    // The block is 0.2 high, so its end is now at -0.21, above the screen. The scroll goes back to
    // 1.0, the lower edge, and the credits rise again.
    menu->m_fCreditsScroll = -0.41f;
    Draw();
    EXPECT_FLOAT_EQ(menu->m_fCreditsScroll, 1.0f);
}

TEST_F(MenuRenderTest, MenuFadesInOverTheLoadingScreen)
{
    MakeDrawn();
    // Half of the 0.5 s is left, so the alpha is 255 x 0.5 = 127 after cutting the fraction, and
    // it appears in the top byte of the text colours.
    menu->m_fFadeInTimer = 0.25f;
    Draw();
    EXPECT_EQ(menu->m_iFadeAlpha, 127);
    EXPECT_EQ(Find("New Game")->colour >> 24, 127u);
}

TEST_F(MenuRenderTest, ResourcesLoadOnceWithAnImagePerEntry)
{
    // The registration has to come before Make, which loads the resources while building the menu.
    // No resources are made by hand here, so the fixture's TearDown leaves them alone.
    RegisterMenuDrawing();
    Make();
    ASSERT_NE(menu->m_pResources, nullptr);
    EXPECT_EQ(menu->m_pResources->trackImages.Size(), 4);
    EXPECT_EQ(menu->m_pResources->vehicleImages.Size(), 4);
    EXPECT_NE(menu->m_pResources->lockModel, nullptr);
    EXPECT_EQ(compat::d3d9::PresentCount(lRender::GetDevice()), 10) << "a frame after each of the ten steps";
    // A second call must return early: its whole output is these two lines, no further frame is
    // presented and the images are not added again.
    const std::string second = CapturedOutput([&] { menu->LoadResources(); });
    EXPECT_EQ(second, "Menu::LoadResources\nMenu::LoadResources: Already loaded\n");
    EXPECT_EQ(compat::d3d9::PresentCount(lRender::GetDevice()), 10);
    EXPECT_EQ(menu->m_pResources->trackImages.Size(), 4);
}

} // namespace
} // namespace Kelvane_lib::test
