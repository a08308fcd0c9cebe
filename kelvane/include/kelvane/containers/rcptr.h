// RcPtr: intrusive count. The object starts with an i32 count and a u32 flags word; flags bit 0 asks the
// last release to delete the object, otherwise an owner (a texture cache) keeps it alive at count 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

enum : uint32_t { lRcFlag_DeleteOnLastRelease = 1u << 0 };

// The two leading fields every RcPtr target carries.
struct lRcCounted {
    int32_t m_iRefCount = 0;
    uint32_t m_uFlags = 0;
};

template <class T>
class RcPtr {
public:
    RcPtr() = default;
    RcPtr(std::nullptr_t) {}
    // Takes a reference on the object.
    explicit RcPtr(T* object) : m_pObject(object)
    {
        if (m_pObject)
            ++m_pObject->m_iRefCount;
    }
    RcPtr(const RcPtr& other) : m_pObject(other.m_pObject)
    {
        if (m_pObject)
            ++m_pObject->m_iRefCount;
    }
    ~RcPtr() { Release(); }

    RcPtr& operator=(const RcPtr& other)
    {
        if (other.m_pObject == m_pObject)
            return *this;
        Release();
        m_pObject = other.m_pObject;
        if (m_pObject)
            ++m_pObject->m_iRefCount;
        return *this;
    }

    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }

private:
    // Without the delete flag the pointer keeps pointing at the surviving object.
    void Release()
    {
        if (!m_pObject)
            return;
        if (--m_pObject->m_iRefCount == 0 && (m_pObject->m_uFlags & lRcFlag_DeleteOnLastRelease)) {
            delete m_pObject;
            m_pObject = nullptr;
        }
    }

    T* m_pObject = nullptr;
};

} // namespace Kelvane_lib
