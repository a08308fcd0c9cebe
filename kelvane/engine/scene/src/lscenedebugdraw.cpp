/*
 * Keeps one global debug drawer, which nodes fetch with Get and must test for null before drawing.
 */
#include "kelvane/scene/lscenedebugdraw.h"

namespace Kelvane_lib {

namespace {
lSceneDebugDraw* g_pDebugDraw = nullptr;
}

lSceneDebugDraw::~lSceneDebugDraw()
{
    // Only the registered drawer clears the pointer; destroying another one leaves it set.
    if (g_pDebugDraw == this)
        g_pDebugDraw = nullptr;
}

void lSceneDebugDraw::Set(lSceneDebugDraw* draw) { g_pDebugDraw = draw; }
lSceneDebugDraw* lSceneDebugDraw::Get() { return g_pDebugDraw; }

} // namespace Kelvane_lib
