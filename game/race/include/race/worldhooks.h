// What the race world asks of services that are built beside it: drawing the level and the racers
// with the race's render settings, the HUD, and the vehicles' ground shadows (placed models load and
// draw through the effects' hooks). Each service registers its functions here; an empty hook is
// skipped, so a race runs, and is tested, without any drawing.
#pragma once

#include "effects/effectsworld.h"

#include <cstdint>

namespace Kelvane_lib {

class Level;
class Player;
class Vehicle;
class World;

// The view's overlay of configurable race information, made for a world and the viewed player.
class RaceHud;

struct WorldHooks {
    void (*drawLevel)(Level& level, const RaceRenderOptions& options) = nullptr;
    void (*drawPlayer)(Player& player, const RaceRenderOptions& options) = nullptr;

    RaceHud* (*createHud)(World& world, Player* player) = nullptr;
    void (*destroyHud)(RaceHud* hud) = nullptr;
    void (*resetHud)(RaceHud* hud) = nullptr;
    void (*updateHud)(RaceHud* hud, float dt) = nullptr;
    void (*renderHud)(RaceHud* hud) = nullptr;

    void (*updateShadow)(Vehicle& vehicle, float dt) = nullptr;
};

void SetWorldHooks(const WorldHooks& hooks);
const WorldHooks& GetWorldHooks();

} // namespace Kelvane_lib
