// What the application frame asks of services that are built on top of it or beside it: the loading
// screen, the splash screens, the video-mode dialog, the 2-D batch, the mesh-shader set-up, the mesh
// colliders, fonts and the texture cache. Each service registers its functions here; an empty hook is
// skipped, so the frame starts, runs and is tested without them.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

class lrFont;

// The display the window and device are made for.
struct DisplaySettings {
    uint32_t m_uWidth = 800;
    uint32_t m_uHeight = 600;
    uint32_t m_uColourBits = 24;
    uint32_t m_uDepthBits = 16;
    bool m_bFullScreen = true;
};

enum class ModeDialogResult {
    Cancelled, // the player left the dialog
    NoMode,    // it ended without a mode
    Chosen,
};

struct AppFrameHooks {
    void (*loadingInit)() = nullptr;
    void (*loadingShutdown)() = nullptr;
    void (*loadingSetProgress)(int percent) = nullptr;
    void (*loadingSetRaceLoading)(bool on) = nullptr;
    // Draws the loading screen; with present, a whole presented frame.
    void (*loadingRender)(bool present) = nullptr;

    void (*splashLoad)(bool skippable) = nullptr;
    void (*splashRun)() = nullptr;

    // Runs the video-mode dialog over the two settings files and fills the settings when one is chosen.
    ModeDialogResult (*runModeDialog)(const char* localFile, const char* defaultFile,
                                      DisplaySettings* settings) = nullptr;

    void (*flushBatch)() = nullptr;
    void (*setVertexShaderProfile)(const char* profile) = nullptr;
    void (*precompileShaders)() = nullptr;
    void (*registerMeshColliders)() = nullptr;

    lSharedPtr<lrFont> (*loadFont)(const char* name) = nullptr;
    // The cached texture of the name, or the default texture for one that does not load.
    RcPtr<lrTextureResourcePC> (*getTexture)(const char* name) = nullptr;
    // Draws the text as it is (never as a format) at (x, y) in surface units at the scale. The font is
    // null when none was loaded.
    void (*printText)(lrFont* font, float x, float y, float scale, const char* text) = nullptr;
    void (*releaseUnusedTextures)() = nullptr;
};

namespace AppFrame {

void SetHooks(const AppFrameHooks& hooks);
const AppFrameHooks& GetHooks();

// The hooks' calls; each does nothing while its hook is empty (see HasModeDialog).
void LoadingInit();
void LoadingShutdown();
void LoadingSetProgress(int percent);
void LoadingSetRaceLoading(bool on);
void LoadingRender(bool present);
void SplashLoad(bool skippable);
void SplashRun();
// False when no dialog is built in; the settings are then left as they are.
bool HasModeDialog();
ModeDialogResult RunModeDialog(const char* localFile, const char* defaultFile, DisplaySettings* settings);
void FlushBatch();
void SetVertexShaderProfile(const char* profile);
void PrecompileShaders();
void RegisterMeshColliders();
lSharedPtr<lrFont> LoadFont(const char* name);
// Null while no texture cache is registered.
RcPtr<lrTextureResourcePC> GetTexture(const char* name);
void PrintText(lrFont* font, float x, float y, float scale, const char* text);
void ReleaseUnusedTextures();

// Lets the data loader and the music fades redraw the loading screen through the hooks above.
void ConnectLoadingScreen();

} // namespace AppFrame

} // namespace Kelvane_lib
