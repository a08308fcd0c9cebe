// Puts the game's data services into the hooks the application frame and the data layer leave for
// them: the texture cache and its default texture, fonts, the vehicle and cup models, the loading
// screen and the splash screens. Hooks set by others are kept.
#pragma once

namespace Kelvane_lib {

void RegisterDataServices();

} // namespace Kelvane_lib
