// The render settings the video-mode dialog reads and writes: "render.local" holds the player's last
// choice, "config/render.ini" the defaults; both have section "config" with five integer keys.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

class lConfig;

struct RenderSettings {
    uint32_t m_uFlags = 0; // the two flag bytes of the mode it was chosen from; nothing reads them
    int32_t m_iXRes = 0;
    int32_t m_iYRes = 0;
    int32_t m_iColourBits = 0;
    int32_t m_iDepthBits = 0;
    int32_t m_iFullscreen = 0; // 0 or 1
    bool m_bValid = false;
};

// Reads "xRes", "yRes", "colourBits", "depthBits" and "fullscreen" of section "config", in this order,
// into the record (a missing key reads as 0), or with bWrite writes them from it.
void RenderSettingsSerialize(lConfig& config, RenderSettings& settings, bool bWrite);

} // namespace Kelvane_lib
