// The texture resource manager: a texture name turned into a texture. Names are cached without regard
// to case; a name is looked up among the image files by extension, made a power-of-two ARGB_8888 chain
// of levels, and kept for the whole run. A name that cannot be loaded is remembered and answered with a
// default texture (a grey and black checkerboard with a red cross).
#pragma once

#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

namespace Kelvane_lib {

class lResourceManager {
public:
    // Makes the manager on the first call; later calls do nothing.
    static void Init();
    // Null or empty names, and names that fail to load, give the default texture.
    static RcPtr<lrTextureResourcePC> GetTexture(const char* name);

    class Impl;
};

} // namespace Kelvane_lib
