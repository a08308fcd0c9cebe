/*
 * Paints into an array of floating-point pixels whose colour is not multiplied by alpha, and
 * converts the result to an 8-bit engine image. Shapes describe themselves as a distance to their
 * edge, Shape turns that into coverage, and Blend composites it; text and radial blobs call Blend
 * directly. Fill, gradient and noise change pixels without blending, so they normally belong
 * before the shapes. Later calls paint over earlier ones.
 */
#include "canvas.h"

#include "font.h"

#include "kelvane/image/limage.h"
#include "kelvane/platform/lrandom.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace databuild {

using namespace Kelvane_lib;

RGBA Mix(const RGBA& a, const RGBA& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Pixels take RGBA's defaults, so a new canvas is opaque black; fill it with alpha 0 to start
// transparent.
Canvas::Canvas(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width * height)) {}

void Canvas::Fill(const RGBA& colour) { std::fill(m_pixels.begin(), m_pixels.end(), colour); }

void Canvas::VerticalGradient(const RGBA& top, const RGBA& bottom)
{
    for (int y = 0; y < m_height; ++y) {
        // The last row is exactly the bottom colour; a canvas one row high takes the top colour
        // and avoids dividing by zero.
        const RGBA c = Mix(top, bottom, m_height > 1 ? float(y) / float(m_height - 1) : 0.0f);
        for (int x = 0; x < m_width; ++x)
            At(x, y) = c;
    }
}

// Draws gw * gh numbers from the generator, so a change of size or cell also changes what later
// users of the same generator receive.
void Canvas::Noise(lRandom& random, float cell, float amount)
{
    const int gw = std::max(1, int(std::ceil(m_width / cell))), gh = std::max(1, int(std::ceil(m_height / cell)));
    std::vector<float> lattice(size_t(gw * gh));
    for (float& v : lattice)
        v = float(random.Next() >> 8) / float(1 << 24) * 2.0f - 1.0f;
    // Indices wrap in both directions. At width 256 and cell 32 there are 8 columns, and column 8
    // reads column 0, which makes the edges meet.
    auto at = [&](int i, int j) { return lattice[size_t(((j % gh + gh) % gh) * gw + (i % gw + gw) % gw)]; };
    // The curve is flat at 0 and 1, so no creases show along the cell borders.
    auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const float fx = x / cell, fy = y / cell;
            const int i = int(std::floor(fx)), j = int(std::floor(fy));
            const float tx = smooth(fx - i), ty = smooth(fy - j);
            const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * tx;
            const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * tx;
            // One factor scales all three channels, so brightness changes and alpha does not. An
            // amount of 0.2 gives factors from 0.8 to 1.2.
            const float k = 1.0f + amount * (top + (bottom - top) * ty);
            RGBA& p = At(x, y);
            p.r = std::clamp(p.r * k, 0.0f, 1.0f);
            p.g = std::clamp(p.g * k, 0.0f, 1.0f);
            p.b = std::clamp(p.b * k, 0.0f, 1.0f);
        }
}

void Canvas::Blend(int x, int y, const RGBA& colour, float coverage)
{
    // Callers may pass coordinates off the canvas; Text depends on this clipping.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0.0f)
        return;
    const float a = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    RGBA& p = At(x, y);
    const float outA = a + p.a * (1.0f - a);
    // Happens when nothing visible is painted on a fully transparent pixel; the division below
    // would be by zero.
    if (outA <= 0.0f) {
        p = RGBA{colour.r, colour.g, colour.b, 0.0f};
        return;
    }
    // Dividing by the new alpha keeps the colour unmultiplied: half-opaque red on a transparent
    // pixel stays full red with alpha 0.5, while on opaque black it gives red 0.5 with alpha 1.
    p.r = (colour.r * a + p.r * p.a * (1.0f - a)) / outA;
    p.g = (colour.g * a + p.g * p.a * (1.0f - a)) / outA;
    p.b = (colour.b * a + p.b * p.a * (1.0f - a)) / outA;
    p.a = outA;
}

template <class Distance>
void Canvas::Shape(float x0, float y0, float x1, float y1, const RGBA& colour, Distance distance)
{
    // One extra pixel on each side leaves room for the soft edge, and the limits are then cut to
    // the canvas.
    const int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    const int ix1 = std::min(m_width - 1, int(std::ceil(x1)) + 1), iy1 = std::min(m_height - 1, int(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x)
            Blend(x, y, colour, std::clamp(distance(x + 0.5f, y + 0.5f) + 0.5f, 0.0f, 1.0f));
}

void Canvas::Rect(float x0, float y0, float x1, float y1, const RGBA& colour)
{
    // The nearest edge decides. With x0 = 10, pixel 10 has its centre 0.5 inside and is fully
    // covered, while pixel 9 is 0.5 outside and gets nothing, so whole-number edges stay sharp.
    Shape(x0, y0, x1, y1, colour, [&](float px, float py) {
        return std::min(std::min(px - x0, x1 - px), std::min(py - y0, y1 - py));
    });
}

void Canvas::RoundRect(float x0, float y0, float x1, float y1, float radius, const RGBA& colour)
{
    Shape(x0, y0, x1, y1, colour, [&](float px, float py) {
        // Measures from the closest point of the rectangle shrunk by the radius, which rounds the
        // corners. The radius must not exceed half the shorter side, or the clamp's limits would
        // cross.
        const float cx = std::clamp(px, x0 + radius, x1 - radius), cy = std::clamp(py, y0 + radius, y1 - radius);
        return radius - std::hypot(px - cx, py - cy);
    });
}

void Canvas::Circle(float cx, float cy, float radius, const RGBA& colour)
{
    Shape(cx - radius, cy - radius, cx + radius, cy + radius, colour,
          [&](float px, float py) { return radius - std::hypot(px - cx, py - cy); });
}

void Canvas::Ring(float cx, float cy, float radius, float width, const RGBA& colour)
{
    // The radius marks the middle of the band: radius 10 and width 4 cover 8 to 12.
    Shape(cx - radius - width, cy - radius - width, cx + radius + width, cy + radius + width, colour,
          [&](float px, float py) { return width * 0.5f - std::fabs(std::hypot(px - cx, py - cy) - radius); });
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, const RGBA& colour)
{
    const float dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-6f);
    const float h = width * 0.5f;
    Shape(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h, colour,
          [&](float px, float py) {
              // Limiting t to the segment gives round ends. The floor on len2 makes a line of zero
              // length a dot instead of a division by zero.
              const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f);
              return h - std::hypot(px - (x0 + dx * t), py - (y0 + dy * t));
          });
}

