// What the demo data set holds, named once for every writer: the bikes, the track and the pickups.
#pragma once

#include "canvas.h"

#include <array>

namespace databuild {

struct BikeColour {
    const char* section; // entry section of vehicles.ini and suffix of the bike's textures
    const char* name;    // shown in the menus
    RGBA body;
    RGBA suit;
    bool unlocked;
    bool hidden;
};

// In vehicles.ini order: entries are numbered by their place, and the cup unlocks entry 4. Four visible
// bikes let the player and three computer riders ride different ones: the results know the player's row
// by its bike.
inline const std::array<BikeColour, 5> kBikes = {{
    {"red", "Red Rocket", Rgb(200, 30, 30), Rgb(40, 40, 60), true, false},
    {"blue", "Blue Streak", Rgb(30, 80, 210), Rgb(230, 230, 230), true, false},
    {"green", "Green Machine", Rgb(40, 170, 60), Rgb(30, 30, 30), true, false},
    {"orange", "Orange Crush", Rgb(240, 120, 20), Rgb(30, 30, 40), true, false},
    {"gold", "Gold Rush", Rgb(230, 180, 40), Rgb(90, 30, 20), false, true},
}};
constexpr int kUnlockedByCup = 4;

inline constexpr const char* kTrackSection = "demo_loop";
inline constexpr const char* kTrackName = "Demo Loop";
inline constexpr const char* kTrackFolder = "3d/tracks";

// The pickup models, in the order of their cells in the shared pickup texture.
inline constexpr std::array<const char*, 6> kPickupModels = {"boost", "bully", "shrink", "reverse", "bomb", "rocket"};

} // namespace databuild
