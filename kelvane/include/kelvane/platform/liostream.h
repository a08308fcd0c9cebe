// Byte streams: every reader and writer of the engine works on these, whatever holds the bytes
// (a file, a pack entry, a codec stream).
#pragma once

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

} // namespace Kelvane_lib
