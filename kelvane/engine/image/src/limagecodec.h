// Helpers shared by the image codecs: exact reads, little-endian fields, and the checks every reader makes
// on what a file claims before it allocates anything.
#pragma once

#include "kelvane/image/limage.h"
#include "kelvane/platform/liostream.h"

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

inline uint16_t lImageCodec_U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t lImageCodec_U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void lImageCodec_PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void lImageCodec_PutU32(uint8_t* p, uint32_t v)
{
    lImageCodec_PutU16(p, v);
    lImageCodec_PutU16(p + 2, v >> 16);
}

// True when exactly `count` bytes were moved.
bool lImageCodec_Read(lIOStream* stream, void* buffer, size_t count);
bool lImageCodec_Write(lIOStream* stream, const void* buffer, size_t count);
// Bytes between the stream's position and its end.
uint64_t lImageCodec_Remaining(lIOStreamSeekable* stream);
// Seeks to an absolute position; false when the stream does not arrive there.
bool lImageCodec_SeekTo(lIOStreamSeekable* stream, int64_t position);

// Refuses (with one log line prefixed by the codec's name) sizes of 0, sides above lImage::kMaxSide,
// more than lImage::kMaxPixels pixels, a data block above lImage::kMaxDataSize, and mip counts above 63.
bool lImageCodec_CheckSize(const char* codec, int64_t width, int64_t height, uint32_t mipCount, lImageFormat format);
// Refuses, with one log line, a file that holds fewer than `needed` bytes where its pixels should be.
bool lImageCodec_CheckBytes(const char* codec, uint64_t needed, uint64_t available);
// A new image whose block could be allocated, or null.
lImage* lImageCodec_NewImage(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format);

} // namespace Kelvane_lib
