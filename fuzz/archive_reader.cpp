// Object archives from hostile bytes. Whatever loads must write back, and what was written must load
// and write again to the same bytes.
#include "kelvane/object/loldarchive.h"
#include "memory_stream.h"
#include "quiet_log.h"
#include "test_classes.h"

#include <cstdlib>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

std::vector<uint8_t> Save(lObject* root)
{
    MemoryStream stream;
    lOldArchive archive(&stream, lOldArchive::kSaving);
    archive.SerializeObject(root);
    if (archive.IsFailed())
        std::abort();
    return stream.Bytes();
}

lObject* LoadBytes(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return lObject::Load(nullptr, &stream);
}

void Free(lObject* root)
{
    if (root && !root->IsKindOf(lClass::GetStaticClass()))
        delete root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    MemoryStream stream(data, size);
    lObject* root = lObject::Load(nullptr, &stream);
    if (!root)
        return 0;
    const std::vector<uint8_t> once = Save(root);
    lObject* again = LoadBytes(once);
    if (!again)
        std::abort();
    if (Save(again) != once)
        std::abort();
    Free(again);
    Free(root);
    return 0;
}
