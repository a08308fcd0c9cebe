// The Ogg Vorbis opener and decoder on hostile data: byte 0 sets loop and 8-bit output, the rest is
// the file. Reads must end, looping or not.
#include "memory_stream.h"
#include "quiet_log.h"

#include "kelvane/audio/laudiostream.h"

#include <cstdint>
#include <vector>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    if (size == 0)
        return 0;
    lOGGStream ogg(new MemoryStream(data + 1, size - 1), (data[0] & 2) != 0);
    ogg.SetLoop((data[0] & 1) != 0);
    std::vector<uint8_t> out(8192);
    for (int i = 0; i < 16 && !ogg.IsDone(); ++i)
        if (ogg.Read(out.data(), int32_t(out.size())) == 0)
            break;
    ogg.Rewind();
    ogg.Read(out.data(), 100);
    return 0;
}
