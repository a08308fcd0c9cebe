// The class registry: one global list of class records, built before main.
#include "kelvane/object/lclassids.h"
#include "kelvane/object/llibrary.h"
#include "kelvane/object/lobject.h"
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"
#include "lobject_internal.h"

#include <cstring>

namespace Kelvane_lib {

namespace {
lClass* g_pFirstClass; // constant-initialised, so registration may run in any static initialiser
} // namespace

// Each record links itself in at the head: m_pNext takes the old first record, then the body makes
// this one the first. A walk from GetFirst therefore meets the latest constructed record first,
// and a record must stay alive while the list is in use.
lClass::lClass(const char* name, int32_t size, lClassCreateFn create, lClassInitFn classInit, int32_t version,
               const lCLSID* clsid, lClass* parent)
    : m_clsid(clsid ? *clsid : lCLSID()),
      m_szClassName(name ? name : ""),
      m_iSize(size),
      m_classConstructor(create),
      m_pfnClassInit(classInit),
      m_iVersion(version),
      m_pParent(parent),
      m_uReserved(0),
      m_pNext(g_pFirstClass),
      m_iUnnamedCount(0)
{
    g_pFirstClass = this;
}

lClass* lClass::GetStaticClass()
{
    // A function-local static is built on the first call, so another static initialiser may ask
    // for this record whatever the order of translation units.
    static lClass s_record("Kelvane_lib::lClass", int32_t(sizeof(lClass)), nullptr, &lClass::ClassInit,
                           lClassVersion_lClass, &lCLSID_lClass, nullptr);
    return &s_record;
}

lClass* lClass::GetRuntimeClass() const { return GetStaticClass(); }
lClass* lClass::GetClass() const { return GetStaticClass(); }
void lClass::ClassInit() {}

lClass* lClass::GetFirst() { return g_pFirstClass; }

bool lClass::IsDerivedFrom(const lClass* cls) const
{
    // A null class means no restriction, so the answer is yes.
    if (!cls)
        return true;
    for (const lClass* c = this; c; c = c->m_pParent) {
        if (c == cls)
            return true;
    }
    return false;
}

lClass* lClass::FindByCLSID(const lCLSID& clsid)
{
    if (clsid.IsNull())
        return nullptr;
    for (lClass* c = g_pFirstClass; c; c = c->m_pNext) {
        if (c->m_clsid == clsid)
            return c;
    }
    return nullptr;
}

// Returns raw memory on which no constructor has run. The owner waits in a single pending slot, so
// the lObject constructor must run on this memory before the next allocation overwrites the slot.
void* lClass::AllocateObject(lClass* cls, lLibrary* library, const char* name)
{
    if (!cls)
        return nullptr;
    void* memory = lPlatform_MemAlloc(size_t(cls->m_iSize));
    if (!memory)
        return nullptr;
    lLibrary* owner = library;
    // GetTransient itself calls in with this name while its pointer is still null; without the
    // exception the two would call each other without end.
    if (!owner && !(name && std::strcmp(name, "Transient") == 0))
        owner = lLibrary::GetTransient();
    if (!name)
        ++cls->m_iUnnamedCount;
    lObject_SetPendingOwner(memory, owner);
    return memory;
}

lObject* lClass::ClassConstructor(lClass* cls, lLibrary* library, const char* name)
{
    if (!cls)
        return nullptr;
    void* memory = AllocateObject(cls, library, name);
    if (!memory)
        return nullptr;
    if (!L_ASSERT(cls->m_classConstructor != nullptr, "m_classConstructor != NULL")) {
        // Empties the pending slot, so that a later object at the same address cannot pick up this
        // owner.
        lObject_TakePendingOwner(memory);
        lPlatform_MemFree(memory);
        return nullptr;
    }
    return cls->m_classConstructor(memory);
}

lObject* lClass::CreateObject(lClass* cls) { return ClassConstructor(cls, nullptr, nullptr); }

} // namespace Kelvane_lib
