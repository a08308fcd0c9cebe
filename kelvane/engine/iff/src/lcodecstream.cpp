// zlib codec stream. All of zlib's memory comes from the counting allocator.
#include "kelvane/iff/lcodecstream.h"

#include "kelvane/platform/lmemory.h"

#include <cstring>
#include <zlib.h>

namespace Kelvane_lib {

namespace {

voidpf CodecAlloc(voidpf, uInt items, uInt size)
{
    // Refuses a product that would not fit in size_t, which would otherwise yield a block smaller
    // than zlib asked for. zlib takes the null result as out of memory.
    if (size != 0 && items > SIZE_MAX / size)
        return Z_NULL;
    return lPlatform_MemAlloc(size_t(items) * size);
}

void CodecFree(voidpf, voidpf address) { lPlatform_MemFree(address); }

// zlib needs more than six bytes of output space at a synchronising flush, or it repeats the flush
// marker for ever; small buffers get that much room behind them.
constexpr int32_t kFlushRoom = 8;

} // namespace

const char* lCodecStream_ErrorText(int32_t code)
{
    switch (code) {
    case lCodecError_None: return "No error";
    case lCodecError_Ended: return "Codec stream has ended normally";
    case lCodecError_Internal: return "An interal codec error has occured";
    case lCodecError_WriteFailed: return "Error writing to the output stream";
    case lCodecError_ReadFailed: return "Error reading from the input stream";
    default: return "Unknown codec error code";
    }
}

// A constructor cannot return a failure, so the error starts as lCodecError_Internal and only a
// successful Initialise clears it; callers can check GetError. The underlying stream is borrowed,
// never deleted here, and must outlive this object because the destructor may still write to it.
lCodecStream::lCodecStream(lIOStream* stream, int32_t mode, int32_t bufferSize)
    : m_pZStream(static_cast<z_stream*>(lPlatform_MemAlloc(sizeof(z_stream)))),
      m_pBuffer(nullptr),
      m_iBufferSize(bufferSize),
      m_iBuffered(0),
      m_pStream(stream),
      m_bActive(false),
      m_iError(lCodecError_Internal),
      m_iMode(mode)
{
    Initialise();
}

lCodecStream::~lCodecStream()
{
    // Must come first: closing still uses the buffer and the zlib state that are freed next.
    Close();
    lPlatform_MemFree(m_pBuffer);
    lPlatform_MemFree(m_pZStream);
}

// Shared by the constructor and Reopen. It finishes a stream that is still active, checks the
// settings, and starts a new zlib state; m_bActive is set last, so after any failure the other
// methods find nothing to use or release.
bool lCodecStream::Initialise()
{
    if (m_bActive && Close() != lCodecError_Ended) {
        m_iError = lCodecError_Internal;
        return false;
    }
    m_iError = lCodecError_Internal;
    const bool modeOk = m_iMode == lCodecStream_Read || m_iMode == lCodecStream_Write;
    if (!m_pZStream || !modeOk || m_iBufferSize <= 0 || !m_pStream ||
        !(IsWriting() ? m_pStream->CanWrite() : m_pStream->CanRead()))
        return false;
    // Allocated once and kept for later reopening. It has Capacity bytes, which can be more than
    // m_iBufferSize.
    if (!m_pBuffer)
        m_pBuffer = static_cast<uint8_t*>(lPlatform_MemAlloc(size_t(Capacity())));
    if (!m_pBuffer)
        return false;

    z_stream* z = m_pZStream;
    // zlib reads the allocator fields, and for inflate the input fields as well, during
    // initialisation, so they must have defined values before either init call.
    std::memset(z, 0, sizeof *z);
    z->zalloc = CodecAlloc;
    z->zfree = CodecFree;
    m_iBuffered = 0;
    if (IsWriting()) {
        if (deflateInit(z, Z_DEFAULT_COMPRESSION) != Z_OK)
            return false;
        z->next_out = m_pBuffer;
        z->avail_out = uInt(m_iBufferSize);
    } else if (inflateInit(z) != Z_OK) {
        return false;
    }
    m_iError = lCodecError_None;
    m_bActive = true;
    return true;
}

// Records only the first error, so a later, more general code does not hide the cause. It also
// releases the zlib state and clears m_bActive, which keeps that state from being released twice.
void lCodecStream::Fail(int32_t error)
{
    if (m_iError == lCodecError_None)
        m_iError = error;
    if (!m_bActive)
        return;
    if (IsWriting())
        deflateEnd(m_pZStream);
    else
        inflateEnd(m_pZStream);
    m_bActive = false;
}

void lCodecStream::EndInflate()
{
    // Leave the underlying stream just after the compressed data, when it can be moved.
    const uInt unused = m_pZStream->avail_in;
    inflateEnd(m_pZStream);
    m_bActive = false;
    // If 100 bytes were read ahead and 30 were not used, this moves back by 30. A stream that
    // cannot seek stays where the last read left it.
    if (auto* seekable = dynamic_cast<lIOStreamSeekable*>(m_pStream); seekable && unused > 0)
        seekable->Seek(-int32_t(unused), lSeek_Current);
}

// A buffer size of 4 gives 8; a size of 4096 stays as it is.
int32_t lCodecStream::Capacity() const { return m_iBufferSize < kFlushRoom ? kFlushRoom : m_iBufferSize; }

// Writes out what zlib has produced and makes the buffer empty again. The window is how much room
// zlib is offered next: m_iBufferSize normally, Capacity during a flush. A short write counts as a
// failure.
bool lCodecStream::WriteBuffered(int32_t window)
{
    z_stream* z = m_pZStream;
    const int32_t n = int32_t(z->next_out - m_pBuffer);
    if (n > 0 && m_pStream->Write(m_pBuffer, n) != n) {
        Fail(lCodecError_WriteFailed);
        return false;
    }
    z->next_out = m_pBuffer;
    z->avail_out = uInt(window);
    m_iBuffered = 0;
    return true;
}

bool lCodecStream::CanRead() { return m_iError == lCodecError_None && m_iMode == lCodecStream_Read; }
bool lCodecStream::CanWrite() { return m_iError == lCodecError_None && IsWriting(); }

// Decompresses until the caller's buffer is full, the compressed data ends, or an error occurs. A
// result below count can mean either of the last two; GetError tells them apart. Input left over
// in m_pBuffer serves the next call.
int32_t lCodecStream::Read(void* buffer, int32_t count)
{
    if (!m_bActive || IsWriting() || !buffer || count <= 0)
        return 0;
    z_stream* z = m_pZStream;
    z->next_out = static_cast<Bytef*>(buffer);
    z->avail_out = uInt(count);
    while (z->avail_out > 0) {
        if (z->avail_in == 0) {
            const int32_t got = m_pStream->Read(m_pBuffer, m_iBufferSize);
            m_iBuffered = got > 0 ? got : 0;
            if (got <= 0) {
                // The compressed data stops before its end: a truncated entry.
                const int32_t produced = count - int32_t(z->avail_out);
                Fail(lCodecError_ReadFailed);
                return produced;
            }
            z->next_in = m_pBuffer;
            z->avail_in = uInt(got);
        }
        // Z_BUF_ERROR with no input left only means that more is needed, so the loop goes round
        // and refills the buffer.
        const int result = inflate(z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            const int32_t produced = count - int32_t(z->avail_out);
            EndInflate();
            return produced;
        }
        // Without progress on fresh input and free output the data is broken.
        if (result != Z_OK && !(result == Z_BUF_ERROR && z->avail_in == 0)) {
            const int32_t produced = count - int32_t(z->avail_out);
            Fail(lCodecError_Internal);
            return produced;
        }
    }
    return count;
}

// Returns how many bytes the codec has taken in, which is not yet what has reached the underlying
// stream: output may wait in the buffer until it fills or until Flush or Close.
int32_t lCodecStream::Write(const void* buffer, int32_t count)
{
    if (!m_bActive || !IsWriting() || !buffer || count <= 0)
        return 0;
    z_stream* z = m_pZStream;
    // zlib declares its input pointer without const unless told otherwise, though deflate does not
    // change the data.
    z->next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    z->avail_in = uInt(count);
    while (z->avail_in > 0) {
        const int result = deflate(z, Z_NO_FLUSH);
        if (result != Z_OK && !(result == Z_BUF_ERROR && z->avail_out == 0)) {
            const int32_t consumed = count - int32_t(z->avail_in);
            Fail(lCodecError_Internal);
            return consumed;
        }
        // Empties a full buffer at once, so the next deflate call has room to make progress.
        if (z->avail_out == 0 && !WriteBuffered(m_iBufferSize))
            return count - int32_t(z->avail_in);
    }
    m_iBuffered = int32_t(z->next_out - m_pBuffer);
    return count;
}

int32_t lCodecStream::Flush()
{
    if (!m_bActive || !IsWriting())
        return m_iError;
    z_stream* z = m_pZStream;
    // Opens the extra room for the flush. With a buffer size of 4 and 3 bytes used, the room grows
    // from 1 to 5; from a size of 8 upwards nothing changes.
    z->avail_out = uInt(Capacity() - int32_t(z->next_out - m_pBuffer));
    do {
        if (z->avail_out == 0 && !WriteBuffered(Capacity()))
            return m_iError;
        const int result = deflate(z, Z_SYNC_FLUSH);
        // Z_BUF_ERROR here means there was nothing more to flush, not a failure. A full buffer may
        // hide further output, so the loop repeats until deflate leaves some room.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            Fail(lCodecError_Internal);
            return m_iError;
        }
    } while (z->avail_out == 0);
    // Sends the rest and narrows the window to m_iBufferSize again.
    WriteBuffered(m_iBufferSize);
    return m_iError;
}

