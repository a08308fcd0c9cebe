/*
 * Draws the loading screen from one shared state: a background, a progress bar with a soft edge
 * and, while a race loads, a cup, a vehicle and the track list. Init reads the layout and textures
 * from the configuration, the setters change what is shown, and Render draws one frame and moves
 * the bar one step. Loading code therefore has to call Render repeatedly for the bar to advance.
 * The bar's geometry is worked out apart from its drawing, in GetBarPieces and ScaleAlpha.
 */
#include "data/loadingscreen.h"

#include "data/fontloader.h"
#include "data/modelinstance.h"
#include "data/previewlight.h"
#include "data/texturecache.h"
#include "data/vehicledesc.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/math/lmcamera.h"
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"
#include "kelvane/render/lrfont.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemeshrender.h"
#include "kelvane/scene/lscenenodes.h"

#include <strings.h>

#include <cmath>

namespace Kelvane_lib {

namespace {

using Texture = RcPtr<lrTextureResourcePC>;

struct LoadingState {
    lString background;
    lString raceBackground;
    Texture backgroundTexture;
    Texture raceBackgroundTexture;
    Texture barTexture;
    Texture selectionBox; // loaded with the screen's textures; the loading screen draws none
    uint32_t barColour = 0;
    // In the same units as the background sprite, which spans 0 to 1 in both directions.
    float barX = 0.0f, barY = 0.0f, barWidth = 0.0f, barHeight = 0.0f;
    // Percent asked for, 0 to 100; the next field is the percent drawn, which follows it one step
    // per frame.
    int32_t target = 0;
    int32_t shown = 0;
    bool raceLoading = false;
    // The cup and the vehicle are plain pointers that are not freed here. Their owner must set
    // them back to null before destroying the objects, as Render uses them.
    ModelInstance* cup = nullptr;
    VehicleDesc* vehicle = nullptr;
    lArray<lString> trackNames;
    int32_t currentTrack = 0;
    Texture trackImage;
};

LoadingState g_state;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kCurrentTrackColour = 0xFF00FF00;
constexpr uint32_t kOtherTrackColour = 0xFF888888;

// A filled slot is kept, so a repeated Init loads nothing twice; a changed texture name takes
// effect only after the slot was released.
void FillSlot(Texture& slot, const char* name)
{
    if (!slot)
        slot = GameData::GetTexture(name);
}

lmMatrix4 Placement(const lmVector3& angles, const lmVector3& position)
{
    lmMatrix4 m;
    lmMatrix4::Identity(m);
    m.RotateEuler(angles);
    // Row 3 holds the translation. It is written after the rotation, so the position itself is not
    // turned.
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    return m;
}

void SetCamera()
{
    Camera camera;
    camera.SetPerspective(90.0f, 1.3f, 1.0f, 3000.0f);
    // The camera's own pose: 3.5 up and tilted by 0.2617994 radians, which is 15 degrees. The view
    // matrix is its inverse, and the orthonormal form suffices because the pose has no scale.
    const lmMatrix4 placed = Placement(lmVector3(0.2617994f, 0.0f, 0.0f), lmVector3(0.0f, 3.5f, 0.0f));
    lmMatrix4 view;
    placed.GetInverseOrthonormal(view);
    lRender::SetMatrix(2, camera.m_mProjection);
    lRender::SetMatrix(1, view);
}

void DrawBar(float p)
{
    const LoadingState& s = g_state;
    if (!s.barTexture) {
        // Without a texture the bar is a plain rectangle with a hard edge, its width in proportion
        // to p.
        lrDrawHelp::DrawRect(0, s.barX, s.barY, s.barWidth * p, s.barHeight, s.barColour);
        return;
    }
    LoadingScreen::BarPiece pieces[2];
    const int32_t n = LoadingScreen::GetBarPieces(p, s.barX, s.barWidth, pieces);
    const float top = s.barY, bottom = s.barY + s.barHeight;
    for (int32_t i = 0; i < n; ++i) {
        const LoadingScreen::BarPiece& b = pieces[i];
        const uint32_t left = LoadingScreen::ScaleAlpha(kWhite, b.leftAlpha / 255.0f);
        const uint32_t right = LoadingScreen::ScaleAlpha(kWhite, b.rightAlpha / 255.0f);
        // Both corners on a side share that side's alpha, so the fade runs across the bar and not
        // down it.
        lrDrawHelp::DrawQuad(lrDraw_Wrap, s.barTexture, b.x0, top, b.x1, top, b.x0, bottom, b.x1, bottom, b.u0, 0.0f,
                             b.u1, 0.0f, b.u0, 1.0f, b.u1, 1.0f, left, right, left, right);
    }
}

void DrawCup(ModelInstance& cup)
{
    PreviewLight front(lmVector3(0.0f, 0.0f, 1.0f), 1.0f);
    PreviewLight side(lmVector3(-1.0f, -3.0f, 1.0f), 0.8f);
    lSceneMeshRenderOptions options;
    // The options take pointers to the lights' nodes, so both lights must live until the cup has
    // been rendered.
    options.m_Lights.Append(&front.node);
    options.m_Lights.Append(&side.node);
    cup.SetTransform(Placement(lmVector3(0.1745329f, 0.0f, 0.0f), lmVector3(-2.5f, 0.5f, 4.25f)));
    cup.Render(options);
}

void DrawVehicle(VehicleDesc& vehicle, bool withCup)
{
    lSceneMeshRenderOptions options;
    SetPreviewHarmonics(options, false);
    options.m_uFlags = 0x200013;
    // Moved half a unit further along x when the cup is drawn too, to leave it room.
    const lmVector3 at(withCup ? 3.0f : 2.5f, 0.5f, 5.0f);
    // The turn of -2.0943952 radians is -120 degrees.
    vehicle.PoseForMenu(options, Placement(lmVector3(0.0f, -2.0943952f, 0.0f), at));
}

// Names are data: printed with "%s", never as formats.
void DrawTrackList()
{
    const LoadingState& s = g_state;
    // Without a track image the names are left out as well.
    if (!s.trackImage || s.trackNames.IsEmpty())
        return;
    const bool one = s.trackNames.Size() == 1;
    if (lrFont* font = GameData::GetDefaultFont().Get()) {
        // The default font is shared, so its scale is put back after the list; otherwise later
        // text would come out at half size.
        const float scale = font->GetScale();
        font->SetScale(0.5f);
        for (int32_t i = 0; i < s.trackNames.Size(); ++i) {
            const char* name = s.trackNames[i].CStr();
            float width, height;
            font->GetTextExtent(width, height, "%s", name);
            if (one) {
                font->SetColour(kCurrentTrackColour);
                // Subtracting the width makes the single name end at 0.375, whatever its length.
                font->Print(0.375f - width, 0.675f + height, "%s", name);
            } else {
                // An index outside the list highlights no name.
                font->SetColour(i == s.currentTrack ? kCurrentTrackColour : kOtherTrackColour);
                // Each name sits one text height below the last: with a height of 0.03 the first
                // is at 0.63 and the second at 0.66.
                font->Print(lrFont::kCentre, 0.6f + static_cast<float>(i + 1) * height, "%s", name);
            }
        }
        font->SetScale(scale);
    }
    const float x = one ? 0.2f : 0.375f, y = one ? 0.425f : 0.35f;
    lrDrawHelp::DrawSprite(lrDraw_Flush, s.trackImage, x, y, 0.25f, 0.25f, kWhite);
}

} // namespace

void LoadingScreen::Init()
{
    LoadingState& s = g_state;
    lConfigFile config;
    config.m_defaultSection = "default";
    config.Load("config/splash.ini");
    lString barTexture, selectionBox;
    int32_t red = 0, green = 0, blue = 0;
    // Sections are matched without regard to case, and a later match overrides an earlier one.
    // With no match the colour components stay 0, which gives an opaque black bar.
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        if (strcasecmp(section, "loading") != 0)
            continue;
        s.background = config.GetString(section, "loadingScreen", "2d/screens/Loading");
        s.raceBackground = config.GetString(section, "gameLoadingScreen", "2d/screens/gameload");
        selectionBox = config.GetString(section, "selectionBox", "2d/menus/selectionbox");
        barTexture = config.GetString(section, "loadingBarTexture", "2d/menus/loadingbar");
        red = config.GetInt(section, "loadingBarColourR", 255);
        green = config.GetInt(section, "loadingBarColourG", 0);
        blue = config.GetInt(section, "loadingBarColourB", 0);
        s.barX = config.GetFloat(section, "loadingBarX", 0.265f);
        s.barY = config.GetFloat(section, "loadingBarY", 0.84f);
        s.barWidth = config.GetFloat(section, "loadingBarWidth", 0.475f);
        s.barHeight = config.GetFloat(section, "loadingBarHeight", 0.055f);
    }
    // Each component is one byte: a larger value must not spill into its neighbour.
    s.barColour = 0xFF000000u | (uint32_t(red) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 | (uint32_t(blue) & 0xFF);
    FillSlot(s.backgroundTexture, s.background.CStr());
    FillSlot(s.raceBackgroundTexture, s.raceBackground.CStr());
    FillSlot(s.selectionBox, selectionBox.CStr());
    // An empty name is a valid choice: the slot is not filled, and DrawBar falls back to the
    // coloured rectangle.
    if (!barTexture.IsEmpty())
        FillSlot(s.barTexture, barTexture.CStr());
}

void LoadingScreen::Shutdown() { g_state.backgroundTexture = Texture(); }

void LoadingScreen::ReleaseTextures()
{
    LoadingState& s = g_state;
    s.backgroundTexture = s.raceBackgroundTexture = s.barTexture = s.selectionBox = s.trackImage = Texture();
}

void LoadingScreen::SetProgress(int32_t percent) { g_state.target = percent < 0 ? 0 : percent > 100 ? 100 : percent; }
void LoadingScreen::SetRaceLoading(bool on) { g_state.raceLoading = on; }
void LoadingScreen::SetCupModel(ModelInstance* cup) { g_state.cup = cup; }
void LoadingScreen::SetVehicle(VehicleDesc* vehicle) { g_state.vehicle = vehicle; }
void LoadingScreen::SetTrackNames(const lArray<lString>& names)
{
    g_state.trackNames.Clear();
    for (const lString& name : names)
        g_state.trackNames.Append(name);
}
void LoadingScreen::SetCurrentTrack(int32_t index) { g_state.currentTrack = index; }
void LoadingScreen::SetTrackImage(const RcPtr<lrTextureResourcePC>& image) { g_state.trackImage = image; }

int32_t LoadingScreen::GetTargetProgress() { return g_state.target; }
int32_t LoadingScreen::GetShownProgress() { return g_state.shown; }
bool LoadingScreen::IsRaceLoading() { return g_state.raceLoading; }
uint32_t LoadingScreen::GetBarColour() { return g_state.barColour; }
const RcPtr<lrTextureResourcePC>& LoadingScreen::GetBackground(bool race)
{
    return race ? g_state.raceBackgroundTexture : g_state.backgroundTexture;
}
const RcPtr<lrTextureResourcePC>& LoadingScreen::GetBarTexture() { return g_state.barTexture; }

// Scales the top byte and keeps the colour: 0xFFFFFFFF with f = 0.5 gives 127.5, cut to 127, so
// 0x7FFFFFFF.
uint32_t LoadingScreen::ScaleAlpha(uint32_t colour, float f)
{
    const auto alpha = static_cast<uint32_t>(static_cast<int64_t>(static_cast<float>(colour >> 24) * f));
    return (colour & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
}

int32_t LoadingScreen::GetBarPieces(float p, float x, float w, BarPiece pieces[2])
{
    const float a = p - 0.05f, b = p + 0.05f;
    const auto alpha = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(255.0f * v)) & 0xFFu; };
    int32_t n = 0;
    // Near the start there is no room for a solid part, so one piece fades from the left edge. For
    // p = 0.02 it covers 0 to 0.07 and starts at an alpha of about 102.
    if (a > 0.0f)
        pieces[n++] = {x, x + w * a, 0.0f, a, 255, 255};
    else
        pieces[n++] = {x, x + w * b, 0.0f, b, alpha(20.0f * p), 0};
    // Near the end the fade is cut at the bar's edge and its last alpha rises instead: p = 0.98
    // gives b = 1.03 and an end alpha of about 153, so the bar fills up smoothly.
    if (a > 0.0f && b <= 1.0f)
        pieces[n++] = {x + w * a, x + w * b, a, b, 255, 0};
    else if (b > 1.0f)
        pieces[n++] = {x + w * a, x + w, a, 1.0f, 255, alpha(20.0f * (b - 1.0f))};
    return n;
}

// With present false the clear and the swap are left to the caller, who can draw this screen
// inside a frame of its own.
void LoadingScreen::Render(bool present)
{
    LoadingState& s = g_state;
    if (present)
        lRender::BufferClear(0xFF5A5A5A);
    // The vehicle pointer picks the race background, not the race loading flag.
    lrDrawHelp::DrawSprite(lrDraw_Flush, s.vehicle ? s.raceBackgroundTexture : s.backgroundTexture, 0.0f, 0.0f,
                           1.0f, 1.0f, kWhite);
    // Rises by one per call but drops at once: shown 40 with target 60 gives 41, with target 10
    // gives 10.
    s.shown = s.shown < s.target ? s.shown + 1 : s.target;
    DrawBar(static_cast<float>(s.shown) * 0.01f);
    SetCamera();
    if (s.raceLoading) {
        if (s.cup)
            DrawCup(*s.cup);
        if (s.vehicle)
            DrawVehicle(*s.vehicle, s.cup != nullptr);
        DrawTrackList();
    }
    if (present)
        lRender::BufferSwap();
}

} // namespace Kelvane_lib
