// Helpers shared by the image codecs: exact reads, little-endian fields, and the checks every reader makes
// on what a file claims before it allocates anything.
#pragma once

#include "kelvane/image/limage.h"
#include "kelvane/platform/lbytes.h"
#include "kelvane/platform/liostream.h"

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

// The engine's own field and stream helpers, under the names the codecs use.
inline uint16_t lImageCodec_U16(const uint8_t* p) { return lBytes_U16(p); }
inline uint32_t lImageCodec_U32(const uint8_t* p) { return lBytes_U32(p); }
inline void lImageCodec_PutU16(uint8_t* p, uint32_t v) { lBytes_PutU16(p, v); }
inline void lImageCodec_PutU32(uint8_t* p, uint32_t v) { lBytes_PutU32(p, v); }
inline bool lImageCodec_Read(lIOStream* stream, void* buffer, size_t count)
{
    return lIOStream_ReadAll(stream, buffer, count);
}
inline bool lImageCodec_Write(lIOStream* stream, const void* buffer, size_t count)
{
    return lIOStream_WriteAll(stream, buffer, count);
}
inline uint64_t lImageCodec_Remaining(lIOStreamSeekable* stream) { return lIOStream_Remaining(stream); }
inline bool lImageCodec_SeekTo(lIOStreamSeekable* stream, int64_t position)
{
    return lIOStream_SeekTo(stream, position);
}

// Refuses (with one log line prefixed by the codec's name) sizes of 0, sides above lImage::kMaxSide,
// more than lImage::kMaxPixels pixels, a data block above lImage::kMaxDataSize, and mip counts above 63.
bool lImageCodec_CheckSize(const char* codec, int64_t width, int64_t height, uint32_t mipCount, lImageFormat format);
// Refuses, with one log line, a file that holds fewer than `needed` bytes where its pixels should be.
bool lImageCodec_CheckBytes(const char* codec, uint64_t needed, uint64_t available);
// A new image whose block could be allocated, or null.
lImage* lImageCodec_NewImage(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format);

} // namespace Kelvane_lib
