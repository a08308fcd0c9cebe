// What the module needs of the layers built on the device, until each brings its own: the 2-D batch,
// the buffer caches with the dynamic buffers, the state tables with the draw shaders, the matrices and
// stream bindings, and the texture bindings with the white default texture. Each function names the
// layer that takes it over; what stays here is the part of the module state this file can reach.
#include "lrenderpc_state.h"

namespace Kelvane_lib {

namespace lRenderPC_Private {

// 2-D batch: nothing is batched yet, so there is nothing to flush.
void FlushBatch() {}

// Buffer caches: no cache buffers or dynamic buffers exist yet.
void ReleaseBufferCache() {}
void MarkFrameEnd() {}

// Matrices, stream bindings and draw shaders: only the render context lives here so far.
void ResetBindings() {}

// State tables: the applied values live with the draw-shader layer; the defaults are kept by Init.
void ResetStateShadows() {}

// Texture bindings: the texture layer makes the white texture and binds it on the stages.
void DropStageTextures() {}
void BindDefaultTextures(int stages)
{
    IDirect3DDevice9* device = Module().m_pDevice;
    for (int stage = 0; device && stage < stages; ++stage)
        device->SetTexture(static_cast<DWORD>(stage), nullptr);
}
void CreateDefaultTexture() {}
void ReleaseDefaultTexture() {}

} // namespace lRenderPC_Private

// Buffer caches: created by the buffer-cache layer.
void lRender::InitBufferCache() {}

} // namespace Kelvane_lib
