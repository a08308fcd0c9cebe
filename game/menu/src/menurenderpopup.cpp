// The popup frame: the page under the popup, the dimmed screen, the box that grows out of the centre and
// shrinks back, and the popup's title, message and bottom line.
#include "menu/menu.h"

#include "menudraw.h"
#include "menupagedraw.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrfont.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace Kelvane_lib {

namespace {

// A running timer's share of its duration, or -1 when it does not run.
float Running(float timer, float duration) { return timer > 0.0f && duration > 0.0f ? timer / duration : -1.0f; }

// Both wrapped texts are copied in here, so the second WrapText call cannot change the first
// result, whatever buffer it returns.
struct PopupText {
    char title[kWrapBufferSize];
    char message[kWrapBufferSize];
    float titleHeight = 0.0f;
    float messageHeight = 0.0f;
};

// Item 0 of a popup is its message, so its name is wrapped like a title. A popup without items
// gets an empty message, and snprintf cuts an overlong text but still terminates it.
void WrapPopupText(const MenuCanvas& canvas, const MenuPage& popup, PopupText& out)
{
    Menu& m = canvas.menu;
    std::snprintf(out.title, sizeof out.title, "%s",
                  WrapText(&out.titleHeight, canvas.SharedFont(), m.ExpandText(popup.title.CStr()), 0.8f));
    out.message[0] = '\0';
    if (popup.HasItems())
        std::snprintf(out.message, sizeof out.message, "%s",
                      WrapText(&out.messageHeight, canvas.SharedFont(), m.ExpandText(popup.items[0].itemName.CStr()),
                               0.8f));
}

// Draws a popup with two or more items. Item 0 is the message, so the choices are items 1 to count
// - 1, while popup.selected counts from the first choice: selected 0 highlights item 1.
void DrawChoices(const MenuCanvas& canvas, const MenuColours& colours, const MenuPage& popup, float bottom,
                 int32_t alpha)
{
    Menu& m = canvas.menu;
    const int count = popup.itemCount;
    // Outlives the loop: the select line below is centred on the value left by the last label.
    float yc = bottom;
    for (int i = 1; i < count; ++i) {
        const ExpandedText label(m, popup.items[i].itemName);
        float w, h;
        canvas.Extent(label, &w, &h);
        yc = bottom - std::max(h, m.m_fButtonIconHeight) / 2.0f;
        canvas.Use(m.m_fPopupFontScale, popup.selected == i - 1 ? colours.active : colours.item);
        // Stacks the choices upwards from the select line. With three items, item 1 is centred two
        // text heights above yc and item 2 one height above it.
        canvas.Print(0.5f - w / 2.0f, yc - static_cast<float>(count - i) * h - h / 2.0f, label);
    }
    const char* select = m.ExpandText(m.m_texts[MenuText_Select].CStr());
    float sw, sh;
    canvas.Extent(select, &sw, &sh);
    canvas.Use(m.m_fPopupFontScale, colours.active);
    // Right-aligned: the text ends at 0.9 whatever its width, and the icon goes one icon width to
    // its left.
    canvas.Print(0.9f - sw, yc - sh / 2.0f, select);
    DrawSelectIcon(canvas, 0.9f - sw - m.m_fButtonIconWidth, yc - m.m_fButtonIconHeight / 2.0f,
                   WithAlpha(0x00FFFFFF, alpha));
}

void DrawOk(const MenuCanvas& canvas, const MenuColours& colours, float bottom, int32_t alpha)
{
    Menu& m = canvas.menu;
    const char* ok = m.ExpandText(m.m_texts[MenuText_Ok].CStr());
    float ow, oh;
    canvas.Extent(ok, &ow, &oh);
    // Half of the taller of text and icon above the bottom, so neither reaches below the box's
    // bottom line and both share one centre.
    const float yc = bottom - std::max(oh, m.m_fButtonIconHeight) / 2.0f;
    DrawSelectIcon(canvas, 0.5f - m.m_fButtonIconWidth, yc - m.m_fButtonIconHeight / 2.0f, WithAlpha(0x00FFFFFF, alpha));
    canvas.Use(m.m_fPopupFontScale, colours.item);
    canvas.Print(0.5f, yc - oh / 2.0f, ok);
}

// The select text comes from the page under the popup, not from the popup itself. The answer is
// item 0's value, where 1 means No.
void DrawYesNo(const MenuCanvas& canvas, const MenuColours& colours, const MenuPage& popup, float bottom, int32_t alpha)
{
    Menu& m = canvas.menu;
    const ExpandedText select(m, m.m_pCurrentPage->selectText);
    float sw, sh;
    canvas.Extent(select, &sw, &sh);
    const float yc = bottom - std::max(m.m_fButtonIconHeight, sh) / 2.0f;
    const bool no = popup.items[0].value == 1;
    for (const bool yes : {true, false}) {
        const char* text = m.ExpandText(m.m_texts[yes ? MenuText_Yes : MenuText_No].CStr());
        float w, h;
        canvas.Extent(text, &w, &h);
        // Exactly one of the two words is highlighted: with value 1, `no` is true, so Yes compares
        // equal and stays plain while No differs and becomes active.
        canvas.Use(m.m_fPopupFontScale, yes != no ? colours.active : colours.item);
        // Yes ends at 0.45 and No starts at 0.55, so the gap stays centred for words of different
        // length.
        canvas.Print(yes ? 0.5f - w - 0.05f : 0.55f, yc - sh - h, text);
    }
    canvas.Use(m.m_fPopupFontScale, colours.text);
    // Icon and text are centred as one unit. With a text 0.2 wide and an icon 0.04 wide, the icon
    // starts at 0.38 and the text runs from 0.42 to 0.62.
    DrawSelectIcon(canvas, 0.5f - sw / 2.0f - m.m_fButtonIconWidth / 2.0f, yc - m.m_fButtonIconHeight / 2.0f,
                   WithAlpha(0x00FFFFFF, alpha));
    canvas.Print(0.5f - sw / 2.0f + m.m_fButtonIconWidth / 2.0f, yc - sh / 2.0f, select);
}

} // namespace

