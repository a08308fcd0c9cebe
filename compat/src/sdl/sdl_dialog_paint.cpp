/*
 * Paints one frame of a dialog: the background first, then the controls in stored order, so later
 * ones cover earlier ones. PaintDialog makes a single Painter for the frame and hands it to the
 * function for the control's kind; the dialog itself is only read. The Painter holds the clip
 * rectangle, which only the list narrows and must put back before the next control is drawn. Fills
 * and straight lines are cut to that rectangle by intersection, text and dots pixel by pixel.
 */
#include "sdl_dialog_paint.h"

#include "dialog_font.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace compat::sdl {

namespace {

// Packed as 0xRRGGBB, the form that Painter::Colour takes apart.
constexpr Uint32 kFace = 0xF0F0F0, kText = 0x000000, kWhite = 0xFFFFFF;
constexpr Uint32 kButton = 0xE1E1E1, kButtonBorder = 0xADADAD, kPushed = 0xCCE4F7, kDefaultBorder = 0x0078D7;
constexpr Uint32 kFrame = 0xDCDCDC, kListEdge = 0x828790, kGrid = 0xE5E5E5, kBoxBorder = 0x333333;
constexpr Uint32 kSelected = 0x0078D7, kSelectedInactive = 0xD9D9D9, kScrollTrack = 0xF0F0F0, kThumb = 0xC2C2C2;

// Clips to its own rectangle, so what a list draws stays inside its border. Lines are axis-aligned
// except the check mark, which is never clipped.
class Painter {
public:
    explicit Painter(SDL_Renderer* renderer) : m_r(renderer) {}

    // Null lifts the limit by setting a square of 1 << 20 pixels from the origin, so the drawing
    // calls need no separate unclipped path. Negative coordinates are still cut off.
    void Clip(const SDL_Rect* clip) { m_clip = clip ? *clip : SDL_Rect{0, 0, 1 << 20, 1 << 20}; }

    void Colour(Uint32 rgb) { SDL_SetRenderDrawColor(m_r, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF); }

    // A width or height of zero or less draws nothing, because the intersection is then empty.
    void Fill(int x, int y, int w, int h, Uint32 rgb)
    {
        const SDL_Rect r = {x, y, w, h};
        SDL_Rect visible;
        if (!SDL_IntersectRect(&r, &m_clip, &visible))
            return;
        Colour(rgb);
        SDL_RenderFillRect(m_r, &visible);
    }

    // The edges lie inside the rectangle: with x = 10 and w = 5 the right edge is column 14, the
    // last one Fill would cover.
    void Frame(int x, int y, int w, int h, Uint32 rgb)
    {
        Line(x, y, x + w - 1, y, rgb);
        Line(x, y + h - 1, x + w - 1, y + h - 1, rgb);
        Line(x, y, x, y + h - 1, rgb);
        Line(x + w - 1, y, x + w - 1, y + h - 1, rgb);
    }

    // Both ends are included and may come in either order: from 9 to 4 becomes a fill that starts
    // at 4 and is 6 wide. Going through Fill is what clips straight lines.
    void Line(int x0, int y0, int x1, int y1, Uint32 rgb)
    {
        if (x0 == x1 || y0 == y1) {
            Fill(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1, rgb);
            return;
        }
        Colour(rgb);
        SDL_RenderDrawLine(m_r, x0, y0, x1, y1);
    }

    // Every other pixel, as the focus rectangle is drawn.
    void Dotted(int x, int y, int w, int h)
    {
        m_points.clear();
        for (int i = 0; i < w; i += 2) {
            Point(x + i, y);
            Point(x + i, y + h - 1);
        }
        for (int i = 0; i < h; i += 2) {
            Point(x, y + i);
            Point(x + w - 1, y + i);
        }
        Points(kText);
    }

    // Glyphs that would cross clipRight are left out.
    void Text(int x, int y, const std::string& text, Uint32 rgb, int clipRight)
    {
        m_points.clear();
        for (unsigned char c : text) {
            if (x + kGlyphWidth > clipRight)
                break;
            // Bit 4 of a row byte is the leftmost pixel, so 0x10 >> b walks the glyph from left to
            // right.
            const uint8_t* rows = GlyphRows(c);
            for (int r = 0; r < kGlyphHeight; ++r)
                for (int b = 0; b < kGlyphWidth; ++b)
                    if (rows[r] & (0x10 >> b))
                        Point(x + b, y + r);
            x += kGlyphAdvance;
        }
        Points(rgb);
    }

private:
    void Point(int x, int y)
    {
        if (x >= m_clip.x && y >= m_clip.y && x < m_clip.x + m_clip.w && y < m_clip.y + m_clip.h)
            m_points.push_back({x, y});
    }

