// Object archives. Writing is exact; reading checks everything it takes from the file and stops at
// the first thing it cannot trust.
#include "kelvane/object/loldarchive.h"

#include "kelvane/object/lclassids.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// A stream that cannot tell its length is trusted this far for any one count.
constexpr int64_t kUnknownStreamLimit = int64_t(1) << 24;
// One entry of the version chain: a 4-byte version and a 16-byte class id.
constexpr uint32_t kClassEntryBytes = 4 + 16;

// Keeps the caller's class version and chain across a nested object, and counts the nesting.
struct NestedScope {
    NestedScope(int32_t& version, lArray<lOldArchive::ClassVersionInfo>& chain, int32_t& depth)
        : m_version(version), m_chain(chain), m_depth(depth), m_savedVersion(version), m_savedChain(chain)
    {
        ++m_depth;
    }
    // Runs on every way out, exceptions included. Reading or writing a nested object replaces the
    // current version and chain, and the outer Serialize must find its own again when it goes on.
    ~NestedScope()
    {
        m_version = m_savedVersion;
        m_chain = m_savedChain;
        --m_depth;
    }
    int32_t& m_version;
    lArray<lOldArchive::ClassVersionInfo>& m_chain;
    int32_t& m_depth;
    int32_t m_savedVersion;
    lArray<lOldArchive::ClassVersionInfo> m_savedChain;
};

} // namespace

lArchive::~lArchive() = default;

// The header is read or written right here, so a new archive may already have failed. A stream
// that is not seekable leaves m_pSeekable null, and BytesLeft then falls back to a fixed limit.
lOldArchive::lOldArchive(lIOStream* stream, int32_t mode)
    : m_pStream(stream),
      m_iMode(mode),
      m_bUseReferences(true),
      m_uHeader(0),
      m_iCurrentVersion(0),
      m_pSeekable(dynamic_cast<lIOStreamSeekable*>(stream)),
      m_bFailed(false),
      m_iDepth(0)
{
    if (!m_pStream) {
        Fail("lOldArchive: No stream\n");
        return;
    }
    if (IsLoading()) {
        ReadHeader();
    } else {
        WriteU32(kMagic);
        WriteU32(m_uHeader);
    }
}

lOldArchive::~lOldArchive()
{
    // The objects themselves are not deleted: lObject::Load goes on using the root after the
    // archive is gone.
    m_objects.Clear();
    m_versions.Clear();
}

// Failure is permanent, and only the first one prints its reason. Callers that have already
// printed a fuller message pass null.
void lOldArchive::Fail(const char* reason)
{
    if (m_bFailed)
        return;
    m_bFailed = true;
    if (reason)
        lPrintf("%s", reason);
}

int64_t lOldArchive::BytesLeft()
{
    if (!m_pSeekable)
        return kUnknownStreamLimit;
    const int64_t left = int64_t(m_pSeekable->GetLength()) - m_pSeekable->Tell();
    return left > 0 ? left : 0;
}

// Tests a count taken from the file before anything is read or sized by it. When saving there is
// nothing to test, so the answer is yes.
bool lOldArchive::CheckCount(uint32_t count, uint32_t elementSize)
{
    if (!IsLoading())
        return true;
    if (m_bFailed)
        return false;
    // The product needs 64 bits: 214748365 items of 20 bytes are 4294967300 bytes, which would
    // wrap to 4 in 32 bits and pass.
    const uint64_t need = uint64_t(count) * elementSize;
    const int64_t left = BytesLeft();
    if (need > uint64_t(left)) {
        lPrintf("lOldArchive: %u items of %u bytes cannot be in the %lld bytes left\n", count, elementSize,
                static_cast<long long>(left));
        Fail(nullptr);
        return false;
    }
    return true;
}

