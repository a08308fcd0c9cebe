/*
 * Reads single pack entries as seekable streams, either copied straight from the pack or inflated
 * on the way. Each stream keeps its own position and a share of the pack stream, so it can outlive
 * the reader's hold on the pack. For deflated entries, reads and forward seeks run through one
 * delivery loop that draws on a small buffer or inflates directly, and a backward seek restarts
 * the inflater. Bad data sets a flag that stops further delivery until a restart succeeds.
 */
#include "packstreams.h"

#include "data/packreader.h"

#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <algorithm>
#include <cstring>

namespace Kelvane_lib {

PackEntryStream::PackEntryStream(PackReader* reader, const fileEntry& entry, const lSharedPtr<lIOStreamSeekable>& pack)
    : m_entry(entry), m_pReader(reader), m_pPack(pack)
{
}

PackEntryStream::~PackEntryStream()
{
    if (m_pReader)
        m_pReader->StreamClosed(this);
}

// Computed in 64 bits, so neither a negative target nor one past 2 GiB wraps before the caller has
// dealt with it.
int64_t PackEntryStream::SeekTarget(int32_t offset, int32_t origin) const
{
    switch (origin) {
    case lSeek_Begin:
        return offset;
    case lSeek_Current:
        return static_cast<int64_t>(m_uPosition) + offset;
    case lSeek_End:
        return static_cast<int64_t>(m_entry.size) + offset;
    default:
        return m_uPosition;
    }
}

// Stored entries -----------------------------------------------------------------------------------

int32_t PackFileStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || m_uPosition >= m_entry.size)
        return 0;
    const int32_t n = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), m_entry.size - m_uPosition));
    // The pack checked offset + size against its length, so this stays inside the pack.
    const int32_t at = static_cast<int32_t>(m_entry.offset + m_uPosition);
    // The pack stream is shared with other entry streams that move its position, so each read has
    // to seek first.
    if (m_pPack->Seek(at, lSeek_Begin) != at)
        return 0;
    const int32_t got = m_pPack->Read(buffer, n);
    if (got > 0)
        m_uPosition += static_cast<uint32_t>(got);
    return got;
}

int32_t PackFileStream::Seek(int32_t offset, int32_t origin)
{
    // A negative target wraps to a large unsigned position: -1 becomes 4294967295, which no size
    // exceeds, so Read gives 0 there.
    m_uPosition = static_cast<uint32_t>(SeekTarget(offset, origin));
    return static_cast<int32_t>(m_uPosition);
}

// Deflated entries ---------------------------------------------------------------------------------

PackZipStream::PackZipStream(PackReader* reader, const fileEntry& entry, const lSharedPtr<lIOStreamSeekable>& pack,
                             uint32_t packLength)
    : PackEntryStream(reader, entry, pack), m_inflater(m_pPack.Get(), entry.offset, packLength),
      m_nBufferSize(static_cast<int32_t>(std::max<uint32_t>(1, std::min<uint32_t>(entry.size, kBufferSize))))
{
}

PackZipStream::~PackZipStream() { lPlatform_MemFree(m_pBuffer); }

PackZipStream* PackZipStream::Create(PackReader* reader, const fileEntry& entry,
                                     const lSharedPtr<lIOStreamSeekable>& pack, uint32_t packLength)
{
    if (entry.size > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    PackZipStream* stream = new PackZipStream(reader, entry, pack, packLength);
    // An empty entry is at its end from the start, where no read would ever look.
    if (stream->m_inflater.Failed() || (entry.size == 0 && !stream->EndsHere())) {
        // Cleared so that the destructor does not ask the reader to remove a stream it does not
        // list.
        stream->m_pReader = nullptr; // never listed
        delete stream;
        return nullptr;
    }
    return stream;
}

void PackZipStream::Rewind()
{
    // A successful restart also clears an earlier failure, so the data before the fault can be
    // read again. Position and buffer must be reset with it, or they would no longer match the
    // inflater.
    m_bBad = !m_inflater.Restart();
    m_uPosition = 0;
    m_nFill = m_nReadIndex = 0;
}

// Called only with the buffer used up, when the inflater stands exactly at m_uPosition. The
// position does not move here; Deliver advances it as bytes are handed out.
bool PackZipStream::Refill()
{
    if (!m_pBuffer && !(m_pBuffer = static_cast<uint8_t*>(lPlatform_MemAlloc(static_cast<size_t>(m_nBufferSize)))))
        return false;
    // Never past the size: what lies beyond is the end check's business.
    const int32_t want = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(m_nBufferSize),
                                                                 m_entry.size - m_uPosition));
    m_nFill = m_inflater.Inflate(m_pBuffer, want);
    m_nReadIndex = 0;
    return m_nFill == want;
}

