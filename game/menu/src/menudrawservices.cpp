/*
 * Supplies the menu with the services that need rendering and game data: confetti, the font,
 * textures, models and the loading screen. RegisterMenuDrawing installs the functions as
 * callbacks, which keeps the menu itself free of these dependencies. What is loaded lives in one
 * MenuResources object hanging from the menu, created on first use and destroyed by
 * ReleaseResources. Loading also draws the progress screen between its steps.
 */
#include "menu/menudrawservices.h"

#include "menuresources.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/fontloader.h"
#include "data/loadingscreen.h"
#include "data/modelinstance.h"
#include "data/music.h"
#include "data/texturecache.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "effects/confetti.h"
#include "menu/menuservices.h"

#include "kelvane/render/lrender.h"

#include <initializer_list>

namespace Kelvane_lib {

namespace {

// The shower belongs to the caller, who gives it back through DestroyConfetti.
Confetti* CreateConfetti(const lmVector3& position, const lmVector3& angles)
{
    Confetti* shower = new Confetti();
    shower->SetTransform(position, angles);
    return shower;
}

void DestroyConfetti(Confetti* shower) { delete shower; }
void ClearConfetti(Confetti* shower) { shower->Clear(); }
void SpawnConfetti(Confetti* shower) { shower->Spawn(); }
void UpdateConfetti(Confetti* shower, float dt) { shower->Update(dt); }
int LiveConfetti(Confetti* shower) { return shower->GetLiveCount(); }
void RenderConfetti(Confetti* shower) { shower->Render(); }

void SetupLoadingScreen(const Menu&, const LoadingScreenChoice& choice)
{
    // A negative cup means that none is being played, and the loading screen then gets no cup
    // model.
    TournamentDesc* cup = choice.cup >= 0 ? GameData::GetTournamentDesc(choice.cup) : nullptr;
    LoadingScreen::SetCupModel(cup ? &cup->cupModel : nullptr);
    LoadingScreen::SetCurrentTrack(choice.currentTrack);
    LoadingScreen::SetTrackNames(choice.trackNames);
    // The menu shows the same image: the cache gives the one texture to both.
    const LevelDesc* track = GameData::GetLevelDesc(choice.track);
    // A missing track or one without an image sets an empty texture, so the picture of an earlier
    // track does not stay.
    LoadingScreen::SetTrackImage(track && !track->menuImage.IsEmpty() ? GameData::GetTexture(track->menuImage.CStr())
                                                                      : RcPtr<lrTextureResourcePC>());
    LoadingScreen::SetVehicle(GameData::GetVehicleDesc(choice.vehicle));
}

// LoadFont and LoadResources both come through here, so either may run first and both fill the
// same object.
MenuResources& Resources(Menu& menu)
{
    if (!menu.m_pResources)
        menu.m_pResources = new MenuResources();
    return *menu.m_pResources;
}

// The loading bar's target, and the screen drawn and presented with it.
void Progress(int32_t percent)
{
    LoadingScreen::SetProgress(percent);
    LoadingScreen::Render(true);
}

void LoadScreen(Menu& menu, MenuScreen screen)
{
    // A slot that is already filled is kept, so a repeated load does not fetch the texture again.
    MenuResources::Texture& slot = Resources(menu).screens[screen];
    if (!slot)
        slot = GameData::GetTexture(menu.m_screenNames[screen].CStr());
}

// Unlike the textures, models are loaded anew each time. The old one is released and deleted
// first, because the slot is a plain pointer that owns it.
void ReplaceModel(ModelInstance*& model, const lString& name)
{
    if (model) {
        model->Release();
        delete model;
    }
    model = new ModelInstance();
    model->Load(name.CStr());
}

void LoadFont(Menu& menu)
{
    MenuResources& r = Resources(menu);
    r.font = GameData::LoadFont(menu.m_fontName.CStr());
    r.buttons = GameData::GetTexture(menu.m_pcButtonsName.CStr());
    // DrawBackIcon picks its quarter of the button texture by this number.
    menu.m_iButtonSet = 1;
    if (r.buttons) {
        // One icon is a quarter of the texture's width and its full height: a texture of 256 by 64
        // pixels gives icons of 64 by 64, converted to screen fractions.
        menu.m_fButtonIconWidth = lRender::PixelsToScreenX(static_cast<float>(r.buttons->GetWidth()) / 4.0f);
        menu.m_fButtonIconHeight = lRender::PixelsToScreenY(static_cast<float>(r.buttons->GetHeight()));
    }
}

// Works through the resources in a fixed order and redraws the loading screen after each group, so
// the bar moves while this call blocks. The percentages are fixed steps, not measured progress.
void LoadResources(Menu& menu)
{
    MenuResources& r = Resources(menu);
    // Sets the target without drawing; the first picture comes with the 50 below.
    LoadingScreen::SetProgress(1);
    Music::FadeStop(2.0f);
    Progress(50);
    LoadScreen(menu, MenuScreen_Backdrop);
    Progress(55);
    LoadScreen(menu, MenuScreen_Win);
    Progress(60);
    for (MenuScreen s : {MenuScreen_Complete, MenuScreen_PopupBackdrop, MenuScreen_SelectionBox, MenuScreen_AnimTile})
        LoadScreen(menu, s);
    Progress(65);
    // Every track and vehicle gets its entry, whatever the lookup gives, so indices stay aligned.
    if (r.trackImages.IsEmpty())
        for (int32_t i = 0; i < GameData::GetLevelCount(); ++i) {
            // The position in this list is the track's index, which is why a missing description
            // adds an entry instead of being skipped.
            const LevelDesc* track = GameData::GetLevelDesc(i);
            r.trackImages.Append(GameData::GetTexture(track ? track->menuImage.CStr() : ""));
        }
    Progress(70);
    if (r.vehicleImages.IsEmpty())
        for (int32_t i = 0; i < GameData::GetVehicleCount(); ++i) {
            const VehicleDesc* vehicle = GameData::GetVehicleDesc(i);
            r.vehicleImages.Append(GameData::GetTexture(vehicle ? vehicle->menuImage.CStr() : ""));
        }
    Progress(75);
    ReplaceModel(r.lockModel, menu.m_lockModelName);
    ReplaceModel(r.completeModel, menu.m_completeModelName);
    Progress(80);
    Progress(85);
    const MenuServices& services = GetMenuServices();
    const auto load = [&](MenuSound sound) {
        // Without a sound service the handle is -1. The name comes from the configuration, so that
        // must be read before this runs.
        menu.m_iSounds[sound] = services.loadSound ? services.loadSound(menu.m_soundNames[sound].CStr()) : -1;
    };
    load(MenuSound_Swoosh);
    load(MenuSound_Confetti);
    Progress(90);
    load(MenuSound_Unlocked);
    load(MenuSound_TopScore);
    Progress(100);
}

void ReleaseResources(Menu& menu)
{
    MenuResources* r = menu.m_pResources;
    if (!r)
        return;
    // The models are plain pointers, so deleting the resources alone would leave them behind.
    for (ModelInstance* model : {r->lockModel, r->completeModel})
        if (model) {
            model->Release();
            delete model;
        }
    delete r;
    // A second release then returns at once, and the next load starts with a fresh object.
    menu.m_pResources = nullptr;
}

} // namespace

void RegisterMenuDrawing()
{
    // Starts from the services already registered and replaces only the drawing ones, so that
    // others such as loadSound keep their value.
    MenuServices menu = GetMenuServices();
    menu.createConfetti = &CreateConfetti;
    menu.destroyConfetti = &DestroyConfetti;
    menu.clearConfetti = &ClearConfetti;
    menu.spawnConfetti = &SpawnConfetti;
    menu.updateConfetti = &UpdateConfetti;
    menu.liveConfetti = &LiveConfetti;
    menu.renderConfetti = &RenderConfetti;
    menu.loadFont = &LoadFont;
    menu.loadResources = &LoadResources;
    menu.releaseResources = &ReleaseResources;
    menu.setupLoadingScreen = &SetupLoadingScreen;
    SetMenuServices(menu);
}

} // namespace Kelvane_lib
