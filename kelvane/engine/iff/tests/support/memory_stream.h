// A seekable stream over bytes in memory, for tests and fuzz targets. It can refuse reading or
// writing, cap how much it accepts (to provoke short writes) and hand out reads in small pieces.
#pragma once

#include "kelvane/platform/liostream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Kelvane_lib::test {

class MemoryStream : public lIOStreamSeekable {
public:
    MemoryStream() = default;
    MemoryStream(const void* data, size_t size)
        : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
    {
    }
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    explicit MemoryStream(const std::string& bytes) : m_bytes(bytes.begin(), bytes.end()) {}

    bool CanRead() override { return m_bCanRead; }
    bool CanWrite() override { return m_bCanWrite; }

    int32_t Read(void* buffer, int32_t count) override
    {
        if (!m_bCanRead || count <= 0)
            return 0;
        int32_t n = std::min<int32_t>(count, int32_t(m_bytes.size()) - m_iPosition);
        n = std::min(n, m_iReadPiece);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, m_bytes.data() + m_iPosition, size_t(n));
        m_iPosition += n;
        ++m_iReads;
        return n;
    }

    int32_t Write(const void* buffer, int32_t count) override
    {
        if (!m_bCanWrite || count <= 0)
            return 0;
        const int32_t n = std::min(count, m_iWriteLimit - m_iPosition);
        if (n <= 0)
            return 0;
        if (size_t(m_iPosition + n) > m_bytes.size())
            m_bytes.resize(size_t(m_iPosition + n));
        std::memcpy(m_bytes.data() + m_iPosition, buffer, size_t(n));
        m_iPosition += n;
        return n;
    }

    int32_t Seek(int32_t offset, int32_t origin) override
    {
        const int64_t base = origin == lSeek_Begin ? 0 : origin == lSeek_Current ? m_iPosition : int64_t(m_bytes.size());
        m_iPosition = int32_t(std::clamp<int64_t>(base + offset, 0, int64_t(m_bytes.size())));
        return m_iPosition;
    }
    int32_t Tell() override { return m_iPosition; }
    int32_t GetLength() override { return int32_t(m_bytes.size()); }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

    bool m_bCanRead = true;
    bool m_bCanWrite = true;
    int32_t m_iWriteLimit = INT32_MAX; // writes stop at this position
    int32_t m_iReadPiece = INT32_MAX;  // the most one read hands out
    int32_t m_iReads = 0;

private:
    std::vector<uint8_t> m_bytes;
    int32_t m_iPosition = 0;
};

// The same bytes without seeking, as a pipe would give them.
class MemoryPipe : public lIOStream {
public:
    explicit MemoryPipe(MemoryStream& stream) : m_stream(stream) {}
    bool CanRead() override { return m_stream.CanRead(); }
    bool CanWrite() override { return m_stream.CanWrite(); }
    int32_t Read(void* buffer, int32_t count) override { return m_stream.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override { return m_stream.Write(buffer, count); }

private:
    MemoryStream& m_stream;
};

} // namespace Kelvane_lib::test
