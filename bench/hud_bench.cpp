// One HUD frame on the recording device (the HUD's own work, no GL): the fourteen fixed texts fed from
// a race of eight riders, the start countdown, and the minimap's dots with or without its line of 99
// segments (one primitive draw each).
#include "data/appframehooks.h"
#include "data/gamedata.h"
#include "hud/hud.h"
#include "hud/hudrace.h"
#include "data/racesettings.h"
#include "level/tracksplines.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"
#include "kelvane/render/lrfont.h"
#include "kelvane/scene/lscenenodes.h"

#include "compat/d3d9hooks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace Kelvane_lib;

namespace {

RcPtr<lrTextureResourcePC> Sheet()
{
    return RcPtr<lrTextureResourcePC>(
        lrTextureResourcePC::Create(64, 64, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888)));
}

// A race with fixed answers in which only the time moves: the benchmark loop advances it, and the
// riders' track points follow from it.
struct Race final : HudRace {
    Race()
    {
        lmMatrix4 M;
        lmMatrix4::Identity(M);
        lSceneShape ring;
        for (int i = 0; i < 72; ++i) {
            // 72 points, 5 degrees apart, on a circle of radius 80 in the XZ plane. GetRacer puts
            // the riders on the same circle.
            const float a = 6.2831853f * static_cast<float>(i) / 72.0f;
            ring.m_points.Append(lmVector3(80.0f * std::cos(a), 0.0f, 80.0f * std::sin(a)));
        }
        splines = lSharedPtr<TrackSplines>(new TrackSplines(&ring, nullptr, nullptr, M, true));
    }
    int32_t GetMode() const override { return GameMode_QuickRace; }
    int32_t GetLapCount() const override { return 3; }
    float GetRaceTime() const override { return time; }
    float GetRecordTime() const override { return 95.5f; }
    float GetRecordLapTime() const override { return 31.25f; }
    int GetPlayerCount() const override { return 8; }
    HudRacer GetRacer(int player) const override
    {
        // Player 0 is the one human, and places equal indices. Riders sit one radian apart and
        // turn by the race time, so a step of 0.02 moves each about 1.6 units along the circle and
        // the minimap dots change every frame.
        HudRacer r;
        r.m_bComputer = player > 0;
        r.m_iPlace = player;
        r.m_fSpeed = 20.0f + static_cast<float>(player);
        r.m_fRevs = 6000.0f;
        r.m_vTrackPoint = lmVector3(80.0f * std::cos(time + player), 0.0f, 80.0f * std::sin(time + player));
        return r;
    }
    // Not started, with 2.5 of 4 seconds left whatever the time says, so the countdown state holds
    // for every measured frame.
    bool IsRaceStarted() const override { return false; }
    bool IsRaceOver() const override { return false; }
    float GetCountdownLength() const override { return 4.0f; }
    float GetCountdownLeft() const override { return 2.5f; }
    float GetRaceStart() const override { return 0.0f; }
    float GetRaceEnd() const override { return 0.0f; }
    int GetCheckpointCount() const override { return 2; }
    float GetCheckpoint(int i) const override { return 150.0f * static_cast<float>(i + 1); }
    const LevelDesc* GetTrackDesc() const override { return nullptr; }
    lSharedPtr<TrackSplines> GetTrackSplines() const override { return splines; }

    float time = 12.0f;
    lSharedPtr<TrackSplines> splines;
};

RcPtr<lrTextureResourcePC>& SharedSheet()
{
    static RcPtr<lrTextureResourcePC> sheet = Sheet();
    return sheet;
}

void BM_HudFrame(benchmark::State& state)
{
    // The backend is chosen before lRender::Init and SurfaceCreate, so that the device they set up
    // is the recording one.
    compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
    lRender::Init();
    lrSurfaceDesc desc;
    desc.m_uFlags = lrSurfaceDesc::kWindowed;
    if (!lRender::SurfaceCreate(desc)) {
        state.SkipWithError("no recording device");
        return;
    }
    // The process id in the name keeps two runs at the same time out of each other's directory.
    const std::string root = std::filesystem::temp_directory_path() / ("hud_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/config");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the Hud below is built. The benchmark argument only switches createMap; the text
    // sections are the same in both cases.
    std::ofstream(root + "/config/hud.ini")
        << "[default]\ncreateMap=" << (state.range(0) ? "true" : "false") << "\n3Image=three\n"
           "[rpm]\ntype=text\nmin=0\nmax=10000\n[speed]\ntype=text\nmin=0\nmax=200\n[gear]\ntype=text\n"
           "[position]\ntype=text\n[positiontext]\ntype=text\ntext=POS\n[time]\ntype=text\n[laptime]\ntype=text\n"
           "[record]\ntype=text\n[recordtext]\ntype=text\ntext=RECORD\n[laprecord]\ntype=text\n"
           "[laprecordtext]\ntype=text\ntext=BEST\n[lap]\ntype=text\n[laptext]\ntype=text\ntext=LAP\n"
           "[pickup]\ntype=text\n";
    GameData::SetRoot(root.c_str());
    // The hooks ignore the name they are given: each texture request gets the one shared sheet and
    // each font request a new font on that sheet, so no asset files are needed.
    AppFrameHooks hooks;
    hooks.getTexture = [](const char*) { return SharedSheet(); };
    hooks.loadFont = [](const char*) {
        lrFont* font = new lrFont;
        font->m_uDefaultHeight = 30;
        font->m_fSheetWidth = font->m_fSheetHeight = 64.0f;
        font->m_pTexture = SharedSheet();
        // All glyphs share one cell of 15 by 30, so the width of a text depends on its length and
        // not on its characters.
        for (lrFont::Glyph& g : font->m_glyphs)
            g = {0, 0, 15, 30};
        return lSharedPtr<lrFont>(font);
    };
    AppFrame::SetHooks(hooks);
    {
        // The inner block ends the Hud and the race while the hooks, the config directory and the
        // renderer are still there. Hud is declared after the race it was given, so it is
        // destroyed first.
        Race race;
        Hud hud(race, 0);
        for (auto _ : state) {
            race.time += 0.02f;
            hud.Update(0.02f);
            hud.Render();
            // Sends out what the sprite batch still holds, so that each iteration pays for its own
            // draws.
            lrDrawHelp::Flush();
            // The recording would otherwise grow with every iteration and slow the later ones. The
            // clearing itself is part of the measured time.
            compat::d3d9::Calls().Clear();
        }
    }
    AppFrame::SetHooks(AppFrameHooks());
    GameData::SetRoot("");
    std::filesystem::remove_all(root);
    SharedSheet() = RcPtr<lrTextureResourcePC>();
    lRender::Release();
}
// Argument: 1 with the minimap line, 0 without.
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies this program's main. image_bench.cpp defines its own, so the two cannot be linked into
// one executable.
BENCHMARK_MAIN();
