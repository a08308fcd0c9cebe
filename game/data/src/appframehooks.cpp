/*
 * Routes the frame's loading, splash, font, texture and text calls through a replaceable table of
 * function pointers. A forwarder checks its pointer first, so an unset hook leaves the call
 * without effect or with an empty result, while FlushBatch and RegisterMeshColliders fall back to
 * engine code. ConnectLoadingScreen passes two of the forwarders on to the game data and music
 * hook tables.
 */
#include "data/appframehooks.h"

#include "data/gamedatahooks.h"
#include "data/music.h"

#include "kelvane/mesh/aabbtree.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrprimdraw.h"
#include "kelvane/render/lrprimdrawhook.h"

namespace Kelvane_lib {

namespace {

AppFrameHooks g_hooks;

} // namespace

// Replaces the whole table, so a caller that changes only some hooks has to start from a copy of
// GetHooks.
void AppFrame::SetHooks(const AppFrameHooks& hooks) { g_hooks = hooks; }
const AppFrameHooks& AppFrame::GetHooks() { return g_hooks; }

void AppFrame::LoadingInit()
{
    if (g_hooks.loadingInit)
        g_hooks.loadingInit();
}

void AppFrame::LoadingShutdown()
{
    if (g_hooks.loadingShutdown)
        g_hooks.loadingShutdown();
}

void AppFrame::LoadingSetProgress(int percent)
{
    if (g_hooks.loadingSetProgress)
        g_hooks.loadingSetProgress(percent);
}

void AppFrame::LoadingSetRaceLoading(bool on)
{
    if (g_hooks.loadingSetRaceLoading)
        g_hooks.loadingSetRaceLoading(on);
}

void AppFrame::LoadingRender(bool present)
{
    if (g_hooks.loadingRender)
        g_hooks.loadingRender(present);
}

void AppFrame::SplashLoad(bool skippable)
{
    if (g_hooks.splashLoad)
        g_hooks.splashLoad(skippable);
}

void AppFrame::SplashRun()
{
    if (g_hooks.splashRun)
        g_hooks.splashRun();
}

bool AppFrame::HasModeDialog() { return g_hooks.runModeDialog != nullptr; }

ModeDialogResult AppFrame::RunModeDialog(const char* localFile, const char* defaultFile, DisplaySettings* settings)
{
    // NoMode is also the answer when there is no dialog at all; HasModeDialog tells the two cases
    // apart.
    return g_hooks.runModeDialog ? g_hooks.runModeDialog(localFile, defaultFile, settings)
                                 : ModeDialogResult::NoMode;
}

void AppFrame::FlushBatch()
{
    if (g_hooks.flushBatch)
        g_hooks.flushBatch();
    else
        lrDrawHelp::Flush();
}

void AppFrame::SetVertexShaderProfile(const char* profile)
{
    if (g_hooks.setVertexShaderProfile)
        g_hooks.setVertexShaderProfile(profile);
}

void AppFrame::PrecompileShaders()
{
    if (g_hooks.precompileShaders)
        g_hooks.precompileShaders();
}

void AppFrame::RegisterMeshColliders()
{
    if (g_hooks.registerMeshColliders) {
        // A hook takes over completely: the early return skips the default colliders and the debug
        // drawing below as well.
        g_hooks.registerMeshColliders();
        return;
    }
    lMeshGeom::RegisterColliders();
    // Debug shapes of scene nodes and collision trees go through the primitive drawer.
    static lrPrimDrawHook s_debugDraw;
    // The hook object is static because its address is handed out here and has to stay valid after
    // this function returns.
    lSceneDebugDraw::Set(&s_debugDraw);
    MeshAABBTree::SetDebugDrawHook(&lrPrimDraw::DrawAABox);
}

lSharedPtr<lrFont> AppFrame::LoadFont(const char* name)
{
    return g_hooks.loadFont ? g_hooks.loadFont(name) : lSharedPtr<lrFont>();
}

RcPtr<lrTextureResourcePC> AppFrame::GetTexture(const char* name)
{
    return g_hooks.getTexture ? g_hooks.getTexture(name) : RcPtr<lrTextureResourcePC>();
}

void AppFrame::PrintText(lrFont* font, float x, float y, float scale, const char* text)
{
    if (g_hooks.printText)
        g_hooks.printText(font, x, y, scale, text);
}

void AppFrame::ReleaseUnusedTextures()
{
    if (g_hooks.releaseUnusedTextures)
        g_hooks.releaseUnusedTextures();
}

void AppFrame::ConnectLoadingScreen()
{
    // Changing a copy of the current table keeps the game data hooks that others have set. The
    // forwarders are registered rather than the present loading hooks, so a loading hook set later
    // still takes effect.
    GameDataHooks data = GameData::GetHooks();
    data.setLoadingProgress = &LoadingSetProgress;
    data.renderLoading = &LoadingRender;
    GameData::SetHooks(data);

    Music::FadeHooks fades;
    fades.renderLoading = &LoadingRender;
    Music::SetFadeHooks(fades);
}

} // namespace Kelvane_lib
