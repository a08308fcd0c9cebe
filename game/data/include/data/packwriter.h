// Builds pack files in the format the pack reader mounts: the entries' data in the order they were
// added, then the directory, then the trailer; reserved fields are 0.
#pragma once

#include "data/packformat.h"

#include "kelvane/containers/larray.h"

#include <cstdint>

namespace Kelvane_lib {

class lIOStream;

class PackWriter {
public:
    PackWriter() = default;
    ~PackWriter();
    PackWriter(const PackWriter&) = delete;
    PackWriter& operator=(const PackWriter&) = delete;

    // False for a name the reader could never find: empty, too long, not relative to the data root,
    // with '\' or already in the pack (case ignored); and when deflating fails.
    bool Add(const char* name, const void* data, uint32_t size, uint32_t method);
    // False when the stream took fewer bytes than it was given.
    bool Write(lIOStream* stream) const;
    bool WriteFile(const char* path) const;

    int GetEntryCount() const { return m_entries.Size(); }

private:
    struct Entry {
        fileEntry m_record;
        uint8_t* m_pData; // the bytes as stored
        uint32_t m_uStoredSize;
    };

    lArray<Entry> m_entries;
};

} // namespace Kelvane_lib
