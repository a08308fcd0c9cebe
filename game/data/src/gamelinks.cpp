/*
 * Keeps one copy of the game's links, which the setter replaces and the getter exposes.
 */
#include "data/gamelinks.h"

namespace Kelvane_lib {

namespace {

GameLinks g_links;

} // namespace

GameMenu::~GameMenu() = default;
GameWorld::~GameWorld() = default;

void SetGameLinks(const GameLinks& links) { g_links = links; }
const GameLinks& GetGameLinks() { return g_links; }

} // namespace Kelvane_lib
