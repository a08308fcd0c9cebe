/*
 * Checks what a file claims about its image before memory is spent on it. A reader first passes
 * the dimensions to the size check, then compares the pixel bytes needed with those present, and
 * finally asks for the image. Both checks log their refusals.
 */
#include "limagecodec.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing spends its time on the readers' logic, not on clearing and decoding the largest images.
constexpr uint64_t kMaxPixels = uint64_t(1) << 20;
#else
constexpr uint64_t kMaxPixels = lImage::kMaxPixels;
#endif

bool lImageCodec_CheckSize(const char* codec, int64_t width, int64_t height, uint32_t mipCount, lImageFormat format)
{
    // Sides are tested before they are multiplied or narrowed to 32 bits, so neither step can
    // overflow. The limit of 63 matches the six bits in which lImage::Set stores the mip count.
    const bool ok = width > 0 && height > 0 && width <= lImage::kMaxSide && height <= lImage::kMaxSide &&
                    static_cast<uint64_t>(width * height) <= kMaxPixels && mipCount <= 63 &&
                    lImage::DataSize(format, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0,
                                     mipCount) <= lImage::kMaxDataSize;
    if (!ok)
        lPrintf("%s: Image size %lld x %lld with %u levels refused\n", codec, static_cast<long long>(width),
                static_cast<long long>(height), mipCount);
    return ok;
}

bool lImageCodec_CheckBytes(const char* codec, uint64_t needed, uint64_t available)
{
    if (needed <= available)
        return true;
    lPrintf("%s: File too short for its pixels (%llu bytes needed, %llu there)\n", codec,
            static_cast<unsigned long long>(needed), static_cast<unsigned long long>(available));
    return false;
}

lImage* lImageCodec_NewImage(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format)
{
    lImage* image = new lImage(width, height, mipCount, format);
    // The constructor reports no failure, so a missing first level reveals a block that was not
    // allocated.
    if (!image->GetLevelData(0) && mipCount > 0) {
        delete image;
        return nullptr;
    }
    return image;
}

} // namespace Kelvane_lib
