// skarngame: the game program. Reads its options, writes the start-up report, brings up the renderer
// and its window, input, audio and the game data, shows the splash screens and runs the main loop.
#include "gameclock.h"
#include "gametitle.h"
#include "mainloop.h"
#include "modedialog.h"
#include "startchecks.h"
#include "startoptions.h"
#include "startupreport.h"
#include "data/appframehooks.h"
#include "data/dataservices.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/gamelinks.h"
#include "data/soundmanager.h"
#include "menu/menudrawservices.h"
#include "menu/menulink.h"
#include "race/racedraw.h"
#include "race/worldlink.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/input/linputpc.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lplatform.h"
#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"
#include "compat/win32.h"
#include "scripted_input.h"

using namespace Kelvane_lib;

namespace {

constexpr int kIconResource = 101;

void CreateSurface(const DisplaySettings& display)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    lrSurfaceDesc desc;
    desc.m_uWidth = display.m_uWidth;
    desc.m_uHeight = display.m_uHeight;
    desc.m_uColourBits = display.m_uColourBits;
    desc.m_uAlphaBits = 0;
    desc.m_uDepthBits = display.m_uDepthBits;
    desc.m_uStencilBits = 1;
    desc.m_uFlags = display.m_bFullScreen ? 0u : static_cast<uint32_t>(lrSurfaceDesc::kWindowed);
    desc.m_hWindow = nullptr;
    desc.m_hBigIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    desc.m_hSmallIcon = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    desc.m_pTitle = kGameTitle;
    lRender::SurfaceCreate(desc);
}

} // namespace

int main(int argc, char** argv, char** /*envp*/)
{
    RegisterMenuLink();
    RegisterModeDialog();
    RegisterWorldLink();
    RegisterRaceDrawing();
    const StartOptions options = ScanStartOptions(argc, argv);
    if (options.m_bNoMenu && GetGameLinks().setMenuOverride)
        GetGameLinks().setMenuOverride(0, 0);

    lPlatform_Init();
    WriteStartupReport(GatherStartupReport());

    lRender::Init();
    AppFrame::SetVertexShaderProfile("vs_1_1");

    DisplaySettings display;
    if (options.m_bModeSelect && !ChooseDisplay(&display)) {
        lRender::Release();
        return 0;
    }
    CreateSurface(display);
    AppFrame::PrecompileShaders();

    lInputPC* input = new lInputPC();
    lInput::SetCurrent(input);
    lInput::GetCurrent()->Init(lRender::GetWindow());

    lAudio::Init();
    lAudio::DeviceCreate(0, 0, lRender::GetWindow());

    RegisterDataServices();
    RegisterMenuDrawing();
    AppFrame::ConnectLoadingScreen();
    SoundManager::SetPreloadHook();
    GameData::Init("");

    auto shutdown = [input] {
        lRender::Release();
        lInput::GetCurrent()->Shutdown();
        lInput::SetCurrent(nullptr);
        delete input;
        // The tables live for the whole run; freed at its end so a leak checker sees only real leaks.
        GameData::FreeDescriptions();
    };
    // Game data that can start no race ends the program at once, rather than in a menu that can
    // start nothing.
    if (!PackIsUsable()) {
        shutdown();
        return 1;
    }

    if (!options.m_bNoMovie) {
        AppFrame::SplashLoad(true);
        AppFrame::SplashRun();
    }

    ApplyFixedFrameClock();
    // A scripted run on fixed frames follows the frames, so a slow machine sees its input at the same
    // moments of the game.
    if (GetGameClock().HasFixedStep())
        compat::sdl::SetScriptedInputClock(
            [] { return static_cast<DWORD>(GetGameClock().GetFixedTime() * 1000.0 + 0.5); });
    // Captured frames carry the menu's texts and panels, for tests that look at them.
    if (compat::d3d9::CaptureEnabled()) {
        MenuDrawNotes notes;
        notes.wanted = compat::d3d9::CaptureDue;
        notes.note = compat::d3d9::CaptureNote;
        SetMenuDrawNotes(notes);
    }
    const bool raced = MainLoop();
    shutdown();
    return raced ? 0 : 1;
}
