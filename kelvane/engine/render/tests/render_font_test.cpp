// Bitmap fonts: files written here with the chunked-file writer load back, malformed and cut ones are
// refused with their line, and printing and measuring place glyphs where the positions say (read from
// the 2-D batch on the recording device).
#include "font_file.h"
#include "render_test_support.h"

#include "kelvane/render/lrdrawhelp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Kelvane_lib;
using compat::d3d9::Calls;
using font_test::FontFile;
using render_test::LogCapture;

namespace {

// rfind with a start position of 0 can match at the front of the line only, so this tests for a
// prefix. The refusal cases need that because some of them give just the beginning of a message.
bool HasLineStarting(const LogCapture& log, const std::string& start)
{
    for (const std::string& line : log.lines())
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

TEST(FontFileTest, AWrittenFontLoadsBack)
{
    LogCapture log;
    FontFile file;
    // 26 + 6 = 32 and 8 + 8 = 16, the sheet's own width and height. A glyph that ends exactly on
    // the edge has to be accepted, so the loader's bound must be inclusive.
    file.glyphs['Z'] = {26, 8, 6, 8}; // touching the sheet's corner
    std::unique_ptr<lrFont> font(font_test::Load(file.Bytes()));
    ASSERT_NE(font, nullptr);
    // The numbers expected from here on are what a FontFile writes when a test changes nothing, so
    // they have to move together with its defaults.
    EXPECT_EQ(font->m_uDefaultWidth, 8u);
    EXPECT_EQ(font->m_uDefaultHeight, 20u);
    EXPECT_EQ(font->m_fScaleX, 1.0f);
    EXPECT_EQ(font->m_fScaleY, 1.0f);
    EXPECT_EQ(font->m_uColour, 0xFF204080u);
    EXPECT_EQ(font->m_fSheetWidth, 32.0f);
    EXPECT_EQ(font->m_fSheetHeight, 16.0f);
    // The whole table is compared as raw bytes, so glyphs that this test leaves alone must come
    // through unchanged as well.
    EXPECT_EQ(std::memcmp(font->m_glyphs, file.glyphs, sizeof file.glyphs), 0);
    ASSERT_TRUE(font->m_pTexture);
    EXPECT_EQ(font->m_pTexture->GetFormat(), lImageFormat::ARGB_8888);
    EXPECT_EQ(font->m_pTexture->GetWidth(), 32u);
    EXPECT_TRUE(log.Has(": FontLoad"));
    EXPECT_TRUE(log.Has(":  8 20 1.00 1.00 ff204080"));

    // The two scales differ, so a loader that swapped them or used one for both would fail here.
    file.scale = FontFile::Scale::Two;
    file.scaleX = 1.5f;
    file.scaleY = 2.0f;
    font.reset(font_test::Load(file.Bytes()));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_fScaleX, 1.5f);
    EXPECT_EQ(font->m_fScaleY, 2.0f);
}

TEST(FontFileTest, APalettisedSheetBecomesARGB)
{
    LogCapture log;
    FontFile file;
    file.sheet = std::make_shared<lImage>(32, 16, 1, lImageFormat::PAL_8);
    // Entry i is opaque with i in the blue channel, which makes the converted colour show the
    // index it came from.
    for (uint32_t i = 0; i < 256; ++i)
        file.sheet->GetPalette()[i] = 0xFF000000u | i;
    // Each pixel holds index 7, so whichever texel is read after the conversion must be entry 7,
    // 0xFF000007.
    std::memset(file.sheet->GetLevelData(0), 7, file.sheet->GetLevelSize(0));
    std::unique_ptr<lrFont> font(font_test::Load(file.Bytes()));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(log.Has(": lrFont::LoadIFF: Converting font from PAL_8 to ARGB_8888"));
    ASSERT_TRUE(font->m_pTexture);
    EXPECT_EQ(font->m_pTexture->GetFormat(), lImageFormat::ARGB_8888);
    lImage::LevelInfo level;
    ASSERT_TRUE(font->m_pTexture->GetLevel(0, level));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(level.m_pData)[5], 0xFF000007u);
}

