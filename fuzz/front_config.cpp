// The game's other configuration files on arbitrary text, each read where the game reads it: byte 0
// picks "config/menu.ini" or "config/credits.ini" (the menu is built over it and runs a few frames),
// "config/hud.ini" (a race's HUD is built, stepped and drawn), "config/splash.ini" (the splash
// sequence and the loading screen), or "render.local" or "config/render.ini" (the video-mode dialog's
// settings, which must save and read back unchanged).
#include "max_len.h"
#include "menu_fixture.h"
#include "quiet_log.h"
#include "recorded_drawing.h"

#include "modedialog.h"
#include "splashscreen.h"

#include "data/dataservices.h"
#include "data/loadingscreen.h"
#include "data/racesettings.h"
#include "data/texturecache.h"
#include "data/trackdesc.h"
#include "hud/hud.h"
#include "hud/hudrace.h"
#include "menu/menu.h"

#include "kelvane/render/lrdrawhelp.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

KELVANE_FUZZ_MAX_LEN(1 << 16)

namespace {

enum Pick { kMenu, kCredits, kHud, kSplash, kRenderLocal, kRenderDefault, kPickCount };
const char* const kFiles[kPickCount] = {"config/menu.ini",   "config/credits.ini", "config/hud.ini",
                                        "config/splash.ini", "render.local",       "config/render.ini"};

// A race in its second lap with two racers, the human ahead.
struct Race final : HudRace {
    int32_t GetMode() const override { return GameMode_QuickRace; }
    int32_t GetLapCount() const override { return 3; }
    float GetRaceTime() const override { return 75.5f; }
    float GetRecordTime() const override { return 200.0f; }
    float GetRecordLapTime() const override { return 61.0f; }
    int GetPlayerCount() const override { return 2; }
    HudRacer GetRacer(int player) const override
    {
        HudRacer racer;
        racer.m_iLaps = 1;
        racer.m_iPlace = player;
        racer.m_fLastLapEndTime = 60.0f;
        racer.m_fBestLapTime = 60.0f;
        racer.m_fSpeed = 21.0f;
        racer.m_fRevs = 0.8f;
        racer.m_iGear = 3;
        return racer;
    }
    bool IsRaceStarted() const override { return true; }
    bool IsRaceOver() const override { return false; }
    float GetCountdownLength() const override { return 4.0f; }
    float GetCountdownLeft() const override { return 0.5f; }
    float GetRaceStart() const override { return 0.0f; }
    float GetRaceEnd() const override { return 400.0f; }
    int GetCheckpointCount() const override { return 1; }
    float GetCheckpoint(int) const override { return 200.0f; }
    const LevelDesc* GetTrackDesc() const override { return &desc; }
    lSharedPtr<TrackSplines> GetTrackSplines() const override { return lSharedPtr<TrackSplines>(); }
    LevelDesc desc;
};

uint32_t g_clock = 0;
// The splash sequence's clock: each reading is a tenth of a second on.
uint32_t SplashClock() { return g_clock += 100; }

void Setup()
{
    RecordedDrawing();
    Once([] {
        MenuFuzzRoot();
        RegisterDataServices();
        GameData::CreateDefaultTexture();
        SplashScreen::SetClock(&SplashClock);
        // The render settings files are read from the working folder.
        if (chdir((MenuFuzzRoot() + "/data").c_str()) != 0)
            std::abort();
    });
}

bool Same(const RenderSettings& a, const RenderSettings& b)
{
    return a.m_iXRes == b.m_iXRes && a.m_iYRes == b.m_iYRes && a.m_iColourBits == b.m_iColourBits &&
           a.m_iDepthBits == b.m_iDepthBits && a.m_iFullscreen == b.m_iFullscreen;
}

void ReadRenderSettings()
{
    CModeDlg dialog("render.local", "config/render.ini");
    RenderSettings loaded;
    if (!dialog.LoadSettings(&loaded))
        return;
    // What the dialog saves it must find again.
    RenderSettings again;
    if (!dialog.SaveSettings(loaded) || !dialog.LoadSettings(&again) || !Same(loaded, again))
        std::abort();
}

void RunSplash()
{
    SplashScreen::Load(true);
    float length = 0.0f;
    for (const SplashScreen::SplashImage& image : SplashScreen::GetImages()) {
        length += image.fadeIn + image.timeout + image.fadeOut;
        for (float t = 0.0f; t < 8.0f; t += 0.37f)
            SplashScreen::GetAlpha(image, t);
    }
    // The file says how long each image stays (a player skips it): only a short sequence is shown.
    if (length < 90.0f)
        SplashScreen::Run();
    LoadingScreen::Init();
    LoadingScreen::SetProgress(60);
    LoadingScreen::Render(false);
    LoadingScreen::ReleaseTextures();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietLog();
    if (size == 0)
        return 0;
    Setup();
    const std::string root = MenuFuzzRoot() + "/data/";
    for (const char* file : kFiles)
        std::filesystem::remove(root + file);
    const int pick = data[0] % kPickCount;
    WriteFuzzFile(root + kFiles[pick], data + 1, size - 1);

    switch (pick) {
    case kMenu:
    case kCredits: {
        Menu menu;
        for (int i = 0; i < 10; ++i)
            menu.Update(0.1f);
        break;
    }
    case kHud: {
        Race race;
        Hud hud(race, 0);
        hud.Reset();
        for (int i = 0; i < 3; ++i) {
            hud.Update(0.4f);
            hud.Render();
        }
        lrDrawHelp::Flush();
        break;
    }
    case kSplash: RunSplash(); break;
    default: ReadRenderSettings(); break;
    }
    GameData::ReleaseUnusedTextures();
    return 0;
}
