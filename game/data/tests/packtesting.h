// Packs built in memory for the tests, and readers of what comes out of them.
#pragma once

#include "memory_stream.h"
#include "data/packformat.h"
#include "data/packwriter.h"

#include "kelvane/platform/liostream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Kelvane_lib::test::MemoryStream;

struct PackItem {
    std::string name;
    std::string data;
    uint32_t method;
};

inline std::string BuildPack(const std::vector<PackItem>& items)
{
    Kelvane_lib::PackWriter writer;
    for (const PackItem& item : items)
        writer.Add(item.name.c_str(), item.data.data(), static_cast<uint32_t>(item.data.size()), item.method);
    MemoryStream out;
    writer.Write(&out);
    return out.Text();
}

// Bytes that compress well but not trivially, so deflated entries span several buffers.
inline std::string Pattern(size_t size, uint32_t seed = 1)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>('a' + (seed >> 16) % 7);
    }
    return s;
}

inline uint32_t GetU32(const std::string& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline void PutU32(std::string& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// Where the i-th directory record of a pack starts.
inline size_t EntryAt(const std::string& pack, int i)
{
    return GetU32(pack, pack.size() - 12) + static_cast<size_t>(i) * sizeof(fileEntry);
}

// Everything left in the stream, read in pieces of `chunk` bytes.
inline std::string ReadRest(Kelvane_lib::lIOStream* stream, int32_t chunk = 4096)
{
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
        const int32_t n = stream->Read(buffer.data(), chunk);
        if (n <= 0)
            return out;
        out.append(buffer.data(), static_cast<size_t>(n));
    }
}
