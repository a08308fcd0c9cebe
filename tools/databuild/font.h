// The game's bitmap font: glyphs rendered from a TrueType face with FreeType (or, without one, from a
// built-in 5 x 7 dot matrix), packed into one sheet and written as an "LFNT" chunked file. The same
// glyphs draw the titles on the builder's textures.
#pragma once

#include "dataset.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace databuild {

struct Glyph {
    int advance = 0;              // cell width in pixels; the font draws each glyph this wide
    std::vector<uint8_t> coverage; // advance x line height, row by row
};

class GlyphSet {
public:
    static constexpr int kLineHeight = 30;

    // FreeType from the file, sized so that ascent + descent is the line height; the built-in
    // dot matrix when the file cannot be opened. Latin-1 codes 32-126 and 160-255 (the dot matrix
    // has 32-126 only).
    static GlyphSet Load(const std::string& fontPath);
    static GlyphSet BuiltIn();

    const Glyph& Get(uint8_t code) const { return m_glyphs[code]; }
    bool Has(uint8_t code) const { return m_glyphs[code].advance > 0; }
    bool FromFreeType() const { return m_bFreeType; }
    int TextWidth(const std::string& text) const;

private:
    std::array<Glyph, 256> m_glyphs;
    bool m_bFreeType = false;
};

struct GlyphRect {
    uint16_t x = 0, y = 0, w = 0, h = 0;
};

struct FontSheet {
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 256;
    std::array<GlyphRect, 256> rects{};
    std::vector<uint8_t> alpha; // kWidth x kHeight coverage
};

// Rows of cells with a 1-pixel gutter right of and below each glyph (the font samples half a texel
// past a glyph's edge). Throws when the glyphs do not fit the sheet.
FontSheet PackGlyphs(const GlyphSet& glyphs);

// FORM "LFNT": VERS, DEFW, DEFH, SCAL, CHIN, COLO, then the sheet as a FORM "LIMG" in white with the
// coverage in alpha (ARGB_8888, one level).
Bytes WriteFont(const FontSheet& sheet);

void AddFont(DataSet& data, const GlyphSet& glyphs);

} // namespace databuild
