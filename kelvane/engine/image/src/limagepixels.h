// The family of row converters behind lImageFormatDesc::Decode and ::Encode: one rule applied to the
// parameters of a format's descriptor, one pair per pixel unit (none, 1, 4, 8, 16, 24 and 32 bits).
#pragma once

#include "kelvane/image/limageformat.h"

namespace Kelvane_lib {

#define L_IMAGE_PIXELS_DECLARE(unit)                                                                       \
    void lImagePixels_Decode##unit(const lImageFormatDesc* desc, const uint8_t* source, lImageChannelView* view, \
                                   uint32_t width, uint32_t rows, uint32_t sourcePitch);                    \
    void lImagePixels_Encode##unit(const lImageFormatDesc* desc, lImageChannelView* view, uint8_t* destination, \
                                   uint32_t width, uint32_t rows, uint32_t destinationPitch);
L_IMAGE_PIXELS_DECLARE(None)
L_IMAGE_PIXELS_DECLARE(1)
L_IMAGE_PIXELS_DECLARE(4)
L_IMAGE_PIXELS_DECLARE(8)
L_IMAGE_PIXELS_DECLARE(16)
L_IMAGE_PIXELS_DECLARE(24)
L_IMAGE_PIXELS_DECLARE(32)
#undef L_IMAGE_PIXELS_DECLARE

// Decode and encode factors of a channel of n bits (1-32).
float lImagePixels_DecodeFactor(uint32_t bits);
float lImagePixels_EncodeFactor(uint32_t bits);

} // namespace Kelvane_lib
