// How the texture formats of the device lay their texels out in memory, as Direct3D locks them: plain
// formats a texel after another, the DXT formats in blocks of 4 x 4 texels. The device and both back
// ends size levels by these rules.
#pragma once

#include "compat/d3d9.h"

namespace compat::d3d9 {

struct TexelLayout {
    UINT blockBytes = 0; // bytes of one texel, or of one block
    UINT blockSide = 1;  // 1, or 4 for the block formats

    UINT Side(UINT side, UINT level) const { return level >= 32 || (side >> level) == 0 ? 1 : side >> level; }
    UINT Pitch(UINT width) const { return (width + blockSide - 1) / blockSide * blockBytes; }
    UINT Rows(UINT height) const { return (height + blockSide - 1) / blockSide; }
    UINT LevelBytes(UINT width, UINT height) const { return Pitch(width) * Rows(height); }
};

// False for the formats a texture cannot have.
bool TextureLayout(D3DFORMAT format, TexelLayout* layout);

} // namespace compat::d3d9
