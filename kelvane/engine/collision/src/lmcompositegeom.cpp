/*
 * Treats a list of placed shapes as one shape. Each entry holds a local matrix and that matrix
 * combined with the composite's last transform; the colliders refresh the combined ones first,
 * then test entry by entry and stamp the new contacts with the outer pair. Bounds are built
 * without that transform, so they stay in the composite's own frame. Entries without a shape stay
 * in the list and are skipped by collisions and bounds.
 */
#include "kelvane/math/lmcompositegeom.h"

#include "kelvane/object/lclassids.h"
#include "kelvane/object/loldarchive.h"

#include "lmgeomaabb.h"
#include "lmgeomregistry.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

// Exact comparison: a NaN element compares unequal, so such a transform is applied again on every
// update.
bool SameMatrix(const lmMatrix4& a, const lmMatrix4& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(a[i][j] == b[i][j]))
                return false;
    return true;
}

} // namespace

L_IMPLEMENT_CLASS(lmCompositeGeom, lmGeom, lClassVersion_lmCompositeGeom, lCLSID_lmCompositeGeom);

lmCompositeGeom::lmCompositeGeom()
{
    // A shape added before the first update thus gets a combined matrix equal to its local one.
    lmMatrix4::Identity(m_mTransform);
}

// The shapes are not part of the record: entries read back hold none until the caller sets them.
void lmCompositeGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    uint32_t count = static_cast<uint32_t>(m_subGeoms.Size());
    archive.SerializeBytes(&count, sizeof count);
    if (archive.IsLoading()) {
        m_subGeoms.Reset();
        // The count comes from the archive, so it is checked against two matrices per entry before
        // memory is reserved; on refusal the list stays empty.
        if (!archive.CheckCount(count, 2 * sizeof(lmMatrix4)))
            return;
        m_subGeoms.SetReserve(static_cast<int>(count));
        if (m_subGeoms.AddDefault(static_cast<int>(count)) < 0) {
            archive.Fail("lmCompositeGeom: No memory for the sub-geometries\n");
            return;
        }
    }
    for (subGeom& entry : m_subGeoms) {
        lmMatrix4::Serialize(archive, entry.m_mLocal);
        lmMatrix4::Serialize(archive, entry.m_mCombined);
    }
    lmMatrix4::Serialize(archive, m_mTransform);
}

void lmCompositeGeom::AddSubGeom(lmGeom* geom, const lmMatrix4& local)
{
    subGeom entry;
    entry.m_pGeom = geom;
    entry.m_mLocal = local;
    // Combined here because UpdateTransform returns early on an unchanged transform, which would
    // leave a new entry without its combined matrix.
    lmMatrix4::Multiply(entry.m_mCombined, local, m_mTransform);
    m_subGeoms.Append(entry);
}

void lmCompositeGeom::UpdateTransform(const lmMatrix4& transform)
{
    if (SameMatrix(transform, m_mTransform))
        return;
    m_mTransform = transform;
    for (subGeom& entry : m_subGeoms)
        lmMatrix4::Multiply(entry.m_mCombined, entry.m_mLocal, transform);
}

void lmCompositeGeom::GetAABB(lmAABox& out, bool exact) const
{
    out.SetEmpty();
    if (!exact && m_subGeoms.Size() == 1) {
        if (m_subGeoms[0].m_pGeom)
            m_subGeoms[0].m_pGeom->GetAABB(out, false);
        return;
    }
    for (const subGeom& entry : m_subGeoms) {
        if (!entry.m_pGeom)
            continue;
        lmAABox box;
        entry.m_pGeom->GetAABB(box, true);
        // An unbounded shape (a plane) has nothing to transform or add.
        if (box.IsEmpty())
            continue;
        box.Transform(entry.m_mLocal);
        out.Union(box);
    }
    // Nothing inside holds nothing under any rotation either.
    if (exact || out.IsEmpty())
        return;
    // Half extents of 1, 2 and 2 give a cube with half side 3.
    lmVector3 half;
    out.GetHalfExtents(half);
    out = lmCubeBox(std::sqrt(half.LengthSquared()));
}

int lmCompositeGeom::CollideComposite(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                      const lmMatrix4& mb)
{
    lmCompositeGeom* first = static_cast<lmCompositeGeom*>(a);
    lmCompositeGeom* second = static_cast<lmCompositeGeom*>(b);
    first->UpdateTransform(ma);
    second->UpdateTransform(mb);
    // Taken before any contact is added, so the stamp below can start at this call's own contacts.
    const int start = list.Size();
    int count = 0;
    for (const subGeom& j : first->m_subGeoms) {
        if (!j.m_pGeom)
            continue;
        for (const subGeom& k : second->m_subGeoms)
            if (k.m_pGeom)
                count += Collide(list, j.m_pGeom, j.m_mCombined, k.m_pGeom, k.m_mCombined, nullptr, nullptr);
    }
    lmGeomStampContacts(list, start, a, b);
    return count;
}

// The composite must come first, as a is cast without a check; b is passed on whole with its own
// matrix.
int lmCompositeGeom::CollideAny(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    lmCompositeGeom* composite = static_cast<lmCompositeGeom*>(a);
    composite->UpdateTransform(ma);
    const int start = list.Size();
    int count = 0;
    for (const subGeom& entry : composite->m_subGeoms)
        if (entry.m_pGeom)
            count += Collide(list, entry.m_pGeom, entry.m_mCombined, b, mb, nullptr, nullptr);
    lmGeomStampContacts(list, start, a, b);
    return count;
}

} // namespace Kelvane_lib
