// A byte stream that inflates from, or deflates into, another stream (zlib format, default level),
// moving compressed data through one buffer of the size given at construction.
#pragma once

#include "kelvane/platform/liostream.h"

#include <cstdint>

struct z_stream_s;

namespace Kelvane_lib {

enum : int32_t { lCodecStream_Read = 1, lCodecStream_Write = 2 };

enum : int32_t {
    lCodecError_None = 0,
    lCodecError_Ended = 1,
    lCodecError_Internal = 2,
    lCodecError_WriteFailed = 3,
    lCodecError_ReadFailed = 4,
};

const char* lCodecStream_ErrorText(int32_t code);

class lCodecStream : public lIOStream {
public:
    lCodecStream(lIOStream* stream, int32_t mode, int32_t bufferSize);
    ~lCodecStream() override;

    bool CanRead() override;
    bool CanWrite() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;

    virtual lIOStream* GetStream();
    // Each returns the error code; a successful close returns 1 ("ended normally").
    virtual int32_t Reopen();
    virtual int32_t Close();
    virtual int32_t Flush();
    virtual int32_t GetError();
    virtual const char* GetErrorText();

    bool IsActive() const { return m_bActive; }

private:
    bool Initialise();
    // Ends the stream after a failure, keeping an error already set.
    void Fail(int32_t error);
    int32_t Capacity() const;
    // Writes the compressed bytes waiting and gives zlib `window` bytes of the buffer again.
    bool WriteBuffered(int32_t window);
    void EndInflate();
    bool IsWriting() const { return m_iMode == lCodecStream_Write; }

    z_stream_s* m_pZStream;
    uint8_t* m_pBuffer;
    int32_t m_iBufferSize;
    int32_t m_iBuffered;
    lIOStream* m_pStream;
    bool m_bActive;
    int32_t m_iError;
    int32_t m_iMode;
};

} // namespace Kelvane_lib
