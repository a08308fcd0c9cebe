// A window-sized surface on the recording Direct3D device, for fuzz targets whose readers make
// textures, fonts or draw: nothing is shown and no display is needed. Made on the first call; every
// call empties the call log, so a target calls it for every input and a long run does not grow it.
#pragma once

#include "kelvane/render/lrender.h"
#include "kelvane/render/lrsurface.h"

#include "compat/d3d9hooks.h"

#include <cstdlib>

namespace Kelvane_lib::test {

inline void RecordedDrawing()
{
    static const bool made = [] {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        lRender::Init();
        lrSurfaceDesc desc;
        desc.m_uWidth = 800;
        desc.m_uHeight = 600;
        desc.m_uColourBits = 24;
        desc.m_uDepthBits = 16;
        desc.m_uFlags = lrSurfaceDesc::kWindowed;
        desc.m_pTitle = "Skarn Frenzy";
        if (!lRender::SurfaceCreate(desc))
            std::abort();
        std::atexit([] { lRender::Release(); });
        return true;
    }();
    (void)made;
    compat::d3d9::Calls().Clear();
}

} // namespace Kelvane_lib::test
