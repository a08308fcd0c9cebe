// The documented default of every render, sampler and texture-stage state, and which numbers name a state.
#pragma once

#include "compat/d3d9.h"

namespace compat::d3d9 {

// Numbers inside the table ranges that Direct3D 9 does not define are not states.
bool IsRenderState(DWORD state);
bool IsSamplerState(DWORD state);
bool IsStageState(DWORD state);

// Defaults of a device; ZENABLE depends on whether the device has an automatic depth-stencil buffer.
DWORD DefaultRenderState(DWORD state, bool autoDepthStencil);
DWORD DefaultSamplerState(DWORD state);
DWORD DefaultStageState(DWORD stage, DWORD state);

} // namespace compat::d3d9
