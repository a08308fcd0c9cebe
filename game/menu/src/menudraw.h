// The pieces the menu's renderer is built from: the word wrap into one shared buffer, gradient quads,
// the colours of a frame and the hints that recur on many pages. Positions are fractions of the screen
// from the top left; colours are ARGB.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

class Menu;
class MenuPage;
class lrFont;
struct MenuResources;

using MenuTexture = RcPtr<lrTextureResourcePC>;

constexpr int32_t kWrapBufferSize = 2048;

// The text broken into lines no wider than width (a "-" where a word is cut) in the shared buffer,
// valid until the next call; height is the total height of its lines. Empty when width leaves no room
// for a "-", or without a font.
const char* WrapText(float* height, lSharedPtr<lrFont> font, const char* text, float width);

// A quad with uv 0..1, top edge in one colour and bottom edge in the other.
void DrawGradientRect(const MenuTexture& texture, float x, float y, float width, float height, uint32_t top,
                      uint32_t bottom);
// Explicit texture coordinates. Transposed, x and width run down the screen and y and height across,
// u becomes the texture's down axis; colour a stays on the top edge and b on the bottom edge.
void DrawGradientQuad(bool transposed, const MenuTexture& texture, float x, float y, float width, float height,
                      float u0, float v0, float u1, float v1, uint32_t a, uint32_t b);

// 0xRRGGBB with the alpha on top (its low 8 bits).
inline uint32_t WithAlpha(uint32_t rgb, int32_t alpha)
{
    return (static_cast<uint32_t>(alpha) & 0xFF) << 24 | (rgb & 0x00FFFFFF);
}

// The colours of one frame: the page's three with an alpha, and white with the same alpha.
struct MenuColours {
    MenuColours(const MenuPage& page, int32_t alpha);
    uint32_t text, item, active, white;
};

// A text expanded by the menu's macros, copied out of its one expansion buffer so that several can
// be held at once.
struct ExpandedText {
    ExpandedText(Menu& menu, const char* text);
    ExpandedText(Menu& menu, const lString& text) : ExpandedText(menu, text.CStr()) {}
    operator const char*() const { return buffer; }
    char buffer[1024];
};

// "%02i:%02i.%02i" of minutes, seconds and hundredths, or "--:--.--" for a time of 0.
void FormatMenuTime(char (&out)[16], float seconds);

// Every text the menu prints goes through here: the font's Print with the text as data, and the probe
// when one is set (tests watch what is printed where, in which colour and scale).
using MenuTextProbe = void (*)(float x, float y, uint32_t colour, float scale, const char* text);
void SetMenuTextProbe(MenuTextProbe probe);
// An inactive text (a binding that cannot be changed) is greyed on purpose and noted as such.
void PrintMenuText(const lrFont* font, float x, float y, const char* text, bool inactive = false);
// The selection box texture over a rectangle, noted as a list page's frame or another panel.
void DrawSelectionPanel(const MenuTexture& texture, bool frame, float x, float y, float width, float height,
                        uint32_t colour);

// What one frame draws with; the font may be null and every texture empty.
struct MenuCanvas {
    explicit MenuCanvas(Menu& menu);
    lrFont* font;
    const MenuResources* resources;
    const MenuTexture& Screen(int screen) const;
    const MenuTexture& Buttons() const;
    lSharedPtr<lrFont> SharedFont() const;
    // Text helpers that do nothing without a font; the text is printed as it is.
    void Use(float scale, uint32_t colour) const;
    void Extent(const char* text, float* width, float* height) const;
    void Print(float x, float y, const char* text, bool inactive = false) const;

    Menu& menu;
};

// The select icon (button 0) and the back icon (button of the button set) at their natural size.
void DrawSelectIcon(const MenuCanvas& canvas, float x, float y, uint32_t colour);
void DrawBackIcon(const MenuCanvas& canvas, float x, float y, uint32_t colour);
// The select text of the current page (or the text given), expanded, with its icon in the bottom right
// corner.
void DrawSelectHint(const MenuCanvas& canvas, const MenuColours& colours, const char* text = nullptr);
// The change text in the bottom right corner, above the select hint when it goes with it.
void DrawChangeHint(const MenuCanvas& canvas, const MenuColours& colours, bool aboveSelect);

// The entry a carousel's spin turns to: the next for a positive spin, the previous for a negative one
// (both wrapping), -1 at rest or for an entry outside the table.
int GetCarouselNeighbour(int entry, float spin, int count);
// The flat image of a spinning carousel entry flips over at 90 degrees: the entry's own shrinks to
// nothing, then the neighbour's grows back. Scale is the share of the full size, 0 at exactly 90.
struct MenuFlipImage {
    int entry;
    float scale;
};
MenuFlipImage GetFlipImage(int entry, float spin, int count);

// The rows of a list page: visible row r at firstRow + r x spacing.
struct MenuListLayout {
    int32_t visible;
    float spacing;
    float firstRow;
};
MenuListLayout GetListLayout(const MenuPage& page);
// The panel behind a list page's rows: around the block of labels (mw the widest row, mh the tallest
// label) with a margin of one label height on every side; the config page's spans the screen.
struct MenuRect {
    float x, y, width, height;
};
MenuRect GetListPanel(const MenuListLayout& layout, float mw, float mh, bool fullWidth);

// The box of a popup page from the heights of its wrapped title and message and one line.
struct MenuPopupBox {
    float height, top, bottom;
};
MenuPopupBox GetPopupBox(const MenuPage& popup, float titleHeight, float messageHeight, float lineHeight);

} // namespace Kelvane_lib
