/*
 * Connects the game's data, loading screen and splash screen code to modules that reach them
 * through function pointers alone. RegisterDataServices takes each module's present hook set,
 * fills in the entries served from here and hands the set back, so entries registered by others
 * survive. The small functions before it adapt calls whose form does not match a hook directly.
 * Until registration has run, those modules work with whatever their hooks held before.
 */
#include "dataservices.h"

#include "appframehooks.h"
#include "cupdesc.h"
#include "descriptions.h"
#include "fontloader.h"
#include "gamedatahooks.h"
#include "level.h"
#include "loadingscreen.h"
#include "menuservices.h"
#include "sceneloader.h"
#include "splashscreen.h"
#include "texturecache.h"
#include "trackdesc.h"
#include "vehicledesc.h"
#include "vehiclemodel.h"
#include "worldhooks.h"

#include "kelvane/render/lrfont.h"

namespace Kelvane_lib {

namespace {

void LoadCupModel(TournamentDesc& cup) { cup.cupModel.Load(cup.model.CStr()); }

void BindLevelTexture(lSceneMeshMaterial::Layer& layer) { layer.m_pTexture = GameData::GetTexture(layer.m_name.CStr()); }

// The text is data: it is printed as it is.
void PrintText(lrFont* font, float x, float y, float scale, const char* text)
{
    if (!font || !text)
        return;
    // The font may be shared with other callers, so its scale is put back after printing.
    const float previous = font->GetScale();
    font->SetScale(scale);
    font->Print(x, y, "%s", text);
    font->SetScale(previous);
}

// Every setter is called on each use, with null or an empty pointer where the choice has nothing,
// so that nothing of the previous loading screen stays visible.
void SetupLoadingScreen(const Menu&, const LoadingScreenChoice& choice)
{
    // A negative cup index means that no cup is being played.
    TournamentDesc* cup = choice.cup >= 0 ? GameData::GetTournamentDesc(choice.cup) : nullptr;
    // The screen receives the address of the model inside the cup's description, not a copy of it.
    LoadingScreen::SetCupModel(cup ? &cup->cupModel : nullptr);
    LoadingScreen::SetCurrentTrack(choice.currentTrack);
    LoadingScreen::SetTrackNames(choice.trackNames);
    // The menu shows the same image: the cache gives the one texture to both.
    const LevelDesc* track = GameData::GetLevelDesc(choice.track);
    // An unknown track and a track without a menu image both end in an empty texture pointer.
    LoadingScreen::SetTrackImage(track && !track->menuImage.IsEmpty() ? GameData::GetTexture(track->menuImage.CStr())
                                                                      : RcPtr<lrTextureResourcePC>());
    LoadingScreen::SetVehicle(GameData::GetVehicleDesc(choice.vehicle));
}

} // namespace

void RegisterDataServices()
{
    GameDataHooks data = GameData::GetHooks();
    data.createDefaultTexture = &GameData::CreateDefaultTexture;
    data.loadDefaultFont = &GameData::LoadDefaultFont;
    data.prepareVehicleModel = &PrepareVehicleModel;
    data.loadCupModel = &LoadCupModel;
    GameData::SetHooks(data);

    AppFrameHooks frame = AppFrame::GetHooks();
    frame.loadingInit = &LoadingScreen::Init;
    frame.loadingShutdown = &LoadingScreen::Shutdown;
    frame.loadingSetProgress = &LoadingScreen::SetProgress;
    frame.loadingSetRaceLoading = &LoadingScreen::SetRaceLoading;
    frame.loadingRender = &LoadingScreen::Render;
    frame.splashLoad = &SplashScreen::Load;
    frame.splashRun = &SplashScreen::Run;
    frame.loadFont = &GameData::LoadFont;
    frame.getTexture = &GameData::GetTexture;
    frame.printText = &PrintText;
    frame.releaseUnusedTextures = &GameData::ReleaseUnusedTextures;
    AppFrame::SetHooks(frame);

    LevelHooks level = Level::GetHooks();
    level.bindTexture = &BindLevelTexture;
    Level::SetHooks(level);

    // Pickups and props load their scenes with their textures bound, as every other model does.
    WorldHooks world = GetWorldHooks();
    world.getScene = &GameData::GetScene;
    SetWorldHooks(world);

    // RegisterMenuDrawing fills other entries of this same set. Both change a copy of the current
    // one, so they can run in either order.
    MenuServices menu = GetMenuServices();
    menu.setupLoadingScreen = &SetupLoadingScreen;
    SetMenuServices(menu);
}

} // namespace Kelvane_lib
