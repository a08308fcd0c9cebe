// Byte streams: every reader and writer of the engine works on these, whatever holds the bytes
// (a file, a pack entry, a codec stream).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

// Seek origins, the same numbers for streams and for lPlatform_FileSeek.
enum : int32_t { lSeek_Begin = 0, lSeek_Current = 1, lSeek_End = 2 };

class lIOStream {
public:
    lIOStream() = default;
    lIOStream(const lIOStream&) = delete;
    lIOStream& operator=(const lIOStream&) = delete;
    virtual ~lIOStream();

    virtual bool CanRead() = 0;
    virtual bool CanWrite() = 0;
    // Both return the number of bytes moved; fewer than asked at the end or on failure.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
};

class lIOStreamSeekable : public lIOStream {
public:
    // Returns the new position.
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t GetLength() = 0;
};

// Readers of files use these, so that every read of a field is checked against what arrived.
// True only when all count bytes were moved (in pieces that one stream call can take).
bool lIOStream_ReadAll(lIOStream* stream, void* buffer, size_t count);
bool lIOStream_WriteAll(lIOStream* stream, const void* buffer, size_t count);
// Bytes between the position and the end; 0 when the stream reports a position outside itself.
uint64_t lIOStream_Remaining(lIOStreamSeekable* stream);
// Seeks to an absolute position; false when the stream does not arrive there.
bool lIOStream_SeekTo(lIOStreamSeekable* stream, int64_t position);

} // namespace Kelvane_lib
