// The dialogs' built-in font: 5 by 7 pixel glyphs of printable ASCII on a 6 pixel advance. Both the
// layout (string widths) and the painter use it, so what is measured is what is drawn.
#pragma once

#include <cstdint>

namespace compat {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;

// Seven rows, bit 4 the leftmost pixel; characters outside printable ASCII draw as '?'.
const uint8_t* GlyphRows(unsigned char c);
int TextWidth(const char* text);

} // namespace compat