// All archive data passes through here in both directions. When loading, the whole buffer is
// filled even on failure, with zeros for what could not be read, so callers never see
// uninitialised bytes. An empty request returns 0 without failing the archive.
int32_t lOldArchive::SerializeBytes(void* data, int32_t count)
{
    if (count <= 0 || !data)
        return 0;
    if (IsSaving()) {
        if (m_bFailed)
            return 0;
        const int32_t written = m_pStream->Write(data, count);
        if (written != count)
            Fail("lOldArchive: Error writing to the archive stream\n");
        return written;
    }
    if (m_bFailed) {
        std::memset(data, 0, size_t(count));
        return 0;
    }
    int32_t got = m_pStream->Read(data, count);
    if (got < 0)
        got = 0;
    // If 16 bytes were asked for and 10 came, the last 6 become zero, the archive fails and 10 is
    // returned.
    if (got != count) {
        std::memset(static_cast<uint8_t*>(data) + got, 0, size_t(count - got));
        Fail("lOldArchive: Unexpected end of the archive\n");
    }
    return got;
}

bool lOldArchive::ReadU32(uint32_t& value)
{
    uint8_t bytes[4];
    const bool ok = SerializeBytes(bytes, 4) == 4;
    // Lowest byte first, matching WriteU32: 78 56 34 12 gives 0x12345678. After a failed read the
    // missing bytes count as zero.
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return ok;
}

void lOldArchive::WriteU32(uint32_t value)
{
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    SerializeBytes(bytes, 4);
}

bool lOldArchive::ReadCLSID(lCLSID& clsid)
{
    uint8_t bytes[16];
    const bool ok = SerializeBytes(bytes, 16) == 16;
    clsid = lCLSID::FromBytes(bytes);
    return ok;
}

void lOldArchive::ReadHeader()
{
    uint32_t magic = 0, word = 0;
    if (!ReadU32(magic) || !ReadU32(word))
        return;
    if (magic != kMagic)
        lPrintf("BAD ARCHIVE\n");
    if (word != 0)
        lPrintf("BAD ARCHIVE\n");
    m_uHeader = word;
}

// Answers for the object being serialised at the moment, since the chain is replaced for each
// nested one. A class that is not in the chain gives -1.
int32_t lOldArchive::GetClassVersion(const lClass* cls) const
{
    for (const ClassVersionInfo& entry : m_versions) {
        if (entry.m_pClass == cls)
            return int32_t(entry.m_uVersion);
    }
    return -1;
}

// Writes version, id, chain length and then a version and id for each class from cls up to its
// root. A class with one ancestor takes 4 + 16 + 4 + 2 * 20 = 64 bytes. ReadClassRecord must
// follow the same order.
void lOldArchive::WriteClassRecord(lClass* cls)
{
    uint8_t id[16];
    WriteU32(uint32_t(cls->GetVersion()));
    cls->GetCLSID()->ToBytes(id);
    SerializeBytes(id, 16);
    m_iCurrentVersion = cls->GetVersion();
    m_versions.Reset();
    for (lClass* c = cls; c; c = c->GetParent())
        m_versions.Append(ClassVersionInfo{c, uint32_t(c->GetVersion())});
    WriteU32(uint32_t(m_versions.Size()));
    for (const ClassVersionInfo& entry : m_versions) {
        WriteU32(entry.m_uVersion);
        entry.m_pClass->GetCLSID()->ToBytes(id);
        SerializeBytes(id, 16);
    }
}

