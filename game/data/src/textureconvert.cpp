/*
 * Decides whether a loose source image needs converting, and writes it out as a paletted ".lmg"
 * with power-of-two sides. ConvertTexture imports the source, takes its size from
 * GetConvertedSize, converts to 256 colours and tries 16 when the palette turns out small enough.
 * ResizeToPowerOfTwo is the separate load-time step, which applies no upper limit of 512 and
 * produces ARGB_8888.
 */
#include "textureconvert.h"

#include "data/gamedata.h"

#include "kelvane/image/limage.h"
#include "kelvane/image/limagefilter.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/llog.h"

#include <memory>
#include <vector>

namespace Kelvane_lib {

namespace {

constexpr int32_t kTriangle = static_cast<int32_t>(lImageFilterType::Triangle);
constexpr int32_t kNoWindow = static_cast<int32_t>(lImageWindowType::None);
constexpr int32_t kFloydSteinberg = static_cast<int32_t>(lImageDither::FloydSteinberg);

constexpr uint32_t kMinConvertedSide = 8;
constexpr uint32_t kMaxConvertedSide = 512;

uint32_t ClampSide(uint32_t side)
{
    if (side <= kMinConvertedSide)
        return kMinConvertedSide;
    if (side >= kMaxConvertedSide)
        return kMaxConvertedSide;
    return side;
}

// Smallest power of two of at least 4 that holds the side.
uint32_t TextureSide(uint32_t side)
{
    // 3 gives 4 and 300 gives 512. The bound at 2^31 ends the loop before a further shift would
    // turn p into 0 and keep it running for ever.
    uint32_t p = 4;
    while (p < side && p < (1u << 31))
        p <<= 1;
    return p;
}

} // namespace

uint32_t GameData::NextPowerOfTwo(uint32_t n)
{
    // A power of two shares no bit with the number below it; 0 passes the test as well and comes
    // back as 0.
    if ((n & (n - 1)) == 0)
        return n;
    // Finds the highest set bit: for 100 that is bit 6, so the result is 1 << 7 = 128. With bit 31
    // set the shift would be by 32, which is undefined, hence the explicit 0.
    int top = 31;
    while (!(n >> top))
        --top;
    return top == 31 ? 0u : 1u << (top + 1);
}

void GameData::GetConvertedSize(uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight,
                                uint32_t* outMips)
{
    // A 300 x 100 source becomes 512 x 128 with 7 levels, whose widths run from 512 down to 8.
    const uint32_t w = ClampSide(NextPowerOfTwo(width));
    const uint32_t h = ClampSide(NextPowerOfTwo(height));
    // The chain stops when the width reaches 8; the height plays no part.
    uint32_t mips = 1;
    for (uint32_t k = 1; (w >> k) >= kMinConvertedSide; ++k)
        ++mips;
    *outWidth = w;
    *outHeight = h;
    *outMips = mips;
}

int32_t GameData::CountUniqueColours(const uint32_t* palette, int32_t count)
{
    if (!palette || count <= 0)
        return 0;
    // Marks later copies of a colour so that each is counted once: A, B, A, C gives 3. All four
    // bytes are compared, so entries differing only in alpha are distinct.
    std::vector<bool> seen(static_cast<size_t>(count), false);
    int32_t unique = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (seen[i])
            continue;
        ++unique;
        for (int32_t k = i + 1; k < count; ++k)
            if (palette[k] == palette[i])
                seen[k] = true;
    }
    return unique;
}

// The caller owns the returned image.
lImage* GameData::ResizeToPowerOfTwo(const lImage& image)
{
    return image.Convert(TextureSide(image.GetWidth()), TextureSide(image.GetHeight()), image.GetMipCount(),
                         lImageFormat::ARGB_8888, kTriangle, kNoWindow, kFloydSteinberg, nullptr);
}

bool GameData::IsTextureSourceNewer(const char* source, const char* lmg)
{
    if (IsPackLoaded())
        return false;
    if (!lPlatform_FileExists(lmg))
        return true;
    lPlatformFileStatus sourceStatus, lmgStatus;
    // When the times can't be read the answer is to convert. Equal times, below, keep the existing
    // ".lmg".
    if (!lPlatform_FileStatus(source, &sourceStatus) || !lPlatform_FileStatus(lmg, &lmgStatus))
        return true;
    return sourceStatus.m_iWriteTime > lmgStatus.m_iWriteTime;
}

bool GameData::ConvertTexture(const char* source, const char* lmg)
{
    lPrintf("ConvertTexture: %s to %s\n", source, lmg);
    std::unique_ptr<lImage> image(lImage::Import(source));
    if (!image) {
        lPrintf("Cannot load file '%s'", source);
        return false;
    }
    uint32_t width, height, mips;
    GetConvertedSize(image->GetWidth(), image->GetHeight(), &width, &height, &mips);
    // PAL_8 comes first because the colours can only be counted once there is a palette.
    std::unique_ptr<lImage> converted(
        image->Convert(width, height, mips, lImageFormat::PAL_8, kTriangle, kNoWindow, kFloydSteinberg, nullptr));
    image.reset();
    if (!converted) {
        lPrintf("Cannot load file '%s'", source);
        return false;
    }
    // The palette size is in bytes, four to an entry.
    const int32_t unique = CountUniqueColours(converted->GetPalette(), static_cast<int32_t>(converted->GetPaletteSize() / 4));
    lPrintf("%d unique colours\n", unique);
    if (unique <= 16) {
        lPrintf("Converting to PAL_4\n");
        std::unique_ptr<lImage> small(
            converted->Convert(width, height, mips, lImageFormat::PAL_4, kTriangle, kNoWindow, kFloydSteinberg, nullptr));
        // If the smaller format can't be made, the PAL_8 image is still there and gets exported
        // instead.
        if (small)
            converted = std::move(small);
    }
    if (!converted->Export(lmg)) {
        lPrintf("Error converting image");
        return false;
    }
    return true;
}

} // namespace Kelvane_lib
