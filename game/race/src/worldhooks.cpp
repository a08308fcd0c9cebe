/*
 * Holds one hook table for the race, which each set replaces whole.
 */
#include "race/worldhooks.h"

namespace Kelvane_lib {

namespace {

WorldHooks g_worldHooks;

} // namespace

void SetWorldHooks(const WorldHooks& hooks) { g_worldHooks = hooks; }
const WorldHooks& GetWorldHooks() { return g_worldHooks; }

} // namespace Kelvane_lib
