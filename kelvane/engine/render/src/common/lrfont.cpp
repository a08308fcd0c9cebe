// Printing and measuring text in a bitmap font.
#include "kelvane/render/lrfont.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Kelvane_lib {

namespace {

// Formatted text, cut to the font's limit. The result is only ever drawn or measured, never used as a
// format again.
struct Formatted {
    char text[lrFont::kMaxText + 1];
    size_t length;

    Formatted(const char* format, va_list args)
    {
        const int n = format ? std::vsnprintf(text, sizeof text, format, args) : 0;
        if (n < 0)
            text[0] = '\0';
        // The length is measured rather than taken from n, because for text that was cut n is the
        // length it would have had in full.
        length = std::strlen(text);
    }
};

bool SurfaceSize(float* width, float* height)
{
    const lRenderPC_Private::lrSurfaceInternal* surface = lRender::GetCurrentSurface();
    if (!surface || !surface->GetDesc().m_uWidth || !surface->GetDesc().m_uHeight)
        return false;
    *width = static_cast<float>(surface->GetDesc().m_uWidth);
    *height = static_cast<float>(surface->GetDesc().m_uHeight);
    return true;
}

// Counts the characters before the next newline, or all of them when there is none: "ab\ncd" gives
// 2. The search is bounded by length, so the text needs no terminator.
size_t LineLength(const char* text, size_t length)
{
    const void* end = std::memchr(text, '\n', length);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : length;
}

} // namespace

lrFont::lrFont() = default;

lrFont::~lrFont() = default;

// Keeps text at the same share of the surface height: scale 1 with a reference height of 480 gives
// 2 on a surface 960 high. Both axes get the same factor and the reference width is ignored. The
// factor is fixed at the time of the call, so a change of surface size needs a new call; without a
// usable surface or reference the old scale stays.
void lrFont::SetScaleRelative(float scale, int32_t, int32_t referenceHeight)
{
    float width, height;
    if (referenceHeight > 0 && SurfaceSize(&width, &height))
        m_fScaleX = m_fScaleY = scale * height / static_cast<float>(referenceHeight);
}

float lrFont::GetCharWidth(char c) const
{
    float width, height;
    if (!SurfaceSize(&width, &height))
        return 0.0f;
    // The cast matters because plain char may be signed, and a byte above 127 would then index
    // before the table.
    return m_fScaleX * m_glyphs[static_cast<uint8_t>(c)].width / width;
}

float lrFont::GetCharHeight(char c) const
{
    float width, height;
    if (!SurfaceSize(&width, &height))
        return 0.0f;
    // A newline stands for a whole line, so it reports the font's line height and not that of a
    // glyph.
    const float pixels = c == '\n' ? static_cast<float>(m_uDefaultHeight) : m_glyphs[static_cast<uint8_t>(c)].height;
    return m_fScaleY * pixels / height;
}

// The result is in scaled pixels, unlike GetCharWidth, which returns a fraction of the surface.
float lrFont::LineWidth(const char* text, size_t length) const
{
    float sum = 0.0f;
    for (size_t i = 0; i < length; ++i)
        sum += m_fScaleX * m_glyphs[static_cast<uint8_t>(text[i])].width;
    return sum;
}

// The widest line and the number of lines.
void lrFont::Measure(const char* text, size_t length, float* width, float* lines) const
{
    *width = 0.0f;
    *lines = 1.0f;
    // The test includes start == length so that empty text counts as one line and a trailing
    // newline opens another: "ab\n" measures as 2 lines.
    for (size_t start = 0; start <= length;) {
        const size_t n = LineLength(text + start, length - start);
        const float line = LineWidth(text + start, n);
        if (line > *width)
            *width = line;
        start += n + 1;
        if (start <= length)
            *lines += 1.0f;
    }
}

// Works without a current surface, since nothing is divided by its size. Fractions of a pixel are
// cut off, not rounded.
void lrFont::GetTextExtentPixels(int32_t& width, int32_t& height, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    const Formatted f(format, args);
    va_end(args);
    float w, lines;
    Measure(f.text, f.length, &w, &lines);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(m_fScaleY * static_cast<float>(m_uDefaultHeight) * lines);
}

