// A read-only seekable stream over bytes held in memory, with the clamping seek of mapped files.
#pragma once

#include "kelvane/platform/liostream.h"

#include <cstdint>
#include <string>
#include <vector>

// Serves reads from its own copy of the bytes, or from a vector moved in, so the source may go
// away while the stream is in use. Read, Seek and Tell share one position that starts at 0.
class MemoryStream : public Kelvane_lib::lIOStreamSeekable {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    explicit MemoryStream(const std::string& bytes) : m_bytes(bytes.begin(), bytes.end()) {}
    MemoryStream(const uint8_t* data, size_t size) : m_bytes(data, data + size) {}

    bool CanRead() override { return true; }
    bool CanWrite() override { return false; }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return m_position; }
    int32_t GetLength() override { return int32_t(m_bytes.size()); }

    int Reads() const { return m_reads; }

private:
    std::vector<uint8_t> m_bytes;
    int32_t m_position = 0;
    // Counts calls to Read, including those that return 0 for a null buffer or at the end.
    int m_reads = 0;
};
