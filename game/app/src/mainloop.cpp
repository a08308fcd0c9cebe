/*
 * Starts the game's services, then repeats one frame until the message pump or the game ends it. A
 * frame measures time, refreshes sound and input, renders, and only then updates, so the picture
 * shows the state left by the previous update. The input has to be refreshed before the Alt keys
 * are filtered, and filtered before the game reads it.
 */
#include "mainloop.h"

#include "gameclock.h"
#include "startchecks.h"
#include "app/game.h"
#include "data/appframehooks.h"
#include "data/controls.h"
#include "data/descriptions.h"
#include "data/music.h"
#include "data/options.h"
#include "data/soundmanager.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/audio/lstreamsystem.h"
#include "kelvane/input/linput.h"
#include "kelvane/math/lmgeom.h"
#include "kelvane/platform/lmemory.h"
#include "kelvane/platform/lplatform.h"
#include "kelvane/render/lrender.h"
#include "kelvane/storage/lstorage.h"

#include "compat/win32.h"

#include <cstdlib>

namespace Kelvane_lib {

namespace {

constexpr DWORD kLostDeviceSleep = 100;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// Keys that, with Alt, switch the window or its mode: Enter, Escape, Tab.
constexpr int kAltKeys[] = {28, 1, 15};

bool AltIsDown()
{
    // Bits 1-7 of the state: the key is down (bit 0 is the toggle).
    return ((GetKeyState(VK_LMENU) | GetKeyState(VK_RMENU)) & 0xFE) != 0;
}

} // namespace

// A value of 20 makes each clock reading advance 0.02 seconds, and so each frame, which takes one
// reading. Unset, empty, non-numeric or non-positive text keeps the real clock.
void ApplyFixedFrameClock()
{
    const char* text = std::getenv("SKARN_FIXED_FRAME_MS");
    if (!text || !*text)
        return;
    const double ms = std::atof(text);
    if (ms > 0.0)
        GetGameClock().SetFixedStep(ms * 0.001);
}

bool MainLoopFrame(Game& game, MainLoopState& state)
{
    const double now = GetTime();
    const float dt = static_cast<float>(now - state.m_fPrevious);
    // Stored before the lost-device return, so time spent waiting there does not pile up into one
    // large step afterwards.
    state.m_fPrevious = now;

    SoundManager::Update(lStreamSystem::GetChannel());
    if (GetForegroundWindow() != lRender::GetWindow())
        game.Pause();

    if (!lRender::IsReady()) {
        Sleep(kLostDeviceSleep);
        state.m_bDeviceLost = true;
        return true;
    }
    if (state.m_bDeviceLost) {
        state.m_bDeviceLost = false;
        Music::RestoreVolume();
    }

    Music::Update(dt);
    lAudio::Update();
    lInput* input = lInput::GetCurrent();
    if (input)
        input->Update();

    // Alt combinations are used up here, or the game would also take Alt+Escape as a plain Escape.
    if (input && AltIsDown()) {
        for (int key : kAltKeys) {
            float& control = input->m_controls[0][key];
            if (control != 0.0f) {
                control = 0.0f;
                game.Pause();
            }
        }
    }

    game.Render();
    AppFrame::FlushBatch();
    Controls::Update(dt);
    if (!game.Update(dt))
        return false;

    lRender::BufferSwap();
    // Fetched after the update, which may have created or deleted the world.
    GameWorld* world = game.GetWorld();
    lRender::BufferClear(world ? world->GetClearColour() : kOpaqueBlack);
    return true;
}

bool MainLoop()
{
    AppFrame::LoadingInit();
    AppFrame::LoadingSetProgress(0);
    AppFrame::LoadingRender(true);
    lStorage_Get()->Init();
    lmGeom::InitCollision();
    AppFrame::RegisterMeshColliders();
    Music::Init();
    GameData::LoadDescriptions();
    // Controls and the sound manager are not started yet, so they need no shutdown on this path.
    if (!TablesCanRace()) {
        AppFrame::LoadingShutdown();
        return false;
    }
    Controls::Init();
    SoundManager::Init();

    Game game;
    // Keeps this thread on one processor, so the cycle counts the clock subtracts come from the
    // same counter.
    SetThreadAffinityMask(GetCurrentThread(), 1);
    MainLoopState state;
    // Taken after loading, so the first frame's step leaves the loading time out.
    state.m_fPrevious = GetTime();

    while (lPlatform_PumpMessages()) {
        if (!MainLoopFrame(game, state))
            break;
    }

    lPlatform_MemStatsDump();
    ShutdownOptions();
    Controls::Shutdown();
    AppFrame::LoadingShutdown();
    SoundManager::Shutdown();
    // The game object goes last, as the frame's local.
    return true;
}

} // namespace Kelvane_lib
