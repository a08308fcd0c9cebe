/*
 * Paints the demo data's pictures in code and adds them to a DataSet as image files. AddTextures
 * is the way in: it creates one random generator and passes it to the helpers for most groups.
 * Each helper draws on canvases of fixed size, background first and details over it, then hands
 * them to AddTexture, which settles the mip count and the file name. Because the generator is
 * shared, the order of calls and draws decides what noise and clouds come out.
 */
#include "textures.h"

#include "canvas.h"
#include "content.h"
#include "font.h"

#include "kelvane/image/limage.h"
#include "kelvane/platform/lrandom.h"

#include <algorithm>
#include <cmath>

namespace databuild {

using namespace Kelvane_lib;

namespace {

constexpr float kPi = 3.14159265f;

const RGBA kWhite{1, 1, 1, 1};
const RGBA kBlack{0, 0, 0, 1};
const RGBA kClear{0, 0, 0, 0};
const RGBA kYellow = Rgb(255, 210, 40);
const RGBA kGold{1.0f, 0.8f, 0.2f, 0.9f};

// Halves the shorter side until it is 8 or less and counts a level for each halving. 256 x 256
// gives 6 levels (256, 128, 64, 32, 16, 8), 64 x 256 gives 4, and a side of 8 or less keeps the
// base level alone.
int WorldMips(int width, int height)
{
    int levels = 1;
    for (int side = std::min(width, height); side > 8; side /= 2)
        ++levels;
    return levels;
}

// Text with a dark outline, readable on any background.
void OutlinedText(Canvas& c, const GlyphSet& glyphs, const std::string& text, float cx, float cy, float height,
                  const RGBA& colour)
{
    // Narrower glyph sets (the built-in dot matrix is wide) shrink to fit the texture.
    height = std::min(height, height * 0.94f * float(c.Width()) / std::max(1.0f, Canvas::TextWidth(glyphs, text, height)));
    // By now the height is the shrunk one, with the text at no more than 94% of the canvas width.
    // The outline is a twentieth of it, 2.8 pixels at 56, but at least one pixel so that small
    // text keeps it.
    const float o = std::max(1.0f, height / 20.0f);
    // Eight shifted copies form the outline. The coloured text has to come after them, or they
    // would cover it.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                c.TextCentred(glyphs, text, cx + dx * o, cy + dy * o, height, RGBA{0, 0, 0, 0.8f});
    c.TextCentred(glyphs, text, cx, cy, height, colour);
}

// A null subtitle leaves out the second line. It is placed 50 pixels below the title, so the
// splash screen's 220 puts it at 270.
void Screen(DataSet& data, lRandom& random, const GlyphSet& glyphs, const char* name, const char* title,
            const char* subtitle, float titleY)
{
    Canvas c(512, 512);
    c.VerticalGradient(Rgb(20, 40, 90), Rgb(190, 90, 30));
    c.Noise(random, 32.0f, 0.12f);
    for (int i = 0; i < 6; ++i)
        c.Line(-40.0f + i * 110.0f, 512.0f, 100.0f + i * 110.0f, 0.0f, 18.0f, RGBA{1, 1, 1, 0.06f});
    OutlinedText(c, glyphs, title, 256, titleY, 56, kYellow);
    if (subtitle)
        OutlinedText(c, glyphs, subtitle, 256, titleY + 50, 28, kWhite);
    AddTexture(data, name, c, Mips::None);
}

// A rounded panel on a clear background, with a border of the given pixels when one is given.
void Panel(DataSet& data, const std::string& name, int w, int h, float radius, const RGBA& fill, const RGBA* border,
           float borderWidth = 4.0f)
{
    Canvas c(w, h);
    c.Fill(kClear);
    float inset = 1.0f;
    if (border) {
        c.RoundRect(inset, inset, float(w) - inset, float(h) - inset, radius, *border);
        inset += borderWidth;
    }
    // Drawn over the border's larger rectangle, so only a rim of that stays uncovered. The corner
    // is tightened by three quarters of the border width to keep the rim about even round the
    // bend: radius 10 with border 4 gives inset 5 and radius 7. Without a border the radius is
    // unchanged.
    c.RoundRect(inset, inset, float(w) - inset, float(h) - inset, radius - (inset - 1.0f) * 0.75f, fill);
    AddTexture(data, name, c, Mips::None);
}

void Chequer(Canvas& c, int cell, const RGBA& a, const RGBA& b)
{
    // Integer division turns a pixel into its square, and the parity of column plus row picks the
    // colour, so the top left square is a. The cell size must not be zero.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            c.At(x, y) = ((x / cell + y / cell) & 1) ? b : a;
}

void MenuTextures(DataSet& data, lRandom& random, const GlyphSet& glyphs)
{
    {
        // Dark enough under every text the pages draw on it, the tables' fixed dark greens included.
        Canvas c(512, 512);
        c.VerticalGradient(Rgb(12, 12, 24), Rgb(30, 18, 14));
        c.Noise(random, 64.0f, 0.08f);
        // Starts at -4 because the lines lean 256 pixels to the right on their way up; without
        // those that begin left of the canvas, the upper left would stay bare.
        for (int i = -4; i < 10; ++i)
            c.Line(i * 64.0f, 512.0f, i * 64.0f + 256.0f, 0.0f, 10.0f, RGBA{1, 0.8f, 0.3f, 0.05f});
        AddTexture(data, "2d/menus/backdrop", c, Mips::None);
    }
    {
        // The result pages' chequered flag, in two dark greys so that their tables stay readable.
        Canvas c(256, 256);
        Chequer(c, 32, Rgb(38, 40, 48), Rgb(14, 15, 20));
        AddTexture(data, "2d/menus/checker", c, Mips::None);
    }
    {
        Canvas c(256, 256);
        c.VerticalGradient(Rgb(60, 45, 12), Rgb(22, 14, 4));
        OutlinedText(c, glyphs, "COMPLETE", 128, 128, 36, kYellow);
        AddTexture(data, "2d/menus/complete", c, Mips::None);
    }
    Panel(data, "2d/menus/popup", 256, 128, 16, RGBA{0.05f, 0.05f, 0.1f, 0.8f}, nullptr);
    // Stretched over whole lists and tables: a thin border, so that it stays thin when drawn large.
    Panel(data, "2d/menus/selectionbox", 256, 128, 14, RGBA{0.0f, 0.0f, 0.0f, 0.95f}, &kGold, 2.0f);
    {
        Canvas c(32, 32);
        // The clear texels are white like the dots, so filtering brings no dark fringe to the
        // dots' edges.
        c.Fill(RGBA{1, 1, 1, 0.0f});
        c.Circle(16, 16, 6, RGBA{1, 1, 1, 0.35f});
        // Each corner circle shows only a quarter, and the neighbouring tiles complete it, so the
        // pattern repeats both ways without a seam.
        c.Circle(0, 0, 6, RGBA{1, 1, 1, 0.35f});
        c.Circle(32, 0, 6, RGBA{1, 1, 1, 0.35f});
        c.Circle(0, 32, 6, RGBA{1, 1, 1, 0.35f});
        c.Circle(32, 32, 6, RGBA{1, 1, 1, 0.35f});
        AddTexture(data, "2d/menus/animtile", c, Mips::None);
    }
    {
        // Enter and Escape keys, pad buttons A and B, 64 pixels each.
        Canvas c(256, 64);
        c.Fill(kClear);
        const struct {
            const char* label;
            RGBA colour;
            bool round;
        } icons[4] = {{"ENT", Rgb(200, 200, 200), false},
                      {"ESC", Rgb(200, 200, 200), false},
                      {"A", Rgb(60, 180, 60), true},
                      {"B", Rgb(200, 50, 50), true}};
        for (int i = 0; i < 4; ++i) {
            const float x = i * 64.0f;
            if (icons[i].round)
                c.Circle(x + 32, 32, 28, icons[i].colour);
            else
                c.RoundRect(x + 4, 8, x + 60, 56, 8, icons[i].colour);
            c.TextCentred(glyphs, icons[i].label, x + 32, 32, icons[i].round ? 36.0f : 22.0f, kBlack);
        }
        AddTexture(data, "2d/menus/buttons", c, Mips::None);
    }
    {
        Canvas c(256, 32);
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 32; ++y)
                c.At(x, y) = Mix(Rgb(255, 120, 0), Rgb(255, 230, 60), float(x) / 255.0f);
        // A second pass that reads the gradient back. The top eight rows are mixed towards white,
        // by 0.3 in row 0 down to 0.0375 in row 7; the others keep their colour.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 256; ++x)
                c.At(x, y) = Mix(c.At(x, y), kWhite, y < 8 ? 0.3f * (8 - y) / 8.0f : 0.0f);
        AddTexture(data, "2d/menus/loadingbar", c, Mips::None);
    }
    for (const BikeColour& bike : kBikes) {
        Canvas c(256, 128);
        c.Fill(kClear);
        c.RoundRect(4, 4, 252, 124, 20, Mix(bike.body, kBlack, 0.3f));
        c.RoundRect(10, 10, 246, 118, 15, bike.body);
        OutlinedText(c, glyphs, bike.name, 128, 64, 30, kWhite);
        AddTexture(data, std::string("2d/menus/vehicle_") + bike.section, c, Mips::None);
    }
}

void HudTextures(DataSet& data, const GlyphSet& glyphs)
{
    const char* counts[4][2] = {{"count3", "3"}, {"count2", "2"}, {"count1", "1"}, {"go", "GO!"}};
    for (const auto& [name, text] : counts) {
        Canvas c(128, 128);
        c.Fill(RGBA{1, 1, 1, 0});
        // For a single digit text[1] is the terminator, so it gets 110 pixels; GO! has a second
        // character and starts from 56.
        OutlinedText(c, glyphs, text, 64, 64, text[1] ? 56.0f : 110.0f, kYellow);
        AddTexture(data, std::string("2d/hud/") + name, c, Mips::None);
    }
    {
        Canvas c(128, 128);
        c.Fill(RGBA{0, 0, 0, 0});
        c.Circle(64, 64, 62, RGBA{0.05f, 0.05f, 0.05f, 0.85f});
        c.Ring(64, 64, 58, 3, kWhite);
        // Ticks over the needle's range, -120 to 120 degrees from straight up.
        for (int i = 0; i <= 10; ++i) {
            // Eleven ticks, 24 degrees apart. The canvas's y runs downward, hence the minus on the
            // cosine: i = 5 gives the direction (0, -1), straight up. Ticks 0, 5 and 10 are the
            // thick ones.
            const float a = (-120.0f + 24.0f * i) * kPi / 180.0f;
            const float s = std::sin(a), co = -std::cos(a);
            c.Line(64 + s * 44, 64 + co * 44, 64 + s * 54, 64 + co * 54, i % 5 ? 2.0f : 4.0f, kWhite);
        }
        c.TextCentred(glyphs, "km/h", 64, 96, 16, kWhite);
        AddTexture(data, "2d/hud/speedo", c, Mips::None);
    }
    {
        Canvas c(64, 16);
        c.Fill(RGBA{1, 0.2f, 0.1f, 0});
        c.RoundRect(2, 5, 62, 11, 3, Rgb(255, 50, 30));
        AddTexture(data, "2d/hud/needle", c, Mips::None);
    }
    {
        Canvas c(256, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 256; ++x) {
                // Both parts meet in the same yellow at t = 0.6, so no step shows. Each divides by
                // its own length, 0.6 or 0.4, to get a mix from 0 to 1.
                const float t = float(x) / 255.0f;
                c.At(x, y) = t < 0.6f ? Mix(Rgb(40, 200, 40), Rgb(240, 220, 40), t / 0.6f)
                                      : Mix(Rgb(240, 220, 40), Rgb(230, 30, 20), (t - 0.6f) / 0.4f);
            }
        AddTexture(data, "2d/hud/revbar", c, Mips::None);
    }
    Panel(data, "2d/hud/textbox", 128, 64, 12, RGBA{0.05f, 0.05f, 0.1f, 0.85f}, nullptr);
    const RGBA frame{1, 1, 1, 0.9f};
    Panel(data, "2d/hud/pickupslot", 64, 64, 10, RGBA{0.1f, 0.1f, 0.1f, 0.9f}, &frame);
    const struct {
        const char* name;
        const char* label;
        RGBA colour;
    } pickups[7] = {{"pu_empty", "", Rgb(80, 80, 80)},         {"pu_boost", ">>", Rgb(250, 140, 20)},
                    {"pu_bully", "B", Rgb(200, 40, 40)},       {"pu_shrinker", "S", Rgb(40, 160, 220)},
                    {"pu_mirror", "<>", Rgb(160, 60, 200)},    {"pu_bomb", "*", Rgb(40, 40, 40)},
                    {"pu_rocket", "R", Rgb(220, 220, 60)}};
    for (const auto& p : pickups) {
        Canvas c(64, 64);
        c.Fill(kClear);
        c.Circle(32, 32, 28, p.colour);
        c.Ring(32, 32, 28, 3, kWhite);
        if (*p.label)
            OutlinedText(c, glyphs, p.label, 32, 32, 34, kWhite);
        AddTexture(data, std::string("2d/hud/") + p.name, c, Mips::None);
    }
}

void ParticleTextures(DataSet& data, lRandom& random)
{
    {
        Canvas c(64, 64);
        c.Fill(RGBA{0, 0, 0, 0});
        c.RadialBlob(32, 32, 32, RGBA{0, 0, 0, 160.0f / 255.0f}, 0.7f);
        AddTexture(data, "3d/shadow", c, Mips::World);
    }
    const struct {
        const char* name;
        RGBA colour;
        float power;
    } blobs[4] = {{"3d/exhaustparticle", Rgb(170, 170, 170), 1.5f},
                  {"3d/mudparticle", Rgb(110, 75, 40), 1.0f},
                  {"3d/sparkparticle", Rgb(255, 220, 120), 2.5f},
                  {"3d/debrisparticle", Rgb(120, 100, 80), 0.5f}};
    for (const auto& b : blobs) {
        Canvas c(32, 32);
        c.Fill(RGBA{b.colour.r, b.colour.g, b.colour.b, 0});
        // A radius of 15 round the centre at 16 stops one pixel short of the canvas edge.
        c.RadialBlob(16, 16, 15, b.colour, b.power);
        c.Noise(random, 4.0f, 0.2f);
        AddTexture(data, b.name, c, Mips::World);
    }
}

void SkyTexture(DataSet& data, lRandom& random)
{
    // The dome maps v = ring / 24 from the top: sky above v = 0.5, the horizon at 0.5.
    Canvas c(256, 128);
    for (int y = 0; y < 128; ++y) {
        const float v = (y + 0.5f) / 128.0f;
        // The power of 1.5 holds the deep blue for longer: halfway down the sky, at v = 0.25, the
        // mix is 0.35 instead of 0.5.
        const RGBA colour = v < 0.5f ? Mix(Rgb(40, 90, 190), Rgb(190, 215, 240), std::pow(v / 0.5f, 1.5f))
                                     : Mix(Rgb(190, 205, 215), Rgb(120, 130, 110), (v - 0.5f) / 0.5f);
        for (int x = 0; x < 256; ++x)
            c.At(x, y) = colour;
    }
    for (int i = 0; i < 14; ++i) {
        // Two declarators, so x is drawn from the generator before y. The centres fall in rows 20
        // to 55, above the horizon at row 64.
        const float x = float(random.Next() % 256), y = 20.0f + float(random.Next() % 36);
        const float radius = 10.0f + float(random.Next() % 14);
        for (float wrap : {-256.0f, 0.0f, 256.0f}) // the dome wraps u around
            c.RadialBlob(x + wrap, y, radius, RGBA{1, 1, 1, 0.5f}, 1.0f);
    }
    AddTexture(data, "3d/sky/demosky", c, Mips::World);
}

void TrackTextures(DataSet& data, lRandom& random)
{
    // The names added below are the ones the materials in track.cpp ask for, so a change has to be
    // made in both places.
    const std::string folder = std::string(kTrackFolder) + "/";
    {
        // u runs across the road (clamped), v along it (repeating): two tyre ruts and dirt.
        Canvas c(256, 256);
        c.Fill(Rgb(150, 110, 70));
        c.Noise(random, 16.0f, 0.18f);
        c.Noise(random, 4.0f, 0.08f);
        // Ruts and edge strips run from -1 to 257, past the canvas at both ends, so that no
        // rectangle end shows where v repeats.
        for (float centre : {80.0f, 176.0f})
            c.Rect(centre - 14, -1, centre + 14, 257, RGBA{0.35f, 0.25f, 0.15f, 0.35f});
        c.Rect(-1, -1, 6, 257, RGBA{0.45f, 0.4f, 0.3f, 0.8f});
        c.Rect(250, -1, 257, 257, RGBA{0.45f, 0.4f, 0.3f, 0.8f});
        AddTexture(data, folder + "h_road", c, Mips::World);
    }
    {
        Canvas c(64, 256);
        // Eight bands of 32 rows, red first. The number is even, so the last white band meets red
        // at the next repeat. On the berms a repeat is about 8 m, which makes a band about 1 m
        // long.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 64; ++x)
                c.At(x, y) = (y / 32) & 1 ? kWhite : Rgb(210, 30, 30);
        c.Noise(random, 8.0f, 0.05f);
        AddTexture(data, folder + "h_side", c, Mips::World);
    }
    {
        Canvas c(256, 256);
        c.Fill(Rgb(70, 130, 45));
        c.Noise(random, 32.0f, 0.2f);
        c.Noise(random, 8.0f, 0.12f);
        c.Noise(random, 2.0f, 0.08f);
        AddTexture(data, folder + "grass", c, Mips::World);
    }
    {
        Canvas c(256, 64);
        Chequer(c, 16, kWhite, Rgb(15, 15, 15));
        AddTexture(data, folder + "finish-grid", c, Mips::World);
    }
}

// One 256 x 256 atlas per colour: frame top left, tyre top right, rider suit bottom left, helmet
// bottom right. The regions match the coordinates the bike builder gives its parts.
void BikeAtlas(DataSet& data, lRandom& random, const std::string& name, const BikeColour& bike)
{
    Canvas c(256, 256);
    c.Rect(0, 0, 128, 128, bike.body);
    // White over the body colour, then body colour again in the middle, leaves two white stripes
    // of 8 rows each. The three rectangles have to stay in this order.
    c.Rect(0, 50, 128, 78, kWhite);
    c.Rect(0, 58, 128, 70, bike.body);
    // Tyre: dark rubber with a rim and spokes, so the spin shows.
    c.Rect(128, 0, 256, 128, Rgb(25, 25, 25));
    // The smaller dark disc leaves a rim between radius 34 and 40. The spokes reach 36, so they
    // run into the rim.
    c.Circle(192, 64, 40, Rgb(160, 160, 170));
    c.Circle(192, 64, 34, Rgb(40, 40, 40));
    for (int i = 0; i < 8; ++i) {
        const float a = i * kPi / 4.0f;
        c.Line(192, 64, 192 + std::cos(a) * 36, 64 + std::sin(a) * 36, 4, Rgb(200, 200, 210));
    }
    c.Circle(192, 64, 8, Rgb(200, 200, 210));
    c.Rect(0, 128, 128, 256, bike.suit);
    c.Rect(56, 128, 72, 256, bike.body);
    c.Rect(128, 128, 256, 256, bike.body);
    c.Rect(150, 170, 234, 214, Rgb(20, 20, 30));
    c.Noise(random, 16.0f, 0.06f);
    AddTexture(data, name, c, Mips::World);
}

void ModelTextures(DataSet& data, lRandom& random)
{
    // The first colour is painted twice, here under the plain name and again in the loop with its
    // section added, so kBikes needs at least one entry.
    BikeAtlas(data, random, "3d/bikes/demobike", kBikes[0]);
    for (const BikeColour& bike : kBikes)
        BikeAtlas(data, random, std::string("3d/bikes/demobike_") + bike.section, bike);
    {
        Canvas c(64, 64);
        c.VerticalGradient(Rgb(255, 230, 120), Rgb(190, 130, 20));
        c.Noise(random, 8.0f, 0.1f);
        AddTexture(data, "3d/cups/gold", c, Mips::World);
    }
    {
        // Six cells of 32 x 64 in two rows of four; the pickup builder maps one onto each model.
        Canvas c(128, 128);
        // The first six follow the HUD icons from pu_boost to pu_rocket, so that a pickup
        // resembles its icon; change the two lists together.
        const RGBA cells[8] = {Rgb(250, 140, 20), Rgb(200, 40, 40),  Rgb(40, 160, 220), Rgb(160, 60, 200),
                               Rgb(50, 50, 50),   Rgb(220, 220, 60), Rgb(128, 128, 128), Rgb(128, 128, 128)};
        for (int i = 0; i < 8; ++i) {
            // Column and row are worked out in integers before the conversion: cell 5 is column 1,
            // row 1, so x = 32 and y = 64.
            const float x = float(i % 4) * 32.0f, y = float(i / 4) * 64.0f;
            c.Rect(x, y, x + 32, y + 64, cells[i]);
            c.Rect(x + 4, y + 28, x + 28, y + 36, Mix(cells[i], kWhite, 0.5f));
        }
        AddTexture(data, "3d/pickups/pickups", c, Mips::World);
    }
    {
        Canvas c(128, 128);
        c.Fill(Rgb(180, 40, 30));
        c.Noise(random, 8.0f, 0.15f);
        for (float y : {14.0f, 64.0f, 114.0f})
            c.Rect(0, y - 5, 128, y + 5, Rgb(90, 90, 95));
        AddTexture(data, "3d/props/barrel", c, Mips::World);
    }
    {
        Canvas c(64, 64);
        c.VerticalGradient(Rgb(200, 200, 210), Rgb(110, 110, 120));
        c.Noise(random, 8.0f, 0.1f);
        AddTexture(data, "2d/menu/padlock/padlock", c, Mips::World);
    }
}

} // namespace

void AddTexture(DataSet& data, const std::string& name, const Canvas& canvas, Mips mips)
{
    // Mips::None still stores the base level, so the count is 1 and not 0.
    const int levels = mips == Mips::World ? WorldMips(canvas.Width(), canvas.Height()) : 1;
    data.Add(name + ".lmg", SaveImage(*canvas.ToImage(levels)));
}

void AddTextures(DataSet& data, const GlyphSet& glyphs)
{
    // The constant seed makes repeated builds paint the same noise. One draw more or less in a
    // helper changes the textures after it that use the generator; HudTextures takes none and can
    // be moved freely.
    lRandom random(20240611u);
    Screen(data, random, glyphs, "2d/screens/splash1", "SKARN FRENZY", "demo data", 220);
    Screen(data, random, glyphs, "2d/screens/loading", "LOADING", nullptr, 256);
    Screen(data, random, glyphs, "2d/screens/gameload", "GET READY", nullptr, 60);
    MenuTextures(data, random, glyphs);
    HudTextures(data, glyphs);
    ParticleTextures(data, random);
    SkyTexture(data, random);
    TrackTextures(data, random);
    ModelTextures(data, random);
}

} // namespace databuild
