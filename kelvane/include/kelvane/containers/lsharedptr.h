// lSharedPtr: shared ownership through a separate control block. The weak count stands for all strong
// owners together (there is no weak pointer), so block and object die at the same release.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Kelvane_lib {

class lSharedCount {
public:
    lSharedCount() = default;
    lSharedCount(const lSharedCount&) = delete;
    lSharedCount& operator=(const lSharedCount&) = delete;
    virtual ~lSharedCount() = default;
    // Deletes the held object.
    virtual void Dispose() = 0;
    // Deletes the block itself.
    virtual void Destroy() = 0;

    int32_t m_iStrong = 1;
    int32_t m_iWeak = 1;
};

template <class T>
class lSharedCountImpl final : public lSharedCount {
public:
    explicit lSharedCountImpl(T* object) : m_pObject(object) {}
    void Dispose() override
    {
        static_assert(sizeof(T) > 0, "lSharedPtr needs the complete type to delete it");
        delete m_pObject; // a virtual destructor is honoured; null is ignored
    }
    void Destroy() override { delete this; }

    T* m_pObject;
};

template <class T>
class lSharedPtr {
public:
    lSharedPtr() = default;
    // Adopts a newly created object; the block is made even for null.
    explicit lSharedPtr(T* object) : m_pObject(object), m_pCount(new lSharedCountImpl<T>(object)) {}
    lSharedPtr(const lSharedPtr& other) : m_pObject(other.m_pObject), m_pCount(other.m_pCount)
    {
        if (m_pCount)
            ++m_pCount->m_iStrong;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    lSharedPtr(const lSharedPtr<U>& other) : m_pObject(other.m_pObject), m_pCount(other.m_pCount)
    {
        if (m_pCount)
            ++m_pCount->m_iStrong;
    }
    ~lSharedPtr() { Release(); }

    lSharedPtr& operator=(const lSharedPtr& other)
    {
        Assign(other.m_pObject, other.m_pCount);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    lSharedPtr& operator=(const lSharedPtr<U>& other)
    {
        Assign(other.m_pObject, other.m_pCount);
        return *this;
    }

    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    // The control block, null for an empty pointer.
    lSharedCount* GetCount() const { return m_pCount; }

private:
    template <class U>
    friend class lSharedPtr;

    void Assign(T* object, lSharedCount* count)
    {
        if (count != m_pCount) {
            if (count)
                ++count->m_iStrong;
            Release();
            m_pCount = count;
        }
        m_pObject = object;
    }

    // Leaves the fields as they are: every caller overwrites them or is the destructor.
    void Release()
    {
        if (!m_pCount)
            return;
        if (--m_pCount->m_iStrong == 0) {
            m_pCount->Dispose();
            if (--m_pCount->m_iWeak == 0)
                m_pCount->Destroy();
        }
    }

    T* m_pObject = nullptr;
    lSharedCount* m_pCount = nullptr;
};

} // namespace Kelvane_lib
