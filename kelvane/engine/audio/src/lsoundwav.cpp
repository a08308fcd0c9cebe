// RIFF wave files: a walk over the chunks that keeps the last "fmt " and the first "data" after it.
#include "kelvane/audio/lsoundload.h"

#include "lsoundread.h"

#include "kelvane/platform/lmemory.h"

#include <algorithm>
#include <cstring>

namespace Kelvane_lib {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagImaAdpcm = 0x11;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The default values mean that no usable "fmt " chunk has been seen; the walk skips "data" chunks
// while `known` is false. containerBits is the space a sample takes and bits the part of it that
// is used.
struct WaveFormat {
    bool known = false;
    uint32_t encoding = 0;
    uint32_t containerBits = 0;
    uint32_t bits = 0;
    uint32_t channels = 0;
    uint32_t rate = 0;
};

// Reads the body of a "fmt " chunk of `size` bytes. False refuses the file.
bool ReadFormat(lIOStreamSeekable* stream, uint32_t size, WaveFormat* format)
{
    uint8_t f[16];
    if (size < sizeof f || !lIOStream_ReadAll(stream, f, sizeof f))
        return false;
    const uint16_t tag = lBytes_U16(f);
    const uint32_t channels = lBytes_U16(f + 2);
    const uint32_t blockAlign = lBytes_U16(f + 12);
    const uint32_t bits = lBytes_U16(f + 14);
    // Each value goes into one byte of the format word.
    if (channels > 255 || bits > 255)
        return false;
    switch (tag) {
    case kTagPcm:
        // The zero test guards the division. A 24-bit stereo sound with a block of 8 bytes gives 8
        // / 2 * 8 = 32 container bits.
        if (channels == 0 || blockAlign / channels * 8 > 255)
            return false;
        *format = {true, lSoundEncoding_PcmInteger, blockAlign / channels * 8, bits};
        break;
    case kTagImaAdpcm:
        *format = {true, lSoundEncoding_Adpcm4, 4, bits};
        break;
    case kTagExtensible: {
        uint8_t x[24];
        if (size < sizeof f + sizeof x || !lIOStream_ReadAll(stream, x, sizeof x))
            return false;
        // The sub-format id is 16 bytes from x + 8: the first four are compared as a tag below,
        // the other twelve must match.
        if (std::memcmp(x + 12, kSubFormatTail, sizeof kSubFormatTail) != 0)
            return false;
        const uint32_t validBits = lBytes_U16(x + 2);
        const uint32_t subFormat = lBytes_U32(x + 8);
        if (validBits > 255)
            return false;
        if (subFormat == kTagPcm)
            *format = {true, lSoundEncoding_PcmInteger, bits, validBits};
        else if (subFormat == kTagImaAdpcm)
            *format = {true, lSoundEncoding_Adpcm4, bits, validBits};
        else
            return true; // another sub-format leaves the format as it was
        break;
    }
    default:
        // An unknown tag refuses the whole file, while an unknown sub-format lets the walk go on.
        return false;
    }
    // The braced assignments above put channels and rate back to 0, so both are filled in after
    // the switch.
    format->channels = channels;
    format->rate = lBytes_U32(f + 4);
    return true;
}

} // namespace

lSound* lSound_WAVLoad(lIOStreamSeekable* stream)
{
    uint8_t riff[12];
    if (!lIOStream_ReadAll(stream, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return nullptr;
    const uint32_t riffSize = lBytes_U32(riff + 4);
    // The RIFF size counts from the "WAVE" tag, four bytes back. For a file read from offset 0,
    // start is 8 and the walk ends at 8 + riffSize.
    const int64_t start = int64_t(stream->Tell()) - 4;
    const int64_t length = stream->GetLength();
    if (stream->Tell() - start >= riffSize)
        return nullptr;

    WaveFormat format;
    uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    bool refused = false;
    while (!refused && uint64_t(stream->Tell() - start) < riffSize) {
        uint8_t header[8];
        if (!lIOStream_ReadAll(stream, header, sizeof header))
            break; // a header cut short ends the walk
        const uint32_t size = lBytes_U32(header + 4);
        const int64_t body = stream->Tell();
        // In 64 bits a declared size near 4 GiB stays positive and simply fails the test.
        const bool fits = int64_t(size) <= length - body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            refused = !fits || !ReadFormat(stream, size, &format);
        } else if (std::memcmp(header, "data", 4) == 0 && !data && format.known) {
            refused = !fits || size == 0 || !(data = lSoundRead_Data(stream, size));
            dataSize = size;
        } else if (!fits) {
            break; // nothing follows a chunk that runs past the end
        }
        // The next chunk is found from body, so it does not matter how much of this one was read.
        // Chunks are padded to even sizes: a body at 44 with size 5 leads to 50. The limit covers
        // a last pad byte that is absent.
        stream->Seek(int32_t(std::min<int64_t>(body + size + (size & 1), length)), lSeek_Begin);
    }
    if (refused || !data || !format.known) {
        // A bad "fmt " chunk after the samples still refuses the file, so data may hold a buffer
        // here.
        lPlatform_MemFree(data);
        return nullptr;
    }
    const uint32_t word = lSound_MakeFormat(format.encoding, format.containerBits, format.bits, format.channels);
    return lSoundRead_Make(word, format.rate, data, dataSize);
}

} // namespace Kelvane_lib
