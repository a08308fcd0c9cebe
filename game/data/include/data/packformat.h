// The pack file "datapc.pak": entry data, then a directory of fixed 340-byte records, then a 12-byte
// trailer (directory offset, entry count, reserved) that is how a reader finds the directory. There is
// no magic number. Numbers are u32 little-endian, which is what this host stores.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the pack directory is read as it lies in memory");

struct fileEntry {
    char name[324];    // NUL-terminated within the field, '/' separators, relative to the data root
    uint32_t size;     // of the contents, after inflation for a deflated entry
    uint32_t offset;   // of the entry's data from the start of the pack
    uint32_t reserved;
    uint32_t method;   // kPackMethod_*; other values cannot be opened
};
static_assert(sizeof(fileEntry) == 340);

namespace Kelvane_lib {

enum : uint32_t {
    kPackMethod_Stored = 0,
    kPackMethod_Deflated = 1, // a zlib stream (RFC 1950, header and checksum included)
};

constexpr uint32_t kPackTrailerSize = 12;
constexpr int kPackNameSize = static_cast<int>(sizeof(fileEntry::name));

} // namespace Kelvane_lib
