// What the sample loaders share beyond the engine's stream and field helpers: the logged body read and
// the owning lSound they hand back.
#pragma once

#include "kelvane/audio/lsound.h"
#include "kelvane/platform/lbytes.h"
#include "kelvane/platform/liostream.h"

#include <cstdint>

namespace Kelvane_lib {

// Allocates `size` bytes and reads them whole; null (nothing allocated) when either fails, after logging
// the matching text on the channel when one is given.
uint8_t* lSoundRead_Data(lIOStreamSeekable* stream, uint32_t size, const char* channel = nullptr,
                         const char* allocFailed = nullptr, const char* readFailed = nullptr);
// A new lSound owning the data.
lSound* lSoundRead_Make(uint32_t format, uint32_t frequency, uint8_t* data, uint32_t size);

} // namespace Kelvane_lib
