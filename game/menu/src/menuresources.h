// What the menu's renderer draws with: the font and button icons loaded with the menu, the screens,
// images and models loaded behind the loading screen on the first return to the menu. The drawing
// services own it; Menu::m_pResources points at it, and the renderer draws without what is missing.
#pragma once

#include "menu/menu.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

namespace Kelvane_lib {

class lrFont;
class ModelInstance;

struct MenuResources {
    using Texture = RcPtr<lrTextureResourcePC>;

    lSharedPtr<lrFont> font;
    Texture buttons; // four icons side by side
    Texture screens[MenuScreen_Count];
    // One entry per track and per vehicle, in the order of the description tables.
    lArray<Texture> trackImages;
    lArray<Texture> vehicleImages;
    ModelInstance* lockModel = nullptr; // owned
    ModelInstance* completeModel = nullptr;
};

} // namespace Kelvane_lib
