// What the race world asks of services that are built beside it: loading model scenes, drawing the
// level, the racers and placed models with the race's render settings, the HUD, and the vehicles'
// ground shadows. Each service registers its functions here; an empty hook is skipped (a missing
// scene loader falls back to reading the scene file through the data opener), so a race runs, and is
// tested, without any drawing.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/scene/lsphericalharmonics.h"

#include <cstdint>

namespace Kelvane_lib {

class Level;
class lSceneNode;
class Player;
class Vehicle;
class World;

// The mesh render settings of one race view: flags, fog and sky lighting as the mesh drawing takes
// them, and what is being drawn (2 the level, 1 racers, 0 anything else).
struct RaceRenderOptions {
    RaceRenderOptions() { harmonics.Clear(); }

    uint32_t flags = 0x220013;
    bool fog = false;
    uint32_t fogColour = 0;
    float fogStart = 0.0f;
    float fogEnd = 10000.0f;
    float fogScale = 0.0001f;
    float fogFourth = 1.0f;
    lSphericalHarmonics harmonics;
    lmVector4 shaderConstants[lSphericalHarmonics::kShaderConstants] = {};
    int32_t drawKind = 0;
};

// The view's overlay of configurable race information, made for a world and the viewed player.
class RaceHud;

struct WorldHooks {
    // The root of a newly loaded scene, empty when it cannot be loaded.
    lSharedPtr<lSceneNode> (*getScene)(const char* name) = nullptr;

    void (*drawLevel)(Level& level, const RaceRenderOptions& options) = nullptr;
    void (*drawPlayer)(Player& player, const RaceRenderOptions& options) = nullptr;
    // Every mesh of the scene under the transform.
    void (*drawScene)(lSceneNode& scene, const lmMatrix4& transform, const RaceRenderOptions& options) = nullptr;

    RaceHud* (*createHud)(World& world, Player* player) = nullptr;
    void (*destroyHud)(RaceHud* hud) = nullptr;
    void (*resetHud)(RaceHud* hud) = nullptr;
    void (*updateHud)(RaceHud* hud, float dt) = nullptr;
    void (*renderHud)(RaceHud* hud) = nullptr;

    void (*updateShadow)(Vehicle& vehicle, float dt) = nullptr;
};

void SetWorldHooks(const WorldHooks& hooks);
const WorldHooks& GetWorldHooks();

// The scene through the registered loader, or read from the data opener when none is registered.
lSharedPtr<lSceneNode> LoadWorldScene(const char* name);

} // namespace Kelvane_lib
