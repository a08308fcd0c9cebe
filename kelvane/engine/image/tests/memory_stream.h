// A seekable stream over bytes in memory, for codec tests and fuzz targets. Writes past `writeLimit`
// are cut short, to stand in for a full disk.
#pragma once

#include "kelvane/platform/liostream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Kelvane_lib {

// Keeps one byte vector and one cursor that reading, writing and seeking share, so reading back
// what was just written needs a rewind first. Built empty, it accepts writes and grows; built from
// bytes, it owns them and refuses writes. The cursor stays between 0 and the stored size, so a
// write can never leave a gap.
class MemoryStream final : public lIOStreamSeekable {
public:
    MemoryStream() = default;
    MemoryStream(const uint8_t* data, size_t size) : m_bytes(data, data + size), m_bWritable(false) {}
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)), m_bWritable(false) {}

    bool CanRead() override { return true; }
    bool CanWrite() override { return m_bWritable; }
    int32_t Read(void* buffer, int32_t count) override
    {
        if (count <= 0 || m_uPos >= m_bytes.size())
            return 0;
        const size_t n = std::min<size_t>(static_cast<size_t>(count), m_bytes.size() - m_uPos);
        std::memcpy(buffer, m_bytes.data() + m_uPos, n);
        m_uPos += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (!m_bWritable || count <= 0)
            return 0;
        size_t n = static_cast<size_t>(count);
        // With a limit of 10 and the cursor at 8, a 4-byte write stores 2 bytes and returns 2;
        // from 10 onwards it returns 0.
        if (m_uPos + n > writeLimit)
            n = m_uPos < writeLimit ? writeLimit - m_uPos : 0;
        if (n == 0)
            return 0;
        // Grows only when the write runs past the end, so overwriting earlier bytes keeps the
        // tail.
        if (m_uPos + n > m_bytes.size())
            m_bytes.resize(m_uPos + n);
        std::memcpy(m_bytes.data() + m_uPos, buffer, n);
        m_uPos += n;
        return static_cast<int32_t>(n);
    }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        const int64_t base = origin == lSeek_Begin ? 0 : origin == lSeek_Current ? static_cast<int64_t>(m_uPos)
                                                                                 : static_cast<int64_t>(m_bytes.size());
        int64_t to = base + offset;
        // Out-of-range targets are clamped, not refused: in a 3-byte stream, -5 from the end lands
        // on 0 and +5 on 3.
        to = to < 0 ? 0 : (to > static_cast<int64_t>(m_bytes.size()) ? static_cast<int64_t>(m_bytes.size()) : to);
        m_uPos = static_cast<size_t>(to);
        return static_cast<int32_t>(m_uPos);
    }
    int32_t Tell() override { return static_cast<int32_t>(m_uPos); }
    int32_t GetLength() override { return static_cast<int32_t>(m_bytes.size()); }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    void Rewind() { m_uPos = 0; }

    size_t writeLimit = SIZE_MAX;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_uPos = 0;
    bool m_bWritable = true;
};

} // namespace Kelvane_lib
