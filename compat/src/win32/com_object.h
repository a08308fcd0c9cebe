// Reference counting shared by the COM objects of the stand-ins (DirectSound, DirectInput): the object
// deletes itself at its last release.
#pragma once

#include "compat/win32.h"

namespace compat {

template <class Interface>
class ComObject : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

    // QueryInterface for an object that answers to exactly the ids given.
    HRESULT Answer(bool known, void** object)
    {
        if (!object)
            return E_POINTER;
        if (!known) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }

private:
    ULONG m_refs = 1;
};

} // namespace compat
