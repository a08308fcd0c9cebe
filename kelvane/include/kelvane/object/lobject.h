// The object model: lObject is the root of every class whose objects travel in archives, and lClass
// is the run-time record of such a class. Records register on one global list before main; archives
// find classes there by id and create objects through them.
//
// A registered class puts L_DECLARE_CLASS(Name) in its body and, in one source file inside the
// namespace, L_IMPLEMENT_CLASS(Name, Parent, version, id) (or L_IMPLEMENT_ABSTRACT_CLASS for a class
// that cannot be created). Its module must be built with kelvane_registering_library so that the
// linker keeps the registration.
#pragma once

#include "kelvane/object/lclsid.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Kelvane_lib {

class lClass;
class lLibrary;
class lOldArchive;
class lIOStream;

using lClassCreateFn = class lObject* (*)(void* memory);
using lClassInitFn = void (*)();

class lObject {
public:
    lObject();
    lObject(const lObject&) = delete;
    lObject& operator=(const lObject&) = delete;
    virtual ~lObject();
    // Takes one pointer and does nothing, in every class.
    virtual void Hook(void* argument);
    virtual void Serialize(lOldArchive& archive);
    virtual lClass* GetRuntimeClass() const = 0;
    virtual lClass* GetClass() const = 0;

    static lClass* GetStaticClass();
    static void ClassInit();

    // True for a null class, the object's class or one of its ancestors.
    bool IsKindOf(const lClass* cls) const;

    lLibrary* GetOwner() const { return m_pOwner; }
    const char* GetName() const { return m_szName; }

    // Reads one object graph from an archive. Null when the archive is damaged (the partial graph is
    // freed) or when the root is not of the expected class (null expects any).
    static lObject* Load(const lClass* expected, lIOStream* stream);
    static lObject* LoadFile(const lClass* expected, const char* path);

    // Objects live in the counting allocator's memory whichever way they are made.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* memory) noexcept { return memory; }
    static void operator delete(void* memory);
    static void operator delete(void*, void*) noexcept {}

protected:
    lLibrary* m_pOwner;
    const char* m_szName;
};

class lClass : public lObject {
public:
    lClass(const char* name, int32_t size, lClassCreateFn create, lClassInitFn classInit, int32_t version,
           const lCLSID* clsid, lClass* parent);
    lClass* GetRuntimeClass() const override;
    lClass* GetClass() const override;
    static lClass* GetStaticClass();
    static void ClassInit();

    const char* GetName() const { return m_szClassName; }
    int32_t GetVersion() const { return m_iVersion; }
    const lCLSID* GetCLSID() const { return &m_clsid; }
    lClass* GetParent() const { return m_pParent; }
    int32_t GetSize() const { return m_iSize; }
    bool CanCreate() const { return m_classConstructor != nullptr; }
    int32_t GetUnnamedCount() const { return m_iUnnamedCount; }

    // True for a null class, this class or one of its ancestors.
    bool IsDerivedFrom(const lClass* cls) const;

    // The registry, most recently registered first.
    static lClass* GetFirst();
    lClass* GetNext() const { return m_pNext; }
    static lClass* FindByCLSID(const lCLSID& clsid);

    // Memory for an object of the class, with its owner recorded for the constructor that follows.
    static void* AllocateObject(lClass* cls, lLibrary* library, const char* name);
    static lObject* ClassConstructor(lClass* cls, lLibrary* library, const char* name);
    static lObject* CreateObject(lClass* cls);

private:
    lCLSID m_clsid;
    const char* m_szClassName;
    int32_t m_iSize;
    lClassCreateFn m_classConstructor;
    [[maybe_unused]] lClassInitFn m_pfnClassInit;
    int32_t m_iVersion;
    lClass* m_pParent;
    [[maybe_unused]] uint32_t m_uReserved;
    lClass* m_pNext;
    int32_t m_iUnnamedCount;
};

// Constructs a T in memory from lPlatform_MemAlloc; the memory is released if the constructor throws.
template <class T>
lObject* lClassCreate(void* memory);

struct lClassRegistrar {
    explicit lClassRegistrar(lClass* (*getStaticClass)()) { getStaticClass(); }
};

} // namespace Kelvane_lib

#define L_DECLARE_CLASS(Class)                                                                       \
public:                                                                                              \
    static ::Kelvane_lib::lClass* GetStaticClass();                                                  \
    ::Kelvane_lib::lClass* GetRuntimeClass() const override;                                         \
    ::Kelvane_lib::lClass* GetClass() const override;                                                \
                                                                                                     \
private:

#define L_IMPLEMENT_CLASS_WITH(Class, Parent, Version, Clsid, Create)                               \
    lClass* Class::GetStaticClass()                                                                  \
    {                                                                                                \
        static lClass s_record("Kelvane_lib::" #Class, int32_t(sizeof(Class)), Create,               \
                               &lObject::ClassInit, Version, &(Clsid), Parent::GetStaticClass());    \
        return &s_record;                                                                            \
    }                                                                                                \
    lClass* Class::GetRuntimeClass() const { return GetStaticClass(); }                              \
    lClass* Class::GetClass() const { return GetStaticClass(); }                                     \
    static const lClassRegistrar s_registrar_##Class(&Class::GetStaticClass)

#define L_IMPLEMENT_CLASS(Class, Parent, Version, Clsid)                                             \
    L_IMPLEMENT_CLASS_WITH(Class, Parent, Version, Clsid, &lClassCreate<Class>)
#define L_IMPLEMENT_ABSTRACT_CLASS(Class, Parent, Version, Clsid)                                    \
    L_IMPLEMENT_CLASS_WITH(Class, Parent, Version, Clsid, nullptr)

#include "kelvane/platform/lmemory.h"

template <class T>
Kelvane_lib::lObject* Kelvane_lib::lClassCreate(void* memory)
{
    try {
        return ::new (memory) T();
    } catch (...) {
        lPlatform_MemFree(memory);
        throw;
    }
}
