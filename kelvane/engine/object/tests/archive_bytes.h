// Builds archive bytes by hand, so the archive is checked against the format and not against itself.
#pragma once

#include "kelvane/object/lobject.h"
#include "memory_stream.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Kelvane_lib::test {

struct ArchiveBytes {
    std::vector<uint8_t> bytes;

    ArchiveBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    ArchiveBytes& F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    ArchiveBytes& Id(const lCLSID& id)
    {
        uint8_t b[16];
        id.ToBytes(b);
        bytes.insert(bytes.end(), b, b + 16);
        return *this;
    }
    ArchiveBytes& Str(const std::string& s)
    {
        U32(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ArchiveBytes& Header() { return U32(0x4352414C).U32(0); }
    // The class record of cls with its own chain.
    ArchiveBytes& Record(lClass* cls)
    {
        U32(uint32_t(cls->GetVersion())).Id(*cls->GetCLSID());
        uint32_t n = 0;
        for (lClass* c = cls; c; c = c->GetParent())
            ++n;
        U32(n);
        for (lClass* c = cls; c; c = c->GetParent())
            U32(uint32_t(c->GetVersion())).Id(*c->GetCLSID());
        return *this;
    }
    // A class record with the versions given: the record's own, then one per chain entry.
    ArchiveBytes& Record(lClass* cls, uint32_t version, std::initializer_list<std::pair<uint32_t, lClass*>> chain)
    {
        U32(version).Id(*cls->GetCLSID()).U32(uint32_t(chain.size()));
        for (const auto& [v, c] : chain)
            U32(v).Id(*c->GetCLSID());
        return *this;
    }
    ArchiveBytes& Null() { return Record(lObject::GetStaticClass()).U32(0); }
    ArchiveBytes& Ref(lClass* cls, uint32_t index) { return Record(cls).U32(1).U32(index); }
    ArchiveBytes& New(lClass* cls) { return Record(cls).U32(2); }
    ArchiveBytes& Append(const ArchiveBytes& other)
    {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
};

} // namespace Kelvane_lib::test