// Besides returning the class, this sets the current version and chain to those stored in the
// file, which ReadNewObject and GetClassVersion then use. An unknown class fails the archive,
// because without it the data that follows cannot be interpreted.
lClass* lOldArchive::ReadClassRecord()
{
    uint32_t version = 0;
    lCLSID clsid;
    if (!ReadU32(version) || !ReadCLSID(clsid))
        return nullptr;
    m_iCurrentVersion = int32_t(version);
    lClass* cls = lClass::FindByCLSID(clsid);
    if (!cls) {
        lPrintf("Unknown class in archive, '");
        clsid.Print("'\n");
        lPrintf("UnknownClass\n");
        Fail(nullptr);
        return nullptr;
    }
    m_versions.Reset();
    uint32_t n = 0;
    if (!ReadU32(n) || !CheckCount(n, kClassEntryBytes))
        return nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t entryVersion = 0;
        lCLSID entryId;
        if (!ReadU32(entryVersion) || !ReadCLSID(entryId))
            return nullptr;
        // An unknown ancestor is only reported and left out. Its 20 bytes have been consumed by
        // now, so the next entry still starts in the right place.
        if (lClass* entry = lClass::FindByCLSID(entryId)) {
            m_versions.Append(ClassVersionInfo{entry, entryVersion});
        } else {
            lPrintf("Unknown class in archive version stack, '");
            entryId.Print("'\n");
        }
    }
    return cls;
}

lObject* lOldArchive::SerializeObject(lObject* object) { return TransferObject(object, Slot::Any, nullptr); }

lObject* lOldArchive::SerializeOwnedObject(lObject* object, const lClass* expected)
{
    return TransferObject(object, Slot::Owned, expected);
}

lObject* lOldArchive::SerializeReference(lObject* object, const lClass* expected)
{
    return TransferObject(object, Slot::Reference, expected);
}

lObject* lOldArchive::TransferObject(lObject* object, Slot slot, const lClass* expected)
{
    if (IsLoading())
        return ReadObject(slot, expected);
    WriteObject(object);
    return object;
}

void lOldArchive::WriteObject(lObject* object)
{
    if (m_bFailed)
        return;
    // The reader applies the same limit, so deeper graphs are refused when written instead of when
    // loaded.
    if (m_iDepth >= kMaxDepth) {
        Fail("lOldArchive: Objects are nested too deeply to be read back\n");
        return;
    }
    NestedScope scope(m_iCurrentVersion, m_versions, m_iDepth);
    // The reader takes a class record before it looks at the tag, so a null needs one too; lObject
    // stands in for it.
    if (!object) {
        WriteClassRecord(lObject::GetStaticClass());
        WriteU32(0);
        return;
    }
    WriteClassRecord(object->GetClass());
    // A class used as a value is written as a second class record, with no tag. It does not enter
    // m_objects on either side, which keeps the reference indices in step.
    if (object->IsKindOf(lClass::GetStaticClass())) {
        WriteClassRecord(static_cast<lClass*>(object));
        return;
    }
    // An object seen before is written as tag 1 and its position in m_objects. With references
    // turned off it is written out in full each time, and a cycle ends only at the depth limit.
    if (m_bUseReferences) {
        for (int i = 0; i < m_objects.Size(); ++i) {
            if (m_objects[i] == object) {
                WriteU32(1);
                WriteU32(uint32_t(i));
                return;
            }
        }
    }
    // Must come before Serialize, so that pointers back to this object find it. If a parent at
    // index 0 writes a child at index 1, the child's pointer to the parent becomes tag 1 and index
    // 0.
    m_objects.Append(object);
    WriteU32(2);
    object->Serialize(*this);
}

