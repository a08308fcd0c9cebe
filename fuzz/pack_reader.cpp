// The pack reader on arbitrary bytes: mount, then open every directory name and read each entry
// through, with seeks forward and back.
#include "memory_stream.h"
#include "data/packreader.h"
#include "quiet_log.h"

#include <cstdint>
#include <cstring>
#include <string>

using Kelvane_lib::test::MemoryStream;

using namespace Kelvane_lib;

namespace {

void ReadThrough(lIOStreamSeekable* stream)
{
    char buffer[4096];
    // Reading on until a call gives zero or less leaves the stream at its end, so the seeks below
    // also start from there.
    while (stream->Read(buffer, sizeof buffer) > 0) {
    }
    const int32_t length = stream->GetLength();
    // With a length of 100 this goes to 50, reads to 67, steps back to 66 and reads the remaining
    // 34 bytes.
    stream->Seek(length / 2, lSeek_Begin);
    stream->Read(buffer, 17);
    stream->Seek(-1, lSeek_Current);
    stream->Read(buffer, sizeof buffer);
    stream->Seek(3, lSeek_End);
    stream->Read(buffer, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();

    PackReader reader;
    auto* pack = new MemoryStream(std::string(reinterpret_cast<const char*>(data), size));
    if (!reader.LoadStream(pack)) {
        // After a failed mount the stream is still ours to delete; after a successful one the
        // entries are read from it, so it stays.
        delete pack;
        return 0;
    }
    const PackReader::pack& mounted = reader.GetPack(0);
    for (int i = 0; i < mounted.m_directory.Size(); ++i) {
        // A stored name may fill its whole field with no terminator, hence the extra byte.
        char name[sizeof(fileEntry::name) + 1];
        std::memcpy(name, mounted.m_directory[i].name, sizeof(fileEntry::name));
        name[sizeof(fileEntry::name)] = '\0';
        if (lIOStreamSeekable* stream = reader.Open(name)) {
            ReadThrough(stream);
            delete stream;
        }
    }
    return 0;
}
