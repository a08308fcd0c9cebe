// The JPEG reader on hostile files.
#include "image_fuzz.h"

#include "kelvane/image/limagecodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Kelvane_lib::FuzzImageReader(Kelvane_lib::lImage_JPEGLoad, data, size);
}
