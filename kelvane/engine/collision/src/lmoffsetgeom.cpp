/*
 * Places one child shape at a fixed offset from the shape that stands for it. Both colliders
 * combine the offset with the given pose, send the child through lmGeom::Collide again, and then
 * stamp the new contacts with the outer shapes in place of the child. Without a child there are no
 * contacts and the bounds are empty. The child is deleted only while m_bOwnsChild is set, as it is
 * after loading one.
 */
#include "kelvane/math/lmoffsetgeom.h"

#include "kelvane/object/lclassids.h"
#include "kelvane/object/loldarchive.h"

#include "lmgeomregistry.h"

namespace Kelvane_lib {

namespace {

lmMatrix4 Placed(const lmOffsetGeom& offset, const lmMatrix4& transform)
{
    // Offset first, pose second: matrix products do not commute.
    lmMatrix4 out;
    lmMatrix4::Multiply(out, offset.m_mOffset, transform);
    return out;
}

} // namespace

L_IMPLEMENT_CLASS(lmOffsetGeom, lmGeom, lClassVersion_lmOffsetGeom, lCLSID_lmOffsetGeom);

lmOffsetGeom::lmOffsetGeom()
{
    lmMatrix4::Identity(m_mOffset);
}

lmOffsetGeom::~lmOffsetGeom()
{
    if (m_bOwnsChild)
        delete m_pChild;
}

// The child must be a new object of the record: a reference could be the offset itself or an offset
// above it, whose collisions would never end, and the offset could not tell whether to free it.
void lmOffsetGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    if (archive.IsLoading()) {
        // An owned child is freed before its pointer is overwritten, so that loading twice does
        // not leak it.
        if (m_bOwnsChild)
            delete m_pChild;
        m_pChild = archive.SerializeOwned<lmGeom>(nullptr);
        m_bOwnsChild = m_pChild != nullptr;
    } else {
        archive.SerializeOwned<lmGeom>(m_pChild);
    }
    lmMatrix4::Serialize(archive, m_mOffset);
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
    // The null user pointers are filled in by the outer Collide call once this returns.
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
