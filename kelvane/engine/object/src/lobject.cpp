/*
 * Gives the common base object its owner, its memory and its class test, and loads object graphs
 * from a stream or file. Allocation records an owner for an address, and the constructor running
 * at that address collects it from one shared slot, so the two must follow each other directly.
 * LoadFile opens the file and hands it to Load, which reads the root through an archive, checks
 * its class and returns null on failure.
 */
#include "kelvane/object/lobject.h"

#include "kelvane/iff/lexception.h"
#include "kelvane/object/lclassids.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"
#include "lobject_internal.h"

#include <new>

namespace Kelvane_lib {

namespace {

struct PendingOwner {
    void* memory;
    lLibrary* owner;
};
PendingOwner g_pending;

const lClassRegistrar s_registrarObject(&lObject::GetStaticClass);
const lClassRegistrar s_registrarClass(&lClass::GetStaticClass);

// Class records are static and never belong to a graph that is freed.
void DeleteRoot(lObject* root)
{
    if (root && !root->IsKindOf(lClass::GetStaticClass()))
        delete root;
}

} // namespace

void lObject_SetPendingOwner(void* memory, lLibrary* owner) { g_pending = {memory, owner}; }

lLibrary* lObject_TakePendingOwner(void* memory)
{
    // Any other address, such as that of an object built on the stack, gets no owner and leaves
    // the record in place.
    if (!memory || g_pending.memory != memory)
        return nullptr;
    lLibrary* owner = g_pending.owner;
    g_pending = {};
    return owner;
}

lObject::lObject() : m_pOwner(lObject_TakePendingOwner(this)), m_szName("") {}

lObject::~lObject() = default;

void lObject::Hook(void*) {}
void lObject::Serialize(lOldArchive&) {}
void lObject::ClassInit() {}

lClass* lObject::GetStaticClass()
{
    static lClass s_record("Kelvane_lib::lObject", int32_t(sizeof(lObject)), nullptr, &lObject::ClassInit,
                           lClassVersion_lObject, &lCLSID_lObject, nullptr);
    return &s_record;
}

bool lObject::IsKindOf(const lClass* cls) const { return !cls || GetClass()->IsDerivedFrom(cls); }

void* lObject::operator new(size_t size)
{
    // A zero size still asks for one byte, and failure throws because a plain operator new must
    // not return null.
    void* memory = lPlatform_MemAlloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

// Objects built in memory from AllocateObject are released here too when deleted, so both must use
// the same platform allocator.
void lObject::operator delete(void* memory)
{
    if (memory)
        lPlatform_MemFree(memory);
}

lObject* lObject::Load(const lClass* expected, lIOStream* stream)
{
    lObject* root = nullptr;
    try {
        lOldArchive archive(stream, lOldArchive::kLoading);
        root = archive.SerializeObject(nullptr);
        // A damaged archive can still return a partly filled root, so the flag decides and not the
        // pointer.
        if (archive.IsFailed()) {
            lPrintf("lObject::Load: The archive is damaged\n");
            DeleteRoot(root);
            return nullptr;
        }
    } catch (const lException& e) {
        lPrintf("lObject::Load: %s\n", e.GetText());
        // If the read itself threw, root was never assigned and is still null, which DeleteRoot
        // accepts.
        DeleteRoot(root);
        return nullptr;
    } catch (...) {
        lPrintf("lObject::Load: Fatal error during serialize\n");
        DeleteRoot(root);
        return nullptr;
    }
    if (root && !root->IsKindOf(expected)) {
        // A null expected class passes IsKindOf, so expected is not null here.
        lPrintf("lObject::Load: Root is %s, expecting %s\n", root->GetClass()->GetName(), expected->GetName());
        DeleteRoot(root);
        return nullptr;
    }
    return root;
}

lObject* lObject::LoadFile(const lClass* expected, const char* path)
{
    lPlatformFileHandle* handle = lPlatform_FileOpen(path, lFileAccess_Read, lFileDisposition_Auto);
    if (!handle)
        return nullptr;
    lFileIOStream stream(handle);
    lObject* root = Load(expected, &stream);
    stream.Close();
    return root;
}

} // namespace Kelvane_lib