// A successful close returns lCodecError_Ended, not lCodecError_None. Once the stream is inactive,
// further calls just return the recorded code.
int32_t lCodecStream::Close()
{
    if (!m_bActive)
        return m_iError;
    if (IsWriting()) {
        z_stream* z = m_pZStream;
        int result;
        for (;;) {
            result = deflate(z, Z_FINISH);
            if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
                break;
            // No progress although there is room: repeating the call would loop for ever.
            if (z->avail_out != 0 && result == Z_BUF_ERROR)
                break;
            if (z->avail_out == 0 && !WriteBuffered(m_iBufferSize))
                break;
        }
        // The last bytes, including zlib's checksum, are often still in the buffer at this point.
        // If writing them fails, Fail keeps the write error that WriteBuffered has already
        // recorded.
        if (result != Z_STREAM_END || !WriteBuffered(m_iBufferSize)) {
            Fail(lCodecError_Internal);
            return m_iError;
        }
        deflateEnd(z);
        m_bActive = false;
    } else {
        // Closing before the end of the data gives back only the input not yet decoded; it does
        // not skip to the end.
        EndInflate();
    }
    m_iError = lCodecError_Ended;
    return lCodecError_Ended;
}

// Starts a fresh zlib stream at the underlying stream's current position, with the same mode and
// buffer, and returns lCodecError_None on success.
int32_t lCodecStream::Reopen()
{
    if (!Initialise() && m_iError == lCodecError_None)
        m_iError = lCodecError_Internal;
    return m_iError;
}

lIOStream* lCodecStream::GetStream() { return m_pStream; }
int32_t lCodecStream::GetError() { return m_iError; }
const char* lCodecStream::GetErrorText() { return lCodecStream_ErrorText(m_iError); }

} // namespace Kelvane_lib
