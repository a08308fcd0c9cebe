// The front end's frame: the fade-in over the loading screen, backdrops, the title bar and the help
// strip, the list pages with their items, the back hint and the page fade.
#include "menu/menu.h"

#include "menudraw.h"
#include "menupagedraw.h"
#include "menuresources.h"
#include "data/controls.h"
#include "data/loadingscreen.h"
#include "menu/menuservices.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrfont.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace Kelvane_lib {

namespace {

// Used both as the u span of a band and as the factor for its v span, so a tile takes the same
// fraction of the screen's width and height.
constexpr float kTileRepeat = 20.0f;

bool AnyActive(std::initializer_list<const MenuPage*> pages)
{
    for (const MenuPage* p : pages)
        if (p->active)
            return true;
    return false;
}

bool OverRace(MenuState s)
{
    return s == MenuState_Paused || s == MenuState_TimeTrialRetry || s == MenuState_QuitConfirm ||
           s == MenuState_QuitRace;
}

// The pages are tested before the state, so a results page that is active while the state counts
// as over the race still gets its own screen. Only the plain backdrop takes its tint from colours;
// the other three use fixed colours and do not follow m_iFadeAlpha.
void DrawBackdrop(const MenuCanvas& canvas, const MenuColours& colours)
{
    const Menu& m = canvas.menu;
    if (AnyActive({&g_resultsPage, &g_standingsPage, &g_cupResultsPage, &g_wonPage, &g_unlockedPage}))
        lrDrawHelp::DrawSprite(lrDraw_Flush, canvas.Screen(MenuScreen_Win), 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF);
    else if (g_completePage.active)
        lrDrawHelp::DrawSprite(lrDraw_Flush, canvas.Screen(MenuScreen_Complete), 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF);
    else if (OverRace(m.m_state))
        lrDrawHelp::DrawRect(0, 0.0f, 0.0f, 1.0f, 1.0f, 0xA0000000);
    else
        lrDrawHelp::DrawSprite(lrDraw_Flush, canvas.Screen(MenuScreen_Backdrop), 0.0f, 0.0f, 1.0f, 1.0f, colours.white);
}

// The tiled band over a bar: u from uLeft to uRight across, the tile repeating every 1 / 20 of the screen.
void DrawTiles(const MenuCanvas& canvas, float top, float bottom, float uLeft, float uRight, uint32_t topColour,
               uint32_t bottomColour)
{
    // The v span grows with the band's height, so tiles keep their size when the text makes a bar
    // taller: a band from 0 to 0.15 gives v = 3, three rows of tiles.
    const float v = kTileRepeat * (bottom - top);
    lrDrawHelp::DrawQuad(lrDraw_Wrap | lrDraw_Flush, canvas.Screen(MenuScreen_AnimTile), 0.0f, top, 1.0f, top, 0.0f,
                         bottom, 1.0f, bottom, uLeft, 0.0f, uRight, 0.0f, uLeft, v, uRight, v, topColour, topColour,
                         bottomColour, bottomColour);
}

// The bar is as tall as the expanded title plus 0.1, so the font scale has to be set before the
// measuring. It fades from half black at the top edge to nothing at its lower edge.
void DrawTitleBar(const MenuCanvas& canvas)
{
    Menu& m = canvas.menu;
    canvas.Use(m.m_fTitleFontScale, 0xFFFFFFFF);
    float tw, th;
    canvas.Extent(m.ExpandText(m.m_pCurrentPage->title.CStr()), &tw, &th);
    const float hb = th + 0.1f;
    DrawGradientRect(MenuTexture(), 0.0f, 0.0f, 1.0f, hb, 0x80000000, 0x00000000);
    const float p = m.m_fBackdropScroll;
    // At screen position x the tile coordinate is 20x - p, so the pattern moves right as
    // m_fBackdropScroll grows.
    DrawTiles(canvas, 0.0f, hb, -p, kTileRepeat - p, 0x11FFFFFF, 0x00FFFFFF);
}

// The strip's height comes from the page's back text, although that text is drawn later by
// DrawBackHint, and not on every page. With a text 0.04 high the strip starts at 0.95 - 0.04 -
// 0.06 = 0.85 and runs down to 1.
void DrawHelpStrip(const MenuCanvas& canvas)
{
    Menu& m = canvas.menu;
    canvas.Use(m.m_fHelpFontScale, 0xFFFFFFFF);
    float bw, bh;
    canvas.Extent(m.ExpandText(m.m_pCurrentPage->backText.CStr()), &bw, &bh);
    const float ys = 0.95f - bh - 0.06f;
    DrawGradientRect(MenuTexture(), 0.0f, ys, 1.0f, 1.0f - ys, 0x00000000, 0x80000000);
    const float p = m.m_fBackdropScroll;
    // The u ends are swapped against the title bar, so this band moves left while the upper one
    // moves right. The colours are swapped too, which puts the stronger edge at the bottom of the
    // screen.
    DrawTiles(canvas, ys, 1.0f, kTileRepeat - p, -p, 0x00FFFFFF, 0x11FFFFFF);
}

bool ShowsTitle(Menu& m)
{
    if (m.IsMainPageCurrent())
        return false;
    if (!g_wonPage.active)
        return true;
    // Rows count from 0, so on the won page the title appears for rows 0 to 2 and is left out from
    // row 3 on. DrawWon uses the same limit for the confetti, and the two should change together.
    const int row = m.FindPlayerStanding();
    return row < 3;
}

void DrawPageTitle(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    canvas.Use(m.m_fTitleFontScale, colours.text);
    float height;
    const char* title = WrapText(&height, canvas.SharedFont(),
                                 m.ExpandText(m.m_pCurrentPage->title.CStr()), 0.8f);
    canvas.Print(lrFont::kCentre, 0.05f, title);
}

// The listed pages get no back hint, and on the others it stays away while the carousel turns. The
// strip behind it is drawn in either case.
void DrawBackHint(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    if (AnyActive({&g_quitGameConfirmPage, &g_retryPage, &g_resultsPage, &g_standingsPage, &g_cupResultsPage,
                   &g_wonPage, &g_unlockedPage, &g_completePage, &g_creditsPage, &g_mainPage}) ||
        m.m_fCarouselSpin != 0.0f)
        return;
    canvas.Use(m.m_fHelpFontScale, colours.text);
    const char* back = m.ExpandText(m.m_pCurrentPage->backText.CStr());
    float bw, bh;
    canvas.Extent(back, &bw, &bh);
    canvas.Print(m.m_fButtonIconWidth + 0.05f, 0.95f - bh, back);
    // Centres the icon on the text line. With a text 0.04 high and an icon 0.06 high, the text
    // spans 0.91 to 0.95, its middle is 0.93 and the icon's top is 0.90.
    DrawBackIcon(canvas, 0.05f, 0.95f - bh / 2.0f - m.m_fButtonIconHeight / 2.0f, 0xFFFFFFFF);
}

// Each of red, green and blue from a to b by t, truncated, with the alpha on top.
uint32_t Blend(uint32_t a, uint32_t b, float t, int32_t alpha)
{
    // The alpha bytes of a and b are dropped. t has to stay within 0 to 1, because the mask cuts a
    // channel to eight bits and does not clamp it. A channel going from 100 to 200 at t = 0.25
    // gives 125.
    uint32_t rgb = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        rgb |= (static_cast<uint32_t>(ca + (cb - ca) * t) & 0xFF) << shift;
    }
    return WithAlpha(rgb, alpha);
}

