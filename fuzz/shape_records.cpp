// Shape records from arbitrary bytes: whatever loads is measured, collided with every primitive in
// both orders and with itself, then written and read back.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcapsulegeom.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"
#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/llog.h"
#include "memory_stream.h"

#include <cstdint>

using namespace Kelvane_lib;

namespace {

// Damaged inputs log a line each; the fuzzer has no use for them.
struct Silence : lLogListener {
    Silence() { lLog_Get()->AddListener(this); }
    void Open() override {}
    void Output(time_t, int, int, const char*, const char*, bool) override {}
};

lmGeom* LoadShape(test::MemoryStream& stream)
{
    return static_cast<lmGeom*>(lObject::Load(lmGeom::GetStaticClass(), &stream));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Silence silence;
    static lmBoxGeom box;
    static lmSphereGeom sphere;
    static lmCapsuleGeom capsule;
    static lmRayGeom ray;
    static lmPlaneGeom plane;
    static lmGeomContactList list;

    test::MemoryStream in(data, size);
    lmGeom* shape = LoadShape(in);
    if (!shape)
        return 0;

    lmAABox bounds;
    shape->GetAABB(bounds, true);
    shape->GetAABB(bounds, false);

    lmMatrix4 I, moved;
    lmMatrix4::Identity(I);
    lmMatrix4::Identity(moved);
    moved[3][1] = 0.5f;
    lmGeom* others[] = {&box, &sphere, &capsule, &ray, &plane};
    for (lmGeom* other : others) {
        list.Reset();
        lmGeom::Collide(list, shape, I, other, moved, nullptr, nullptr);
        lmGeom::Collide(list, other, moved, shape, I, nullptr, nullptr);
    }
    list.Reset();
    lmGeom::Collide(list, shape, I, shape, moved, nullptr, nullptr);

    test::MemoryStream out;
    {
        lOldArchive archive(&out, lOldArchive::kSaving);
        archive.SerializeObject(shape);
    }
    out.Seek(0, lSeek_Begin);
    delete LoadShape(out);
    delete shape;
    return 0;
}
