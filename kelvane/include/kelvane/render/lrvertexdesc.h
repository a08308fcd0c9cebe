// Vertex descriptions (vertex declarations per device) and the stream records that lRender binds.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/render/lrmemcachepc.h"

#include "compat/d3d9.h"

#include <cstdint>

namespace Kelvane_lib {

class lrVertexDesc {
public:
    // Element type numbers of Reg.
    enum Type { kFloat1 = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColour = 4, kUByte4 = 5, kShort2 = 7, kShort4 = 8 };
    // Usage numbers of Reg.
    enum Usage {
        kPosition = 0, kBlendWeight = 1, kBlendIndices = 2, kNormal = 3, kPSize = 4, kTexCoord = 5,
        kTangent = 6, kBinormal = 7, kColourUsage = 8, kFog = 9, kDepth = 10, kPositionT = 11,
    };

    lrVertexDesc();
    ~lrVertexDesc();
    lrVertexDesc(const lrVertexDesc&) = delete;
    lrVertexDesc& operator=(const lrVertexDesc&) = delete;

    void Reg(int stream, int offset, int type, int usage, int usageIndex);
    void Clear();
    // Gives the declaration back; the next SetVertexDesc makes it again.
    void ReleaseDeclaration();
    // Every description that exists gives its declaration back (lRender::Release), so that those
    // living until exit hold nothing of a device.
    static void ReleaseEveryDeclaration();

    lArray<D3DVERTEXELEMENT9> m_Elements; // ends with D3DDECL_END
    bool m_bDirty = true;
    IDirect3DVertexDeclaration9* m_pDeclaration = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    // Links of the list of descriptions that exist; only that list touches them.
    lrVertexDesc* m_pPrevLive = nullptr;
    lrVertexDesc* m_pNextLive = nullptr;
};

// The standard vertex of lRender::GetStandardVertexDesc (36 bytes): position, normal, ARGB colour and
// texture coordinate.
struct lrStandardVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(lrStandardVertex) == 36);

struct lrVertexStream {
    int32_t m_iStream;
    const void* m_pData;
    uint32_t m_uStride;
    uint32_t m_uSize;
    lrMemCachePC::Item* m_pCacheItem; // null: transient data for the dynamic buffer
};

struct lrIndexStream {
    const void* m_pData;
    uint32_t m_uIndexSize; // must be 2
    uint32_t m_uSize;
    lrMemCachePC::Item* m_pCacheItem;
};

// Primitive kinds of lRender::Draw.
enum lrPrimitive : int32_t { kTriangleList = 0, kLineList = 1, kTriangleStrip = 3 };

} // namespace Kelvane_lib
