// Bare AABB tree records from hostile bytes, behind an archive header. A tree that loads must walk to an
// end, and write back what it read.
#include "kelvane/mesh/aabbtree.h"
#include "kelvane/object/loldarchive.h"
#include "memory_stream.h"
#include "quiet_log.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Every triangle is the same one: the walk is what is under test.
void Triangle(uint32_t, MeshTriangleVertices& out, void*)
{
    static const float s_vertices[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 3; ++k)
        out.m_pVertex[k] = s_vertices + 3 * k;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    std::vector<uint8_t> bytes = {0x4C, 0x41, 0x52, 0x43, 0, 0, 0, 0};
    bytes.insert(bytes.end(), data, data + size);
    MemoryStream stream(bytes);
    MeshAABBTree tree;
    {
        lOldArchive archive(&stream, lOldArchive::kLoading);
        tree.Serialize(archive);
        if (archive.IsFailed())
            return 0;
    }
    tree.SetTriangleCallback(Triangle, nullptr);
    // No triangle is reported twice, so no more than the tree holds.
    MeshQueryResult all, hits;
    tree.QuerySphere(lmVector3(0, 0, 0), 1e30f, all, nullptr, nullptr);
    tree.QueryRay(lmRay(lmVector3(0.2f, 1, 0.2f), lmVector3(0, -2, 0)), hits, nullptr, nullptr);
    if (all.m_indices.Size() > int(tree.GetNodeCount()) + 1 || hits.m_indices.Size() > int(tree.GetNodeCount()) + 1)
        std::abort();
    MemoryStream out;
    {
        lOldArchive archive(&out, lOldArchive::kSaving);
        tree.Serialize(archive);
    }
    // The same record, but for the version word, which reading ignores and writing sets.
    const std::vector<uint8_t>& written = out.Bytes();
    if (written.size() > bytes.size() || !std::equal(written.begin() + 12, written.end(), bytes.begin() + 12))
        std::abort();
    return 0;
}
