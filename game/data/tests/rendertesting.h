// A test's own data folder (see datatesting.h) with a renderer surface: on the recording device, whose
// call log counts draws and presents, or on the GL device, whose pixels are read back.
#pragma once

#include "datatesting.h"

#include "kelvane/render/lrdrawhelp.h"

#include "render_test_support.h"

namespace Kelvane_lib::test {

template <compat::d3d9::Backend B, uint32_t Width = 800, uint32_t Height = 600>
class RenderedDataFolder : public DataFolder {
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        compat::d3d9::SetBackend(B);
        CapturedOutput([&] {
            lRender::Init();
            surface = lRender::SurfaceCreate(render_test::GameDesc(true, Width, Height));
        });
        ASSERT_NE(surface, nullptr);
        compat::d3d9::Calls().Clear();
    }
    void TearDown() override
    {
        CapturedOutput([] {
            lrDrawHelp::Flush();
            lRender::Release();
        });
        DataFolder::TearDown();
    }
    static int Count(const char* method) { return compat::d3d9::Calls().Count(method); }
    static int Draws() { return Count("DrawIndexedPrimitive"); }
    static int Presents() { return Count("SwapChain::Present"); }
    D3DCOLOR Pixel(UINT x, UINT y)
    {
        D3DCOLOR c = 0;
        EXPECT_TRUE(compat::d3d9::ReadPixel(surface->m_pBackBuffer, x, y, &c));
        return c;
    }

    lRenderPC_Private::lrSurfaceInternal* surface = nullptr;
};

using RecordedDataFolder = RenderedDataFolder<compat::d3d9::Backend::Recording>;

} // namespace Kelvane_lib::test
