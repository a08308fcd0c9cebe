/*
 * Mounts packs and opens their entries by name. Mounting reads the trailer at the end of a stream,
 * then the directory it points to, and keeps that directory with a shared hold on the stream.
 * Opening searches the directories and returns a stream over one entry, which its pack also lists.
 * That list ties the two lifetimes together: a closing entry stream takes itself off it, and
 * clearing the reader first cuts the listed streams loose.
 */
#include "data/packreader.h"

#include "packstreams.h"

#include "kelvane/platform/lfile.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/llog.h"

#include <cstring>

using namespace Kelvane_lib;

namespace Kelvane_lib {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ReadU32(lIOStreamSeekable* stream, int32_t at, uint32_t& value)
{
    return stream->Seek(at, lSeek_Begin) == at && stream->Read(&value, 4) == 4;
}

} // namespace

// Ignores ASCII case and needs both names to end together: "car" against an entry "cart" stops at
// i = 3, finds 't' there and fails. An entry name without a terminator in its kPackNameSize bytes
// matches nothing.
bool PackEntryNameIs(const fileEntry& entry, const char* name)
{
    int i = 0;
    for (; i < kPackNameSize && name[i]; ++i)
        if (LowerAscii(entry.name[i]) != LowerAscii(name[i]))
            return false;
    return i < kPackNameSize && entry.name[i] == '\0';
}

} // namespace Kelvane_lib

void PackReader::pack::Clear()
{
    // Detached before the list is dropped, so a stream deleted later does not call back into a
    // reader that may be gone.
    for (PackEntryStream* stream : m_openStreams)
        stream->DetachReader();
    m_openStreams.Clear();
    m_directory.Clear();
    m_pStream = lSharedPtr<lIOStreamSeekable>();
}

PackReader::~PackReader() { Clear(); }

void PackReader::Clear()
{
    for (pack& p : m_packs)
        p.Clear();
    m_packs.Clear();
}

bool PackReader::LoadFile(const char* path)
{
    lIOStreamSeekable* stream = nullptr;
    if (lPlatformFileHandle* handle = lPlatform_FileOpen(path, lFileAccess_Read, lFileDisposition_Auto))
        stream = new lAutoFileIOStream(handle);
    if (!stream) {
        lPrintf("Unable to load %s\n", path);
        return false;
    }
    lPrintf("Loaded pack file %s\n", path);
    if (Mount(stream, path))
        return true;
    delete stream;
    return false;
}

bool PackReader::LoadStream(lIOStreamSeekable* stream) { return Mount(stream, "stream"); }

// Takes ownership of the stream only on success; after a false return it still belongs to the
// caller, which is why LoadFile deletes it.
bool PackReader::Mount(lIOStreamSeekable* stream, const char* what)
{
    if (!stream) {
        lPrintf("Unable to load stream\n");
        return false;
    }
    lPrintf("Loaded stream\n");

    const int32_t length = stream->GetLength();
    uint32_t directoryOffset = 0, count = 0, reserved = 0;
    if (length < static_cast<int32_t>(kPackTrailerSize) || !ReadU32(stream, length - 4, reserved) ||
        !ReadU32(stream, length - 12, directoryOffset) || !ReadU32(stream, length - 8, count)) {
        lPrintf("PackReader: %s refused: no pack trailer in its %d bytes\n", what, length);
        return false;
    }
    // Summed in 64 bits, since a large count could wrap 32 bits and pass the check. With 340-byte
    // records and a 12-byte trailer, two entries at 308 end at 988 and just fit a stream of 1000
    // bytes.
    const uint64_t directoryEnd = static_cast<uint64_t>(directoryOffset) + static_cast<uint64_t>(count) * sizeof(fileEntry);
    if (directoryEnd > static_cast<uint64_t>(length) - kPackTrailerSize) {
        lPrintf("PackReader: %s refused: its directory of %u entries at %u lies outside its %d bytes\n", what, count,
                directoryOffset, length);
        return false;
    }

    // The directory fits in the stream, so count is at most length / 340.
    const int n = static_cast<int>(count);
    const int32_t bytes = n * static_cast<int32_t>(sizeof(fileEntry));
    const int index = m_packs.AddDefault();
    if (index < 0)
        return false;
    pack& p = m_packs[index];
    // The new directory is empty, so its first added record has to land at index 0; any other
    // result means the records were not added.
    if ((n > 0 && p.m_directory.AddDefault(n) != 0) ||
        stream->Seek(static_cast<int32_t>(directoryOffset), lSeek_Begin) != static_cast<int32_t>(directoryOffset) ||
        (n > 0 && stream->Read(p.m_directory.Data(), bytes) != bytes)) {
        lPrintf("PackReader: %s refused: its directory cannot be read\n", what);
        // The pack does not hold the stream yet, so removing it leaves the stream to the caller.
        m_packs.Remove(index);
        return false;
    }
    lPrintf("Pack stream loaded, %d file entries\n", n);
    p.m_uLength = static_cast<uint32_t>(length);
    p.m_pStream = lSharedPtr<lIOStreamSeekable>(stream);
    return true;
}

lIOStreamSeekable* PackReader::Open(const char* name)
{
    if (!name)
        return nullptr;
    // The first match in mount order decides. If that entry cannot be opened the result is null,
    // and later packs are not tried.
    for (pack& p : m_packs)
        for (const fileEntry& entry : p.m_directory)
            if (PackEntryNameIs(entry, name))
                return OpenEntry(p, entry);
    return nullptr;
}

lIOStreamSeekable* PackReader::OpenEntry(pack& p, const fileEntry& entry)
{
    PackEntryStream* stream = nullptr;
    if (entry.method == kPackMethod_Stored) {
        if (static_cast<uint64_t>(entry.offset) + entry.size > p.m_uLength) {
            lPrintfChannel("FILE", "PackReader::Open: %s lies outside its pack\n", entry.name);
            return nullptr;
        }
        stream = new PackFileStream(this, entry, p.m_pStream);
    } else if (entry.method == kPackMethod_Deflated) {
        // Only the start is checked against the pack here; the inflater gets the pack's length as
        // its bound, and the inflated size is checked as the entry is read.
        if (entry.offset >= p.m_uLength ||
            !(stream = PackZipStream::Create(this, entry, p.m_pStream, p.m_uLength))) {
            lPrintfChannel("FILE", "PackReader::Open: %s does not inflate to its %u bytes\n", entry.name, entry.size);
            return nullptr;
        }
    } else {
        return nullptr;
    }
    if (p.m_openStreams.Append(stream) < 0) {
        // The stream is on no list, so its destructor must not report to the reader.
        stream->DetachReader();
        delete stream;
        return nullptr;
    }
    return stream;
}

void PackReader::StreamClosed(PackEntryStream* stream)
{
    // The stream does not say which pack it came from, so every list may be searched; it is listed
    // once, so the first hit ends the search.
    for (pack& p : m_packs) {
        for (int i = 0; i < p.m_openStreams.Size(); ++i) {
            if (p.m_openStreams[i] == stream) {
                p.m_openStreams.Remove(i);
                return;
            }
        }
    }
}
