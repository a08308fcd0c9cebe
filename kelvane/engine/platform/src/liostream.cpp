// File streams forward every slot to the platform file layer, which checks the handle.
#include "kelvane/platform/lfileiostream.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

lIOStream::~lIOStream() = default;

namespace {

// Calls move (offset, bytes) for pieces that one stream call can take; false at the first short move.
template <class Move>
bool MoveAll(size_t count, Move move)
{
    // Stream calls take an int32_t count, and 2^30 fits one. A move of 2.5 GiB takes three calls:
    // 1 GiB, 1 GiB and 0.5 GiB.
    constexpr size_t kLargestMove = size_t(1) << 30;
    for (size_t done = 0; done < count;) {
        const auto chunk = static_cast<int32_t>(count - done < kLargestMove ? count - done : kLargestMove);
        // A short move is not retried, and neither is an error value. Pieces already moved stay
        // moved, so after false the stream position and a read buffer may have changed. A count of
        // 0 succeeds without a call.
        if (move(done, chunk) != chunk)
            return false;
        done += static_cast<size_t>(chunk);
    }
    return true;
}

} // namespace

bool lIOStream_ReadAll(lIOStream* stream, void* buffer, size_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    return MoveAll(count, [&](size_t at, int32_t n) { return stream->Read(p + at, n); });
}

bool lIOStream_WriteAll(lIOStream* stream, const void* buffer, size_t count)
{
    auto* p = static_cast<const uint8_t*>(buffer);
    return MoveAll(count, [&](size_t at, int32_t n) { return stream->Write(p + at, n); });
}

uint64_t lIOStream_Remaining(lIOStreamSeekable* stream)
{
    const int64_t length = stream->GetLength();
    const int64_t position = stream->Tell();
    // A negative position or length, or a position at or past the end, gives 0; length 100 at
    // position 30 gives 70.
    return position >= 0 && length > position ? static_cast<uint64_t>(length - position) : 0;
}

bool lIOStream_SeekTo(lIOStreamSeekable* stream, int64_t position)
{
    // Checked before the cast to int32_t below, which could otherwise turn a large position into a
    // different one.
    if (position < 0 || position > INT32_MAX)
        return false;
    return stream->Seek(static_cast<int32_t>(position), lSeek_Begin) == position;
}

lFileIOStream::~lFileIOStream()
{
    // Only reports the handle and leaves it open; closing is up to the owner or to
    // lAutoFileIOStream.
    if (m_pHandle)
        lPrintf("lFileIOStream::~lFileIOStream(): File handle still active, use Detach() or Close()\n");
}

bool lFileIOStream::CanRead() { return (lPlatform_FileGetAccessMode(m_pHandle) & lFileAccess_Read) != 0; }
bool lFileIOStream::CanWrite() { return (lPlatform_FileGetAccessMode(m_pHandle) & lFileAccess_Write) != 0; }
int32_t lFileIOStream::Read(void* buffer, int32_t count) { return lPlatform_FileRead(m_pHandle, buffer, count); }
int32_t lFileIOStream::Write(const void* buffer, int32_t count)
{
    return lPlatform_FileWrite(m_pHandle, buffer, count);
}
int32_t lFileIOStream::Seek(int32_t offset, int32_t origin) { return lPlatform_FileSeek(m_pHandle, offset, origin); }
int32_t lFileIOStream::Tell() { return lPlatform_FileTell(m_pHandle); }
int32_t lFileIOStream::GetLength() { return lPlatform_FileLength(m_pHandle); }

bool lFileIOStream::Open(const char* name, int32_t access, int32_t disposition)
{
    // Replaces the handle without closing the old one, so call Close() before opening again. After
    // a failed open the handle is null and both destructors have nothing to do.
    m_pHandle = lPlatform_FileOpen(name, access, disposition);
    return m_pHandle != nullptr;
}

void lFileIOStream::Close()
{
    lPlatform_FileClose(m_pHandle);
    m_pHandle = nullptr;
}

lAutoFileIOStream::~lAutoFileIOStream()
{
    // Runs before the base destructor. Close() clears the handle, so the base does not report it
    // as still active.
    if (m_pHandle)
        Close();
}

} // namespace Kelvane_lib
