/*
 * Draws the recurring pieces of the menu and computes the layouts they use. A MenuCanvas is built
 * from the menu for drawing and hands out the font and textures, or empty ones while no resources
 * exist. Callers set scale and colour with Use, then measure, then print. Text printed through
 * PrintMenuText and panels can be reported to a probe or a note callback on the way. The layout
 * functions are pure arithmetic on screen fractions and draw nothing.
 */
#include "menudraw.h"

#include "menuresources.h"
#include "data/racetime.h"
#include "menu/menu.h"
#include "menu/menudrawservices.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrfont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kelvane_lib {

namespace {

// The one buffer behind every WrapText result, overwritten by each call.
char g_wrapped[kWrapBufferSize];
// Room for the longest step of the wrap: a "-", a newline and the character.
constexpr int32_t kWrapStep = 3;

MenuTextProbe g_textProbe = nullptr;
MenuDrawNotes g_notes;

// The callbacks are tested before wanted is called, since both are null until SetMenuDrawNotes
// sets them. The question is put again for each item drawn, so noting can start and stop at any
// time.
bool Noting() { return g_notes.wanted && g_notes.note && g_notes.wanted(); }

// Where an aligned text lands: the codes place its extent on the screen, 5 pixels from an edge taken as 0.
float Placed(float p, float size)
{
    // The codes are special values of the position and are compared exactly. For a text 0.2 wide
    // the far edge gives 0.8 and the centre 0.4; other values are already positions.
    if (p == lrFont::kNearEdge)
        return 0.0f;
    if (p == lrFont::kFarEdge)
        return 1.0f - size;
    if (p == lrFont::kCentre)
        return (1.0f - size) / 2.0f;
    return p;
}

// Writes one line: the kind, the placed position, the extent, the colour and then the text. The
// position is resolved first, so a reader of the notes never meets an alignment code.
void NoteText(const lrFont& font, float x, float y, const char* text, bool inactive)
{
    float w, h;
    font.GetTextExtent(w, h, "%s", text);
    char line[Menu::kExpandSize + 96];
    const int at = std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f %.4f %08X ", inactive ? "inactive" : "text",
                                 double(Placed(x, w)), double(Placed(y, h)), double(w), double(h),
                                 static_cast<unsigned>(font.m_uColour));
    if (at < 0)
        return;
    size_t n = size_t(at);
    // A wrapped text holds newlines, which become blanks so that the note stays on one line. The
    // bound keeps one place for the terminator, and a longer text is cut.
    for (const char* p = text; *p && n + 1 < sizeof line; ++p)
        line[n++] = *p == '\n' ? ' ' : *p;
    line[n] = '\0';
    g_notes.note(line);
}

// Lets the canvas return a reference even when there are no resources to refer to.
const MenuTexture& NoTexture()
{
    static const MenuTexture none;
    return none;
}

} // namespace

void SetMenuTextProbe(MenuTextProbe probe) { g_textProbe = probe; }

void SetMenuDrawNotes(const MenuDrawNotes& notes) { g_notes = notes; }

void PrintMenuText(const lrFont* font, float x, float y, const char* text, bool inactive)
{
    if (!font || !text)
        return;
    // Probe and note come before the font's Print and see the same text and position that it gets.
    if (g_textProbe)
        g_textProbe(x, y, font->m_uColour, font->GetScale(), text);
    if (Noting())
        NoteText(*font, x, y, text, inactive);
    font->Print(x, y, "%s", text);
}

void DrawSelectionPanel(const MenuTexture& texture, bool frame, float x, float y, float width, float height,
                        uint32_t colour)
{
    if (Noting()) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f %.4f", frame ? "frame" : "box", double(x), double(y),
                      double(width), double(height));
        g_notes.note(line);
    }
    lrDrawHelp::DrawSprite(lrDraw_Flush, texture, x, y, width, height, colour);
}

