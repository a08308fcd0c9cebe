// lSound_Load picks a loader by extension; the raw and console-style loaders live here, wave files in
// lsoundwav.cpp.
#include "kelvane/audio/lsoundload.h"

#include "lsoundread.h"

#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <cstring>
#include <strings.h>

namespace Kelvane_lib {

namespace {

// The length test comes before the comparison, because name + length - n would point before the
// string for a name shorter than the suffix. Upper and lower case count as equal.
bool EndsWith(const char* name, size_t length, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return length >= n && strcasecmp(name + length - n, suffix) == 0;
}

} // namespace

// The buffer comes from lPlatform_MemAlloc and lSound::Release frees with lPlatform_MemFree, so a
// successful result can go straight into lSoundRead_Make. Until then the caller owns it.
uint8_t* lSoundRead_Data(lIOStreamSeekable* stream, uint32_t size, const char* channel, const char* allocFailed,
                         const char* readFailed)
{
    auto fail = [channel](const char* text) {
        if (channel && text)
            lPrintfChannel(channel, "%s", text);
        return nullptr;
    };
    auto* data = static_cast<uint8_t*>(lPlatform_MemAlloc(size));
    if (!data)
        return fail(allocFailed);
    if (!lIOStream_ReadAll(stream, data, size)) {
        lPlatform_MemFree(data);
        return fail(readFailed);
    }
    return data;
}

lSound* lSoundRead_Make(uint32_t format, uint32_t frequency, uint8_t* data, uint32_t size)
{
    auto* sound = new lSound;
    // Set begins with Release, which looks at m_pData and m_uFlags; clearing first means it finds
    // a null pointer and frees nothing.
    sound->Clear();
    // Flags of 0 leave lSoundFlag_NotOwned unset, so Release will free the data. For VAG ADPCM,
    // Set may also cut the size back to the first block with the end flag.
    sound->Set(format, frequency, data, size, 0);
    return sound;
}

lSound* lSound_Load(lIOStreamSeekable* stream, const char* fileName)
{
    if (!stream || !fileName || !*fileName)
        return nullptr;
    const size_t length = std::strlen(fileName);
    if (EndsWith(fileName, length, ".vb"))
        return lSound_VBLoad(stream);
    if (length > 3) {
        if (EndsWith(fileName, length, ".wav"))
            return lSound_WAVLoad(stream);
        if (EndsWith(fileName, length, ".vag"))
            return lSound_VAGLoad(stream);
        if (EndsWith(fileName, length, ".ads"))
            return lSound_ADSLoad(stream);
    }
    // A name such as "hit.swav" ends in "swav", which is not ".wav", so the wave test above lets
    // it through to this one.
    if (EndsWith(fileName, length, ".swav"))
        return lSound_SWAVLoad(stream);
    return nullptr;
}

// There is no header: the whole file is sample data, and format and rate are constants. GetLength
// counts the whole stream, so the stream has to be at its start for the read to succeed.
lSound* lSound_VBLoad(lIOStreamSeekable* stream)
{
    const int32_t length = stream->GetLength();
    lPrintf("Data (from file size): %d\n", length);
    if (length <= 0)
        return nullptr;
    uint8_t* data = lSoundRead_Data(stream, uint32_t(length));
    if (!data)
        return nullptr;
    return lSoundRead_Make(0x01048008, 25000, data, uint32_t(length));
}

lSound* lSound_VAGLoad(lIOStreamSeekable* stream)
{
    uint8_t header[48];
    if (!lIOStream_ReadAll(stream, header, sizeof header) || std::memcmp(header, "VAGp", 4) != 0) {
        lPrintfChannel("VAG", "Invalid VAG header.\n");
        return nullptr;
    }
    // The rate is big-endian, unlike the numbers in the ADS and SWAV headers below.
    const uint32_t rate = lBytes_U32BE(header + 16);
    // No size is read from the header; whatever follows its 48 bytes counts as sample data.
    const uint32_t size = uint32_t(lIOStream_Remaining(stream));
    if (size == 0) {
        lPrintfChannel("VAG", "Failed to read data.\n");
        return nullptr;
    }
    uint8_t* data = lSoundRead_Data(stream, size, "VAG", "Failed to allocate memory.\n", "Failed to read data.\n");
    return data ? lSoundRead_Make(0x01040408, rate, data, size) : nullptr;
}

lSound* lSound_ADSLoad(lIOStreamSeekable* stream)
{
    uint8_t header[32];
    if (!lIOStream_ReadAll(stream, header, sizeof header) || std::memcmp(header, "SShd", 4) != 0) {
        lPrintfChannel("ADS", "Invalid header id!\n");
        return nullptr;
    }
    // These 24 bytes plus the 8 of id and size make the 32 just read, so the body header must
    // start right here.
    if (lBytes_U32(header + 4) != 24) {
        lPrintfChannel("ADS", "Invalid header size!\n");
        return nullptr;
    }
    const uint32_t rate = lBytes_U32(header + 12);
    const uint32_t channels = header[16];
    const uint32_t interleave = lBytes_U32(header + 20);
    if (interleave != 512) {
        lPrintfChannel("ADS", "Error, ADS interleave is %d, must be 512\n", int(interleave));
        return nullptr;
    }
    uint8_t body[8];
    if (!lIOStream_ReadAll(stream, body, sizeof body) || std::memcmp(body, "SSbd", 4) != 0) {
        lPrintfChannel("ADS", "Invalid body header id!\n");
        return nullptr;
    }
    const uint32_t size = lBytes_U32(body + 4);
    // The declared size is checked against the bytes left before memory is requested, so a file
    // cut short is refused without allocating.
    if (size == 0 || size > lIOStream_Remaining(stream)) {
        lPrintfChannel("ADS", "Failed to read data\n");
        return nullptr;
    }
    uint8_t* data = lSoundRead_Data(stream, size, "ADS", "Failed to allocate data\n", "Failed to read data\n");
    // Two channels give 0x02040408; one gives 0x01040408, the same word the VAG loader uses.
    return data ? lSoundRead_Make(channels << 24 | 0x040408, rate, data, size) : nullptr;
}

lSound* lSound_SWAVLoad(lIOStreamSeekable* stream)
{
    lPrintf("lSound_SWAVLoad: Load\n");
    uint8_t header[36]; // file header 16, data block header 8, sample information 12
    if (!lIOStream_ReadAll(stream, header, sizeof header))
        return nullptr;
    const uint8_t type = header[24];
    const uint32_t rate = lBytes_U16(header + 26);
    uint32_t format;
    switch (type) {
    // The top byte is the channel count, so all three types come out mono; the lowest byte is the
    // encoding, 1 for types 0 and 1 and 9 for type 2.
    case 0: format = 0x01080801; break;
    case 1: format = 0x01101001; break;
    case 2: format = 0x01040409; break;
    default:
        lPrintf("lSound_SWAVLoad: Unknown format %d\n", type);
        return nullptr;
    }
    const uint32_t size = uint32_t(lIOStream_Remaining(stream));
    lPrintf("lSound_SWAVLoad: %d bytes, type %d\n", int(size), type);
    if (size == 0)
        return nullptr;
    uint8_t* data = lSoundRead_Data(stream, size);
    if (!data)
        return nullptr;
    return lSoundRead_Make(format, rate, data, size);
}

} // namespace Kelvane_lib
