// OBB tree records from hostile bytes. Whatever loads must let a user walk every node it can reach and
// every triangle and vertex those name, and write back what it read.
#include "kelvane/object/loldarchive.h"
#include "memory_stream.h"
#include "obb/obb.h"
#include "quiet_log.h"
#include "save_object.h"

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {


float Walk(const lObbTree& tree, const lObbTree::Node& node, int depth)
{
    if (depth > tree.m_iNodeCount)
        std::abort();
    float sum = 0;
    for (int i = 0; i < node.m_iTriangleCount; ++i)
        for (const int32_t v : tree.m_triangles[node.m_pTriangles[i]].m_iVertex)
            sum += tree.m_vertices[v].m_vPosition.x;
    if (node.m_pFirstChild)
        sum += Walk(tree, *node.m_pFirstChild, depth + 1) + Walk(tree, *node.m_pSecondChild, depth + 1);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kelvane_lib::test::QuietLog();
    MemoryStream stream(data, size);
    std::unique_ptr<lObbTree> tree(static_cast<lObbTree*>(lObject::Load(lObbTree::GetStaticClass(), &stream)));
    if (!tree)
        return 0;
    volatile float sink = tree->m_iNodeCount ? Walk(*tree, tree->m_pNodes[0], 0) : 0;
    (void)sink;
    const std::vector<uint8_t> once = SaveOrAbort(tree.get());
    MemoryStream again(once);
    std::unique_ptr<lObbTree> reread(static_cast<lObbTree*>(lObject::Load(lObbTree::GetStaticClass(), &again)));
    if (!reread || SaveOrAbort(reread.get()) != once)
        std::abort();
    return 0;
}