// Copies the text in one pass, remembering where the last blank of the line went and how wide the
// word after it is. With characters of width 1 and a width of 6, 5 remain after the "-" is set
// aside. In "ab cdef" the e no longer fits, so the blank turns into a newline and the output is
// "ab\ncdef".
const char* WrapText(float* height, lSharedPtr<lrFont> font, const char* text, float width)
{
    *height = 0.0f;
    g_wrapped[0] = '\0';
    const lrFont* f = font.Get();
    if (!f || !text)
        return g_wrapped;
    // Room for a "-" is kept on every line, so the one added where a word is cut still fits.
    width -= f->GetCharWidth('-');
    if (width < 0.0f)
        return g_wrapped;
    // The first line is counted at once, so an empty text is one line high.
    const float line = f->GetCharHeight('\n');
    *height += line;
    int32_t out = 0;
    int32_t blank = -1; // where the last blank of this line went in the output
    float lineWidth = 0.0f, wordWidth = 0.0f;
    // A text that grows past the buffer is cut there.
    for (const char* p = text; *p && out + kWrapStep < kWrapBufferSize;) {
        const char c = *p;
        if (c == '\n') {
            g_wrapped[out++] = c;
            lineWidth = 0.0f;
            blank = -1;
            *height += line;
            ++p;
            continue;
        }
        const float cw = f->GetCharWidth(c);
        if (lineWidth + cw > width) {
            if (c == ' ' && lineWidth > 0.0f) {
                // The blank starts the next line; on an empty line it is placed, or it would never be.
                g_wrapped[out++] = '\n';
                lineWidth = wordWidth = 0.0f;
                blank = -1;
                *height += line;
                // The blank is not consumed: the next round meets it again on an empty line and
                // places it there. With room for 5, "abcde fg" becomes "abcde\n fg".
                continue;
            }
            if (c != ' ' && blank >= 0) {
                // The blank was already written, so it is replaced in place and the output grows
                // only by the new character.
                g_wrapped[blank] = '\n';
                g_wrapped[out++] = c;
                // The word after the blank has moved down, so the new line is already as wide as
                // that word. wordWidth is read only while blank is set, and it restarts at each
                // blank, so a value left from an earlier line does not matter.
                lineWidth = wordWidth + cw;
                wordWidth = 0.0f;
                blank = -1;
                *height += line;
                ++p;
                continue;
            }
            // No blank on this line to break at, so the word itself is cut: with room for 5,
            // "abcdefg" becomes "abcde-\nfg". The character goes out in the same step, so even one
            // wider than the line moves the loop on.
            if (c != ' ') {
                g_wrapped[out++] = '-';
                g_wrapped[out++] = '\n';
                g_wrapped[out++] = c;
                lineWidth = cw;
                *height += line;
                ++p;
                continue;
            }
        }
        if (c == ' ') {
            wordWidth = 0.0f;
            blank = out;
        } else {
            wordWidth += cw;
        }
        g_wrapped[out++] = c;
        lineWidth += cw;
        ++p;
    }
    // The loop stops while three places are still free, so there is always room for the
    // terminator.
    g_wrapped[out] = '\0';
    return g_wrapped;
}

void DrawGradientRect(const MenuTexture& texture, float x, float y, float width, float height, uint32_t top,
                      uint32_t bottom)
{
    DrawGradientQuad(false, texture, x, y, width, height, 0.0f, 0.0f, 1.0f, 1.0f, top, bottom);
}

// Corners go to DrawQuad as top left, top right, bottom left, bottom right, with texture
// coordinates and colours in the same order. The transposed branch swaps the axes but keeps that
// order.
void DrawGradientQuad(bool transposed, const MenuTexture& texture, float x, float y, float width, float height,
                      float u0, float v0, float u1, float v1, uint32_t a, uint32_t b)
{
    if (!transposed) {
        lrDrawHelp::DrawQuad(0, texture, x, y, x + width, y, x, y + height, x + width, y + height, u0, v0, u1, v0, u0,
                             v1, u1, v1, a, a, b, b);
        return;
    }
    // Across the screen from y to y + height, down from x to x + width; u runs down the texture.
    lrDrawHelp::DrawQuad(0, texture, y, x, y + height, x, y, x + width, y + height, x + width, v0, u0, v1, u0, v0, u1,
                         v1, u1, a, a, b, b);
}

