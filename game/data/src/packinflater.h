// Inflates one deflated pack entry. It reads the compressed bytes at its own offsets in the pack, so
// entries of one pack can be read interleaved, and it never reads past the end of the pack. zlib
// inflates the deflate data; the zlib stream's header and checksum are checked here.
#pragma once

#include "packzlib.h"

#include <cstdint>

namespace Kelvane_lib {

class lIOStreamSeekable;

class PackInflater {
public:
    static constexpr int32_t kInputSize = 16384;

    // The entry's zlib stream starts at `offset`; `packLength` bounds what is read.
    PackInflater(lIOStreamSeekable* pack, uint32_t offset, uint32_t packLength);
    ~PackInflater();
    PackInflater(const PackInflater&) = delete;
    PackInflater& operator=(const PackInflater&) = delete;

    // Back to the entry's first byte; false when zlib cannot be set up.
    bool Restart();
    // Up to n bytes; fewer only at the end of the zlib stream or when the data is bad.
    int32_t Inflate(uint8_t* out, int32_t n);
    // The zlib stream ended and its checksum matched.
    bool Finished() const { return m_bFinished; }
    bool Failed() const { return m_bFailed; }

private:
    bool FillInput();
    // count bytes of the zlib stream that are not deflate data (its header, its checksum).
    bool TakeInput(uint8_t* out, int count);
    bool ReadHeader();
    // At the end of the deflate data: the checksum that follows it matches what was inflated.
    bool ChecksumMatches();

    lIOStreamSeekable* m_pPack;
    uint32_t m_uOffset;
    uint32_t m_uPackLength;
    uint32_t m_uConsumed = 0; // compressed bytes taken from the pack so far
    uint8_t* m_pInput;
    z_stream m_zlib;
    uint32_t m_uAdler = 0; // of what was inflated so far
    bool m_bReady = false;
    bool m_bHeaderRead = false;
    bool m_bFinished = false;
    bool m_bFailed = false;
};

} // namespace Kelvane_lib
