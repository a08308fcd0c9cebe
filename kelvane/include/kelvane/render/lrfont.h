// lrFont: a bitmap font of 256 glyph rectangles in one glyph-sheet texture, read from a chunked file of
// form "LFNT". Text is printed glyph by glyph through the 2-D batch at positions in surface units, with
// special positions for the edges and the centre, and measured in pixels or surface units. Formats are
// printf formats and must be literals: text from files and players goes in as a "%s" argument.
#pragma once

#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

struct lIFFContext;
class lIOStreamSeekable;

class lrFont {
public:
    // Positions of Print: 5 pixels from the left or top edge, 5 pixels short of the right or bottom
    // edge, or centred.
    static constexpr float kNearEdge = -101.0f;
    static constexpr float kFarEdge = -102.0f;
    static constexpr float kCentre = -103.0f;
    // Formatted text is cut to this many characters.
    static constexpr size_t kMaxText = 2047;

    struct Glyph {
        uint16_t x, y; // top-left corner in the sheet, pixels
        uint16_t width, height;
    };

    lrFont();
    virtual ~lrFont();
    virtual void Unused(int32_t) {}

    // The stream positioned at the file start; null (with a log line) for anything but a whole font.
    static lrFont* Load(lIOStreamSeekable& stream);
    // Null for a file that is not a font or whose glyph sheet cannot be made; chunk-layer errors are
    // thrown as lIFFException.
    static lrFont* LoadIFF(lIFFContext& context);

    void SetColour(uint32_t colour) { m_uColour = colour; }
    void SetScale(float scale) { m_fScaleX = m_fScaleY = scale; }
    // Scale times the current surface's height over the reference height (the width is not used).
    void SetScaleRelative(float scale, int32_t referenceWidth, int32_t referenceHeight);
    float GetScale() const { return m_fScaleX; }
    // In surface units; 0 without a current surface.
    float GetCharWidth(char c) const;
    float GetCharHeight(char c) const;

    void GetTextExtentPixels(int32_t& width, int32_t& height, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void GetTextExtent(float& width, float& height, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    // The text as it is, its top-left at (x, y) in surface units.
    void DrawString(float x, float y, const char* text) const;
    void Print(float x, float y, const char* format, ...) const __attribute__((format(printf, 4, 5)));

    uint32_t m_uDefaultWidth = 0;
    uint32_t m_uDefaultHeight = 0; // line height in pixels before scaling
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fSheetWidth = 0.0f;
    float m_fSheetHeight = 0.0f;
    Glyph m_glyphs[256] = {};
    RcPtr<lrTextureResourcePC> m_pTexture;
    uint32_t m_uColour = 0xFFFFFFFF;
    float m_fReserved = 0.0f;

private:
    void Measure(const char* text, size_t length, float* width, float* lines) const;
    float LineWidth(const char* text, size_t length) const;
    void DrawRun(float x, float y, const char* text, size_t length) const;
};

} // namespace Kelvane_lib
