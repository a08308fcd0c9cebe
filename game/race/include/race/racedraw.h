// Drawing a race with the mesh renderer: the race world's drawing hooks for the level (sky dome and
// culled meshes, its layers bound from the texture cache), the racers' vehicles (ground shadow, model,
// particles), the placed models of pickups and props (loaded through the scene cache) and the
// shadows' rebuild after each frame's physics.
#pragma once

#include "kelvane/scene/lscenemeshrender.h"

namespace Kelvane_lib {

struct RaceRenderOptions;

// The mesh renderer's options for the race view's settings: flags, fog, sky lighting, draw kind.
lSceneMeshRenderOptions MeshRenderOptions(const RaceRenderOptions& race);

// Registers the hooks into the race world's drawing; other hooks are kept.
void RegisterRaceDrawing();

} // namespace Kelvane_lib