// Indexed by ConfigItem, so the order here has to follow that enum. DrawListItem reads slot + 1
// for the right-hand column, which means each slot listed here must be directly followed by its
// pad counterpart.
constexpr int32_t kConfigKeySlots[ConfigItem_Count] = {Binding_KeySteerLeft,   Binding_KeySteerRight,
                                                       Binding_KeyAccelerate,  Binding_KeyBrake,
                                                       Binding_KeyReverseView, Binding_KeyCameraMode,
                                                       Binding_KeyResetVehicle};

// The getBinding service is optional; without it the page shows the default bindings.
int32_t BindingOf(int slot)
{
    const MenuServices& services = GetMenuServices();
    return services.getBinding ? services.getBinding(slot) : GetDefaultBinding(slot);
}

// One visible row for the length of one loop pass in DrawListPage. The item is only referred to,
// and lw and lh are the label's size at the menu font scale, so they are valid for drawing at that
// scale alone.
struct ListRow {
    const MenuItem& item;
    ExpandedText label;
    float lw, lh;
};

void DrawListItem(const MenuCanvas& canvas, const MenuColours& colours, const ListRow& row, int index, float y,
                  float onw, float offw)
{
    Menu& m = canvas.menu;
    const MenuPage& page = *m.m_pCurrentPage;
    const bool selected = index == page.selected;
    const bool config = &page == &g_configPage;
    if (selected) {
        canvas.Use(m.m_fHelpFontScale, colours.text);
        float m1, m2, m3, h;
        canvas.Extent(ExpandedText(m, page.selectText), &m1, &h);
        canvas.Extent(m.ExpandText(m.m_texts[MenuText_Change].CStr()), &m2, &h);
        canvas.Extent(m.ExpandText(page.backText.CStr()), &m3, &h);
        // The description is centred, so the room for the widest hint and its icon is taken off
        // both sides. With widest = 0.1 and an icon 0.04 wide, 1 - (2 * 0.14 + 0.04) leaves 0.68
        // to wrap in. Printing at 0.95 - dh makes longer descriptions grow upwards.
        const float widest = std::max({m1, m2, m3});
        float dh;
        const char* description = WrapText(&dh, canvas.SharedFont(), m.ExpandText(row.item.itemDescription.CStr()),
                                           1.0f - (2.0f * (widest + m.m_fButtonIconWidth) + 0.04f));
        canvas.Print(lrFont::kCentre, 0.95f - dh, description);
    }
    uint32_t colour = colours.item;
    // t runs from 0 to 1 as the slide timer counts down: with d = 0.2 and 0.15 left, t = 0.25. The
    // test on d keeps a zero duration out of the division. The newly selected row blends towards
    // the active colour while the row at m_iSlideFrom blends back.
    const float d = m.m_fSlideDuration;
    const bool sliding = m.m_fSlideTimer > 0.0f && d > 0.0f;
    const float t = sliding ? (d - m.m_fSlideTimer) / d : 1.0f;
    if (selected)
        colour = sliding ? Blend(colours.item, colours.active, t, m.m_iFadeAlpha) : colours.active;
    else if (sliding && index == m.m_iSlideFrom)
        colour = Blend(colours.active, colours.item, t, m.m_iFadeAlpha);

    canvas.Use(m.m_fMenuFontScale, colour);
    const float lw = row.lw;
    switch (row.item.type) {
    case MenuItem_OnOff: {
        // Label, On and Off are centred as a group. With lw = 0.2, onw = 0.04 and offw = 0.05 the
        // label spans 0.31 to 0.51, On starts at 0.56 and Off at 0.64.
        canvas.Print(0.5f - lw / 2.0f - onw - offw, y, row.label);
        // The value is the index of the chosen word, not a truth value: 0 highlights On and 1
        // highlights Off.
        canvas.Use(m.m_fMenuFontScale, row.item.value == 0 ? colours.active : colours.item);
        canvas.Print(0.5f + lw / 2.0f - onw, y, m.ExpandText(m.m_texts[MenuText_On].CStr()));
        canvas.Use(m.m_fMenuFontScale, row.item.value == 1 ? colours.active : colours.item);
        canvas.Print(0.5f + lw / 2.0f + onw, y, m.ExpandText(m.m_texts[MenuText_Off].CStr()));
        if (selected)
            DrawChangeHint(canvas, colours, false);
        break;
    }
    case MenuItem_Range: {
        char value[16];
        std::snprintf(value, sizeof value, "%i", row.item.value);
        float vw, vh;
        canvas.Extent(value, &vw, &vh);
        // Leaves a gap as wide as the value between label and value and centres the whole, lw + 2
        // * vw wide. DrawListPage reckons the row's width by the same sum.
        canvas.Print(0.5f - lw / 2.0f - vw, y, row.label);
        canvas.Print(0.5f + lw / 2.0f, y, value);
        if (selected) {
            const bool cpu = &page == &g_cpuPlayersPage;
            if (cpu)
                DrawSelectHint(canvas, colours);
            // The last argument is true when the select hint is drawn as well, and false when the
            // change hint stands alone.
            DrawChangeHint(canvas, colours, cpu);
        }
        break;
    }
    case MenuItem_Action: {
        // On the config page the label moves to the left margin to make room for two columns: the
        // key centred on 0.5 and the pad control ending at 0.95.
        canvas.Print(config ? 0.05f : 0.5f - lw / 2.0f, y, row.label);
        // By the item, as rebinding goes: with an item hidden the rows below it show their own controls.
        if (config && index < ConfigItem_Count) {
            // The test on index above keeps items past the last binding out of the table; they
            // show only their label.
            const int32_t slot = kConfigKeySlots[index];
            float w, h;
            const lString key = Controls::GetName(BindingOf(slot));
            canvas.Extent(key.CStr(), &w, &h);
            canvas.Print(0.5f - w / 2.0f, y, key.CStr());
            const lString pad = Controls::GetName(BindingOf(slot + 1));
            canvas.Extent(pad.CStr(), &w, &h);
            // The pad controls for steering are drawn in dark grey whether or not the row is
            // selected.
            const bool steering = index == ConfigItem_SteerLeft || index == ConfigItem_SteerRight;
            canvas.Use(m.m_fMenuFontScale, steering ? WithAlpha(0x404040, m.m_iFadeAlpha) : colour);
            canvas.Print(0.95f - w, y, pad.CStr(), steering);
        }
        if (selected)
            DrawSelectHint(canvas, colours);
        break;
    }
    default: break; // no list page has items of the other types
    }
}

