#include "kelvane/math/lmoffsetgeom.h"

#include "lmgeomregistry.h"

namespace Kelvane_lib {

namespace {

lmMatrix4 Placed(const lmOffsetGeom& offset, const lmMatrix4& transform)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, offset.m_mOffset, transform);
    return out;
}

} // namespace

lmOffsetGeom::lmOffsetGeom()
{
    lmMatrix4::Identity(m_mOffset);
}

void lmOffsetGeom::GetAABB(lmAABox& out, bool exact) const
{
    out.SetEmpty();
    if (!m_pChild)
        return;
    m_pChild->GetAABB(out, exact);
    if (!out.IsEmpty())
        out.Transform(m_mOffset);
}

int lmOffsetGeom::CollideOffset(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                const lmMatrix4& mb)
{
    const lmOffsetGeom* first = static_cast<const lmOffsetGeom*>(a);
    const lmOffsetGeom* second = static_cast<const lmOffsetGeom*>(b);
    if (!first->m_pChild || !second->m_pChild)
        return 0;
    const int start = list.Size();
    const int count = Collide(list, first->m_pChild, Placed(*first, ma), second->m_pChild, Placed(*second, mb),
                              nullptr, nullptr);
    lmGeomStampContacts(list, start, a, b);
    return count;
}

int lmOffsetGeom::CollideAny(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    const lmOffsetGeom* offset = static_cast<const lmOffsetGeom*>(a);
    if (!offset->m_pChild)
        return 0;
    const int start = list.Size();
    const int count = Collide(list, offset->m_pChild, Placed(*offset, ma), b, mb, nullptr, nullptr);
    lmGeomStampContacts(list, start, a, b);
    return count;
}

} // namespace Kelvane_lib
