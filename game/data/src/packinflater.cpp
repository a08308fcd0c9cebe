/*
 * Unpacks one zlib stream out of the pack in pieces of whatever size the caller asks for.
 * Compressed bytes come through a fixed input buffer that zlib, the header check and the trailer
 * check all draw from. The Adler-32 sum is carried along with the output and compared at the end.
 * Finished and failed are final until Restart, which begins the entry again from its first byte.
 */
#include "packinflater.h"

#include "packchecksum.h"

#include "kelvane/platform/liostream.h"
#include "kelvane/platform/lmemory.h"

#include <algorithm>

namespace Kelvane_lib {

PackInflater::PackInflater(lIOStreamSeekable* pack, uint32_t offset, uint32_t packLength)
    : m_pPack(pack), m_uOffset(offset), m_uPackLength(packLength),
      m_pInput(static_cast<uint8_t*>(lPlatform_MemAlloc(kInputSize)))
{
    PackZlib_Prepare(m_zlib);
    Restart();
}

PackInflater::~PackInflater()
{
    if (m_bReady)
        inflateEnd(&m_zlib);
    lPlatform_MemFree(m_pInput);
}

bool PackInflater::Restart()
{
    if (m_bReady)
        inflateEnd(&m_zlib);
    PackZlib_Prepare(m_zlib);
    // Negative window bits select raw deflate: zlib then skips the header and checksum, which this
    // class handles itself.
    m_bReady = m_pInput && inflateInit2(&m_zlib, -MAX_WBITS) == Z_OK;
    m_uConsumed = 0;
    m_uAdler = kPackAdlerStart;
    m_bHeaderRead = false;
    m_bFinished = false;
    m_bFailed = !m_bReady;
    return m_bReady;
}

bool PackInflater::FillInput()
{
    // Added in 64 bits, so a large offset cannot wrap round and pass the length check.
    const uint64_t start = static_cast<uint64_t>(m_uOffset) + m_uConsumed;
    if (start >= m_uPackLength)
        return false;
    const int32_t want = static_cast<int32_t>(std::min<uint64_t>(kInputSize, m_uPackLength - start));
    // Seeks before each read, so others may move the shared pack stream between refills.
    if (m_pPack->Seek(static_cast<int32_t>(start), lSeek_Begin) != static_cast<int32_t>(start))
        return false;
    const int32_t got = m_pPack->Read(m_pInput, want);
    if (got <= 0)
        return false;
    m_uConsumed += static_cast<uint32_t>(got);
    m_zlib.next_in = m_pInput;
    m_zlib.avail_in = static_cast<uInt>(got);
    return true;
}

// Refills between bytes, so a header or trailer split across two buffers is read correctly.
bool PackInflater::TakeInput(uint8_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        if (m_zlib.avail_in == 0 && !FillInput())
            return false;
        out[i] = *m_zlib.next_in++;
        --m_zlib.avail_in;
    }
    return true;
}

bool PackInflater::ReadHeader()
{
    // RFC 1950: method 8 (deflate) with a window of at most 32 KiB, the check bits right, and no
    // preset dictionary, which a pack entry could not name.
    uint8_t h[2];
    if (!TakeInput(h, 2))
        return false;
    // For example 0x78 0x9C: method 8, window 7, and 120 * 256 + 156 = 30876 is 31 * 996.
    return (h[0] & 0x0F) == 8 && (h[0] >> 4) <= 7 && (h[0] * 256 + h[1]) % 31 == 0 && (h[1] & 0x20) == 0;
}

bool PackInflater::ChecksumMatches()
{
    uint8_t t[4];
    // The trailer stores its highest byte first.
    return TakeInput(t, 4) && (uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3]) == m_uAdler;
}

int32_t PackInflater::Inflate(uint8_t* out, int32_t n)
{
    if (n <= 0 || m_bFinished || m_bFailed)
        return 0;
    if (!m_bHeaderRead) {
        m_bHeaderRead = true;
        if (!ReadHeader()) {
            m_bFailed = true;
            return 0;
        }
    }
    m_zlib.next_out = out;
    m_zlib.avail_out = static_cast<uInt>(n);
    bool ended = false;
    while (m_zlib.avail_out > 0) {
        if (m_zlib.avail_in == 0 && !FillInput()) {
            m_bFailed = true; // the pack ends inside the zlib stream
            break;
        }
        const int result = inflate(&m_zlib, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (result != Z_OK) {
            m_bFailed = true;
            break;
        }
    }
    // Bytes produced before a failure are still returned, so a short count alone does not tell the
    // end from damage.
    const int32_t produced = n - static_cast<int32_t>(m_zlib.avail_out);
    m_uAdler = PackAdler32(m_uAdler, out, static_cast<size_t>(produced));
    if (ended) {
        // The sum must include this call's output before it is compared.
        m_bFinished = ChecksumMatches();
        m_bFailed = !m_bFinished;
    }
    return produced;
}

} // namespace Kelvane_lib
