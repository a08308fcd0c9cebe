// A windowed surface on the recording device (800 x 600 unless asked otherwise) for the length of a
// test: drawing runs with no display and every device call lands in the call log.
#pragma once

#include "render_test_support.h"
#include "tempdir.h"

#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"

namespace Kelvane_lib::test {

class RecordedSurface {
public:
    explicit RecordedSurface(uint32_t width = 800, uint32_t height = 600)
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        CapturedOutput([&] {
            lRender::Init();
            m_bCreated = lRender::SurfaceCreate(render_test::GameDesc(true, width, height)) != nullptr;
        });
        compat::d3d9::Calls().Clear();
    }
    ~RecordedSurface()
    {
        CapturedOutput([] { lRender::Release(); });
    }
    RecordedSurface(const RecordedSurface&) = delete;
    RecordedSurface& operator=(const RecordedSurface&) = delete;

    bool IsCreated() const { return m_bCreated; }

private:
    bool m_bCreated = false;
};

} // namespace Kelvane_lib::test
