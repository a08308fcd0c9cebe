/*
 * Builds a pack in memory and writes it out in the layout the reader mounts. Adding an entry
 * checks its name and keeps a stored or deflated copy of its data, so the caller's buffer is not
 * needed afterwards. Writing puts the data blocks first, back to back, then the directory, then a
 * trailer that says where the directory starts. Offsets are worked out only then, so entries can
 * be added until the pack is written.
 */
#include "data/packwriter.h"

#include "packzlib.h"
#include "data/packreader.h"

#include "kelvane/platform/lfile.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/platform/lmemory.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// zlib format with its header and checksum, as the reader inflates it. Null on failure.
uint8_t* Deflate(const void* data, uint32_t size, uint32_t& storedSize)
{
    z_stream zlib;
    PackZlib_Prepare(zlib);
    if (deflateInit(&zlib, Z_BEST_COMPRESSION) != Z_OK)
        return nullptr;
    // The bound covers the worst case, so a single deflate call with Z_FINISH can complete the
    // stream; any result but Z_STREAM_END counts as failure.
    const uLong bound = deflateBound(&zlib, size);
    uint8_t* out = static_cast<uint8_t*>(lPlatform_MemAlloc(bound));
    zlib.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zlib.avail_in = size;
    zlib.next_out = out;
    zlib.avail_out = static_cast<uInt>(bound);
    const bool ok = out && deflate(&zlib, Z_FINISH) == Z_STREAM_END;
    storedSize = static_cast<uint32_t>(zlib.total_out);
    deflateEnd(&zlib);
    if (!ok) {
        lPlatform_MemFree(out);
        return nullptr;
    }
    return out;
}

bool WriteAll(lIOStream* stream, const void* data, uint32_t size)
{
    return size == 0 || stream->Write(data, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
}

} // namespace

PackWriter::~PackWriter()
{
    for (Entry& entry : m_entries)
        lPlatform_MemFree(entry.m_pData);
}

bool PackWriter::Add(const char* name, const void* data, uint32_t size, uint32_t method)
{
    const size_t length = name ? std::strlen(name) : 0;
    // The length must stay below kPackNameSize to leave room for the terminator, which comes from
    // zeroing the record below.
    if (length == 0 || length >= static_cast<size_t>(kPackNameSize) || std::strchr(name, '\\') ||
        !lPlatform_IsContainedName(name) || size > static_cast<uint32_t>(INT32_MAX) ||
        (method != kPackMethod_Stored && method != kPackMethod_Deflated))
        return false;
    // Compared as the reader compares, without case: after "car.dat", "CAR.DAT" is refused,
    // because a lookup would only ever find the first.
    for (const Entry& entry : m_entries)
        if (PackEntryNameIs(entry.m_record, name))
            return false;

    Entry entry;
    std::memset(&entry.m_record, 0, sizeof entry.m_record);
    std::memcpy(entry.m_record.name, name, length);
    entry.m_record.size = size;
    entry.m_record.method = method;
    if (method == kPackMethod_Deflated) {
        entry.m_pData = Deflate(data, size, entry.m_uStoredSize);
    } else {
        entry.m_uStoredSize = size;
        // An empty entry still gets one byte, since a null pointer means failure below. Its stored
        // size stays 0, so that byte is not written.
        entry.m_pData = static_cast<uint8_t*>(lPlatform_MemAlloc(size ? size : 1));
        if (entry.m_pData && size)
            std::memcpy(entry.m_pData, data, size);
    }
    // Once appended, the buffer belongs to the list and is freed by the destructor; until then it
    // has to be freed here.
    if (!entry.m_pData || m_entries.Append(entry) < 0) {
        lPlatform_MemFree(entry.m_pData);
        return false;
    }
    return true;
}

// Offsets count from the first byte written, while the reader counts from the start of its stream,
// so the target should be at position 0.
bool PackWriter::Write(lIOStream* stream) const
{
    // Offsets are u32: refuse a pack that would not fit.
    uint64_t offset = 0;
    lArray<fileEntry> directory;
    for (const Entry& entry : m_entries) {
        fileEntry record = entry.m_record;
        // The cast can cut an offset only when the total is past the limit too, and then nothing
        // is written.
        record.offset = static_cast<uint32_t>(offset);
        directory.Append(record);
        offset += entry.m_uStoredSize;
    }
    const uint64_t total = offset + static_cast<uint64_t>(directory.Size()) * sizeof(fileEntry) + kPackTrailerSize;
    if (!stream || total > static_cast<uint64_t>(INT32_MAX))
        return false;

    for (const Entry& entry : m_entries)
        if (!WriteAll(stream, entry.m_pData, entry.m_uStoredSize))
            return false;
    // After the loop, offset is where the directory starts. With 340-byte records, blocks of 100
    // and 60 bytes lie at 0 and 100, the directory at 160 and the trailer at 840, 852 bytes in
    // all.
    const uint32_t trailer[3] = {static_cast<uint32_t>(offset), static_cast<uint32_t>(directory.Size()), 0};
    return WriteAll(stream, directory.Data(), static_cast<uint32_t>(directory.Size() * sizeof(fileEntry))) &&
           WriteAll(stream, trailer, sizeof trailer);
}

bool PackWriter::WriteFile(const char* path) const
{
    lPlatformFileHandle* handle = lPlatform_FileOpen(path, lFileAccess_Write, lFileDisposition_CreateAlways);
    if (!handle)
        return false;
    lAutoFileIOStream stream(handle);
    // The flush comes after the last write and counts towards the result, so data that cannot be
    // flushed is reported as a failure.
    return Write(&stream) && lPlatform_FileFlush(handle);
}

} // namespace Kelvane_lib
