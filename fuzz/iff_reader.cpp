// Chunked files from hostile bytes: the reader walks every level and reads every chunk. A file that
// reads cleanly is written again with the writer and must read back as the same tree.
#include "kelvane/iff/liff.h"
#include "memory_stream.h"

#include <cstdlib>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::MemoryStream;

namespace {

// Deeper files are read only as far as this; the reader itself does not recurse.
constexpr int kMaxDepth = 64;

struct Node {
    uint32_t id = 0;
    uint32_t type = 0;
    bool group = false;
    std::vector<uint8_t> data;
    std::vector<Node> children;
    bool operator==(const Node&) const = default;
};

bool IsGroup(uint32_t id) { return id == lIFF_FORM || id == lIFF_LIST || id == lIFF_CAT || id == lIFF_PROP; }

// 0 when the level read to its end, else the first error; `complete` is cleared past kMaxDepth.
int32_t ReadLevel(lIFFContext& context, std::vector<Node>& out, int depth, bool& complete)
{
    for (;;) {
        const int32_t next = lIFF_ChunkNext(&context);
        if (next == lIFFError_Done)
            return 0;
        if (next != 0)
            return next;
        Node node;
        node.id = context.m_uChunkId;
        node.type = context.m_uGroupType;
        node.group = IsGroup(node.id);
        if (node.group) {
            if (depth >= kMaxDepth) {
                complete = false;
                continue;
            }
            lIFFContext child;
            if (int32_t error = lIFF_GroupEnter(&context, &child))
                return error;
            if (int32_t error = ReadLevel(child, node.children, depth + 1, complete))
                return error;
            lIFF_GroupLeave(&context, &child);
        } else {
            const uint32_t size = context.m_uChunkSize;
            node.data.resize(size_t(size) + 1);
            const lIFFContext before = context;
            // One byte more than the chunk holds is refused without moving anything.
            if (lIFF_ChunkRead(&context, node.data.data(), size + 1) != lIFFError_BadFormat ||
                context.m_iOffset != before.m_iOffset || context.m_uChunkDone != before.m_uChunkDone)
                std::abort();
            node.data.resize(size);
            const uint32_t first = size / 2;
            if (int32_t error = lIFF_ChunkRead(&context, node.data.data(), first))
                return error;
            if (int32_t error = lIFF_ChunkRead(&context, node.data.data() + first, size - first))
                return error;
        }
        out.push_back(std::move(node));
    }
}

int32_t WriteLevel(lIFFContext& context, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        if (node.group) {
            lIFFContext child;
            if (int32_t error = lIFF_GroupBegin(&context, &child, node.id, lIFF_SizeDeferred, node.type))
                return error;
            if (int32_t error = WriteLevel(child, node.children))
                return error;
            if (int32_t error = lIFF_GroupEnd(&context, &child))
                return error;
        } else if (int32_t error = lIFF_ChunkPut(&context, node.id, node.data.data(), uint32_t(node.data.size()))) {
            return error;
        }
    }
    return 0;
}

// The reader accepts ids of 0 and group types of 0, which the writer refuses: 0 marks a context
// without a chunk, or a closed group.
bool Writable(const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        if (node.id == 0 || (node.group && node.type == 0) || !Writable(node.children))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(data, size);
    lIFFContext top;
    lIFF_ReaderInit(&top, &stream);
    std::vector<Node> tree;
    bool complete = true;
    if (ReadLevel(top, tree, 0, complete) != 0 || !complete || tree.size() != 1 || !Writable(tree))
        return 0;

    MemoryStream written;
    lIFFContext writer;
    lIFF_WriterInit(&writer, &written);
    if (WriteLevel(writer, tree) != 0)
        std::abort();

    written.Seek(0, lSeek_Begin);
    lIFFContext reader;
    lIFF_ReaderInit(&reader, &written);
    std::vector<Node> again;
    if (ReadLevel(reader, again, 0, complete) != 0 || again != tree)
        std::abort();
    return 0;
}
