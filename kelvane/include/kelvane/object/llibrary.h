// lLibrary: a named container of objects; every object made through the class registry without a
// library belongs to the transient one. lClassMetaData is registered and otherwise unused.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/object/lobject.h"

namespace Kelvane_lib {

class lLibrary : public lObject {
    L_DECLARE_CLASS(lLibrary)
public:
    lLibrary();
    ~lLibrary() override;

    // Made on first use, owned by no library, kept until exit.
    static lLibrary* GetTransient();
    static const lArray<lLibrary*>& GetAll();

private:
    lArray<lObject*> m_objects;
};

class lClassMetaData : public lObject {
    L_DECLARE_CLASS(lClassMetaData)
public:
    lClassMetaData() = default;

    uint32_t m_uValue = 0;
};

} // namespace Kelvane_lib