// Goes over the items twice. The first pass finds the widest and tallest row, the panel is sized
// from that and drawn, and the second pass prints the rows on top of it.
void DrawListPage(const MenuCanvas& canvas, const MenuColours& colours)
{
    Menu& m = canvas.menu;
    const MenuPage& page = *m.m_pCurrentPage;
    const MenuListLayout layout = GetListLayout(page);
    if (layout.visible == 0 || !page.HasItems())
        return;
    canvas.Use(m.m_fMenuFontScale, colours.item);
    float onw, offw, h;
    canvas.Extent(m.ExpandText(m.m_texts[MenuText_On].CStr()), &onw, &h);
    canvas.Extent(m.ExpandText(m.m_texts[MenuText_Off].CStr()), &offw, &h);

    float mw = 0.0f, mh = 0.0f;
    for (int i = 0; i < page.itemCount; ++i) {
        if (page.IsItemHidden(i))
            continue;
        const MenuItem& item = page.items[i];
        float lw, lh;
        canvas.Extent(m.ExpandText(item.itemName.CStr()), &lw, &lh);
        float rowWidth = lw;
        if (item.type == MenuItem_OnOff) {
            rowWidth = lw + offw + onw + 0.3f;
        } else if (item.type == MenuItem_Range) {
            // Measured with the item's maximum rather than its present value, so the panel keeps
            // its width while the player changes the number.
            char most[16];
            std::snprintf(most, sizeof most, "%i", item.max);
            float vw, vh;
            canvas.Extent(most, &vw, &vh);
            rowWidth = lw + 2.0f * vw;
        }
        mw = std::max(mw, rowWidth);
        mh = std::max(mh, lh);
    }
    const MenuRect panel = GetListPanel(layout, mw, mh, &page == &g_configPage);
    // The panel fades in with the menu but stops at 128: a fade alpha of 100 is used as it is, 200
    // becomes 128.
    DrawSelectionPanel(canvas.Screen(MenuScreen_SelectionBox), true, panel.x, panel.y, panel.width, panel.height,
                       WithAlpha(0x00FFFFFF, std::min(m.m_iFadeAlpha, 128)));

    // i names the item and visibleRow its place on screen. If item 1 is hidden, item 2 is still
    // passed as index 2, which the selection and the bindings need, but is drawn one spacing below
    // the first row.
    int visibleRow = 0;
    for (int i = 0; i < page.itemCount; ++i) {
        if (page.IsItemHidden(i))
            continue;
        ListRow row{page.items[i], ExpandedText(m, page.items[i].itemName), 0.0f, 0.0f};
        canvas.Use(m.m_fMenuFontScale, colours.item);
        // Measured before DrawListItem, which changes the font scale for the description.
        canvas.Extent(row.label, &row.lw, &row.lh);
        DrawListItem(canvas, colours, row, i, layout.firstRow + static_cast<float>(visibleRow) * layout.spacing, onw,
                     offw);
        ++visibleRow;
    }
}