void DrawPopupFrame(Menu& m)
{
    // The disconnected popup appears at once: the first frame that finds a timer running clears
    // all four and drops the flag, so later popups animate normally.
    if (m.m_bDisconnectedShown &&
        (m.m_fOpenTimer > 0.0f || m.m_fCloseTimer > 0.0f || m.m_fShownTimer > 0.0f || m.m_fAnswerDelay > 0.0f)) {
        m.m_fOpenTimer = m.m_fCloseTimer = m.m_fShownTimer = m.m_fAnswerDelay = 0.0f;
        m.m_bDisconnectedShown = false;
    }
    // Draws what lies under the popup by switching to that state for one Render call. The two
    // SetState calls swap m_state and m_prevState and swap them back, so both end as they were. A
    // popup state underneath is left out because it would lead back into this function.
    if (m.m_prevState != MenuState_Racing && m.m_prevState != MenuState_PopUp) {
        m.SetState(m.m_prevState);
        m.Render();
        m.SetState(MenuState_PopUp);
    }
    if (g_startupLoadPage.active || g_saveFlowPage.active || !m.m_pCurrentPopup)
        return;
    const MenuPage& popup = *m.m_pCurrentPopup;
    const MenuCanvas canvas(m);
    canvas.Use(m.m_fPopupFontScale, 0xFFFFFFFF);
    const float lh = canvas.font ? canvas.font->GetCharHeight('\n') : 0.0f;
    static PopupText text; // two wrap buffers: too large for the stack of a nested frame
    WrapPopupText(canvas, popup, text);
    const MenuPopupBox box = GetPopupBox(popup, text.titleHeight, text.messageHeight, lh);

    const float open = Running(m.m_fOpenTimer, m.m_fOpenDuration);
    const float close = Running(m.m_fCloseTimer, m.m_fCloseDuration);
    // How far the popup is open, from 0 to 1. An open timer with a quarter left gives 0.75, a
    // close timer with a quarter left gives 0.25, and with neither running it is 1.
    const float f = open >= 0.0f ? 1.0f - open : close >= 0.0f ? close : 1.0f;
    lrDrawHelp::DrawRect(0, 0.0f, 0.0f, 1.0f, 1.0f, WithAlpha(0, static_cast<int32_t>(136.0f * f)));

    float x = 0.08f, y = box.top - 0.02f, width = 0.84f, height = box.height + 0.04f;
    // The opposite of f: 0 for the full box, 1 for a box shrunk to the screen centre.
    const float k = open >= 0.0f ? open : close >= 0.0f ? 1.0f - close : 0.0f;
    if (k > 0.0f) {
        // Position and size change together so the box stays centred across: at k = 0.5, x is 0.29
        // and the width 0.42, which is still centred on 0.5.
        x = 0.08f + 0.42f * k;
        y = y + (0.5f - y) * k;
        width *= 1.0f - k;
        height *= 1.0f - k;
    }
    lrDrawHelp::DrawSprite(lrDraw_Flush, canvas.Screen(MenuScreen_PopupBackdrop), x, y, width, height, 0xCCFFFFFF);
    // The texts wait for a box of full size. The test is for exactly zero, so a timer must end on
    // 0 and not below it.
    if (m.m_fOpenTimer != 0.0f || m.m_fCloseTimer != 0.0f)
        return;

    const float shown = Running(m.m_fShownTimer, m.m_fShownDuration);
    const float answer = Running(m.m_fAnswerDelay, m.m_fAnswerDuration);
    // Texts fade in while the shown timer runs and out while the answer delay runs. With a quarter
    // of the shown time left alpha is 191; with half of the answer delay left it is 127.
    const int32_t alpha = static_cast<int32_t>(shown >= 0.0f ? (1.0f - shown) * 255.0f : answer >= 0.0f ? 255.0f * answer : 255.0f);
    const MenuColours colours(*m.m_pCurrentPage, alpha);
    canvas.Use(m.m_fPopupFontScale, colours.text);
    if (!popup.HasItems()) {
        canvas.Print(lrFont::kCentre, lrFont::kCentre, text.title);
        return;
    }
    canvas.Print(lrFont::kCentre, box.top, text.title);
    canvas.Print(lrFont::kCentre, box.top + text.titleHeight + lh, text.message);
    // The item count decides before the type, so item 0's type matters only when it is the sole
    // item. A single item of another type gets no bottom line.
    if (popup.itemCount >= 2)
        DrawChoices(canvas, colours, popup, box.bottom, alpha);
    else if (popup.items[0].type == MenuItem_Action)
        DrawOk(canvas, colours, box.bottom, alpha);
    else if (popup.items[0].type == MenuItem_YesNo)
        DrawYesNo(canvas, colours, popup, box.bottom, alpha);
}

} // namespace Kelvane_lib
