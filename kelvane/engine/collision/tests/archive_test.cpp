// Shape records in object archives: class records, round trips, the byte layout, and hostile records.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcapsulegeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/math/lmcylindergeom.h"
#include "kelvane/math/lmoffsetgeom.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"
#include "kelvane/object/lclassids.h"
#include "kelvane/object/llibrary.h"
#include "kelvane/object/loldarchive.h"

#include "archive_bytes.h"
#include "geom_testing.h"

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::ArchiveBytes;
using Kelvane_lib::test::MemoryStream;

namespace {

std::vector<uint8_t> Save(lObject* root)
{
    MemoryStream stream;
    {
        // The inner block ends the archive before the bytes are read, so anything it still writes
        // on destruction is included.
        lOldArchive archive(&stream, lOldArchive::kSaving);
        archive.SerializeObject(root);
        EXPECT_FALSE(archive.IsFailed());
    }
    return stream.Bytes();
}

// Reads a shape back, with lmGeom as the class asked for. The caller owns the result and must
// delete it; the tests below expect null for a bad record.
lObject* Load(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return lObject::Load(lmGeom::GetStaticClass(), &stream);
}

// The body of a single-object archive: after the header, the class record and the tag.
std::vector<uint8_t> Body(const std::vector<uint8_t>& file, lClass* cls)
{
    const size_t start = ArchiveBytes().Header().Record(cls).U32(2).bytes.size();
    // The minimum keeps the iterator inside a file shorter than the prefix; the body is then
    // empty.
    return std::vector<uint8_t>(file.begin() + std::min(start, file.size()), file.end());
}

// Gives each element its own value, so that a misplaced one shows up: with base 1, row 1 column 2
// (i = 6) holds 7.
lmMatrix4 Numbered(float base)
{
    lmMatrix4 M;
    for (int i = 0; i < 16; ++i)
        M[i / 4][i % 4] = base + i;
    return M;
}

// Writes the 64 bytes row by row, the order lmMatrix4::Serialize uses. Returning b lets calls
// nest, the innermost matrix being written first.
ArchiveBytes& Matrix(ArchiveBytes& b, const lmMatrix4& M)
{
    for (int i = 0; i < 16; ++i)
        b.F32(M[i / 4][i % 4]);
    return b;
}

} // namespace

// Looks up each shape class by id and checks that this gives the same class object, then creates
// an instance. lmGeom is the one class here that CreateObject must refuse, being the abstract
// base.
TEST(ShapeClasses, RegisteredWithTheirIds)
{
    struct Case {
        lClass* cls;
        const char* name;
        lCLSID id;
        bool creatable;
    };
    const Case cases[] = {
        {lmGeom::GetStaticClass(), "Kelvane_lib::lmGeom", lCLSID_lmGeom, false},
        {lmBoxGeom::GetStaticClass(), "Kelvane_lib::lmBoxGeom", lCLSID_lmBoxGeom, true},
        {lmSphereGeom::GetStaticClass(), "Kelvane_lib::lmSphereGeom", lCLSID_lmSphereGeom, true},
        {lmCapsuleGeom::GetStaticClass(), "Kelvane_lib::lmCapsuleGeom", lCLSID_lmCapsuleGeom, true},
        {lmPlaneGeom::GetStaticClass(), "Kelvane_lib::lmPlaneGeom", lCLSID_lmPlaneGeom, true},
        {lmRayGeom::GetStaticClass(), "Kelvane_lib::lmRayGeom", lCLSID_lmRayGeom, true},
        {lmCompositeGeom::GetStaticClass(), "Kelvane_lib::lmCompositeGeom", lCLSID_lmCompositeGeom, true},
        {lmOffsetGeom::GetStaticClass(), "Kelvane_lib::lmOffsetGeom", lCLSID_lmOffsetGeom, true},
        {lmCylinderGeom::GetStaticClass(), "Kelvane_lib::lmCylinderGeom", lCLSID_lmCylinderGeom, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.cls->GetName(), c.name);
        EXPECT_EQ(c.cls->GetVersion(), 0);
        EXPECT_EQ(lClass::FindByCLSID(c.id), c.cls);
        EXPECT_EQ(c.cls->GetParent(), c.cls == lmGeom::GetStaticClass() ? lObject::GetStaticClass() : lmGeom::GetStaticClass());
        lObject* object = lClass::CreateObject(c.cls);
        EXPECT_EQ(object != nullptr, c.creatable);
        if (object) {
            EXPECT_EQ(object->GetClass(), c.cls);
            delete object;
        }
    }
    // The class id of the 128-bit form given as (a, b, c, low, high).
    EXPECT_EQ(lCLSID_lmBoxGeom, lCLSID(0xD7FF96F5, 0x9087, 0x4A9F, 0x04D45B9A, 0x84090FB2));
}

