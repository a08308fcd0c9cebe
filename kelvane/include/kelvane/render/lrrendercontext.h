// The render context: the matrices, what every draw shader receives, and the module's bindings, so
// that only changes reach the device.
#pragma once

#include "kelvane/containers/rcptr.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include "compat/d3d9.h"

#include <cstdint>

namespace Kelvane_lib {

class lrShader;
class lrVertexDesc;

struct lrRenderContext {
    lmMatrix4 m_World;
    lmMatrix4 m_View;
    lmMatrix4 m_Projection;
    lmMatrix4 m_Reserved; // identity; nothing reads it
    lmMatrix4 m_Combined; // world x view x projection
    uint32_t m_uVertexCount = 0; // size / stride of the last vertex stream
    int32_t m_iBaseVertex = 0;
    uint32_t m_uStartIndex = 0; // first index of the last index stream inside its buffer
    IDirect3DDevice9* m_pDevice = nullptr;
    D3DCAPS9 m_Caps = {};
    bool m_bMatricesDirty = true;
    lrShader* m_pCurrentShader = nullptr;
    lrVertexDesc* m_pCurrentVertexDesc = nullptr;
    RcPtr<lrTextureResourcePC> m_BoundTextures[8]; // on texture stages 0-7
    IDirect3DIndexBuffer9* m_pCurrentIndexBuffer = nullptr;
    IDirect3DPixelShader9* m_pCurrentPixelShader = nullptr;
    IDirect3DVertexShader9* m_pCurrentVertexShader = nullptr;
};

} // namespace Kelvane_lib
