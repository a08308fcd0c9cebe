/*
 * Keeps a process-wide list of libraries, which each one joins on construction and leaves on
 * destruction, and creates the shared transient library on first request.
 */
#include "kelvane/object/llibrary.h"

#include "kelvane/object/lclassids.h"

namespace Kelvane_lib {

namespace {

lArray<lLibrary*>& Libraries()
{
    static lArray<lLibrary*> s_libraries;
    return s_libraries;
}

lLibrary* g_pTransient;

} // namespace

L_IMPLEMENT_CLASS(lClassMetaData, lObject, lClassVersion_lClassMetaData, lCLSID_lClassMetaData);
L_IMPLEMENT_CLASS(lLibrary, lObject, lClassVersion_lLibrary, lCLSID_lLibrary);

lLibrary::lLibrary()
{
    lLibrary* self = this;
    Libraries().Append(self);
}

lLibrary::~lLibrary()
{
    lArray<lLibrary*>& all = Libraries();
    // Walks backwards, so a removal does not shift entries still to be visited.
    for (int i = all.Size() - 1; i >= 0; --i) {
        if (all[i] == this)
            all.Remove(i);
    }
    m_objects.Clear();
}

lLibrary* lLibrary::GetTransient()
{
    if (!g_pTransient) {
        // The name keeps AllocateObject from asking for the transient library again, and leaves
        // this library without an owner.
        void* memory = lClass::AllocateObject(GetStaticClass(), nullptr, "Transient");
        if (memory)
            g_pTransient = ::new (memory) lLibrary();
    }
    return g_pTransient;
}

const lArray<lLibrary*>& lLibrary::GetAll() { return Libraries(); }

} // namespace Kelvane_lib
