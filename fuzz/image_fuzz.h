// The body shared by the image reader fuzz targets: the reader on arbitrary bytes in memory, then every
// byte of the image it returns read back, and small images converted, so a block shorter than its
// header says or a level out of place shows up under the sanitizers.
#pragma once

#include "memory_stream.h"
#include "quiet_log.h"

#include "kelvane/image/limage.h"

#include <cstdint>
#include <memory>

namespace Kelvane_lib {

inline void FuzzCheckImage(const lImage* image)
{
    if (!image)
        return;
    const uint8_t* block = image->GetMipCount() ? image->GetLevelData(0) - image->GetPaletteSize() : nullptr;
    volatile uint8_t sum = 0;
    for (size_t i = 0; block && i < image->GetDataSize(); ++i)
        sum = static_cast<uint8_t>(sum + block[i]);
    if (static_cast<uint64_t>(image->GetWidth()) * image->GetHeight() <= (1u << 16)) {
        std::unique_ptr<lImage> converted(image->Convert(lImageFormat::ARGB_8888));
        (void)converted;
    }
}

inline int FuzzImageReader(lImage* (*load)(lIOStreamSeekable*, const char*), const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    test::MemoryStream stream(data, size);
    std::unique_ptr<lImage> image(load(&stream, "fuzz"));
    FuzzCheckImage(image.get());
    return 0;
}

} // namespace Kelvane_lib
