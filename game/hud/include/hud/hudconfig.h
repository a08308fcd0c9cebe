// The HUD's own keys of "config/hud.ini" (section "default"): font, countdown and pickup images, the
// minimap's switches, size, colours and resolution, and the post-race box. Colours are packed
// A << 24 | R << 16 | G << 8 | B from channels held to 0..255.
#pragma once

#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

class lConfig;

struct HudSettings {
    enum : int { kCountdown3 = 0, kCountdown2, kCountdown1, kCountdownGo, kCountdownCount };
    enum : int { kPickupEmpty = 0, kPickupBoost, kPickupBully, kPickupShrinker, kPickupMirror, kPickupBomb,
                 kPickupRocket, kPickupCount };
    // The minimap's line has at least two points and at most this many.
    static constexpr int32_t kMinMapResolution = 2;
    static constexpr int32_t kMaxMapResolution = 10000;

    lString font = "fonts/font30.fnt";
    float fontSize = 1.0f;
    uint32_t fontColour = 0xFFFFFFFF;
    lString countdownImages[kCountdownCount];
    bool showMap = false;
    bool createMap = false;
    float mapSizeX = 0.2f;
    float mapSizeY = 0.2f;
    lString pickupImages[kPickupCount];
    uint32_t mapStartColour = 0xFF00FF00;
    uint32_t mapFinishColour = 0xFF0000FF;
    uint32_t mapCheckpointColour = 0xFFFFFF00;
    uint32_t mapPlayerColour = 0xFFFFFFFF;
    uint32_t mapAIColour = 0xFF373737;
    int32_t mapResolution = 100;
    lString postRaceText;
    lString textBox;
};

// Missing keys keep the defaults above; out-of-range values are held in range with a "WARN" line.
void ReadHudSettings(lConfig& config, HudSettings& settings);

// The keys prefix + "R", "G", "B" (and "A" when withAlpha, else alpha 255) of the section, each held to
// 0..255 with a "WARN" line.
uint32_t ReadHudColour(lConfig& config, const char* section, const char* prefix, int r, int g, int b, int a,
                       bool withAlpha);

} // namespace Kelvane_lib
