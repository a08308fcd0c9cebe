// The reference count and interface query of a COM object with one interface.
#pragma once

#include "compat/win32.h"

namespace compat::dinput {

// Lifetime rests on the count alone: each successful QueryInterface adds a reference that the
// caller must give back with Release.
template <class Interface, const IID& kIid>
class ComObject : public Interface {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != kIid)
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is copied to a local because the member no longer exists once the object has
        // deleted itself.
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

protected:
    virtual ~ComObject() = default;

private:
    // Starts at one, the creator's own reference.
    ULONG m_refs = 1;
};

} // namespace compat::dinput