MenuColours::MenuColours(const MenuPage& page, int32_t alpha)
    : text(WithAlpha(page.textColour, alpha)), item(WithAlpha(page.itemColour, alpha)),
      active(WithAlpha(page.activeColour, alpha)), white(WithAlpha(0x00FFFFFF, alpha))
{
}

// The header writes the buffer's size as a plain number. This ties it to the menu's own, since a
// smaller copy would silently cut long texts.
static_assert(sizeof(ExpandedText::buffer) == Menu::kExpandSize, "an expanded text fits the copy");

ExpandedText::ExpandedText(Menu& menu, const char* text)
{
    std::snprintf(buffer, sizeof buffer, "%s", menu.ExpandText(text));
}

// A time of exactly 0 stands for no time set.
void FormatMenuTime(char (&out)[16], float seconds)
{
    if (seconds == 0.0f)
        std::snprintf(out, sizeof out, "--:--.--");
    else
        FormatRaceTime(out, sizeof out, seconds);
}

// Before the resources are created the font stays null and the texture getters return empty ones,
// so pages can be drawn without special cases.
MenuCanvas::MenuCanvas(Menu& m) : font(nullptr), resources(m.m_pResources), menu(m)
{
    if (resources)
        font = resources->font.Get();
}

const MenuTexture& MenuCanvas::Screen(int screen) const { return resources ? resources->screens[screen] : NoTexture(); }

lSharedPtr<lrFont> MenuCanvas::SharedFont() const { return resources ? resources->font : lSharedPtr<lrFont>(); }

const MenuTexture& MenuCanvas::Buttons() const { return resources ? resources->buttons : NoTexture(); }

// Scale and colour are stored on the shared font, not in the canvas, and last until they are set
// again. Call this before Extent and Print.
void MenuCanvas::Use(float scale, uint32_t colour) const
{
    if (font) {
        font->SetScale(scale);
        font->SetColour(colour);
    }
}

void MenuCanvas::Extent(const char* text, float* width, float* height) const
{
    *width = *height = 0.0f;
    if (font)
        font->GetTextExtent(*width, *height, "%s", text);
}

void MenuCanvas::Print(float x, float y, const char* text, bool inactive) const
{
    PrintMenuText(font, x, y, text, inactive);
}

void DrawSelectIcon(const MenuCanvas& canvas, float x, float y, uint32_t colour)
{
    // The button texture holds four icons side by side, each a quarter of its width. This takes
    // the first.
    lrDrawHelp::DrawSpriteRegion(lrDraw_Flush, canvas.Buttons(), x, y, 0.0f, 0.0f, 0.25f, 1.0f, colour);
}

void DrawBackIcon(const MenuCanvas& canvas, float x, float y, uint32_t colour)
{
    // Set 1, which LoadFont chooses, covers u from 0.25 to 0.5.
    const float u = 0.25f * static_cast<float>(canvas.menu.m_iButtonSet);
    lrDrawHelp::DrawSpriteRegion(lrDraw_Flush, canvas.Buttons(), x, y, u, 0.0f, u + 0.25f, 1.0f, colour);
}

namespace {

// The current page's select text, expanded (or the text given), with its extent.
struct SelectText {
    // The current page is read only when no text is given, so a caller without a page must pass
    // one. The extent is measured with the font as it is now, so Use has to come first.
    explicit SelectText(const MenuCanvas& canvas, const char* given = nullptr)
        : text(canvas.menu, given ? given : canvas.menu.m_pCurrentPage->selectText.CStr())
    {
        canvas.Extent(text, &width, &height);
    }
    ExpandedText text;
    float width, height;
};

} // namespace

