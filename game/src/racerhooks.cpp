/*
 * Keeps the single set of racer hooks; setting it replaces every entry.
 */
#include "racerhooks.h"

namespace Kelvane_lib {

namespace {

RacerHooks g_racerHooks;

} // namespace

void SetRacerHooks(const RacerHooks& hooks) { g_racerHooks = hooks; }
const RacerHooks& GetRacerHooks() { return g_racerHooks; }

} // namespace Kelvane_lib
