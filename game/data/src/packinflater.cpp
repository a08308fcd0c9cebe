#include "packinflater.h"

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
    m_bReady = m_pInput && inflateInit(&m_zlib) == Z_OK;
    m_uConsumed = 0;
    m_bFinished = false;
    m_bFailed = !m_bReady;
    return m_bReady;
}

bool PackInflater::FillInput()
{
    const uint64_t start = static_cast<uint64_t>(m_uOffset) + m_uConsumed;
    if (start >= m_uPackLength)
        return false;
    const int32_t want = static_cast<int32_t>(std::min<uint64_t>(kInputSize, m_uPackLength - start));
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

int32_t PackInflater::Inflate(uint8_t* out, int32_t n)
{
    if (n <= 0 || m_bFinished || m_bFailed)
        return 0;
    m_zlib.next_out = out;
    m_zlib.avail_out = static_cast<uInt>(n);
    while (m_zlib.avail_out > 0) {
        if (m_zlib.avail_in == 0 && !FillInput()) {
            m_bFailed = true; // the pack ends inside the zlib stream
            break;
        }
        const int result = inflate(&m_zlib, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_bFinished = true;
            break;
        }
        if (result != Z_OK) {
            m_bFailed = true;
            break;
        }
    }
    return n - static_cast<int32_t>(m_zlib.avail_out);
}

} // namespace Kelvane_lib