void Canvas::RadialBlob(float cx, float cy, float radius, const RGBA& colour, float power)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            // Also keeps the base of pow positive. With power 2, a point halfway out gets 0.5
            // squared, or 0.25.
            if (d < 1.0f)
                Blend(x, y, colour, std::pow(1.0f - d, power));
        }
}

float Canvas::TextWidth(const GlyphSet& glyphs, const std::string& text, float height)
{
    return float(glyphs.TextWidth(text)) * height / float(GlyphSet::kLineHeight);
}

void Canvas::Text(const GlyphSet& glyphs, const std::string& text, float x, float y, float height, const RGBA& colour)
{
    const float scale = height / float(GlyphSet::kLineHeight);
    for (char ch : text) {
        // The cast stops bytes above 127 from becoming negative where char is signed; each byte
        // selects one glyph.
        const Glyph& g = glyphs.Get(uint8_t(ch));
        const float w = float(g.advance) * scale;
        if (g.advance > 0) {
            // Each target pixel samples the glyph cell bilinearly.
            for (int py = int(std::floor(y)); py < int(std::ceil(y + height)); ++py)
                for (int px = int(std::floor(x)); px < int(std::ceil(x + w)); ++px) {
                    // Half-pixel shifts line up the centres of target and cell pixels: at scale 1
                    // and x = 0, pixel 0 samples column 0 exactly.
                    const float gx = (px + 0.5f - x) / scale - 0.5f, gy = (py + 0.5f - y) / scale - 0.5f;
                    const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
                    const float tx = gx - ix, ty = gy - iy;
                    auto cov = [&](int cx, int cy) {
                        // Samples beyond the cell count as empty, so glyph edges fade out without
                        // reading outside the coverage array.
                        if (cx < 0 || cy < 0 || cx >= g.advance || cy >= GlyphSet::kLineHeight)
                            return 0.0f;
                        return g.coverage[size_t(cy * g.advance + cx)] / 255.0f;
                    };
                    const float top = cov(ix, iy) + (cov(ix + 1, iy) - cov(ix, iy)) * tx;
                    const float bottom = cov(ix, iy + 1) + (cov(ix + 1, iy + 1) - cov(ix, iy + 1)) * tx;
                    Blend(px, py, colour, top + (bottom - top) * ty);
                }
        }
        // The pen keeps its fraction, so rounding errors do not build up along the text and its
        // length agrees with TextWidth.
        x += w;
    }
}

void Canvas::TextCentred(const GlyphSet& glyphs, const std::string& text, float cx, float cy, float height,
                         const RGBA& colour)
{
    // Centres the whole line height, not the visible ink.
    Text(glyphs, text, cx - TextWidth(glyphs, text, height) * 0.5f, cy - height * 0.5f, height, colour);
}

std::unique_ptr<lImage> Canvas::ToImage(int mipCount) const
{
    auto image = std::make_unique<lImage>(uint32_t(m_width), uint32_t(m_height), 1, lImageFormat::ARGB_8888);
    uint8_t* out = image->GetLevelData(0);
    if (!out)
        throw std::runtime_error("no memory for an image");
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Bytes are stored as blue, green, red, alpha, and the pixels are copied as one run without
    // row padding.
    for (size_t i = 0; i < m_pixels.size(); ++i) {
        out[i * 4 + 0] = byte(m_pixels[i].b);
        out[i * 4 + 1] = byte(m_pixels[i].g);
        out[i * 4 + 2] = byte(m_pixels[i].r);
        out[i * 4 + 3] = byte(m_pixels[i].a);
    }
    if (mipCount <= 1)
        return image;
    lImage* chain = image->Convert(uint32_t(m_width), uint32_t(m_height), uint32_t(mipCount), lImageFormat::ARGB_8888,
                                   2, 0, 0, nullptr);
    if (!chain)
        throw std::runtime_error("the mip chain could not be built");
    // The chain is a separate image; the single-level one is freed on return.
    return std::unique_ptr<lImage>(chain);
}

bool Canvas::IsOpaque() const
{
    // The limit matches ToImage's rounding, where 254.5 becomes 255.
    return std::all_of(m_pixels.begin(), m_pixels.end(), [](const RGBA& p) { return p.a >= 254.5f / 255.0f; });
}

} // namespace databuild
