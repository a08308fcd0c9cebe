#include "packstreams.h"

#include "data/packreader.h"

#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <algorithm>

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
    if (m_pPack->Seek(at, lSeek_Begin) != at)
        return 0;
    const int32_t got = m_pPack->Read(buffer, n);
    if (got > 0)
        m_uPosition += static_cast<uint32_t>(got);
    return got;
}

int32_t PackFileStream::Seek(int32_t offset, int32_t origin)
{
    m_uPosition = static_cast<uint32_t>(SeekTarget(offset, origin));
    return static_cast<int32_t>(m_uPosition);
}

// Deflated entries ---------------------------------------------------------------------------------

PackZipStream::PackZipStream(PackReader* reader, const fileEntry& entry, const lSharedPtr<lIOStreamSeekable>& pack,
                             uint32_t packLength)
    : PackEntryStream(reader, entry, pack), m_inflater(m_pPack.Get(), entry.offset, packLength),
      // One byte even for an empty entry, so data past the size shows.
      m_nBufferSize(static_cast<int32_t>(std::max<uint32_t>(1, std::min<uint32_t>(entry.size, kBufferSize))))
{
    m_pBuffer = static_cast<uint8_t*>(lPlatform_MemAlloc(static_cast<size_t>(m_nBufferSize)));
}

PackZipStream::~PackZipStream() { lPlatform_MemFree(m_pBuffer); }

PackZipStream* PackZipStream::Create(PackReader* reader, const fileEntry& entry,
                                     const lSharedPtr<lIOStreamSeekable>& pack, uint32_t packLength)
{
    if (entry.size > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    PackZipStream* stream = new PackZipStream(reader, entry, pack, packLength);
    if (!stream->m_pBuffer || !stream->InflatesToSize()) {
        stream->m_pReader = nullptr; // never listed
        delete stream;
        return nullptr;
    }
    stream->Rewind();
    return stream;
}

bool PackZipStream::InflatesToSize()
{
    // Inflates at most one buffer past the size: enough to tell a long entry, never a zip bomb whole.
    uint64_t total = 0;
    while (total <= m_entry.size) {
        const int32_t n = m_inflater.Inflate(m_pBuffer, m_nBufferSize);
        total += static_cast<uint32_t>(n);
        if (n < m_nBufferSize)
            break;
    }
    return m_inflater.Finished() && total == m_entry.size;
}

void PackZipStream::Rewind()
{
    m_inflater.Restart();
    m_uPosition = 0;
    Refill();
}

void PackZipStream::Refill()
{
    m_nFill = m_inflater.Inflate(m_pBuffer, m_nBufferSize);
    m_nReadIndex = 0;
}

int32_t PackZipStream::Consume(uint8_t* out, int32_t n)
{
    int32_t done = 0;
    while (done < n) {
        if (m_nReadIndex >= m_nFill) {
            Refill();
            if (m_nFill <= 0)
                break; // nothing more: the data ended early after all
        }
        const int32_t step = std::min(n - done, m_nFill - m_nReadIndex);
        if (out)
            std::copy(m_pBuffer + m_nReadIndex, m_pBuffer + m_nReadIndex + step, out + done);
        m_nReadIndex += step;
        m_uPosition += static_cast<uint32_t>(step);
        done += step;
    }
    return done;
}

int32_t PackZipStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || m_uPosition >= m_entry.size)
        return 0;
    const int32_t n = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), m_entry.size - m_uPosition));
    return Consume(static_cast<uint8_t*>(buffer), n);
}

int32_t PackZipStream::Seek(int32_t offset, int32_t origin)
{
    const int64_t target = std::clamp<int64_t>(SeekTarget(offset, origin), 0, m_entry.size);
    if (target < m_uPosition) {
        lPrintfChannel("FILE", "Seek backwards in pack file ZIP stream %s: inflating again from the start\n",
                       m_entry.name);
        Rewind();
    }
    if (target > m_uPosition)
        Consume(nullptr, static_cast<int32_t>(target - m_uPosition));
    return static_cast<int32_t>(m_uPosition);
}

} // namespace Kelvane_lib
