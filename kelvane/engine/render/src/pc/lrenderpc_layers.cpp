// What the module needs of the layers not built yet: the 2-D batch and the texture bindings with the
// white default texture. Each function names the layer that takes it over.
#include "lrenderpc_state.h"

namespace Kelvane_lib {

namespace lRenderPC_Private {

// 2-D batch: nothing is batched yet, so there is nothing to flush.
void FlushBatch() {}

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

} // namespace Kelvane_lib