void lrFont::GetTextExtent(float& width, float& height, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    const Formatted f(format, args);
    va_end(args);
    // Cleared first so that both outputs hold 0 when there is no surface to measure against.
    width = height = 0.0f;
    float surfaceWidth, surfaceHeight;
    if (!SurfaceSize(&surfaceWidth, &surfaceHeight))
        return;
    float w, lines;
    Measure(f.text, f.length, &w, &lines);
    // Cut to whole pixels before the division so that the result agrees with GetTextExtentPixels:
    // 33.7 pixels on a 640-wide surface gives 33 / 640.
    width = static_cast<float>(static_cast<int32_t>(w)) / surfaceWidth;
    height = static_cast<float>(static_cast<int32_t>(m_fScaleY * static_cast<float>(m_uDefaultHeight) * lines)) /
             surfaceHeight;
}

// The text is drawn as it stands, so percent signs are ordinary characters here. The position is a
// plain fraction of the surface, without the edge and centre values that Print accepts.
void lrFont::DrawString(float x, float y, const char* text) const
{
    if (text)
        DrawRun(x, y, text, std::strlen(text));
}

void lrFont::DrawRun(float x, float y, const char* text, size_t length) const
{
    float width, height;
    // The sheet sizes are divisors below. Written as a negated comparison, the test also turns
    // away a NaN, which a check for <= 0 would let through.
    if (!m_pTexture || !SurfaceSize(&width, &height) || !(m_fSheetWidth > 0.0f) || !(m_fSheetHeight > 0.0f))
        return;
    // Small fonts are drawn texel for pixel.
    const uint32_t flags = m_uDefaultHeight <= 16 ? uint32_t(lrDraw_PointFilter) : 0u;
    const float lineStart = x;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        const Glyph& g = m_glyphs[c];
        // A space only moves the pen and adds no quad to the batch.
        if (c == ' ') {
            x += m_fScaleX * g.width / width;
        } else if (c == '\n') {
            x = lineStart;
            y += m_fScaleY * static_cast<float>(m_uDefaultHeight) / height;
        } else {
            const float u0 = g.x / m_fSheetWidth, v0 = g.y / m_fSheetHeight;
            // The region reaches half a texel past the glyph on the right and bottom: a glyph at x
            // = 10, 8 wide, on a sheet 128 wide spans 10 / 128 to 18.5 / 128. The drawn size and
            // the advance still use the plain 8.
            const float u1 = u0 + (g.width + 0.5f) / m_fSheetWidth, v1 = v0 + (g.height + 0.5f) / m_fSheetHeight;
            const float w = m_fScaleX * g.width / width, h = m_fScaleY * g.height / height;
            // The glyphs of a run share one texture and one set of flags, so they collect in the
            // 2-D batch and may stay there until something flushes it.
            lrDrawHelp::DrawSpriteUV(flags, m_pTexture, x, y, w, h, u0, v0, u1, v1, m_uColour);
            x += w;
        }
    }
}

// Formats the text, then places it by line. kNearEdge, kFarEdge and kCentre are recognised by
// exact comparison; any other x or y is a fraction of the surface.
void lrFont::Print(float x, float y, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    const Formatted f(format, args);
    va_end(args);
    float width, height;
    if (!SurfaceSize(&width, &height))
        return;
    const float lineHeight = m_fScaleY * static_cast<float>(m_uDefaultHeight);
    float widest, lines;
    Measure(f.text, f.length, &widest, &lines);
    const float total = lineHeight * lines;
    // The margin at either edge is 5 pixels. Three lines of 16 pixels on a surface 480 high total
    // 48, so the far edge gives a top of 427 and the centre 216.
    float top = y == kNearEdge ? 5.0f : y == kFarEdge ? height - total - 5.0f : y == kCentre ? (height - total) / 2 : y * height;
    // Each line is placed across on its own; the whole text is placed down.
    for (size_t start = 0; start <= f.length;) {
        // Lines are split just as in Measure, so the number drawn matches the height used to place
        // them.
        const size_t n = LineLength(f.text + start, f.length - start);
        const float line = LineWidth(f.text + start, n);
        const float left =
            x == kNearEdge ? 5.0f : x == kFarEdge ? width - line - 5.0f : x == kCentre ? (width - line) / 2 : x * width;
        // The layout is worked out in pixels while DrawRun takes fractions, hence the divisions.
        // Each run holds no newline, so DrawRun never moves down by itself and top does all the
        // line spacing.
        DrawRun(left / width, top / height, f.text + start, n);
        top += lineHeight;
        start += n + 1;
    }
}

} // namespace Kelvane_lib