TEST(FontFileTest, MalformedFontsAreRefusedWithTheirLine)
{
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything;
    // all they need comes in through the FontFile.
    struct Case {
        const char* what;
        void (*change)(FontFile&);
        const char* line; // the start of the line it must log
    };
    // Each entry spoils one thing in a file that would otherwise load. Glyph 65 is 'A', and 30 + 6
    // = 36 passes the width of 32. Glyph 200 is at y 65535 with height 2: the sum is 65537, which
    // cut to 16 bits would be 1 and look as if it were inside, so the bound must be worked out in
    // a wider type.
    const Case cases[] = {
        {"image form", [](FontFile& f) { f.formType = lIFF_MakeId("LIMG"); },
         ": lrFont::LoadIFF: Not a font, missing LFNT chunk"},
        {"no version", [](FontFile& f) { f.version = false; }, ": lrFont::LoadIFF: Not a font, missing vers chunk"},
        {"height first", [](FontFile& f) { f.widthBeforeHeight = false; },
         ": lrFont::LoadIFF: Not a font, missing DEFW chunk"},
        {"x scale alone", [](FontFile& f) { f.scale = FontFile::Scale::XOnly; },
         ": lrFont::LoadIFF: Not a font, missing SCAL or SCLX/SCLY chunk"},
        {"y scale alone", [](FontFile& f) { f.scale = FontFile::Scale::YOnly; },
         ": lrFont::LoadIFF: Not a font, missing SCAL or SCLX/SCLY chunk"},
        {"no scale", [](FontFile& f) { f.scale = FontFile::Scale::None; },
         ": lrFont::LoadIFF: Not a font, missing SCAL or SCLX/SCLY chunk"},
        {"no glyphs", [](FontFile& f) { f.glyphChunk = false; }, ": lrFont::LoadIFF: Not a font, missing CHIN chunk"},
        {"no colour", [](FontFile& f) { f.colourChunk = false; }, ": lrFont::LoadIFF: Not a font, missing COLO chunk"},
        {"short glyph chunk", [](FontFile& f) { f.glyphBytes = 1000; }, ": IFF Exception : "},
        {"no sheet", [](FontFile& f) { f.sheet = nullptr; }, ": lrFont::LoadIFF: Image load failed"},
        {"sheet no power of two",
         [](FontFile& f) {
             // A width of 30 is the thing under test. 'A' shrinks to one texel at the origin so
             // that it stays inside the narrower sheet and the refusal comes from the texture.
             f.sheet = std::make_shared<lImage>(30, 16, 1, lImageFormat::ARGB_8888);
             std::memset(f.sheet->GetLevelData(0), 0, f.sheet->GetLevelSize(0));
             f.glyphs['A'] = {0, 0, 1, 1};
         },
         ": lrFont::LoadIFF: Texture create failed"},
        {"glyph past the right edge", [](FontFile& f) { f.glyphs['A'] = {30, 0, 6, 8}; },
         ": lrFont::LoadIFF: Not a font, glyph 65 (30, 0, 6 x 8) lies outside the 32 x 16 sheet"},
        {"glyph past the bottom", [](FontFile& f) { f.glyphs[200] = {0, 65535, 1, 2}; },
         ": lrFont::LoadIFF: Not a font, glyph 200"},
        {"scale not a number", [](FontFile& f) { f.scaleX = std::nanf(""); },
         ": lrFont::LoadIFF: Not a font, scale"},
    };
    // The log and the file are new for each case, so neither a line nor a change from one case can
    // affect the next.
    for (const Case& c : cases) {
        LogCapture log;
        FontFile file;
        c.change(file);
        std::unique_ptr<lrFont> font(font_test::Load(file.Bytes()));
        EXPECT_EQ(font, nullptr) << c.what;
        EXPECT_TRUE(HasLineStarting(log, c.line)) << c.what;
        // The first test finds this line after a successful load, so a refused font must not have
        // logged it.
        EXPECT_FALSE(log.Has(": FontLoad")) << c.what;
    }
}

