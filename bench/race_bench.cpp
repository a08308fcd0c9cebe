// One steady race frame as the main loop runs it: World::Update and World::Render of a Quick Race of
// eight riders (the human on the autopilot, seven computer riders) on the demo track, then the 2-D
// batch, present and clear. By default on the recording device (no GL); with --gl on the GL device
// (SDL_VIDEODRIVER=offscreen works). Besides the time it reports per frame: heap allocations and
// reallocations from the engine's own counters, device draws, device calls (recording) and GL calls.
//
// The data set is the data builder's (RACE_BENCH_DATA, else the build's gamedata folder), copied to a
// temporary folder first, since the first race on it builds and writes the track data file there.
#include "data/appframehooks.h"
#include "data/controls.h"
#include "data/dataservices.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/options.h"
#include "data/racesettings.h"
#include "data/soundmanager.h"
#include "race/racedraw.h"
#include "race/world.h"
#include "race/worldlink.h"
#include "racetesting.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/input/linput.h"
#include "kelvane/math/lmgeom.h"
#include "kelvane/platform/lmemory.h"
#include "kelvane/platform/lplatform.h"
#include "kelvane/platform/lrandom.h"
#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"
#include "compat/dsound.h"
#include "quiet_log.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace Kelvane_lib;

namespace {

constexpr float kFrame = 0.02f; // one fixed physics step per frame
constexpr int kComputerRiders = 7;
constexpr int kKeyAutopilot = 16;
constexpr int kWarmFrames = 600; // countdown and 8 s of racing: every rider up to speed

bool g_bGL = false;
const char* g_pCallsFile = nullptr; // --calls=FILE: one frame's device calls, a line each (recording)

std::string CopyData()
{
    const char* from = std::getenv("RACE_BENCH_DATA");
    const std::filesystem::path source = from && *from ? from : RACE_BENCH_DEFAULT_DATA;
    char pattern[] = "/tmp/race_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made || !std::filesystem::exists(source / "config/tracks.ini"))
        return {};
    const std::filesystem::path to = std::filesystem::path(made) / "data";
    std::filesystem::copy(source, to, std::filesystem::copy_options::recursive);
    return to.string();
}

struct Race {
    test::FakeInput input; // the autopilot key held

    std::unique_ptr<World> world;
    std::string folder;
    bool ready = false;

    Race()
    {
        folder = CopyData();
        if (folder.empty())
            return;
        compat::d3d9::SetBackend(g_bGL ? compat::d3d9::Backend::GL : compat::d3d9::Backend::Recording);
        compat::dsound::SetPreferredOutput(compat::dsound::Output::Capture);
        RegisterWorldLink();
        RegisterRaceDrawing();
        lPlatform_Init();
        lRender::Init();
        AppFrame::SetVertexShaderProfile("vs_1_1");
        lrSurfaceDesc desc;
        desc.m_uWidth = 800;
        desc.m_uHeight = 600;
        desc.m_uColourBits = 24;
        desc.m_uDepthBits = 16;
        desc.m_uStencilBits = 1;
        desc.m_uFlags = lrSurfaceDesc::kWindowed;
        desc.m_pTitle = "race_bench";
        if (!lRender::SurfaceCreate(desc))
            return;
        // The recording device keeps no call lines: they would be its own allocations.
        compat::d3d9::Calls().Clear();
        compat::d3d9::Calls().keep = false;
        lAudio::Init();
        lAudio::DeviceCreate(0, 0, nullptr);
        RegisterDataServices();
        SoundManager::SetPreloadHook();
        GameData::Init(folder.c_str());
        lmGeom::InitCollision();
        AppFrame::RegisterMeshColliders();
        GameData::LoadDescriptions();
        Controls::Init();
        SoundManager::Init();
        g_random = lRandom(4357);

        RaceSettings settings;
        settings.m_mode = GameMode_QuickRace;
        settings.m_numCpuPlayers = kComputerRiders;
        settings.m_numLaps = 99; // the race goes on for as long as it is measured
        world = std::make_unique<World>();
        world->Init(settings, nullptr);
        world->BeginPlay();
        SetDebugKeys(true);
        input.m_controls[0][kKeyAutopilot] = 1.0f;
        for (int i = 0; i < kWarmFrames; ++i)
            Frame();
        ready = world->GetPlayerCount() == kComputerRiders + 1 && world->IsRaceStarted();
    }

    ~Race()
    {
        world.reset();
        SoundManager::Shutdown();
        Controls::Shutdown();
        GameData::FreeDescriptions();
        lRender::Release();
        if (!folder.empty())
            std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
    }

    void Frame()
    {
        input.m_rumble.clear(); // what the pad was sent is of no interest, and kept it would grow
        world->Update(kFrame);
        world->Render();
        AppFrame::FlushBatch();
        lRender::BufferSwap();
        lRender::BufferClear(world->GetClearColour());
    }
};

Race& TheRace()
{
    static Race race;
    return race;
}

void BM_RaceFrame(benchmark::State& state)
{
    // The log lines of the set-up and the race (laps, checkpoints) are dropped.
    test::QuietLog();
    Race& race = TheRace();
    if (!race.ready) {
        state.SkipWithError("no race: build the data set (gamedata) first, or set RACE_BENCH_DATA");
        return;
    }
    if (g_pCallsFile) {
        compat::d3d9::Calls().keep = true;
        race.Frame();
        compat::d3d9::Calls().keep = false;
        if (std::FILE* f = std::fopen(g_pCallsFile, "w")) {
            for (const std::string& line : compat::d3d9::Calls().lines)
                std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
        compat::d3d9::Calls().Clear();
        g_pCallsFile = nullptr; // the first measured frame only, whatever the number of runs
    }
    const unsigned long long calls0 = compat::d3d9::Calls().count;
    const unsigned long long draws0 = compat::d3d9::DrawCallCount();
    const unsigned long long gl0 = compat::d3d9::GLCallCount();
    lMemStats before;
    lPlatform_MemStatsGet(&before);
    for (auto _ : state)
        race.Frame();
    lMemStats after;
    lPlatform_MemStatsGet(&after);

    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs"] = (after.allocCalls - before.allocCalls) / frames;
    state.counters["reallocs"] = (after.reallocCalls - before.reallocCalls) / frames;
    state.counters["draws"] = double(compat::d3d9::DrawCallCount() - draws0) / frames;
    if (g_bGL)
        state.counters["gl_calls"] = double(compat::d3d9::GLCallCount() - gl0) / frames;
    else
        state.counters["device_calls"] = double(compat::d3d9::Calls().count - calls0) / frames;
    state.counters["race_s"] = race.world->GetRaceTime();
}

} // namespace

BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc;) {
        if (std::strcmp(argv[i], "--gl") == 0)
            g_bGL = true;
        else if (std::strncmp(argv[i], "--calls=", 8) == 0)
            g_pCallsFile = argv[i] + 8;
        else {
            ++i;
            continue;
        }
        std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
        --argc;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
