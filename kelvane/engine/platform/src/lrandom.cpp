#include "kelvane/platform/lrandom.h"

namespace Kelvane_lib {

// Constant-initialised, so static initialisers elsewhere can already draw from it.
constinit lRandom g_random(4357);

} // namespace Kelvane_lib
