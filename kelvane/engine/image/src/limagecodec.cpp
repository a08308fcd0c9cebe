#include "limagecodec.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

bool lImageCodec_Read(lIOStream* stream, void* buffer, size_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const int32_t chunk = count > 0x40000000u ? 0x40000000 : static_cast<int32_t>(count);
        const int32_t got = stream->Read(p, chunk);
        if (got != chunk)
            return false;
        p += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool lImageCodec_Write(lIOStream* stream, const void* buffer, size_t count)
{
    auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const int32_t chunk = count > 0x40000000u ? 0x40000000 : static_cast<int32_t>(count);
        if (stream->Write(p, chunk) != chunk)
            return false;
        p += chunk;
        count -= static_cast<size_t>(chunk);
    }
    return true;
}

uint64_t lImageCodec_Remaining(lIOStreamSeekable* stream)
{
    const int64_t rest = static_cast<int64_t>(stream->GetLength()) - stream->Tell();
    return rest > 0 ? static_cast<uint64_t>(rest) : 0;
}

bool lImageCodec_SeekTo(lIOStreamSeekable* stream, int64_t position)
{
    if (position < 0 || position > INT32_MAX)
        return false;
    return stream->Seek(static_cast<int32_t>(position), lSeek_Begin) == position;
}

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing spends its time on the readers' logic, not on clearing and decoding the largest images.
constexpr uint64_t kMaxPixels = uint64_t(1) << 20;
#else
constexpr uint64_t kMaxPixels = lImage::kMaxPixels;
#endif

bool lImageCodec_CheckSize(const char* codec, int64_t width, int64_t height, uint32_t mipCount, lImageFormat format)
{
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
    if (!image->GetLevelData(0) && mipCount > 0) {
        delete image;
        return nullptr;
    }
    return image;
}

} // namespace Kelvane_lib
