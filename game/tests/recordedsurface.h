// An 800 x 600 windowed surface on the recording device for the length of a test: drawing runs with
// no display and every device call lands in the call log.
#pragma once

#include "tempdir.h"

#include "kelvane/render/lrender.h"
#include "kelvane/render/lrsurface.h"

#include "compat/d3d9hooks.h"

namespace Kelvane_lib::test {

class RecordedSurface {
public:
    RecordedSurface()
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        CapturedOutput([] {
            lRender::Init();
            lrSurfaceDesc desc;
            desc.m_uWidth = 800;
            desc.m_uHeight = 600;
            desc.m_uColourBits = 24;
            desc.m_uDepthBits = 16;
            desc.m_uStencilBits = 1;
            desc.m_uFlags = lrSurfaceDesc::kWindowed;
            desc.m_pTitle = "Skarn Frenzy";
            lRender::SurfaceCreate(desc);
        });
        compat::d3d9::Calls().Clear();
    }
    ~RecordedSurface()
    {
        CapturedOutput([] { lRender::Release(); });
    }
    RecordedSurface(const RecordedSurface&) = delete;
    RecordedSurface& operator=(const RecordedSurface&) = delete;
};

} // namespace Kelvane_lib::test
