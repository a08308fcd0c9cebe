// Controls: the driving controls as entries of the input-name table (inputnames.h), read from the
// current input device. Indices outside the table, -1 among them, are unbound: never pressed, value 0.
#pragma once

#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

namespace Controls {

void Init();
void Shutdown();

bool IsPressed(int32_t index);
float GetValue(int32_t index); // analog for axes
// Consumes a press until the next input update.
void Clear(int32_t index);
bool IsPad(int32_t index);
// The first entry in table order that is pressed (a pad entry beyond +-0.5), or -1.
int32_t FindPressed();
// Once per frame before the game's update: notices the release of the entry remembered as pressed.
void Update(float dt);
// The entry released since it was last taken, or -1; taking it clears it.
int32_t TakeReleased();
// The display name; an XInput pad names its own buttons.
lString GetName(int32_t index);

} // namespace Controls

} // namespace Kelvane_lib
