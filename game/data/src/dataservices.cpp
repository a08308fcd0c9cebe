/*
 * Plugs the loading screen, splash screen, font, texture and model code into the game data and
 * frame hook tables. It has to run before the descriptions are loaded, because loading simply
 * skips hooks that are unset: cups would get no model and the loading screen no font.
 */
#include "data/dataservices.h"

#include "splashscreen.h"
#include "vehiclemodel.h"
#include "data/appframehooks.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/fontloader.h"
#include "data/gamedatahooks.h"
#include "data/loadingscreen.h"
#include "data/texturecache.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

#include "kelvane/render/lrfont.h"

namespace Kelvane_lib {

namespace {

// Adapts the model's own Load, which takes a file name, to a hook that is given the whole cup.
void LoadCupModel(TournamentDesc& cup) { cup.cupModel.Load(cup.model.CStr()); }

// The text is data: it is printed as it is.
void PrintText(lrFont* font, float x, float y, float scale, const char* text)
{
    if (!font || !text)
        return;
    // The scale is stored in the font itself, so it is put back afterwards for the font's other
    // users.
    const float previous = font->GetScale();
    font->SetScale(scale);
    font->Print(x, y, "%s", text);
    font->SetScale(previous);
}

} // namespace

void RegisterDataServices()
{
    // Both tables are copied, changed and set again, so hooks registered elsewhere, such as the
    // loading progress, survive.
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
}

} // namespace Kelvane_lib
