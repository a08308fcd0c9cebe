// What the race view's overlay draws on: text in the game's default font (colour, scale, measuring,
// printing as it is, never as a format) and plain rectangles, in fractions of the screen with the
// font's edge and centre positions. The game draws on the font and the 2-D batch; tests put a canvas
// of their own in its place to read what the overlay shows.
#pragma once

#include "kelvane/containers/lsharedptr.h"

#include <cstdint>

namespace Kelvane_lib {

class lrFont;

class OverlayCanvas {
public:
    virtual ~OverlayCanvas();

    virtual void SetColour(uint32_t colour) = 0;
    virtual float GetScale() = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetScaleRelative(float scale, int32_t referenceWidth, int32_t referenceHeight) = 0;
    virtual void GetTextExtent(float& width, float& height, const char* text) = 0;
    virtual void Print(float x, float y, const char* text) = 0;
    virtual void DrawRect(uint32_t flags, float x, float y, float width, float height, uint32_t colour) = 0;
};

// The canvas of the game: the default font "fonts/font30.fnt", loaded once, and the 2-D batch.
class FontCanvas final : public OverlayCanvas {
public:
    void SetColour(uint32_t colour) override;
    float GetScale() override;
    void SetScale(float scale) override;
    void SetScaleRelative(float scale, int32_t referenceWidth, int32_t referenceHeight) override;
    void GetTextExtent(float& width, float& height, const char* text) override;
    void Print(float x, float y, const char* text) override;
    void DrawRect(uint32_t flags, float x, float y, float width, float height, uint32_t colour) override;

private:
    lrFont* Font();

    lSharedPtr<lrFont> m_font;
    bool m_bLoaded = false;
};

// The canvas the views draw on; the game's font canvas unless one is set (null: back to it).
void SetOverlayCanvas(OverlayCanvas* canvas);
OverlayCanvas& GetOverlayCanvas();

} // namespace Kelvane_lib