// Saves and loads each shape, checks its fields, then saves the loaded object again and compares
// the bytes, which can also reveal a lost field that the checks do not look at.
TEST(ShapeRecords, RoundTripEveryShape)
{
    lmSphereGeom sphere;
    sphere.m_fRadius = 2.5f;
    lmBoxGeom box;
    box.m_vSides = lmVector3(1, 2, 3);
    box.m_uReserved = 77;
    lmCapsuleGeom capsule;
    capsule.m_fRadius = 0.25f;
    capsule.m_fLength = 4;
    lmPlaneGeom plane;
    // Already a unit vector (0.36 + 0.64 = 1), so normalising on load changes it by rounding at
    // most; the check allows 1e-7.
    plane.m_vNormal = lmVector3(0.6f, 0, 0.8f);
    plane.m_fDistance = -3;
    lmRayGeom ray;
    ray.m_fLength = 100000;
    lmCylinderGeom cylinder;
    cylinder.m_fRadius = 0.5f;
    cylinder.m_fLength = 7;
    lmCompositeGeom composite;
    composite.AddSubGeom(&box, Numbered(1));
    composite.AddSubGeom(&sphere, Numbered(20));
    composite.UpdateTransform(Translation(4, 5, 6));
    lmOffsetGeom offset;
    // The child is on the stack, so this offset must not own it. The loaded copy has a child of
    // its own and deletes it.
    offset.m_pChild = &capsule;
    offset.m_mOffset = Numbered(-8);
    lmOffsetGeom emptyOffset;

    struct Case {
        const char* name;
        lmGeom* shape;
        // Expected size after the prefix; 0 skips the size check.
        size_t bodyBytes;
        std::function<void(const lmGeom&)> check;
    };
    // The second argument only supplies the type. The cast is unchecked, which holds because the
    // loop compares the classes before it calls check.
    const auto as = [](const lmGeom& g, auto* type) -> const auto& {
        return *static_cast<const std::remove_pointer_t<decltype(type)>*>(&g);
    };
    // Each checked size includes 4 bytes of the base part: the sphere adds one float (8), the box
    // three (16). The composite has a 4-byte count, two entries of two 64-byte matrices each, and
    // its own 64-byte transform, 328 in all. The empty offset has 48 bytes in the child's place,
    // then its matrix.
    const Case cases[] = {
        {"sphere", &sphere, 8, [&](const lmGeom& g) { EXPECT_EQ(as(g, &sphere).m_fRadius, 2.5f); }},
        {"box", &box, 16,
         [&](const lmGeom& g) {
             EXPECT_TRUE(VectorNear(as(g, &box).m_vSides, box.m_vSides, 0));
             EXPECT_EQ(g.m_uReserved, 77u);
         }},
        {"capsule", &capsule, 12,
         [&](const lmGeom& g) {
             EXPECT_EQ(as(g, &capsule).m_fRadius, 0.25f);
             EXPECT_EQ(as(g, &capsule).m_fLength, 4);
         }},
        {"plane", &plane, 20,
         [&](const lmGeom& g) {
             EXPECT_TRUE(VectorNear(as(g, &plane).m_vNormal, plane.m_vNormal, 1e-7f));
             EXPECT_EQ(as(g, &plane).m_fDistance, -3);
         }},
        {"ray", &ray, 8, [&](const lmGeom& g) { EXPECT_EQ(as(g, &ray).m_fLength, 100000); }},
        {"cylinder", &cylinder, 12,
         [&](const lmGeom& g) {
             EXPECT_EQ(as(g, &cylinder).m_fRadius, 0.5f);
             EXPECT_EQ(as(g, &cylinder).m_fLength, 7);
         }},
        {"composite: matrices, not shapes", &composite, 4 + 4 + 2 * 128 + 64,
         [&](const lmGeom& g) {
             const lmCompositeGeom& c = as(g, &composite);
             ASSERT_EQ(c.m_subGeoms.Size(), 2);
             EXPECT_EQ(c.m_subGeoms.Reserve(), 2);
             for (int i = 0; i < 2; ++i) {
                 // A composite records no shapes, so the pointers come back null and must be set
                 // by whoever loads it.
                 EXPECT_EQ(c.m_subGeoms[i].m_pGeom, nullptr);
                 EXPECT_TRUE(MatrixNear(c.m_subGeoms[i].m_mLocal, composite.m_subGeoms[i].m_mLocal, 0));
                 EXPECT_TRUE(MatrixNear(c.m_subGeoms[i].m_mCombined, composite.m_subGeoms[i].m_mCombined, 0));
             }
             EXPECT_TRUE(MatrixNear(c.m_mTransform, Translation(4, 5, 6), 0));
         }},
        {"offset with its child", &offset, 0,
         [&](const lmGeom& g) {
             const lmOffsetGeom& o = as(g, &offset);
             ASSERT_NE(o.m_pChild, nullptr);
             ASSERT_EQ(o.m_pChild->GetClass(), lmCapsuleGeom::GetStaticClass());
             EXPECT_EQ(static_cast<const lmCapsuleGeom*>(o.m_pChild)->m_fLength, 4);
             EXPECT_TRUE(o.m_bOwnsChild);
             EXPECT_TRUE(MatrixNear(o.m_mOffset, Numbered(-8), 0));
         }},
        {"offset without child", &emptyOffset, 4 + 48 + 64,
         [&](const lmGeom& g) {
             EXPECT_EQ(as(g, &emptyOffset).m_pChild, nullptr);
             EXPECT_TRUE(MatrixNear(as(g, &emptyOffset).m_mOffset, IdentityMatrix(), 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = Save(c.shape);
        if (c.bodyBytes) {
            EXPECT_EQ(Body(file, c.shape->GetClass()).size(), c.bodyBytes);
        }
        lObject* loaded = Load(file);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetClass(), c.shape->GetClass());
        c.check(*static_cast<lmGeom*>(loaded));
        // Written again, the loaded shape gives the same bytes.
        EXPECT_EQ(Save(loaded), file);
        delete loaded;
    }
}

// Compares the exact bytes after the prefix, so a changed field order or width fails here even if
// save and load still agree with each other.
TEST(ShapeRecords, BoxBodyLayout)
{
    lmBoxGeom box;
    box.m_vSides = lmVector3(1.5f, -2, 1e6f);
    ArchiveBytes expected;
    expected.U32(0).F32(1.5f).F32(-2).F32(1e6f);
    EXPECT_EQ(Body(Save(&box), lmBoxGeom::GetStaticClass()), expected.bytes);

    lmPlaneGeom plane;
    ArchiveBytes planeBody;
    // A plane as constructed has normal (0, 1, 0) and distance 0, after the 4 bytes of the base
    // part.
    planeBody.U32(0).F32(0).F32(1).F32(0).F32(0);
    EXPECT_EQ(Body(Save(&plane), lmPlaneGeom::GetStaticClass()), planeBody.bytes);
}

TEST(ShapeRecords, LoadedPlaneNormalIsUnit)
{
    ArchiveBytes b;
    // Normal (0, 3, 4) has length 5 and must load as (0, 0.6, 0.8). The distance 2 is kept as it
    // is, not divided by 5.
    b.Header().Record(lmPlaneGeom::GetStaticClass()).U32(2).U32(0).F32(0).F32(3).F32(4).F32(2);
    lObject* loaded = Load(b.bytes);
    ASSERT_NE(loaded, nullptr);
    const lmPlaneGeom* plane = static_cast<const lmPlaneGeom*>(loaded);
    EXPECT_TRUE(VectorNear(plane->m_vNormal, lmVector3(0, 0.6f, 0.8f), 1e-6f));
    EXPECT_EQ(plane->m_fDistance, 2);
    delete loaded;
}

// A composite read from an archive has entries without shapes; colliding it and asking for its
// bounds must cope with the null pointers.
TEST(ShapeRecords, ReadCompositeCollidesWithoutShapes)
{
    lmBoxGeom box;
    lmCompositeGeom composite;
    composite.AddSubGeom(&box, IdentityMatrix());
    lObject* loaded = Load(Save(&composite));
    ASSERT_NE(loaded, nullptr);
    lmCompositeGeom* read = static_cast<lmCompositeGeom*>(loaded);
    lmGeomContactList list;
    EXPECT_EQ(lmGeom::Collide(list, read, IdentityMatrix(), &box, IdentityMatrix(), nullptr, nullptr), 0);
    lmAABox bounds;
    read->GetAABB(bounds, true);
    EXPECT_TRUE(bounds.IsEmpty());
    // Shapes set afterwards collide as usual.
    read->m_subGeoms[0].m_pGeom = &box;
    EXPECT_EQ(lmGeom::Collide(list, read, IdentityMatrix(), &box, IdentityMatrix(), nullptr, nullptr), 4);
    delete loaded;
}

// Every bad record must load as null and leave some text in the log.
TEST(ShapeRecords, HostileRecordsGiveNull)
{
    lClass* composite = lmCompositeGeom::GetStaticClass();
    lClass* offset = lmOffsetGeom::GetStaticClass();
    const lmMatrix4 I = IdentityMatrix();

    std::vector<std::pair<const char*, ArchiveBytes>> cases;
    {
        ArchiveBytes b;
        b.Header().Record(composite).U32(2).U32(0).U32(0xFFFFFFFFu);
        cases.emplace_back("composite counting more entries than the file holds", b);
    }
    {
        ArchiveBytes b;
        b.Header().Record(composite).U32(2).U32(0).U32(2);
        // Two entries need four matrices and the composite's transform a fifth; only three are
        // written.
        Matrix(Matrix(Matrix(b, I), I), I); // one entry and a half short
        cases.emplace_back("composite cut short", b);
    }
    {
        ArchiveBytes b;
        // The child is written as a reference, 1 followed by 0, back to the outer offset instead
        // of as a new object.
        b.Header().Record(offset).U32(2).U32(0).Record(offset).U32(1).U32(0);
        Matrix(b, I);
        cases.emplace_back("offset whose child is itself", b);
    }
    {
        ArchiveBytes b;
        b.Header().Record(offset).U32(2).U32(0).Record(offset).U32(2).U32(0);
        b.Record(offset).U32(1).U32(0);
        Matrix(Matrix(b, I), I);
        cases.emplace_back("offsets whose children form a cycle", b);
    }
    {
        ArchiveBytes b;
        // lLibrary does not derive from lmGeom, which the offset requires of its child.
        b.Header().Record(offset).U32(2).U32(0).Record(lLibrary::GetStaticClass()).U32(2);
        Matrix(b, I);
        cases.emplace_back("offset whose child is not a geometry", b);
    }
    {
        ArchiveBytes b;
        b.Header().Record(offset).U32(2).U32(0).Record(lmBoxGeom::GetStaticClass()).U32(2).U32(0).F32(1);
        cases.emplace_back("offset whose child is cut short", b);
    }
    {
        ArchiveBytes b;
        b.Header().Record(lmGeom::GetStaticClass()).U32(2).U32(0);
        cases.emplace_back("the abstract base", b);
    }
    for (const auto& [name, b] : cases) {
        SCOPED_TRACE(name);
        // A new capture for each case, so that text logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_EQ(Load(b.bytes), nullptr);
        EXPECT_NE(log.m_text, "");
    }
}
