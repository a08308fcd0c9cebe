// A small RGBA painting surface for the builder's textures: fills, gradients, noise, shapes with soft
// edges, text from the glyph set, and the conversion to the engine's image with its mip chain.
#pragma once

#include "dataset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvane_lib {
class lImage;
class lRandom;
} // namespace Kelvane_lib

namespace databuild {

class GlyphSet;

struct RGBA {
    float r = 0, g = 0, b = 0, a = 1;
};

RGBA Mix(const RGBA& a, const RGBA& b, float t);
inline RGBA Rgb(int r, int g, int b, int a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    RGBA& At(int x, int y) { return m_pixels[size_t(y * m_width + x)]; }
    const RGBA& At(int x, int y) const { return m_pixels[size_t(y * m_width + x)]; }

    void Fill(const RGBA& colour);
    // Top row to bottom row.
    void VerticalGradient(const RGBA& top, const RGBA& bottom);
    // Multiplies red, green and blue by 1 - amount .. 1 + amount of smooth value noise with the given
    // cell size in pixels; tiles when the cell size divides the sides.
    void Noise(Kelvane_lib::lRandom& random, float cell, float amount);

    // Painted over what is there with the colour's alpha times the shape's coverage.
    void Blend(int x, int y, const RGBA& colour, float coverage);
    void Rect(float x0, float y0, float x1, float y1, const RGBA& colour);
    void RoundRect(float x0, float y0, float x1, float y1, float radius, const RGBA& colour);
    void Circle(float cx, float cy, float radius, const RGBA& colour);
    void Ring(float cx, float cy, float radius, float width, const RGBA& colour);
    void Line(float x0, float y0, float x1, float y1, float width, const RGBA& colour);
    // Alpha of the colour falls from the centre to 0 at the radius, with the power as its curve.
    void RadialBlob(float cx, float cy, float radius, const RGBA& colour, float power);
    // Text of glyph-set cells scaled so a line is `height` pixels tall, top-left at (x, y).
    void Text(const GlyphSet& glyphs, const std::string& text, float x, float y, float height, const RGBA& colour);
    void TextCentred(const GlyphSet& glyphs, const std::string& text, float cx, float cy, float height,
                     const RGBA& colour);
    static float TextWidth(const GlyphSet& glyphs, const std::string& text, float height);

    // ARGB_8888 with the given number of levels (1: none below the first).
    std::unique_ptr<Kelvane_lib::lImage> ToImage(int mipCount) const;
    // True when every pixel's alpha rounds to 255.
    bool IsOpaque() const;

private:
    // Signed distance fields: coverage of a pixel centre at distance d inside (d > 0) an edge.
    template <class Distance>
    void Shape(float x0, float y0, float x1, float y1, const RGBA& colour, Distance distance);

    int m_width;
    int m_height;
    std::vector<RGBA> m_pixels;
};

} // namespace databuild
