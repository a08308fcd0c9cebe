/*
 * Keeps the input-name index bound to each action, with separate values for keyboard and pad, in
 * file-level variables behind getters and setters. The setters store an index unchecked; the
 * Controls lookups treat one outside the name table as unbound. Some actions also have an extra
 * binding, which is either fixed at -1 or follows the pad's.
 */
#include "data/bindings.h"

namespace Kelvane_lib {

namespace {

// Input-name indices: LEFT ARROW, RIGHT ARROW, A, Z, LEFT SHIFT, SPACE, LEFT ALT, C; ANALOG, BUTTON 1-6.
int32_t g_keySteerLeft = 57;
int32_t g_keySteerRight = 58;
int32_t g_keyAccelerate = 27;
int32_t g_keyBrake = 41;
int32_t g_keySpare = 39;
int32_t g_keyResetVehicle = 53;
int32_t g_keyReverseView = 52;
int32_t g_keyCameraMode = 43;

// Both directions share the one analog entry, so the index alone cannot tell left from right; that
// takes the sign of the control's value.
int32_t g_padSteerLeft = 60;
int32_t g_padSteerRight = 60;
// Button n has index 66 + n: accelerate is BUTTON 1 at 67 and reset is BUTTON 5 at 71.
int32_t g_padAccelerate = 67;
int32_t g_padBrake = 68;
int32_t g_padSpare = 69;
int32_t g_padResetVehicle = 71;
int32_t g_padReverseView = 70;
int32_t g_padCameraMode = 72;

// Using a pickup has no setter, so rebinding other actions never moves it.
constexpr int32_t kKeyUsePickup = 26; // LEFT CTRL
constexpr int32_t kPadUsePickup = 70; // BUTTON 4, as the reverse view's default

} // namespace

int32_t GetKeySteerLeft() { return g_keySteerLeft; }
void SetKeySteerLeft(int32_t index) { g_keySteerLeft = index; }
int32_t GetPadSteerLeft() { return g_padSteerLeft; }
void SetPadSteerLeft(int32_t index) { g_padSteerLeft = index; }
// -1 lies below the name table, so Controls finds no control for it: IsPressed gives false and
// GetValue gives 0.
int32_t GetExtraSteerLeft() { return -1; }

int32_t GetKeySteerRight() { return g_keySteerRight; }
void SetKeySteerRight(int32_t index) { g_keySteerRight = index; }
int32_t GetPadSteerRight() { return g_padSteerRight; }
void SetPadSteerRight(int32_t index) { g_padSteerRight = index; }
int32_t GetExtraSteerRight() { return -1; }

int32_t GetKeyAccelerate() { return g_keyAccelerate; }
void SetKeyAccelerate(int32_t index) { g_keyAccelerate = index; }
int32_t GetPadAccelerate() { return g_padAccelerate; }
void SetPadAccelerate(int32_t index) { g_padAccelerate = index; }

int32_t GetKeyBrake() { return g_keyBrake; }
void SetKeyBrake(int32_t index) { g_keyBrake = index; }
int32_t GetPadBrake() { return g_padBrake; }
void SetPadBrake(int32_t index) { g_padBrake = index; }

int32_t GetKeySpare() { return g_keySpare; }
void SetKeySpare(int32_t index) { g_keySpare = index; }
int32_t GetPadSpare() { return g_padSpare; }
void SetPadSpare(int32_t index) { g_padSpare = index; }

int32_t GetKeyResetVehicle() { return g_keyResetVehicle; }
void SetKeyResetVehicle(int32_t index) { g_keyResetVehicle = index; }
int32_t GetPadResetVehicle() { return g_padResetVehicle; }
void SetPadResetVehicle(int32_t index) { g_padResetVehicle = index; }

int32_t GetKeyReverseView() { return g_keyReverseView; }
void SetKeyReverseView(int32_t index) { g_keyReverseView = index; }
int32_t GetPadReverseView() { return g_padReverseView; }
void SetPadReverseView(int32_t index) { g_padReverseView = index; }
// Has no variable of its own: SetPadReverseView changes this binding together with the pad's.
int32_t GetExtraReverseView() { return g_padReverseView; }

int32_t GetKeyCameraMode() { return g_keyCameraMode; }
void SetKeyCameraMode(int32_t index) { g_keyCameraMode = index; }
int32_t GetPadCameraMode() { return g_padCameraMode; }
void SetPadCameraMode(int32_t index) { g_padCameraMode = index; }
// Follows the pad's binding in the same way, so SetPadCameraMode changes both.
int32_t GetExtraCameraMode() { return g_padCameraMode; }

int32_t GetKeyUsePickup() { return kKeyUsePickup; }
int32_t GetPadUsePickup() { return kPadUsePickup; }

} // namespace Kelvane_lib
