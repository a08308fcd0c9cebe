// Helpers the sample loaders share: whole reads, the bytes a stream still holds, little- and big-endian
// fields, and the owning lSound they hand back.
#pragma once

#include "kelvane/audio/lsound.h"
#include "kelvane/platform/liostream.h"

#include <cstdint>

namespace Kelvane_lib {

// True only when all n bytes arrived.
bool lSoundRead_Exact(lIOStreamSeekable* stream, void* buffer, uint32_t n);
// Bytes between the position and the end (0 when the stream reports nonsense).
uint32_t lSoundRead_Left(lIOStreamSeekable* stream);
// Allocates `size` bytes and reads them whole; null (nothing allocated) when either fails, after logging
// the matching text on the channel when one is given.
uint8_t* lSoundRead_Data(lIOStreamSeekable* stream, uint32_t size, const char* channel = nullptr,
                         const char* allocFailed = nullptr, const char* readFailed = nullptr);
// A new lSound owning the data.
lSound* lSoundRead_Make(uint32_t format, uint32_t frequency, uint8_t* data, uint32_t size);

inline uint16_t lSoundRead_U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t lSoundRead_U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t lSoundRead_U32BE(const uint8_t* p)
{
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

} // namespace Kelvane_lib
