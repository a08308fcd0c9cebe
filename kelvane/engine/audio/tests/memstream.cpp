/*
 * Reads and seeks share one position, kept between 0 and the length, so a copy stays inside the
 * bytes.
 */
#include "memstream.h"

#include <algorithm>
#include <cstring>

int32_t MemoryStream::Read(void* buffer, int32_t count)
{
    ++m_reads;
    if (!buffer || count <= 0)
        return 0;
    const int32_t n = std::min<int32_t>(count, GetLength() - m_position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
    m_position += n;
    return n;
}

int32_t MemoryStream::Seek(int32_t offset, int32_t origin)
{
    int64_t base;
    switch (origin) {
    case Kelvane_lib::lSeek_Begin: base = 0; break;
    case Kelvane_lib::lSeek_Current: base = m_position; break;
    case Kelvane_lib::lSeek_End: base = GetLength(); break;
    default: return 0;
    }
    // The sum is 64-bit, so a large offset clamps instead of overflowing: with 64 bytes, -100 from
    // the end gives 0.
    m_position = int32_t(std::clamp<int64_t>(base + offset, 0, GetLength()));
    return m_position;
}
