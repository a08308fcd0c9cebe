// Drawing one race view: the camera, the track's fog and sky lighting, then the level, the racers, the
// pickups and props, and the view's overlay. The mesh drawing itself is a service (worldhooks.h).
#include "race/world.h"

#include "viewcanvas.h"
#include "data/bindings.h"
#include "data/cameradesc.h"
#include "data/controls.h"
#include "data/descriptions.h"
#include "data/trackdesc.h"
#include "effects/pickup.h"
#include "effects/prop.h"
#include "level/level.h"
#include "race/camera.h"
#include "race/player.h"
#include "race/view.h"
#include "race/worldhooks.h"

#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

namespace Kelvane_lib {

namespace {

// Packs alpha into the top byte, then red, green and blue. Fractions are cut off and results
// clamped to 0..255, so (1, 0.5, 0, 1) becomes 0xFFFF7F00.
uint32_t PackColour(float r, float g, float b, float a)
{
    auto byte = [](float v) {
        const int i = static_cast<int>(v * 255.0f);
        return static_cast<uint32_t>(i < 0 ? 0 : i > 255 ? 255 : i);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

} // namespace

void World::Render()
{
    if (m_views.IsEmpty()) {
        GetOverlayCanvas().Print(-103.0f, -103.0f, "No game views set up");
        return;
    }
    // Looking back is a held control for player 0 and works only while that racer is still racing:
    // a pause, a finish or the end of the race returns the normal camera.
    bool reverse = false;
    if (m_iPlayState != kPaused && GetPlayerCount() > 0 && !GetPlayer(0)->HasFinished() && !m_race.m_bRaceOver &&
        (Controls::IsPressed(GetKeyReverseView()) || Controls::IsPressed(GetPadReverseView()) ||
         Controls::IsPressed(GetExtraReverseView())))
        reverse = true;
    RenderView(*m_views[0], reverse);
}

void World::RenderView(View& view, bool reverse)
{
    RaceRenderOptions options;
    options.flags = 0x220013;
    if (const LevelDesc* track = GameData::GetLevelDesc(m_iTrackIndex)) {
        options.fog = true;
        options.fogColour = PackColour(track->fFogColourR, track->fFogColourG, track->fFogColourB, 1.0f);
        options.fogStart = track->fFogStart;
        options.fogEnd = track->fFogEnd;
        // The reciprocal lets fog be worked out with a multiplication: start 50 and end 250 give
        // 0.005. Equal distances would divide by zero, so they get 0.
        options.fogScale = track->fFogEnd == track->fFogStart ? 0.0f : 1.0f / (track->fFogEnd - track->fFogStart);
    }
    if (m_pLevel) {
        options.harmonics.Copy(*m_pLevel->GetSHCoefficients());
        options.harmonics.GetShaderConstants(options.shaderConstants, lSphericalHarmonics::kShaderConstants);
    }

    IntroCamera* intro = m_pLevel ? m_pLevel->GetIntroCamera().Get() : nullptr;
    // Without a level or an intro camera the race camera is used at once, even if the intro clock
    // is still running.
    if (m_fIntroClock < m_fIntroLength && intro) {
        UpdateIntroCamera(*intro, m_fIntroClock);
        if (intro->camera && intro->animation) {
            Camera camera;
            InitCamera(camera);
            intro->camera->GetViewProjection(camera, intro->currentMatrix, 4.0f / 3.0f);
            ApplyCamera(camera);
        }
    } else {
        ApplyCamera(reverse ? view.GetReverseCamera() : view.GetCamera());
    }

    // Each drawing hook may be unset. The meshes it would draw are then skipped, while pickups,
    // props and the overlay still render.
    const WorldHooks& hooks = GetWorldHooks();
    if (m_pLevel && hooks.drawLevel)
        hooks.drawLevel(*m_pLevel, options);

    // The same options object serves the whole view, so this value also reaches the racers' active
    // pickups. It has to go back to 0 before the track's own pickups and props.
    options.drawKind = 1;
    const bool hideHuman = view.GetCameraDesc()->bHideVehicle;
    for (int i = 0; i < GetPlayerCount(); ++i) {
        Player* player = GetPlayer(i);
        // Skipping a racer here also skips its active pickups, which are drawn further down in the
        // same pass.
        if (i == 0 && hideHuman)
            continue;
        // A computer rider waiting for its reset is not drawn.
        if (player->IsCPU() && player->IsResetRequested())
            continue;
        if (hooks.drawPlayer)
            hooks.drawPlayer(*player, options);
        for (Pickup* pickup : player->GetActivePickups())
            pickup->Render(options);
    }

    options.drawKind = 0;
    for (Pickup* pickup : m_pickups)
        pickup->Render(options);
    for (Prop* prop : m_props)
        prop->Render(options);

    view.RenderHud();
}

} // namespace Kelvane_lib
