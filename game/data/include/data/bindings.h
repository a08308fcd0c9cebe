// The control bindings: per action one key and one pad binding, each an index of the input-name table
// (inputnames.h), -1 when unbound. The menus rebind them and the save data stores them; setters store
// what they are given, and the Controls functions treat indices outside the table as unbound.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

int32_t GetKeySteerLeft();
void SetKeySteerLeft(int32_t index);
int32_t GetPadSteerLeft();
void SetPadSteerLeft(int32_t index);
int32_t GetExtraSteerLeft(); // always -1

int32_t GetKeySteerRight();
void SetKeySteerRight(int32_t index);
int32_t GetPadSteerRight();
void SetPadSteerRight(int32_t index);
int32_t GetExtraSteerRight(); // always -1

int32_t GetKeyAccelerate();
void SetKeyAccelerate(int32_t index);
int32_t GetPadAccelerate();
void SetPadAccelerate(int32_t index);

int32_t GetKeyBrake();
void SetKeyBrake(int32_t index);
int32_t GetPadBrake();
void SetPadBrake(int32_t index);

// The fifth action: only the save data keeps it.
int32_t GetKeySpare();
void SetKeySpare(int32_t index);
int32_t GetPadSpare();
void SetPadSpare(int32_t index);

int32_t GetKeyResetVehicle();
void SetKeyResetVehicle(int32_t index);
int32_t GetPadResetVehicle();
void SetPadResetVehicle(int32_t index);

int32_t GetKeyReverseView();
void SetKeyReverseView(int32_t index);
int32_t GetPadReverseView();
void SetPadReverseView(int32_t index);
int32_t GetExtraReverseView(); // the pad binding again

int32_t GetKeyCameraMode();
void SetKeyCameraMode(int32_t index);
int32_t GetPadCameraMode();
void SetPadCameraMode(int32_t index);
int32_t GetExtraCameraMode(); // the pad binding again

// Fixed: not shown, not rebound, not saved.
int32_t GetKeyUsePickup();
int32_t GetPadUsePickup();

} // namespace Kelvane_lib