TEST(FontFileTest, CutOrDamagedFilesNeverMakeAFontOfWhatIsMissing)
{
    render_test::LogCapture quiet;
    const std::vector<uint8_t> whole = FontFile().Bytes();
    // The lengths run from 0, an empty file, to one byte short of the whole. Even the loss of the
    // last byte must be noticed. Each cut gets a vector of exactly n bytes instead of a shorter
    // view of the full data.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::unique_ptr<lrFont> font(font_test::Load(std::vector<uint8_t>(whole.begin(), whole.begin() + n)));
        EXPECT_EQ(font, nullptr) << "cut at " << n;
    }
    // Any byte changed: a font or none, never a crash or a read past the file (the sanitizers watch).
    for (size_t at = 0; at < whole.size(); ++at) {
        // Damage starts from a new copy each time, so exactly one byte differs from the good file.
        std::vector<uint8_t> damaged = whole;
        // An exclusive or with a value other than zero alters the byte whatever it held, so no
        // pass tests an undamaged file by accident.
        damaged[at] ^= 0xA5;
        std::unique_ptr<lrFont> font(font_test::Load(damaged));
        // Damage to a byte such as a colour or a pixel can still leave a valid font, so a load
        // that succeeds is no failure; its glyphs must then fit the sheet.
        if (font) {
            for (const lrFont::Glyph& g : font->m_glyphs) {
                // A glyph without width or height covers no texels, as the space in the fixture
                // below does, so its position is not held to the sheet.
                if (g.width && g.height) {
                    ASSERT_LE(g.x + g.width, font->m_fSheetWidth) << "damage at " << at;
                }
            }
        }
    }
}

// The font is filled in by hand instead of loaded, which fixes the numbers the tests count with:
// glyphs of 6 x 8, a space of 4, and lines of 20 pixels. Printed text waits as quads in the global
// batch, so a test must look at them before it flushes.
class FontDrawing : public render_test::RecordedSurface {
protected:
    void SetUp() override
    {
        RecordedSurface::SetUp();
        font.m_uDefaultWidth = 8;
        font.m_uDefaultHeight = 20;
        font.m_fSheetWidth = 32;
        font.m_fSheetHeight = 16;
        font.m_pTexture = RcPtr<lrTextureResourcePC>(
            lrTextureResourcePC::Create(32, 16, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888)));
        for (int c = 0; c < 256; ++c)
            font.m_glyphs[c] = {0, 0, 6, 8};
        // The space has a width but no height, so it moves the pen without giving a quad.
        font.m_glyphs[' '] = {0, 0, 4, 0};
        // 201 is 0xC9, a character that is negative where char is signed. Its record differs from
        // the rest, so a wrong index shows up.
        font.m_glyphs[201] = {24, 8, 3, 5};
    }
    void TearDown() override
    {
        // The batch is shared by all tests. Quads still pending are sent while the surface set up
        // for this test is being torn down, and not left for the next test to count.
        lrDrawHelp::Flush();
        RecordedSurface::TearDown();
    }
    static const DrawBatch& B() { return DrawBatch::Global(); }
    // The top-left corner of pending quad q in pixels of the 800 x 600 surface.
    static void Corner(int q, float* x, float* y)
    {
        // A quad has four vertices, the first at its top left. Positions run from -1 to 1 with y
        // upwards, so y is flipped: (-0.8, 0.6) gives 0.2 / 2 * 800 = 80 and 0.4 / 2 * 600 = 120.
        const DrawBatch::Vertex& v = B().GetVertices()[4 * q];
        *x = (v.x + 1) / 2 * 800;
        *y = (1 - v.y) / 2 * 600;
    }
    void ExpectCorner(int q, float x, float y, const char* what)
    {
        float cx, cy;
        Corner(q, &cx, &cy);
        EXPECT_NEAR(cx, x, 1e-3f) << what << " quad " << q;
        EXPECT_NEAR(cy, y, 1e-3f) << what << " quad " << q;
    }

    lrFont font;
};

