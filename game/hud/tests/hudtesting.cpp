/*
 * Runs a Hud without game assets and reads back what it draws. SetUp creates the recording
 * surface, points the data root at a temporary folder and replaces the texture and font hooks with
 * ones that serve objects made in memory. A test then writes its settings, fills in the race,
 * calls Make, and calls Begin before rendering, so that Drawn sees only that frame's quads.
 * TearDown undoes the global changes in an order that keeps the hooks usable while the Hud is
 * destroyed.
 */
#include "hudtesting.h"

#include "data/appframehooks.h"
#include "data/gamedata.h"
#include "data/options.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"

#include <algorithm>

namespace Kelvane_lib::test {

namespace {

// The hook lambdas capture nothing and reach the running fixture through this pointer, so only one
// fixture can be active at a time.
HudTest* g_pTest = nullptr;

} // namespace

RcPtr<lrTextureResourcePC> MakeTexture(uint32_t width, uint32_t height, uint32_t argb)
{
    lrTextureResourcePC* t = lrTextureResourcePC::Create(width, height, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888));
    // Fills the pixels as one unbroken run of 32-bit values, without padding between rows.
    for (uint32_t i = 0; i < width * height; ++i)
        reinterpret_cast<uint32_t*>(t->m_pData)[i] = argb;
    return RcPtr<lrTextureResourcePC>(t);
}

// The caller owns the returned font; the loadFont hook wraps it in a shared pointer at once.
lrFont* MakeFont(const RcPtr<lrTextureResourcePC>& sheet)
{
    lrFont* font = new lrFont;
    font->m_uDefaultHeight = 30; // above 16: drawn with the sprites' filtering, in the same run
    font->m_fSheetWidth = static_cast<float>(sheet->GetWidth());
    font->m_fSheetHeight = static_cast<float>(sheet->GetHeight());
    font->m_pTexture = sheet;
    for (lrFont::Glyph& g : font->m_glyphs)
        g = {0, 0, 15, 30};
    // Must follow the loop, which would overwrite it. A space keeps its width but has no height.
    font->m_glyphs[' '] = {0, 0, 15, 0};
    return font;
}

void HudTest::SetUp()
{
    g_pTest = this;
    surface.emplace(1280, 640);
    ASSERT_TRUE(surface->IsCreated());
    CapturedOutput([&] { GameData::SetRoot(data.Path().c_str()); });
    savedFrameHooks = AppFrame::GetHooks();
    // Starts from the saved hooks, so those not replaced below keep working.
    AppFrameHooks assets = savedFrameHooks;
    assets.getTexture = [](const char* name) {
        g_pTest->requestedTextures.emplace_back(name);
        const auto it = g_pTest->textures.find(name);
        return it != g_pTest->textures.end() ? it->second : g_pTest->shared;
    };
    assets.loadFont = [](const char* name) {
        g_pTest->requestedFonts.emplace_back(name);
        return g_pTest->fontLoads ? lSharedPtr<lrFont>(MakeFont(g_pTest->shared)) : lSharedPtr<lrFont>();
    };
    AppFrame::SetHooks(assets);
    lrDrawHelp::Flush();
}

void HudTest::TearDown()
{
    // The Hud goes first, while the surface, the hooks and the fixture pointer are all still
    // valid.
    hud.reset();
    lrDrawHelp::Flush();
    AppFrame::SetHooks(savedFrameHooks);
    SetRecordText("");
    CapturedOutput([] { GameData::SetRoot(""); });
    surface.reset();
    g_pTest = nullptr;
}

void HudTest::WriteHud(const std::string& text) { data.Write("config/hud.ini", text); }

Hud& HudTest::Make()
{
    // The new Hud is built before the old one is destroyed; references taken from an earlier Make
    // are invalid afterwards.
    log = CapturedOutput([&] { hud = std::make_unique<Hud>(race, 0); });
    return *hud;
}

void HudTest::Begin() { lrDrawHelp::Flush(); }

// Reads the batch without flushing it, so quads already flushed during the frame are not included.
std::vector<Quad> HudTest::Drawn() const
{
    const DrawBatch& batch = DrawBatch::Global();
    std::vector<Quad> quads;
    for (int q = 0; q < batch.GetCount(); ++q) {
        const DrawBatch::Vertex* v = batch.GetVertices() + 4 * q;
        // The bounds start inside out and grow over the four corners, so corner order does not
        // matter. The colour is the first corner's.
        Quad out{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f, v[0].colour};
        for (int i = 0; i < 4; ++i) {
            // Clip space to surface fractions with y turned over: clip x 0.5 becomes 0.75, clip y
            // 0.5 becomes 0.25.
            const float x = (v[i].x + 1) / 2, y = (1 - v[i].y) / 2;
            out.x0 = std::min(out.x0, x);
            out.x1 = std::max(out.x1, x);
            out.y0 = std::min(out.y0, y);
            out.y1 = std::max(out.y1, y);
            out.u0 = std::min(out.u0, v[i].u);
            out.u1 = std::max(out.u1, v[i].u);
            out.v0 = std::min(out.v0, v[i].v);
            out.v1 = std::max(out.v1, v[i].v);
        }
        quads.push_back(out);
    }
    return quads;
}

} // namespace Kelvane_lib::test