// Draws from back to front. The title and the back hint come after the page body because a locked
// carousel entry darkens the full screen, and they would be dimmed with it. The transition comes
// last, over everything else.
void DrawFrontEnd(Menu& m, const MenuColours& colours)
{
    const MenuCanvas canvas(m);
    DrawBackdrop(canvas, colours);
    if (!m.IsMainPageCurrent())
        DrawTitleBar(canvas);
    DrawHelpStrip(canvas);
    switch (m.m_pCurrentPage->kind) {
    case MenuPage_List: DrawListPage(canvas, colours); break;
    case MenuPage_Carousel: DrawCarouselPage(canvas, colours); break;
    case MenuPage_Display: DrawDisplayPage(canvas, colours); break;
    default: break;
    }
    if (ShowsTitle(m))
        DrawPageTitle(canvas, colours);
    DrawBackHint(canvas, colours);
    m.DrawPageTransition();
}

} // namespace

void Menu::Render()
{
    if (m_fFadeInTimer > 0.0f) {
        LoadingScreen::Render(false);
        // Rises as the timer runs down: with a duration of 0.5 and 0.1 left, 0.4 * 255 / 0.5 =
        // 204. The timer must not exceed the duration, or the alpha turns negative. The value has
        // to be set before MenuColours is built from it.
        m_iFadeAlpha = static_cast<int32_t>((m_fFadeInDuration - m_fFadeInTimer) * 255.0f / m_fFadeInDuration);
    } else {
        // The last fade-in frame falls short of 255; once it is over the menu is opaque.
        m_iFadeAlpha = 255;
    }
    // Without a page there is nothing to take colours from, but a running fade-in has already
    // drawn the loading screen.
    if (!m_pCurrentPage)
        return;
    const MenuColours colours(*m_pCurrentPage, m_iFadeAlpha);
    switch (m_state) {
    case MenuState_FrontEnd:
    case MenuState_Paused:
    case MenuState_TimeTrialRetry:
    case MenuState_QuitConfirm:
    case MenuState_QuitRace: DrawFrontEnd(*this, colours); break;
    case MenuState_PopUp: DrawPopupFrame(*this); break;
    default: break;
    }
}

} // namespace Kelvane_lib