void DrawSelectHint(const MenuCanvas& canvas, const MenuColours& colours, const char* text)
{
    const Menu& m = canvas.menu;
    canvas.Use(m.m_fHelpFontScale, colours.text);
    const SelectText select(canvas, text);
    // Right and bottom edges sit at 0.95. A text 0.1 wide starts at 0.85, and an icon 0.04 wide
    // goes to its left at 0.81, centred on the text's height.
    canvas.Print(0.95f - select.width, 0.95f - select.height, select.text);
    DrawSelectIcon(canvas, 0.95f - select.width - m.m_fButtonIconWidth,
                   0.95f - select.height / 2.0f - m.m_fButtonIconHeight / 2.0f, 0xFFFFFFFF);
}

void DrawChangeHint(const MenuCanvas& canvas, const MenuColours& colours, bool aboveSelect)
{
    Menu& m = canvas.menu;
    canvas.Use(m.m_fHelpFontScale, colours.text);
    float sh = 0.0f;
    if (aboveSelect)
        sh = SelectText(canvas).height;
    // This pointer leads into the menu's single expansion buffer. The select text is therefore
    // expanded and measured before it, and nothing may be expanded until it is printed.
    const char* change = m.ExpandText(m.m_texts[MenuText_Change].CStr());
    float cw, ch;
    canvas.Extent(change, &cw, &ch);
    // Above the select text a gap of half its height is left: with both heights 0.04 the change
    // text starts at 0.85 and ends at 0.89, while the select text starts at 0.91.
    canvas.Print(0.95f - cw, aboveSelect ? 0.95f - 1.5f * sh - ch : 0.95f - ch, change);
}

// With 5 entries, a positive spin takes entry 4 to 0 and a negative one takes 0 to 4. A table of
// one entry is its own neighbour.
int GetCarouselNeighbour(int entry, float spin, int count)
{
    if (spin == 0.0f || entry < 0 || entry >= count)
        return -1;
    if (spin > 0.0f)
        return entry + 1 >= count ? 0 : entry + 1;
    return entry - 1 < 0 ? count - 1 : entry - 1;
}

// At 45 degrees the entry shows at half size, at 135 the neighbour does, and at 180 the neighbour
// is full size. Past 90 the entry may be -1 when the one given lies outside the table, so check it
// before using it as an index.
MenuFlipImage GetFlipImage(int entry, float spin, int count)
{
    const float a = std::fabs(spin);
    if (a > 90.0f)
        return {GetCarouselNeighbour(entry, spin, count), (a - 90.0f) / 90.0f};
    return {entry, a < 90.0f ? 1.0f - a / 90.0f : 0.0f};
}

MenuListLayout GetListLayout(const MenuPage& page)
{
    // These values stand when every item is hidden, which also avoids the division by zero below.
    MenuListLayout layout = {0, 0.0f, 0.5f};
    for (int i = 0; i < page.itemCount; ++i)
        layout.visible += page.IsItemHidden(i) ? 0 : 1;
    if (layout.visible > 0) {
        // The rows share half the screen height and are centred on 0.5. Four visible rows get a
        // spacing of 0.125 and start at 0.3125, so the last is at 0.6875.
        layout.spacing = 0.5f / static_cast<float>(layout.visible);
        layout.firstRow = 0.5f - static_cast<float>(layout.visible - 1) * layout.spacing / 2.0f;
    }
    return layout;
}

MenuRect GetListPanel(const MenuListLayout& layout, float mw, float mh, bool fullWidth)
{
    // The last row's label hangs below its row position like every other: the panel reaches past it.
    const float rows = static_cast<float>(layout.visible - 1) * layout.spacing + mh;
    // For those four rows and a label height of 0.04 the panel starts at 0.2725 and is 0.495 high.
    // It ends at 0.7675, one label height below the last label.
    MenuRect panel;
    panel.x = fullWidth ? 0.0f : 0.5f - (mw / 2.0f + mh);
    panel.y = layout.firstRow - mh;
    panel.width = fullWidth ? 1.0f : mw + 2.0f * mh;
    panel.height = rows + 2.0f * mh;
    return panel;
}

