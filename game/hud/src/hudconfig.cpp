/*
 * Reads the HUD's own keys from an lConfig into a HudSettings and packs colours from their channel
 * keys into one 32-bit value. ReadHudSettings passes each setting's present value as the fallback
 * of its lookup, so the struct must hold its defaults beforehand; colours are the exception, their
 * defaults stand in the calls. Colour channels and the map resolution are held to their ranges
 * with a warning, so that a channel can be shifted into place and the track length divided by the
 * resolution.
 */
#include "hud/hudconfig.h"

#include "kelvane/config/lconfig.h"
#include "kelvane/platform/llog.h"

#include <cstdio>

namespace Kelvane_lib {

namespace {

constexpr const char kDefault[] = "default";

// Looks up the prefix plus one letter, "fontColour" and 'R' giving "fontColourR". A value of 300
// comes back as 255 and -5 as 0; unheld, it would spill into the neighbouring channels once
// shifted.
int ReadChannel(lConfig& config, const char* section, const char* prefix, char channel, int fallback)
{
    char key[128];
    std::snprintf(key, sizeof key, "%s%c", prefix, channel);
    const int value = config.GetInt(section, key, fallback);
    if (value >= 0 && value <= 255)
        return value;
    const int held = value < 0 ? 0 : 255;
    lPrintfChannel("WARN", "hud.ini [%s] %s %d is outside 0 to 255, using %d\n", section, key, value, held);
    return held;
}

void ReadString(lConfig& config, const char* key, lString& out)
{
    const lString fallback = out; // the lookup may hand back the fallback's own text
    out = config.GetString(kDefault, key, fallback.CStr());
}

} // namespace

// Alpha sits in the top byte, then red, green and blue: 10, 20, 30 without alpha gives 0xFF0A141E.
// With withAlpha false the A key is not looked up and a is ignored.
uint32_t ReadHudColour(lConfig& config, const char* section, const char* prefix, int r, int g, int b, int a,
                       bool withAlpha)
{
    const uint32_t red = static_cast<uint32_t>(ReadChannel(config, section, prefix, 'R', r));
    const uint32_t green = static_cast<uint32_t>(ReadChannel(config, section, prefix, 'G', g));
    const uint32_t blue = static_cast<uint32_t>(ReadChannel(config, section, prefix, 'B', b));
    const uint32_t alpha = withAlpha ? static_cast<uint32_t>(ReadChannel(config, section, prefix, 'A', a)) : 255u;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

void ReadHudSettings(lConfig& config, HudSettings& s)
{
    ReadString(config, "font", s.font);
    s.fontSize = config.GetFloat(kDefault, "fontSize", s.fontSize);
    s.fontColour = ReadHudColour(config, kDefault, "fontColour", 255, 255, 255, 255, false);

    static const char* const countdownKeys[HudSettings::kCountdownCount] = {"3Image", "2Image", "1Image", "goImage"};
    for (int i = 0; i < HudSettings::kCountdownCount; ++i)
        ReadString(config, countdownKeys[i], s.countdownImages[i]);

    s.showMap = config.GetBool(kDefault, "showMap", s.showMap);
    s.createMap = config.GetBool(kDefault, "createMap", s.createMap);
    s.mapSizeX = config.GetFloat(kDefault, "mapSizeX", s.mapSizeX);
    s.mapSizeY = config.GetFloat(kDefault, "mapSizeY", s.mapSizeY);

    // The position in this list is the index into pickupImages, so the order has to match the
    // pickup constants of HudSettings.
    static const char* const pickupKeys[HudSettings::kPickupCount] = {
        "emptyPickupImage",  "boostPickupImage", "bullyPickupImage", "shrinkerPickupImage",
        "mirrorPickupImage", "bombPickupImage",  "rocketPickupImage"};
    for (int i = 0; i < HudSettings::kPickupCount; ++i)
        ReadString(config, pickupKeys[i], s.pickupImages[i]);

    s.mapStartColour = ReadHudColour(config, kDefault, "mapStartColour", 0, 255, 0, 255, true);
    s.mapFinishColour = ReadHudColour(config, kDefault, "mapFinishColour", 0, 0, 255, 255, true);
    s.mapCheckpointColour = ReadHudColour(config, kDefault, "mapCheckpointColour", 255, 255, 0, 255, true);
    s.mapPlayerColour = ReadHudColour(config, kDefault, "mapPlayerColour", 255, 255, 255, 255, true);
    s.mapAIColour = ReadHudColour(config, kDefault, "mapAIColour", 55, 55, 55, 255, true);

    // The line's step is the track length over the resolution, and the points are kept: no resolution
    // below two points, none that asks for an unbounded store.
    const int32_t resolution = config.GetInt(kDefault, "mapResolution", s.mapResolution);
    // Stored first and replaced below only when out of range, so the warning can name both the
    // file's value and the one used.
    s.mapResolution = resolution;
    if (resolution < HudSettings::kMinMapResolution || resolution > HudSettings::kMaxMapResolution) {
        s.mapResolution = resolution < HudSettings::kMinMapResolution ? HudSettings::kMinMapResolution
                                                                      : HudSettings::kMaxMapResolution;
        lPrintfChannel("WARN", "hud.ini [default] mapResolution %d is outside %d to %d, using %d\n", resolution,
                       HudSettings::kMinMapResolution, HudSettings::kMaxMapResolution, s.mapResolution);
    }

    ReadString(config, "postRacePC", s.postRaceText);
    ReadString(config, "textBox", s.textBox);
}

} // namespace Kelvane_lib
