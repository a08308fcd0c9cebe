// The image codecs behind lImage::Import and lImage::Export. Readers return a new image that the caller
// owns, or null after one log line prefixed with the codec's name; every file is treated as hostile.
#pragma once

#include "kelvane/image/limage.h"
#include "kelvane/platform/liostream.h"

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

// Windows and OS/2 bitmaps, uncompressed, bit fields, RLE8 and RLE4.
struct lImage_DIBLoad {
    static lImage* LoadBitmapWindows(lIOStreamSeekable* stream, const char* fileName);
    // Decode run-length data into a cleared level; true when the end-of-bitmap code is reached.
    static bool DecodeRLE8(lIOStream* stream, uint32_t width, uint32_t height, bool bottomUp, uint8_t* level,
                           size_t levelSize, uint32_t pitch);
    static bool DecodeRLE4(lIOStream* stream, uint32_t width, uint32_t height, bool bottomUp, uint8_t* level,
                           size_t levelSize, uint32_t pitch);
};

lImage* lImage_TGALoad(lIOStreamSeekable* stream, const char* fileName);
// Writes level 0; formats whose bytes a TGA reader would not understand are converted first.
bool lImage_TGASave(const lImage* image, lIOStream* stream, const char* fileName);

lImage* lImage_DDSLoad(lIOStreamSeekable* stream, const char* fileName);
// Radiance RGBE: each pixel's red, green, blue and exponent bytes are bytes 0-3 of an ARGB_8888 pixel.
lImage* lImage_HDRLoad(lIOStreamSeekable* stream, const char* fileName);

lImage* lImage_JPEGLoad(lIOStreamSeekable* stream, const char* fileName);
bool lImage_JPEGSave(const lImage* image, lIOStream* stream, const char* fileName);
lImage* lImage_PNGLoad(lIOStreamSeekable* stream, const char* fileName);
bool lImage_PNGSave(const lImage* image, lIOStream* stream);

} // namespace Kelvane_lib