// Null is returned both for a stored null and for an error; only IsFailed tells them apart.
lObject* lOldArchive::ReadObject(Slot slot, const lClass* expected)
{
    if (m_bFailed)
        return nullptr;
    if (m_iDepth >= kMaxDepth) {
        Fail("lOldArchive: Objects are nested too deeply\n");
        return nullptr;
    }
    NestedScope scope(m_iCurrentVersion, m_versions, m_iDepth);
    lClass* cls = ReadClassRecord();
    if (!cls)
        return nullptr;

    if (cls->IsDerivedFrom(lClass::GetStaticClass())) {
        lClass* named = ReadClassRecord();
        // Class records are static, so an owner must not receive one to delete. The second test
        // asks whether a class record itself is of the expected kind, not whether the class it
        // names is.
        if (named && (slot == Slot::Owned || !named->IsKindOf(expected))) {
            Fail("lOldArchive: A class record where an object was expected\n");
            return nullptr;
        }
        return named;
    }
    uint32_t tag = 0;
    if (!ReadU32(tag))
        return nullptr;
    switch (tag) {
    case 0:
        return nullptr;
    case 1: {
        lObject* object = ReadReference(cls, slot);
        if (object && !object->IsKindOf(expected)) {
            lPrintf("lOldArchive: Reference to a %s where a %s was expected\n", object->GetClass()->GetName(),
                    expected->GetName());
            Fail(nullptr);
            return nullptr;
        }
        return object;
    }
    case 2:
        // Tested before anything is created, so an object of the wrong class is never constructed.
        if (!cls->IsDerivedFrom(expected)) {
            lPrintf("lOldArchive: A %s where a %s was expected\n", cls->GetName(), expected->GetName());
            Fail(nullptr);
            return nullptr;
        }
        return ReadNewObject(cls, slot);
    default:
        lPrintf("Unknown object tag\n");
        Fail(nullptr);
        return nullptr;
    }
}

lObject* lOldArchive::ReadReference(lClass* cls, Slot slot)
{
    uint32_t index = 0;
    if (!ReadU32(index))
        return nullptr;
    if (slot == Slot::Owned) {
        // An owner would free it a second time.
        Fail("lOldArchive: An object already read stands where a new one is owned\n");
        return nullptr;
    }
    lObject* object = index < uint32_t(m_objects.Size()) ? m_objects[int(index)] : nullptr;
    if (object && object->GetClass() != cls) {
        lPrintf("Error deserialising object reference, expecting %s, got %s\n", cls->GetName(),
                object->GetClass()->GetName());
        lPrintf("Reference index = %d\n", int(index));
        PrintReferenceTable();
        lPrintf("Error deserialising object reference, see log\n");
        return nullptr;
    }
    return object;
}

// Creates the object and lets it read its own data. If that read fails without throwing, the
// partly filled object is still returned, and lObject::Load deletes the root once it sees the
// failed flag.
lObject* lOldArchive::ReadNewObject(lClass* cls, Slot slot)
{
    if (slot == Slot::Reference) {
        Fail("lOldArchive: A new object stands where only a reference is allowed\n");
        return nullptr;
    }
    // m_iCurrentVersion still holds the version from this object's own class record. Older and
    // newer files are refused alike; ancestor versions are not compared here.
    if (m_iCurrentVersion != cls->GetVersion()) {
        lPrintf("%s: file version v%d, code version v%d, object doesn't support old versions\n", cls->GetName(),
                m_iCurrentVersion, cls->GetVersion());
        Fail(nullptr);
        return nullptr;
    }
    lObject* object = lClass::CreateObject(cls);
    if (!object) {
        lPrintf("lOldArchive: Cannot create an object of %s\n", cls->GetName());
        Fail(nullptr);
        return nullptr;
    }
    // Entered before Serialize, as in WriteObject, so both sides number objects alike and
    // references from inside the object's own data resolve.
    const int index = m_objects.Append(object);
    try {
        object->Serialize(*this);
    } catch (...) {
        // Nothing outside this object's own graph can point at it yet.
        m_objects[index] = nullptr;
        // The table entry is set to null and not removed, so the indices of later objects do not
        // move.
        delete object;
        throw;
    }
    return object;
}

void lOldArchive::PrintReferenceTable()
{
    lPrintf("-- Reference table\n");
    for (int i = 0; i < m_objects.Size(); ++i) {
        lObject* object = m_objects[i];
        lPrintf("  %d : %p, %s\n", i, static_cast<void*>(object), object ? object->GetClass()->GetName() : "");
    }
    lPrintf("-- end\n");
}

} // namespace Kelvane_lib
