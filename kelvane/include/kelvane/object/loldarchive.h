// Object archives ("LARC"): a graph of lObject-derived objects on a byte stream. Each object is the
// record of its class chain with versions, then a tag: 0 null, 1 a reference by index to an object
// already in the archive, 2 a new object followed by its Serialize body. All words are little-endian.
//
// Loading treats the stream as hostile. Once the archive has failed (a short read, an unknown class,
// a version it cannot read, a count larger than the bytes left, an unknown tag, an object in a slot
// that cannot hold it) reading stops: later transfers give zero bytes and zero-filled buffers, later
// objects are null, and lObject::Load frees what was read and returns null.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/object/lobject.h"

#include <cstdint>

namespace Kelvane_lib {

class lIOStream;
class lIOStreamSeekable;

class lArchive {
public:
    lArchive() = default;
    lArchive(const lArchive&) = delete;
    lArchive& operator=(const lArchive&) = delete;
    virtual ~lArchive();
    virtual int32_t SerializeBytes(void* data, int32_t count) = 0;
    virtual lObject* SerializeObject(lObject* object) = 0;
    virtual bool IsLoading() = 0;
    virtual bool IsSaving() = 0;
};

class lOldArchive : public lArchive {
public:
    enum : int32_t { kSaving = 0, kLoading = 1 };
    static constexpr uint32_t kMagic = 0x4352414C; // "LARC"
    // Deeper object nesting than this is refused, so a hostile file cannot exhaust the stack.
    static constexpr int32_t kMaxDepth = 512;

    struct ClassVersionInfo {
        lClass* m_pClass;
        uint32_t m_uVersion;
    };

    // Loading reads the header; saving writes it. The stream is not owned.
    lOldArchive(lIOStream* stream, int32_t mode);
    ~lOldArchive() override;

    // Loading: fewer bytes than asked is a failure, and the rest of the buffer is zeroed.
    int32_t SerializeBytes(void* data, int32_t count) override;
    // Loading ignores the argument and returns the object read, of any class.
    lObject* SerializeObject(lObject* object) override;
    bool IsLoading() override { return m_iMode == kLoading; }
    bool IsSaving() override { return m_iMode == kSaving; }

    // Forms for serialisers that own or only point at the object; saving writes what SerializeObject
    // writes. Loading fails the archive unless the object is of the expected class (null: any) and,
    // for an owned slot, newly read here (null allowed); for a reference, one read before.
    lObject* SerializeOwnedObject(lObject* object, const lClass* expected);
    lObject* SerializeReference(lObject* object, const lClass* expected);
    template <class T>
    T* SerializeOwned(T* object)
    {
        return static_cast<T*>(SerializeOwnedObject(object, T::GetStaticClass()));
    }
    template <class T>
    T* SerializeRef(T* object)
    {
        return static_cast<T*>(SerializeReference(object, T::GetStaticClass()));
    }

    // The version in the class record most recently read or written.
    int32_t GetVersion() const { return m_iCurrentVersion; }
    // The version recorded for the class in the current chain, or -1.
    int32_t GetClassVersion(const lClass* cls) const;

    // Before allocating for a count read from the file: true when count items of elementSize bytes
    // can still be in the stream; otherwise the archive fails. Always true when saving.
    bool CheckCount(uint32_t count, uint32_t elementSize);
    bool IsFailed() const { return m_bFailed; }
    // Marks the archive failed and logs the reason (when given) once.
    void Fail(const char* reason);

private:
    enum class Slot { Any, Owned, Reference };

    void ReadHeader();
    bool ReadU32(uint32_t& value);
    void WriteU32(uint32_t value);
    bool ReadCLSID(lCLSID& clsid);
    void WriteClassRecord(lClass* cls);
    lClass* ReadClassRecord();
    lObject* TransferObject(lObject* object, Slot slot, const lClass* expected);
    void WriteObject(lObject* object);
    lObject* ReadObject(Slot slot, const lClass* expected);
    lObject* ReadReference(lClass* cls, Slot slot);
    lObject* ReadNewObject(lClass* cls, Slot slot);
    int64_t BytesLeft();
    void PrintReferenceTable();

    lIOStream* m_pStream;
    int32_t m_iMode;
    bool m_bUseReferences;
    uint32_t m_uHeader;
    int32_t m_iCurrentVersion;
    lArray<lObject*> m_objects;
    lArray<ClassVersionInfo> m_versions;

    lIOStreamSeekable* m_pSeekable; // for the bytes left; null for a stream that cannot seek
    bool m_bFailed;
    int32_t m_iDepth;
};

} // namespace Kelvane_lib
