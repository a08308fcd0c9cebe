/*
 * Sends overlay text to a font loaded on first use and rectangles to the 2-D draw helper, behind
 * one global pointer that can put another canvas in their place. Each text call goes through
 * Font(), so whichever comes first triggers the load. When no font can be loaded, text calls draw
 * nothing and the measuring ones return neutral values.
 */
#include "viewcanvas.h"

#include "data/appframehooks.h"
#include "data/gamedata.h"

#include "kelvane/platform/liostream.h"
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrfont.h"

namespace Kelvane_lib {

namespace {

constexpr const char* kDefaultFont = "fonts/font30.fnt";

OverlayCanvas* g_canvas = nullptr;

FontCanvas& GameCanvas()
{
    static FontCanvas canvas;
    return canvas;
}

} // namespace

OverlayCanvas::~OverlayCanvas() = default;

lrFont* FontCanvas::Font()
{
    if (!m_bLoaded) {
        // Set before the attempt, so a failed load is not repeated on every call.
        m_bLoaded = true;
        m_font = AppFrame::LoadFont(kDefaultFont);
        if (!m_font) {
            // Second source, tried only when AppFrame supplies no font. The stream is ours to
            // delete whether or not the load works.
            if (lIOStreamSeekable* stream = GameData::OpenFile(kDefaultFont)) {
                if (lrFont* font = lrFont::Load(*stream))
                    m_font = lSharedPtr<lrFont>(font);
                delete stream;
            }
        }
    }
    return m_font.Get();
}

void FontCanvas::SetColour(uint32_t colour)
{
    if (lrFont* font = Font())
        font->SetColour(colour);
}

float FontCanvas::GetScale()
{
    lrFont* font = Font();
    return font ? font->GetScale() : 1.0f;
}

void FontCanvas::SetScale(float scale)
{
    if (lrFont* font = Font())
        font->SetScale(scale);
}

void FontCanvas::SetScaleRelative(float scale, int32_t referenceWidth, int32_t referenceHeight)
{
    if (lrFont* font = Font())
        font->SetScaleRelative(scale, referenceWidth, referenceHeight);
}

void FontCanvas::GetTextExtent(float& width, float& height, const char* text)
{
    // Zeroed first, so layout code gets defined sizes even without a font.
    width = height = 0.0f;
    if (lrFont* font = Font())
        font->GetTextExtent(width, height, "%s", text);
}

void FontCanvas::Print(float x, float y, const char* text)
{
    if (lrFont* font = Font())
        font->Print(x, y, "%s", text);
}

void FontCanvas::DrawRect(uint32_t flags, float x, float y, float width, float height, uint32_t colour)
{
    lrDrawHelp::DrawRect(flags, x, y, width, height, colour);
}

// The pointer is borrowed and never deleted here, so the canvas must outlive its use.
void SetOverlayCanvas(OverlayCanvas* canvas) { g_canvas = canvas; }

OverlayCanvas& GetOverlayCanvas() { return g_canvas ? *g_canvas : GameCanvas(); }

} // namespace Kelvane_lib