TEST_F(FontDrawing, GlyphsFollowEachOtherAndSpacesOnlyAdvance)
{
    font.Print(0.1f, 0.2f, "A B");
    // Positions are fractions of the surface, so 0.1 and 0.2 become 80 and 120 pixels. Three
    // characters give two quads because the space has none.
    ASSERT_EQ(B().GetCount(), 2);
    ExpectCorner(0, 80, 120, "first");
    ExpectCorner(1, 80 + 6 + 4, 120, "after the space");
    const DrawBatch::Vertex* v = B().GetVertices();
    // Vertex 3 is the corner opposite vertex 0, so the two differences give the glyph's size in
    // pixels.
    EXPECT_NEAR((v[3].x - v[0].x) / 2 * 800, 6, 1e-3f);
    EXPECT_NEAR((v[0].y - v[3].y) / 2 * 600, 8, 1e-3f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    lrDrawHelp::Flush();

    // A character above 127 has its own record: (24, 8), 3 x 5, with the half texel the sampling wants.
    font.SetColour(0x80FF0000);
    font.Print(0, 0, "%s", "\xC9");
    ASSERT_EQ(B().GetCount(), 1);
    v = B().GetVertices();
    EXPECT_FLOAT_EQ(v[0].u, 24.0f / 32);
    EXPECT_FLOAT_EQ(v[0].v, 8.0f / 16);
    // The far corner lies half a texel beyond the glyph: 27.5 / 32 across and 13.5 / 16 down,
    // while the near corner stays on the texel edge.
    EXPECT_FLOAT_EQ(v[3].u, (24.0f + 3.5f) / 32);
    EXPECT_FLOAT_EQ(v[3].v, (8.0f + 5.5f) / 16);
    EXPECT_EQ(v[0].colour, 0x80FF0000u);
}

// Each line is aligned by its own width, while the height of the whole text sets the top. At the
// far edges the first line starts at 800 - 12 - 5 = 783 and the second ends at 795, both 5 pixels
// from the right; the top is 600 - 40 - 5 = 555.
TEST_F(FontDrawing, SpecialPositionsMeasureFromTheEdges)
{
    struct Case {
        const char* what;
        float x, y;
        const char* text;
        int quads;
        float firstX, firstY, lastX, lastY; // pixels
    };
    // Lines "AB" (12 pixels) and "ABCD" (24), 20 pixels apart; 40 pixels of text in all.
    const Case cases[] = {
        {"near edges", lrFont::kNearEdge, lrFont::kNearEdge, "AB\nABCD", 6, 5, 5, 5 + 18, 25},
        {"far edges", lrFont::kFarEdge, lrFont::kFarEdge, "AB\nABCD", 6, 800 - 12 - 5, 555, 800 - 6 - 5, 575},
        {"centred", lrFont::kCentre, lrFont::kCentre, "AB\nABCD", 6, (800 - 12) / 2.0f, 280, (800 - 24) / 2.0f + 18, 300},
        {"surface units", 0.5f, 0.25f, "AB", 2, 400, 150, 406, 150},
    };
    for (const Case& c : cases) {
        font.Print(c.x, c.y, "%s", c.text);
        ASSERT_EQ(B().GetCount(), c.quads) << c.what;
        // The first quad is the 'A' of the first line and the last quad is the final letter of the
        // last line, so the two checks cover the alignment of both lines and the step between
        // them.
        ExpectCorner(0, c.firstX, c.firstY, c.what);
        ExpectCorner(c.quads - 1, c.lastX, c.lastY, c.what);
        lrDrawHelp::Flush();
    }
}

TEST_F(FontDrawing, SmallFontsSamplePointsLargeOnesFilter)
{
    // 16 is the last height drawn with point sampling and 17 the first that is filtered, so the
    // pair pins the limit from both sides.
    for (uint32_t height : {16u, 17u}) {
        font.m_uDefaultHeight = height;
        lRender::SetDefaultShader(); // bilinear, so that the batch's filter is sent either way
        Calls().Clear();
        font.DrawString(0, 0, "A");
        lrDrawHelp::Flush();
        // The magnification filter the device held at the draw: the default shader's, unless changed.
        std::string filter = "SetSamplerState(0, 5, 2)";
        for (const std::string& line : Calls().lines) {
            // Only the state in force at the draw counts; a filter set afterwards, for instance to
            // put the shader's own back, must not be taken for it.
            if (line.rfind("DrawIndexedPrimitive(", 0) == 0)
                break;
            // Sampler state 5 is Direct3D's magnification filter, where 1 is point and 2 is
            // linear. A later line replaces an earlier one, as it would on the device.
            if (line.rfind("SetSamplerState(0, 5, ", 0) == 0)
                filter = line;
        }
        EXPECT_EQ(filter, height <= 16 ? "SetSamplerState(0, 5, 1)" : "SetSamplerState(0, 5, 2)") << height;
    }
}

TEST_F(FontDrawing, ExtentsCountLinesAndTheWidestLine)
{
    struct Case {
        float scale;
        const char* text;
        int32_t width, height;
    };
    // Empty text is still one line high. "A B" is 6 + 4 + 6 = 16 wide. At 1.25 a glyph of 6 is 7.5
    // pixels and the result is cut to 7. Two newlines make three lines, 3 * 20 * 1.5 = 90 high.
    const Case cases[] = {
        {1.0f, "", 0, 20}, {1.0f, "AB\nABCD", 24, 40}, {1.0f, "A B", 16, 20}, {1.25f, "A", 7, 25}, {1.5f, "\n\n", 0, 90},
    };
    for (const Case& c : cases) {
        font.SetScale(c.scale);
        // No case expects -1, so a result that was not written fails the test.
        int32_t w = -1, h = -1;
        font.GetTextExtentPixels(w, h, "%s", c.text);
        EXPECT_EQ(w, c.width) << '"' << c.text << "\" at " << c.scale;
        EXPECT_EQ(h, c.height) << '"' << c.text << "\" at " << c.scale;
    }
    font.SetScale(1.0f);
    float w, h;
    font.GetTextExtent(w, h, "%s%d", "ABC", 4);
    // The format gives "ABC4", four glyphs of 6 pixels, and this form of the call answers in
    // fractions of the surface.
    EXPECT_FLOAT_EQ(w, 24.0f / 800);
    EXPECT_FLOAT_EQ(h, 20.0f / 600);
    EXPECT_FLOAT_EQ(font.GetCharWidth('A'), 6.0f / 800);
    EXPECT_FLOAT_EQ(font.GetCharWidth('\xC9'), 3.0f / 800);
    EXPECT_FLOAT_EQ(font.GetCharHeight('A'), 8.0f / 600);
    // A newline is as high as a line, 20, although its glyph record in the fixture says 8.
    EXPECT_FLOAT_EQ(font.GetCharHeight('\n'), 20.0f / 600);
}

TEST_F(FontDrawing, RelativeScaleFollowsTheSurfaceHeight)
{
    font.SetScaleRelative(1.0f, 800, 600);
    EXPECT_FLOAT_EQ(font.GetScale(), 1.0f);
    lRender::SurfaceDestroy(surface);
    // Only the height differs from the reference size: 1200 / 600 = 2. The width stays at 800, so
    // a scale taken from the width would remain 1.
    surface = lRender::SurfaceCreate(render_test::GameDesc(true, 800, 1200));
    ASSERT_NE(surface, nullptr);
    font.SetScaleRelative(1.0f, 800, 600);
    EXPECT_FLOAT_EQ(font.GetScale(), 2.0f);
    EXPECT_FLOAT_EQ(font.m_fScaleY, 2.0f);
}

TEST_F(FontDrawing, TextIsDrawnAsItIsAndCutAtItsLimit)
{
    // Conversions in the text itself are characters like any other.
    font.Print(0, 0, "%s", "%n%s%x");
    // All six characters are drawn. Had the text been used as a format a second time, its
    // conversions would have been consumed.
    EXPECT_EQ(B().GetCount(), 6);
    lrDrawHelp::Flush();
    const std::string longText(3000, 'A');
    Calls().Clear();
    font.Print(0, 0, "%s", longText.c_str());
    // The batch draws by itself each time it fills, so a text of kMaxText characters causes two
    // draws during Print and the remainder stays pending.
    EXPECT_EQ(Calls().Count("DrawIndexedPrimitive"), 2);
    EXPECT_EQ(B().GetCount(), static_cast<int>(lrFont::kMaxText) - 2 * DrawBatch::kMaxQuads);
}

TEST_F(FontDrawing, WithoutASurfaceNothingIsDrawnOrMeasured)
{
    lRender::SurfaceDestroy(surface);
    ASSERT_EQ(lRender::GetCurrentSurface(), nullptr);
    font.Print(0.5f, 0.5f, "AB");
    font.DrawString(0.5f, 0.5f, "AB");
    EXPECT_EQ(B().GetCount(), 0);
    // Both start at 1 so that the zeros expected below must have been written by the call.
    float w = 1, h = 1;
    font.GetTextExtent(w, h, "AB");
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(font.GetCharWidth('A'), 0.0f);
    font.SetScaleRelative(2.0f, 800, 600);
    // With no surface there is no height to relate to, so the request for 2 leaves the scale as it
    // was.
    EXPECT_EQ(font.GetScale(), 1.0f);
}

} // namespace
