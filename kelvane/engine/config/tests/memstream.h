// A seekable stream over bytes in memory, for feeding readers and catching what writers produce.
#pragma once

#include "kelvane/platform/liostream.h"

#include <algorithm>
#include <cstring>
#include <string>

class MemoryStream : public Kelvane_lib::lIOStreamSeekable {
public:
    explicit MemoryStream(std::string bytes = {}) : m_bytes(std::move(bytes)) {}

    bool CanRead() override { return true; }
    bool CanWrite() override { return true; }
    int32_t Read(void* buffer, int32_t count) override
    {
        // Clamps the request to what is left: 0 at the end of the bytes, and also 0 for a negative
        // count.
        const int32_t n = std::max<int32_t>(0, std::min<int32_t>(count, Size() - m_pos));
        std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (count <= 0)
            return 0;
        // Overwrites from the current position and grows the string where the data runs past its
        // end: writing "xy" at position 3 of "abcd" gives "abcxy".
        m_bytes.replace(static_cast<size_t>(m_pos), static_cast<size_t>(count), static_cast<const char*>(buffer),
                        static_cast<size_t>(count));
        m_pos += count;
        return count;
    }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        const int32_t base = origin == Kelvane_lib::lSeek_Begin ? 0 : origin == Kelvane_lib::lSeek_Current ? m_pos : Size();
        // Keeps the position between 0 and the size; seeking to 9 in five bytes lands on 5. Read
        // and Write rely on this, since replace throws when its start lies beyond the end.
        m_pos = std::clamp(base + offset, 0, Size());
        return m_pos;
    }
    int32_t Tell() override { return m_pos; }
    int32_t GetLength() override { return Size(); }

    const std::string& Bytes() const { return m_bytes; }

private:
    int32_t Size() const { return static_cast<int32_t>(m_bytes.size()); }

    std::string m_bytes;
    int32_t m_pos = 0;
};