bool PackZipStream::EndsHere()
{
    if (m_inflater.Finished())
        return true;
    // Inflating exactly the entry's size can stop before zlib has seen the end of its data. Asking
    // for one more byte makes it go on: 0 bytes and a finished stream is a good end, while 1 byte
    // means the data is longer than the entry.
    uint8_t probe;
    return m_inflater.Inflate(&probe, 1) == 0 && m_inflater.Finished();
}

bool PackZipStream::Fail()
{
    if (!m_bBad)
        lPrintfChannel("FILE", "Pack entry %s is damaged: it does not inflate to its %u bytes\n", m_entry.name,
                       m_entry.size);
    m_bBad = true;
    return false;
}

bool PackZipStream::Deliver(uint8_t* out, int32_t n)
{
    int32_t done = 0;
    // Buffered bytes go first, as they precede whatever the inflater gives next. With a 40000-byte
    // entry, reading 100 bytes fills the buffer with 16384; reading the other 39900 then takes
    // 16284 from it and inflates the last 23616 straight into out. A skip has no out and so always
    // uses the buffer.
    while (done < n) {
        int32_t step;
        if (m_nReadIndex < m_nFill) {
            step = std::min(n - done, m_nFill - m_nReadIndex);
            if (out)
                std::memcpy(out + done, m_pBuffer + m_nReadIndex, static_cast<size_t>(step));
            m_nReadIndex += step;
        } else if (out && n - done >= m_nBufferSize) {
            step = m_inflater.Inflate(out + done, n - done);
            if (step < n - done)
                return Fail();
        } else if (!Refill()) {
            return Fail();
        } else {
            continue;
        }
        m_uPosition += static_cast<uint32_t>(step);
        done += step;
    }
    // Reaching the last byte also triggers the end check, so the final read or skip fails on a bad
    // checksum even though its bytes were produced.
    return m_uPosition < m_entry.size || EndsHere() || Fail();
}

int32_t PackZipStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || m_bBad || m_uPosition >= m_entry.size)
        return 0;
    const uint32_t start = m_uPosition;
    const int32_t n = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), m_entry.size - start));
    if (Deliver(static_cast<uint8_t*>(buffer), n))
        return n;
    // A read is all or nothing: the position goes back, although part of the buffer may have been
    // written.
    m_uPosition = start;
    return 0;
}

int32_t PackZipStream::Seek(int32_t offset, int32_t origin)
{
    // With 1000 bytes and the position at 600, -100 from the end gives 900 and skips 300 bytes;
    // -100 from the current position gives 500, so the entry is inflated again from 0 to 500.
    const int64_t target = std::clamp<int64_t>(SeekTarget(offset, origin), 0, m_entry.size);
    if (target < m_uPosition) {
        lPrintfChannel("FILE", "Seek backwards in pack file ZIP stream %s: inflating again from the start\n",
                       m_entry.name);
        Rewind();
    }
    const uint32_t start = m_uPosition;
    if (target > m_uPosition && !m_bBad && !Deliver(nullptr, static_cast<int32_t>(target - m_uPosition)))
        m_uPosition = start;
    return static_cast<int32_t>(m_uPosition);
}

} // namespace Kelvane_lib
