// Decoding of DXT1-5 blocks into ARGB_8888 pixels, so block-compressed images convert like any other.
#pragma once

#include "kelvane/image/limageformat.h"

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

// Blocks that lie beyond `size` bytes decode as transparent black.
void lImageDXT_Decode(lImageFormat format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height,
                      uint8_t* target, uint32_t targetPitch);

} // namespace Kelvane_lib
