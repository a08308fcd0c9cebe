/*
 * Connects the race's drawing to the world, the effects and the level through their hook tables.
 * RegisterRaceDrawing installs the small functions defined here. The ones that draw turn the
 * race's options into mesh options through MeshRenderOptions, so level, racers and effect scenes
 * get the same fog, light and shader constants.
 */
#include "race/racedraw.h"

#include "race/player.h"
#include "race/vehicle.h"
#include "race/worldhooks.h"

#include "data/gamedata.h"
#include "data/modelinstance.h"
#include "data/sceneloader.h"
#include "data/texturecache.h"
#include "effects/effectsworld.h"
#include "level/level.h"

namespace Kelvane_lib {

namespace {

void DrawLevel(Level& level, const RaceRenderOptions& race)
{
    lSceneMeshRenderOptions options = MeshRenderOptions(race);
    level.Render(options);
}

void DrawPlayer(Player& player, const RaceRenderOptions& race)
{
    // A player without a vehicle draws nothing.
    if (Vehicle* vehicle = player.GetVehicle())
        vehicle->Render(MeshRenderOptions(race));
}

void DrawScene(lSceneNode& scene, const lmMatrix4& transform, const RaceRenderOptions& race)
{
    lSceneMeshRenderOptions options = MeshRenderOptions(race);
    DrawSceneMeshes(scene, transform, options);
}

void UpdateShadow(Vehicle& vehicle, float dt) { vehicle.UpdateShadow(dt); }

void BindLevelTexture(lSceneMeshMaterial::Layer& layer) { layer.m_pTexture = GameData::GetTexture(layer.m_name.CStr()); }

} // namespace

lSceneMeshRenderOptions MeshRenderOptions(const RaceRenderOptions& race)
{
    lSceneMeshRenderOptions options;
    options.m_uFlags = race.flags;
    // The copied flags may still carry the fog bit, so turning fog off means clearing both the
    // mode and the bit.
    if (!race.fog) {
        options.m_uFogMode = 0;
        options.m_uFlags &= ~lSceneMeshRenderOptions::kFog;
    }
    options.m_uFogColour = race.fogColour;
    options.m_aFogParams[0] = race.fogStart;
    options.m_aFogParams[1] = race.fogEnd;
    options.m_aFogParams[2] = race.fogScale;
    options.m_aFogParams[3] = race.fogFourth;
    options.m_Harmonics.Copy(race.harmonics);
    // The pointer is borrowed, not copied: the constants must outlive the use of the returned
    // options. The cast is there because the field is not const.
    options.m_pReserved = const_cast<lmVector4*>(race.shaderConstants);
    options.m_uReserved = static_cast<uint32_t>(race.drawKind);
    return options;
}

void RegisterRaceDrawing()
{
    // Each table is read, changed and written back, so the hooks not named here keep their values.
    WorldHooks hooks = GetWorldHooks();
    hooks.drawLevel = &DrawLevel;
    hooks.drawPlayer = &DrawPlayer;
    hooks.updateShadow = &UpdateShadow;
    SetWorldHooks(hooks);

    // Pickups and props load their scenes with their textures bound, as every other model does.
    EffectsHooks effects = GetEffectsHooks();
    effects.getScene = &GameData::GetScene;
    effects.drawScene = &DrawScene;
    SetEffectsHooks(effects);

    LevelHooks level = Level::GetHooks();
    level.bindTexture = &BindLevelTexture;
    Level::SetHooks(level);
}

} // namespace Kelvane_lib
