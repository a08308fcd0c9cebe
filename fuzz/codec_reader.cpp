// The codec stream from hostile compressed bytes: reading always ends, and matches zlib whenever the
// data is a whole stream. The same bytes deflated through the codec stream inflate back unchanged.
#include "kelvane/iff/lcodecstream.h"
#include "memory_stream.h"

#include <zlib.h>

#include <cstdlib>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::MemoryStream;

namespace {

// Decompression bombs are read only this far.
constexpr size_t kMaxOutput = size_t(1) << 18;

// zlib's own reading of the data: the output up to kMaxOutput and whether the stream ended.
bool Reference(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        std::abort();
    out.resize(kMaxOutput);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

std::vector<uint8_t> ReadCodec(lIOStream* source, int32_t bufferSize, int32_t piece, lCodecStream*& codec)
{
    codec = new lCodecStream(source, lCodecStream_Read, bufferSize);
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    while (out.size() <= kMaxOutput) {
        const int32_t n = codec->Read(buffer.data(), piece);
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t bufferSize = 1 + data[0];
    const int32_t piece = 1 + data[1] * 17;
    data += 2;
    size -= 2;

    std::vector<uint8_t> expected;
    const bool whole = Reference(data, size, expected);
    MemoryStream source(data, size);
    lCodecStream* codec = nullptr;
    std::vector<uint8_t> got = ReadCodec(&source, bufferSize, piece, codec);
    if (whole && (got != expected || codec->IsActive() || codec->GetError() != lCodecError_None))
        std::abort();
    if (!whole && got.size() < kMaxOutput && (codec->IsActive() || codec->GetError() == lCodecError_None))
        std::abort();
    delete codec;

    // Writing: the input as plain data, with a flush in the middle.
    MemoryStream sink;
    {
        lCodecStream writer(&sink, lCodecStream_Write, bufferSize);
        const int32_t half = int32_t(size / 2), rest = int32_t(size) - half;
        if (writer.Write(data, half) != half || writer.Flush() != 0 || writer.Write(data + half, rest) != rest ||
            writer.Close() != lCodecError_Ended)
            std::abort();
    }
    sink.Seek(0, lSeek_Begin);
    got = ReadCodec(&sink, bufferSize, piece, codec);
    delete codec;
    if (got != std::vector<uint8_t>(data, data + size))
        std::abort();
    return 0;
}
