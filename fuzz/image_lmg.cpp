// The native image file on hostile files: chunk-layer errors come back as exceptions, as Import sees them.
#include "image_fuzz.h"

#include "kelvane/iff/liff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Kelvane_lib;
    Kelvane_lib::test::QuietLog();
    test::MemoryStream stream(data, size);
    lIFFContext context;
    lIFF_ReaderInit(&context, &stream);
    try {
        std::unique_ptr<lImage> image(lImage::LoadIFF(&context));
        FuzzCheckImage(image.get());
    } catch (const lException&) {
    }
    return 0;
}
