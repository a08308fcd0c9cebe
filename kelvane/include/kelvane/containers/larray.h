// lArray: the engine's sequence container over an element type and a storage trait.
// Heap stores grow to n + 3n/8 + 16 through lPlatform_MemRealloc, so elements are relocated bytewise;
// in-object stores live inside the array and never allocate.
#pragma once

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Kelvane_lib {

// Heap store: reserve = n + (A * n) / B + C on growth, the same margin on shrink.
template <int A, int B, int C>
struct TArrayTrait {
    static constexpr bool kHeap = true;
    template <class T>
    struct Storage {
        static constexpr int kCapacity = 0;
        T* Store() { return nullptr; }
    };
    static int GrowReserve(int n, int /*capacity*/)
    {
        // Worked with the default 3, 8, 16: the first element reserves 1 + 0 + 16 = 17, and the
        // eighteenth then asks for 18 + 6 + 16 = 40. The division rounds down.
        return static_cast<int>(static_cast<uint32_t>(n) + (static_cast<uint32_t>(A) * static_cast<uint32_t>(n)) / B +
                                static_cast<uint32_t>(C));
    }
    static int ShrinkMargin(int size)
    {
        return static_cast<int>((static_cast<uint32_t>(size) * A) / B + static_cast<uint32_t>(C));
    }
};

// In-object store of Bytes bytes. The reserve is either the whole store (FullReserve) or the count
// asked for; growth past the store is refused.
template <int Bytes, bool FullReserve>
struct InObjectArrayTrait {
    static constexpr bool kHeap = false;
    template <class T>
    struct Storage {
        // Rounds down to whole elements: 64 bytes of a 12-byte T hold 5.
        static constexpr int kCapacity = static_cast<int>(Bytes / sizeof(T));
        alignas(T) unsigned char m_store[Bytes];
        T* Store() { return reinterpret_cast<T*>(m_store); }
    };
    static int GrowReserve(int n, int capacity) { return FullReserve ? capacity : n; }
    static int ShrinkMargin(int) { return 0; }
};

// The first growth sets the reserve to the full capacity, so later growth checks pass at once
// until the store is full.
template <int Bytes>
struct FixedMemArrayTrait : InObjectArrayTrait<Bytes, true> {};
// The reserve follows the count last asked for, so it rises with nearly each append, though no
// element moves.
template <int Bytes>
struct CacheStaticMemArrayTrait : InObjectArrayTrait<Bytes, false> {};
template <int Bytes>
struct lmGeomContactStaticMemArrayTrait : InObjectArrayTrait<Bytes, false> {};

using lDefaultArrayTrait = TArrayTrait<3, 8, 16>;

// Elements [0, m_nSize) are constructed; the slots from there to m_nReserve are raw memory.
// Because heap stores move bytewise, T must not hold a pointer into itself. An lArray with an
// in-object store is such a type once it has elements, since m_pData then points into the array
// object.
template <class T, class Trait = lDefaultArrayTrait>
class lArray : private Trait::template Storage<T> {
    using StorageBase = typename Trait::template Storage<T>;
    static constexpr bool kPlain = std::is_trivially_copyable_v<T>;

public:
    using ElementType = T;
    static constexpr int kCapacity = StorageBase::kCapacity;

    lArray() : m_pData(nullptr), m_nSize(0), m_nReserve(0), m_bFixed(false) {}
    lArray(const lArray& other) : lArray()
    {
        SetReserve(other.m_nSize);
        // A refused reserve leaves the copy empty rather than partly filled.
        if (m_nReserve < other.m_nSize)
            return;
        CopyConstructRange(m_pData, other.m_pData, other.m_nSize);
        m_nSize = other.m_nSize;
    }
    ~lArray() { Clear(); }

    lArray& operator=(const lArray& other)
    {
        if (this == &other)
            return *this;
        const int n = other.m_nSize;
        if (m_nSize >= n) {
            AssignRange(m_pData, other.m_pData, n);
            // The tail is destroyed and the size lowered before SetReserve, which neither destroys
            // elements nor changes the size. Assigning 3 elements over 5 overwrites 0 to 2,
            // destroys 3 and 4, then cuts the reserve to 3.
            DestroyRange(m_pData + n, m_nSize - n);
            m_nSize = n;
            SetReserve(n);
        } else {
            SetReserve(n);
            // On refusal the array keeps its old elements untouched.
            if (m_nReserve < n)
                return *this;
            // The first m_nSize slots hold live objects and can be assigned to; the slots after
            // them are raw and must be constructed instead.
            AssignRange(m_pData, other.m_pData, m_nSize);
            CopyConstructRange(m_pData + m_nSize, other.m_pData + m_nSize, n - m_nSize);
            m_nSize = n;
        }
        return *this;
    }

    // Capacity. Returns false when the store cannot take n elements (fixed, or past an in-object store).
    bool CheckReserveGrow(int n)
    {
        if (n <= m_nReserve)
            return true;
        if (!L_ASSERT(!m_bFixed, "lArray::CheckReserveGrow: Cannot grow a fixed array"))
            return false;
        if constexpr (Trait::kHeap) {
            const int reserve = Trait::GrowReserve(n, 0);
            if (!Relocate(reserve))
                return false;
        } else {
            if (!L_ASSERT(n <= kCapacity, "lArray::CheckReserveGrow: Growth past the in-object store"))
                return false;
            m_nReserve = Trait::GrowReserve(n, kCapacity);
            // The in-object store has one address, so elements already there stay put and only the
            // reserve changes.
            m_pData = m_nReserve ? StorageBase::Store() : nullptr;
        }
        return true;
    }

    // Sets the reserve to exactly n with no growth margin. It leaves elements and size alone, so n
    // must not be below the current size; callers here destroy the surplus first.
    void SetReserve(int n)
    {
        if (!L_ASSERT(!m_bFixed, "lArray::SetReserve: Cannot set the reserve of a fixed array"))
            return;
        if (n < 0)
            n = 0;
        if constexpr (Trait::kHeap) {
            Relocate(n);
        } else {
            if (!L_ASSERT(n <= kCapacity, "lArray::SetReserve: Reserve past the in-object store"))
                return;
            m_nReserve = n;
            m_pData = n ? StorageBase::Store() : nullptr;
        }
    }

    void CheckReserveShrink()
    {
        if (m_bFixed)
            return;
        if constexpr (Trait::kHeap) {
            const int margin = Trait::ShrinkMargin(m_nSize);
            // Shrinks only when the spare room exceeds twice the margin, so alternating adds and
            // removes do not reallocate each time. With the default trait and 10 elements the
            // margin is 3 + 16 = 19: a reserve of 49 or more drops to 29.
            if (m_nReserve - m_nSize > 2 * margin)
                Relocate(m_nSize + margin);
        }
    }

    // Adding. Both return the index of the first new element, or -1 when the store refused to grow.
    int Append(const T* value, int n)
    {
        if (n <= 0)
            return m_nSize;
        // The value may live in our own store, which growth can move.
        alignas(T) unsigned char copy[sizeof(T)];
        const bool inside = value >= m_pData && value < m_pData + m_nSize;
        const T* source = value;
        if (inside) {
            new (copy) T(*value);
            source = reinterpret_cast<const T*>(copy);
        }
        const int first = m_nSize;
        if (CheckReserveGrow(m_nSize + n)) {
            for (int i = 0; i < n; ++i)
                new (m_pData + first + i) T(*source);
            m_nSize += n;
        }
        // The copy was built in a raw buffer, so its destructor has to be called by hand, whether
        // or not the growth succeeded.
        if (inside)
            reinterpret_cast<const T*>(copy)->~T();
        return m_nSize > first ? first : -1;
    }
    int Append(const T& value) { return Append(&value, 1); }

    int AddDefault(int n = 1)
    {
        if (n <= 0)
            return m_nSize;
        const int first = m_nSize;
        if (!CheckReserveGrow(m_nSize + n))
            return -1;
        for (int i = 0; i < n; ++i)
            new (m_pData + first + i) T();
        m_nSize += n;
        return first;
    }

    // Removing.
    void Remove(int index, int n = 1)
    {
        if (n <= 0)
            return;
        if (!L_ASSERT(index >= 0 && index + n <= m_nSize, "lArray::Remove: Range outside the array"))
            return;
        // Closes the gap by assignment, keeping the order: removing 2 at index 1 from 5 elements
        // moves 3 and 4 to 1 and 2, then destroys the last two slots. The shrink that follows can
        // move the store, so pointers to elements do not survive a removal.
        for (int i = index; i + n < m_nSize; ++i)
            m_pData[i] = m_pData[i + n];
        DestroyRange(m_pData + m_nSize - n, n);
        m_nSize -= n;
        CheckReserveShrink();
    }

    // Keeps the reserve, so the array can be refilled without allocating again.
    void DestroyElements()
    {
        DestroyRange(m_pData, m_nSize);
        m_nSize = 0;
    }

    // Empties the array and sets the reserve to exactly n; the default 0 gives the heap store
    // back.
    void Reset(int n = 0)
    {
        DestroyRange(m_pData, m_nSize);
        m_nSize = 0;
        if (!m_bFixed)
            SetReserve(n);
    }

    void Clear()
    {
        DestroyRange(m_pData, m_nSize);
        m_nSize = 0;
        if (m_bFixed)
            return;
        // An array that never grew passes null here. An in-object store has nothing to free and is
        // picked up again at the next growth.
        if constexpr (Trait::kHeap)
            lPlatform_MemFree(m_pData);
        m_pData = nullptr;
        m_nReserve = 0;
    }

    // Access.
    T& operator[](int i)
    {
        L_DEBUG_ASSERT(i >= 0 && i < m_nSize, "lArray::operator[]: Index out of range");
        return m_pData[i];
    }
    const T& operator[](int i) const
    {
        L_DEBUG_ASSERT(i >= 0 && i < m_nSize, "lArray::operator[]: Index out of range");
        return m_pData[i];
    }

    int Size() const { return m_nSize; }
    int Reserve() const { return m_nReserve; }
    bool IsEmpty() const { return m_nSize == 0; }
    bool IsFixed() const { return m_bFixed; }
    T* Data() { return m_pData; }
    const T* Data() const { return m_pData; }
    T* begin() { return m_pData; }
    T* end() { return m_pData + m_nSize; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_nSize; }

private:
    // Moves the heap store to exactly `reserve` elements (0 frees it).
    bool Relocate(int reserve)
    {
        // The pointer test goes with the count so that an empty array asked for 0 does not reach
        // the allocator.
        if (reserve == m_nReserve && (reserve == 0) == (m_pData == nullptr))
            return true;
        void* store = lPlatform_MemRealloc(m_pData, static_cast<size_t>(reserve) * sizeof(T));
        // Null counts as failure only when room was asked for. The members are updated after this
        // check, so a failed call leaves the array describing its old store.
        if (reserve > 0 && !store)
            return false;
        m_pData = static_cast<T*>(store);
        m_nReserve = reserve;
        return true;
    }

    // dst must be raw memory, as its old content is not destroyed. Plain types are copied as one
    // block.
    static void CopyConstructRange(T* dst, const T* src, int n)
    {
        if (n <= 0 || !dst || !src)
            return;
        if constexpr (kPlain) {
            std::memcpy(static_cast<void*>(dst), src, static_cast<size_t>(n) * sizeof(T));
        } else {
            for (int i = 0; i < n; ++i)
                new (dst + i) T(src[i]);
        }
    }
    // dst must hold live elements, as T's assignment may release what they own.
    static void AssignRange(T* dst, const T* src, int n)
    {
        for (int i = 0; i < n; ++i)
            dst[i] = src[i];
    }
    static void DestroyRange(T* first, int n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int i = 0; i < n; ++i)
                first[i].~T();
        }
    }

    // Null whenever the reserve is 0.
    T* m_pData;
    int32_t m_nSize;
    int32_t m_nReserve;
    bool m_bFixed;
};

} // namespace Kelvane_lib
