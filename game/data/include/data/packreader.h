// The pack reader: mounts pack files and opens their entries as streams. Entries are found by a
// linear scan, packs in the order they were mounted, names compared without regard to ASCII case.
// Every number of a pack is checked against the pack's length before it is used: a pack with a bad
// trailer or directory is refused, an entry that lies outside its pack cannot be opened.
#pragma once

#include "data/packformat.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"

namespace Kelvane_lib {
class lIOStreamSeekable;
class PackEntryStream;
} // namespace Kelvane_lib

class PackReader {
public:
    struct pack {
        Kelvane_lib::lArray<fileEntry> m_directory;
        // Entry streams open on this pack; they are told when the pack is dropped.
        Kelvane_lib::lArray<Kelvane_lib::PackEntryStream*> m_openStreams;
        // Shared with the entry streams, so they stay readable if they outlive the pack.
        Kelvane_lib::lSharedPtr<Kelvane_lib::lIOStreamSeekable> m_pStream;
        uint32_t m_uLength = 0;

        // Drops the directory and the stream list, and this pack's share of its stream.
        void Clear();
    };

    PackReader() = default;
    ~PackReader();
    PackReader(const PackReader&) = delete;
    PackReader& operator=(const PackReader&) = delete;

    // A platform path (not relative to the data root).
    bool LoadFile(const char* path);
    // On success the reader owns the stream; on failure the caller still does.
    bool LoadStream(Kelvane_lib::lIOStreamSeekable* stream);
    // The name as stored in the directory ('/' separators). A new stream the caller deletes, or null:
    // not found, or the first entry of that name cannot be opened (later packs are not searched).
    Kelvane_lib::lIOStreamSeekable* Open(const char* name);
    void Clear();

    int GetPackCount() const { return m_packs.Size(); }
    const pack& GetPack(int i) const { return m_packs[i]; }

    // From an entry stream's destructor.
    void StreamClosed(Kelvane_lib::PackEntryStream* stream);

private:
    // `what` names the pack in the line that says why it is refused.
    bool Mount(Kelvane_lib::lIOStreamSeekable* stream, const char* what);
    Kelvane_lib::lIOStreamSeekable* OpenEntry(pack& p, const fileEntry& entry);

    Kelvane_lib::lArray<pack> m_packs;
};

namespace Kelvane_lib {

// The directory name equals `name` (ASCII case ignored); never reads past the name field.
bool PackEntryNameIs(const fileEntry& entry, const char* name);

} // namespace Kelvane_lib
