// Streams over one pack entry: stored entries read straight from the pack, deflated entries inflate
// once, into the caller's buffer or, for small reads, a 16 KiB buffer of their own. Both are read-only
// and report the entry's size as their length.
#pragma once

#include "packinflater.h"
#include "data/packformat.h"

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/platform/liostream.h"

class PackReader;

namespace Kelvane_lib {

class PackEntryStream : public lIOStreamSeekable {
public:
    PackEntryStream(PackReader* reader, const fileEntry& entry, const lSharedPtr<lIOStreamSeekable>& pack);
    // Leaves its reader's list of open streams.
    ~PackEntryStream() override;

    bool CanRead() override { return true; }
    bool CanWrite() override { return false; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Tell() override { return static_cast<int32_t>(m_uPosition); }
    int32_t GetLength() override { return static_cast<int32_t>(m_entry.size); }

    const fileEntry& GetEntry() const { return m_entry; }
    // The reader dropped the pack; the stream goes on reading its own share of it.
    void DetachReader() { m_pReader = nullptr; }

protected:
    // Where a seek would go; unknown origins stay put.
    int64_t SeekTarget(int32_t offset, int32_t origin) const;

    uint32_t m_uPosition = 0;
    fileEntry m_entry;
    PackReader* m_pReader;
    lSharedPtr<lIOStreamSeekable> m_pPack;
};

class PackFileStream final : public PackEntryStream {
public:
    using PackEntryStream::PackEntryStream;
    int32_t Read(void* buffer, int32_t count) override;
    // Any position is accepted; reads at or past the end give 0.
    int32_t Seek(int32_t offset, int32_t origin) override;
};

class PackZipStream final : public PackEntryStream {
public:
    static constexpr int32_t kBufferSize = 16384;

    // Null when the entry cannot be inflated at all (a size past 2 GiB, no memory, or an empty entry
    // whose data is bad). Otherwise the data is checked as it is read: the read that reaches a fault,
    // or the entry's end without its zlib stream ending there with a good checksum, fails.
    static PackZipStream* Create(PackReader* reader, const fileEntry& entry,
                                 const lSharedPtr<lIOStreamSeekable>& pack, uint32_t packLength);
    ~PackZipStream() override;

    // Inflates straight into the caller's buffer when the rest of the request fills the output buffer;
    // small reads go through it. A failed read returns 0, and so does every later one.
    int32_t Read(void* buffer, int32_t count) override;
    // Within 0 to the size. Backward seeks inflate again from the start.
    int32_t Seek(int32_t offset, int32_t origin) override;

private:
    PackZipStream(PackReader* reader, const fileEntry& entry, const lSharedPtr<lIOStreamSeekable>& pack,
                  uint32_t packLength);
    void Rewind();
    bool Refill();
    // n more bytes into out, or skipped when out is null; false when the data proves bad on the way.
    bool Deliver(uint8_t* out, int32_t n);
    // At the entry's end: the zlib stream ends here too, its checksum good.
    bool EndsHere();
    bool Fail();

    PackInflater m_inflater;
    int32_t m_nBufferSize;
    uint8_t* m_pBuffer = nullptr; // made on the first small read or skip
    int32_t m_nFill = 0;
    int32_t m_nReadIndex = 0;
    bool m_bBad = false;
};

} // namespace Kelvane_lib