    void Points(Uint32 rgb)
    {
        Colour(rgb);
        SDL_RenderDrawPoints(m_r, m_points.data(), static_cast<int>(m_points.size()));
    }

    SDL_Renderer* m_r;
    SDL_Rect m_clip = {0, 0, 1 << 20, 1 << 20};
    // Scratch space for Text and Dotted, which clear it first and then send all their pixels in
    // one call. As a member it keeps its memory between calls.
    std::vector<SDL_Point> m_points;
};

struct Box {
    int x, y, w, h;
    explicit Box(const RECT& r) : x(r.left), y(r.top), w(r.right - r.left), h(r.bottom - r.top) {}
    // When the spare height is odd, the extra pixel goes below the text: 3 spare pixels put 1
    // above and 2 below.
    int TextY() const { return y + (h - kGlyphHeight) / 2; }
};

void PaintPushButton(Painter& p, const Control& c, bool focused)
{
    const Box b(c.rect);
    p.Fill(b.x, b.y, b.w, b.h, c.pushed ? kPushed : kButton);
    p.Frame(b.x, b.y, b.w, b.h, c.isDefault || focused ? kDefaultBorder : kButtonBorder);
    // The default button gets a second frame one pixel further in, which makes its border two
    // pixels thick; focus alone only colours the outer one.
    if (c.isDefault)
        p.Frame(b.x + 1, b.y + 1, b.w - 2, b.h - 2, kDefaultBorder);
    const int width = TextWidth(c.text.c_str());
    p.Text(b.x + (b.w - width) / 2, b.TextY(), c.text, kText, b.x + b.w - 2);
    if (focused)
        p.Dotted(b.x + 3, b.y + 3, b.w - 6, b.h - 6);
}

// The title may run past the box's own rectangle, as a wider font would need, but not off the dialog.
void PaintCheckBox(Painter& p, const Control& c, bool focused, int clipRight)
{
    const Box b(c.rect);
    const int top = b.y + (b.h - kCheckBoxSize) / 2;
    p.Fill(b.x, top, kCheckBoxSize, kCheckBoxSize, c.pushed ? kPushed : kWhite);
    p.Frame(b.x, top, kCheckBoxSize, kCheckBoxSize, kBoxBorder);
    if (c.check == BST_CHECKED)
        for (int t = 0; t < 2; ++t) {
            // The stroke down and the stroke up are each drawn twice, one pixel apart, so the mark
            // is two pixels thick.
            p.Line(b.x + 3, top + 6 + t, b.x + 5, top + 8 + t, kText);
            p.Line(b.x + 5, top + 8 + t, b.x + 9, top + 4 + t, kText);
        }
    const int textX = b.x + kCheckBoxSize + 4;
    p.Text(textX, b.TextY(), c.text, kText, clipRight);
    if (focused)
        p.Dotted(textX - 2, b.TextY() - 2, std::min(TextWidth(c.text.c_str()), clipRight - textX) + 3,
                 kGlyphHeight + 4);
}

void PaintGroupBox(Painter& p, const Control& c)
{
    const Box b(c.rect);
    // The top edge runs through the middle of the title's height and is drawn in two pieces,
    // leaving a gap for the text.
    const int line = b.y + kGlyphHeight / 2, textX = b.x + 8;
    const int gapEnd = textX + TextWidth(c.text.c_str()) + 2;
    const int right = b.x + b.w - 1, bottom = b.y + b.h - 1;
    p.Line(b.x, line, b.x, bottom, kFrame);
    p.Line(b.x, bottom, right, bottom, kFrame);
    p.Line(right, line, right, bottom, kFrame);
    p.Line(b.x, line, textX - 2, line, kFrame);
    // A title that reaches the right edge leaves no second piece. Without this test Line would
    // swap the ends and draw past the frame.
    if (gapEnd < right)
        p.Line(gapEnd, line, right, line, kFrame);
    p.Text(textX, b.y, c.text, kText, right);
}

// Draws from the outside in: border, header, rows, grid, then the scroll mark. Everything after
// the border is clipped to the inner rectangle.
void PaintList(Painter& p, const Control& c, bool focused)
{
    const Box b(c.rect);
    p.Fill(b.x, b.y, b.w, b.h, kWhite);
    p.Frame(b.x, b.y, b.w, b.h, kListEdge);
    const int x0 = b.x + kListBorder, y0 = b.y + kListBorder;
    const int innerW = b.w - 2 * kListBorder, innerH = b.h - 2 * kListBorder;
    const SDL_Rect clip = {x0, y0, innerW, innerH};
    p.Clip(&clip);

    const int count = static_cast<int>(c.items.size());
    const int page = ListRowsPerPage(c);
    // Where this is true count is above page and page above zero, so the thumb sums below never
    // divide by zero.
    const bool scrolls = count > page && page > 0;
    constexpr int kScrollWidth = 6;
    const int rowsRight = x0 + innerW - (scrolls ? kScrollWidth : 0);
    const bool grid = (c.listExStyle & LVS_EX_GRIDLINES) != 0;
    const bool fullRow = (c.listExStyle & LVS_EX_FULLROWSELECT) != 0;
    // Without focus the selection is hidden unless the list's style asks to keep it, in which case
    // it is drawn in grey.
    const bool showSelection = focused || (c.style & LVS_SHOWSELALWAYS);

    // Header.
    int x = x0;
    for (const ListColumn& col : c.columns) {
        p.Text(x + 6, y0 + (kListHeaderHeight - kGlyphHeight) / 2, col.text, kText, x + col.width - 2);
        x += col.width;
        p.Line(x - 1, y0 + 2, x - 1, y0 + kListHeaderHeight - 3, kGrid);
    }
    const int columnsRight = x;
    p.Line(x0, y0 + kListHeaderHeight - 1, x0 + innerW, y0 + kListHeaderHeight - 1, kGrid);

    // Rows.
    const int rowsTop = y0 + kListHeaderHeight;
    // One row more than fits whole is drawn, so a partly visible last row still appears; the clip
    // rectangle cuts it at the border.
    for (int i = c.topIndex; i < count && i < c.topIndex + page + 1; ++i) {
        const ListItem& item = c.items[i];
        const int y = rowsTop + (i - c.topIndex) * kListRowHeight;
        const bool selected = showSelection && (item.state & LVIS_SELECTED);
        const Uint32 textColour = selected && focused ? kWhite : kText;
        if (selected) {
            const int width = fullRow ? std::min(columnsRight, rowsRight) - x0
                                      : (c.columns.empty() ? 0 : c.columns[0].width);
            p.Fill(x0, y, width, kListRowHeight, focused ? kSelected : kSelectedInactive);
        }
        x = x0;
        for (const ListColumn& col : c.columns) {
            const int sub = col.subItem;
            // A sub-item outside the item's texts shows as an empty cell. The conditional yields a
            // temporary string, which the reference keeps alive to the end of the loop body.
            const std::string& text = sub >= 0 && sub < static_cast<int>(item.texts.size()) ? item.texts[sub] : "";
            const bool lit = selected && (fullRow || sub == 0);
            p.Text(x + 6, y + (kListRowHeight - kGlyphHeight) / 2, text, lit ? textColour : kText,
                   std::min(x + col.width - 2, rowsRight));
            x += col.width;
        }
        if (grid)
            p.Line(x0, y + kListRowHeight - 1, rowsRight, y + kListRowHeight - 1, kGrid);
        if (focused && (item.state & LVIS_FOCUSED))
            p.Dotted(x0, y, std::min(columnsRight, rowsRight) - x0, kListRowHeight);
    }
    if (grid) {
        x = x0;
        for (const ListColumn& col : c.columns) {
            x += col.width;
            p.Line(x - 1, rowsTop, x - 1, y0 + innerH, kGrid);
        }
    }

    // Where the visible rows lie in the whole list.
    if (scrolls) {
        const int trackX = rowsRight, trackH = innerH - kListHeaderHeight;
        p.Fill(trackX, rowsTop, kScrollWidth, trackH, kScrollTrack);
        // With a track of 100 pixels, 10 rows per page and 40 items the thumb is 25 high; at
        // topIndex 30 it starts 75 down and so ends exactly at the bottom. The minimum of 8 keeps
        // it visible in very long lists.
        const int thumbH = std::max(8, trackH * page / count);
        const int thumbY = rowsTop + (trackH - thumbH) * c.topIndex / std::max(1, count - page);
        p.Fill(trackX + 1, thumbY, kScrollWidth - 2, thumbH, kThumb);
    }
    // The same Painter draws the next control, which would otherwise be cut to this list.
    p.Clip(nullptr);
}

} // namespace

void PaintDialog(SDL_Renderer* renderer, const Dialog& dialog)
{
    Painter p(renderer);
    p.Fill(0, 0, dialog.clientWidth, dialog.clientHeight, kFace);
    for (const auto& c : dialog.controls) {
        const bool focused = dialog.focus == c->handle;
        switch (c->kind) {
        case ControlKind::PushButton: PaintPushButton(p, *c, focused); break;
        case ControlKind::CheckBox: PaintCheckBox(p, *c, focused, dialog.clientWidth); break;
        case ControlKind::GroupBox: PaintGroupBox(p, *c); break;
        case ControlKind::Static: p.Text(c->rect.left, c->rect.top, c->text, kText, c->rect.right); break;
        case ControlKind::ListView: PaintList(p, *c, focused); break;
        }
    }
}

} // namespace compat::sdl