MenuPopupBox GetPopupBox(const MenuPage& popup, float titleHeight, float messageHeight, float lineHeight)
{
    float extra = 0.0f;
    // HasItems guards the look at items[0] below.
    const int32_t count = popup.HasItems() ? popup.itemCount : 0;
    if (count >= 2)
        extra = static_cast<float>(count) * lineHeight;
    else if (count == 1 && popup.items[0].type == MenuItem_YesNo)
        extra = 2.0f * lineHeight;
    MenuPopupBox box;
    // The sum is title, a blank line, message, two more lines and the room for items. With 0.05,
    // lines of 0.04, a message of 0.08 and three items it is 0.37, so the box runs from 0.315 to
    // 0.685. Short popups keep at least 0.25.
    box.height = std::max(0.25f, titleHeight + lineHeight + messageHeight + 2.0f * lineHeight + extra);
    box.top = 0.5f - box.height / 2.0f;
    box.bottom = box.top + box.height;
    return box;
}

void Menu::DrawBoxedText(lrFont* font, float x, float y, const char* text)
{
    if (!font)
        return;
    float w, h;
    font->GetTextExtent(w, h, "%s", text);
    const MenuCanvas canvas(*this);
    // The box needs real coordinates, so alignment codes are resolved for it, while the text below
    // keeps them for the font. It is drawn first, with a margin of 0.01 on each side, so that the
    // text lies on top.
    DrawSelectionPanel(canvas.Screen(MenuScreen_SelectionBox), false, Placed(x, w) - 0.01f, Placed(y, h) - 0.01f,
                       w + 0.02f, h + 0.02f, 0x80FFFFFF);
    PrintMenuText(font, x, y, text);
}

void Menu::DrawPageTransition()
{
    const float f = AdvancePageTransition();
    // A negative fraction means that no transition is running.
    if (f < 0.0f)
        return;
    const MenuCanvas canvas(*this);
    // Each door takes half the fraction, of which the last 0.1 is its edge. At 1 both reach 0.5
    // and meet in the middle of the screen.
    const float g = f / 2.0f;
    const int32_t alpha = static_cast<int32_t>(255.0f * f);
    const MenuTexture& backdrop = canvas.Screen(MenuScreen_Backdrop);
    // In these two states the backdrop is not faded in, and only the doors are drawn.
    if (m_state != MenuState_Paused && m_state != MenuState_TimeTrialRetry)
        lrDrawHelp::DrawSprite(0, backdrop, 0.0f, 0.0f, 1.0f, 1.0f, WithAlpha(0x00FFFFFF, alpha));
    // The doors show the backdrop where they stand; their edges are cut from the middle of the win screen.
    const float door = g - 0.1f;
    // Transposed, so the door is a strip at the left edge over the full height, and the next call
    // mirrors it at the right. Texture coordinates equal screen positions, which makes the doors
    // match the backdrop behind them.
    DrawGradientQuad(true, backdrop, 0.0f, 0.0f, 1.0f, door, 0.0f, 0.0f, 1.0f, door, 0xFFFFFFFF, 0xFFFFFFFF);
    DrawGradientQuad(true, backdrop, 0.0f, 1.0f - door, 1.0f, door, 0.0f, 1.0f - door, 1.0f, 1.0f, 0xFFFFFFFF,
                     0xFFFFFFFF);
    const MenuTexture& edge = canvas.Screen(MenuScreen_Win);
    const uint32_t faded = WithAlpha(0x00FFFFFF, alpha);
    // The left edge runs from door to g, the right one from 1 - g to 1 - door, so each joins its
    // door without a gap.
    DrawGradientQuad(true, edge, 0.0f, door, 1.0f, 0.1f, 0.0f, 0.4f, 1.0f, 0.5f, 0xFFFFFFFF, faded);
    DrawGradientQuad(true, edge, 0.0f, 1.0f - g, 1.0f, 0.1f, 0.0f, 0.5f, 1.0f, 0.6f, faded, 0xFFFFFFFF);
}

} // namespace Kelvane_lib
