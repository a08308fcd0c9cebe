// An 800 x 600 windowed surface on the recording device for the length of a test: drawing runs with
// no display and every device call lands in the call log.
#pragma once

#include "render_test_support.h"
#include "tempdir.h"

#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"

namespace Kelvane_lib::test {

class RecordedSurface {
public:
    RecordedSurface()
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        CapturedOutput([] {
            lRender::Init();
            lRender::SurfaceCreate(render_test::GameDesc(true));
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
