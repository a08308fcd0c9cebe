// What the data layer asks of the services above it (renderer textures and fonts, scenes, the sound
// manager, the loading screen). Those register their functions here; an empty hook is skipped, so the
// data layer works, and is tested, on its own.
#pragma once

namespace Kelvane_lib {

class TournamentDesc;
class VehicleDesc;

struct GameDataHooks {
    // GameData::Init: make the 8 x 8 default texture (pixels from GameData::FillDefaultTexture).
    void (*createDefaultTexture)() = nullptr;
    // GameData::LoadDescriptions: load the default font.
    void (*loadDefaultFont)(const char* name) = nullptr;
    // The loading screen's target progress (0 to 100) and one redraw.
    void (*setLoadingProgress)(int percent) = nullptr;
    void (*renderLoading)(bool present) = nullptr;
    // Preload a sound into the sound manager; the index it gets is not kept.
    void (*preloadSound)(const char* name) = nullptr;
    // Load, centre and measure the vehicle's model (scene, animation, wheels, bounds, texture).
    // False when the model or its animation cannot be loaded; it logs why.
    bool (*prepareVehicleModel)(VehicleDesc& desc) = nullptr;
    // Load the cup's trophy model; called only for a cup that names one.
    void (*loadCupModel)(TournamentDesc& desc) = nullptr;
};

namespace GameData {

void SetHooks(const GameDataHooks& hooks);
const GameDataHooks& GetHooks();

} // namespace GameData

} // namespace Kelvane_lib
