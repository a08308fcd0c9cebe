// Sample loaders on hostile files: byte 0 chooses the extension, the rest is the file. A sound that
// loads is also decoded as the device would before mixing.
#include "lpsadpcm.h"
#include "memory_stream.h"
#include "quiet_log.h"

#include "kelvane/audio/lsound.h"
#include "kelvane/audio/lsoundload.h"

#include <cstdint>
#include <memory>
#include <vector>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    if (size == 0)
        return 0;
    static const char* const kNames[] = {"f.wav", "f.vag", "f.ads", "f.swav", "f.vb"};
    MemoryStream stream(data + 1, size - 1);
    std::unique_ptr<lSound> sound(lSound_Load(&stream, kNames[data[0] % 5]));
    if (!sound || lSound::GetFormatEncoding(sound->GetFormat()) != lSoundEncoding_VagAdpcm)
        return 0;
    const uint32_t channels = lSound::GetFormatChannels(sound->GetFormat());
    std::vector<uint8_t> pcm(lPsAdpcm_DecodedSize(sound->GetSize(), channels));
    lPsAdpcm_Decode(sound->GetData(), sound->GetSize(), channels, pcm.data());
    return 0;
}
