// What the menu asks of the services beside it: the sound manager, the music, the input device and the
// control bindings, the loading screen, the confetti showers and the resources its renderer loads.
// Sounds, music and input default to the game's own modules (SoundManager, Music, the current lInput
// and the window system's Caps Lock); the other services register their functions here, and an empty
// member is skipped (the call does nothing, a getter gives its neutral value). Tests put fakes in
// every member, so the menu's logic runs on its own.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class Confetti;
class Menu;

// The bindings of the save data, in its order: key and pad binding of each action.
enum ControlBinding : int32_t {
    Binding_KeySteerLeft,
    Binding_PadSteerLeft,
    Binding_KeySteerRight,
    Binding_PadSteerRight,
    Binding_KeyAccelerate,
    Binding_PadAccelerate,
    Binding_KeyBrake,
    Binding_PadBrake,
    Binding_KeySpare,
    Binding_PadSpare,
    Binding_KeyReverseView,
    Binding_PadReverseView,
    Binding_KeyCameraMode,
    Binding_PadCameraMode,
    Binding_KeyResetVehicle,
    Binding_PadResetVehicle,
    Binding_Count,
};
// Entries of the input-name table; a binding is one of them or -1 (unbound).
// Entries 0 to 59 are keys, 60 to 118 pad controls; 60 to 62 are the pad's analog axes.
constexpr int32_t kInputNameCount = 119;
constexpr int32_t kFirstPadInputName = 60;
constexpr int32_t kLastAnalogInputName = 62;
// The binding each slot has before a save or the player changes it.
int32_t GetDefaultBinding(int slot);

// What the loading screen shows of the chosen race.
struct LoadingScreenChoice {
    int32_t cup = -1; // the cup whose model shows, -1 outside a Tournament
    lArray<lString> trackNames;
    int32_t currentTrack = 0; // position of the chosen track in trackNames
    int32_t track = 0;        // the chosen track, for its menu image
    int32_t vehicle = 0;
};

// Control numbers of slot 0 of the input device that the menu reads.
enum MenuControl : int32_t {
    MenuControl_Escape = 1,
    MenuControl_Enter = 28,
    MenuControl_Up = 200,
    MenuControl_Left = 203,
    MenuControl_Right = 205,
    MenuControl_Down = 208,
    MenuControl_StickX = 512,
    MenuControl_StickY = 513,
    MenuControl_PadUp = 518,
    MenuControl_PadDown = 519,
    MenuControl_PadLeft = 520,
    MenuControl_PadRight = 521,
    MenuControl_Button1 = 538,
    MenuControl_Button2 = 539,
    MenuControl_Button3 = 540,
    MenuControl_Count = 574,
};

struct MenuServices {
    // Sound manager: an index for a file (-1 when none) and playing it once.
    int (*loadSound)(const char* name) = nullptr;
    void (*playSound)(int index) = nullptr;

    // Music front end.
    void (*musicPlay)() = nullptr;
    void (*musicPause)() = nullptr;
    void (*musicChange)(const char* name) = nullptr;

    // Input device: slot 0 of its control values (MenuControl_Count floats; writing 0 consumes a
    // press), null without a device; the characters typed since its last update; Caps Lock on or held
    // (empty: the window system's key state).
    float* (*controls)() = nullptr;
    const uint8_t* (*typedChars)(int32_t* count) = nullptr;
    bool (*capsLock)() = nullptr;

    // Control bindings: the entry pressed and released since the last take (-1 none), and the bindings
    // by save slot (empty getter: the default binding).
    int32_t (*takeReleased)() = nullptr;
    int32_t (*getBinding)(int slot) = nullptr;
    void (*setBinding)(int slot, int32_t entry) = nullptr;

    // Loading screen: what it shows of the race about to be built.
    void (*setupLoadingScreen)(const Menu& menu, const LoadingScreenChoice& choice) = nullptr;

    // Confetti showers: placed at creation (radians), cleared, launched, stepped; live pieces; drawn.
    Confetti* (*createConfetti)(const lmVector3& position, const lmVector3& angles) = nullptr;
    void (*destroyConfetti)(Confetti* shower) = nullptr;
    void (*clearConfetti)(Confetti* shower) = nullptr;
    void (*spawnConfetti)(Confetti* shower) = nullptr;
    void (*updateConfetti)(Confetti* shower, float dt) = nullptr;
    int (*liveConfetti)(Confetti* shower) = nullptr;
    void (*renderConfetti)(Confetti* shower) = nullptr;

    // Resources the renderer draws with: the font and button icons (at construction), the screens,
    // images, models and the four late sounds behind the loading screen (the first return to the
    // menu), and their release (destruction).
    void (*loadFont)(Menu& menu) = nullptr;
    void (*loadResources)(Menu& menu) = nullptr;
    void (*releaseResources)(Menu& menu) = nullptr;
};

// Fills every empty sound, music and input member with the game's own module.
void SetMenuServices(const MenuServices& services);
const MenuServices& GetMenuServices();

} // namespace Kelvane_lib
