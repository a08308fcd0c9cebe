// Shared by the renderer tests: the log lines of a test, the game's usual surface descriptor, the
// colour comparison of read-back pixels, and fixtures with one surface on either device.
#pragma once

#include "lrenderpc_state.h"

#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"
#include "test_colour.h" // compat/tests: Near

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace render_test {

// Keeps every "DX9" line; with echo it also writes them to stderr, where death tests look.
class LogCapture : public Kelvane_lib::lLogListener {
public:
    explicit LogCapture(bool echo = false) : m_bEcho(echo) { Kelvane_lib::lLog_Get()->AddListener(this); }
    void Open() override {}
    void Output(time_t, int, int, const char* channel, const char* text, bool endsLine) override
    {
        if (channel || m_lines.empty() || m_bLineDone)
            m_lines.push_back(std::string(channel ? channel : "") + ": " + text);
        else
            m_lines.back() += text;
        m_bLineDone = endsLine;
        if (m_bEcho)
            std::fprintf(stderr, "%s%s", m_lines.back().c_str(), endsLine ? "\n" : "");
    }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : m_lines)
            if (l == line)
                return true;
        return false;
    }
    int Count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : m_lines)
            n += l == line;
        return n;
    }
    void Clear() { m_lines.clear(); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
    bool m_bLineDone = true;
    bool m_bEcho;
};

// The game's request: 24 colour bits, 16 depth bits and one stencil bit.
inline Kelvane_lib::lrSurfaceDesc GameDesc(bool windowed, uint32_t width = 800, uint32_t height = 600)
{
    Kelvane_lib::lrSurfaceDesc d;
    d.m_uWidth = width;
    d.m_uHeight = height;
    d.m_uColourBits = 24;
    d.m_uDepthBits = 16;
    d.m_uStencilBits = 1;
    d.m_uFlags = windowed ? static_cast<uint32_t>(Kelvane_lib::lrSurfaceDesc::kWindowed) : 0u;
    d.m_pTitle = "Skarn Frenzy";
    return d;
}

// One windowed surface on the recording device, with the call log and the "DX9" lines of the test
// alone.
class RecordedSurface : public ::testing::Test {
protected:
    void SetUp() override
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        Kelvane_lib::lRender::Init();
        surface = Kelvane_lib::lRender::SurfaceCreate(GameDesc(true));
        ASSERT_NE(surface, nullptr);
        device = Kelvane_lib::lRender::GetDevice();
        ASSERT_NE(device, nullptr);
        log.Clear();
        compat::d3d9::Calls().Clear();
    }
    void TearDown() override { Kelvane_lib::lRender::Release(); }

    Kelvane_lib::lRenderPC_Private::lrSurfaceInternal* surface = nullptr;
    IDirect3DDevice9* device = nullptr;
    LogCapture log;
};

// One windowed surface of the given size on the GL device, and its pixels.
template <uint32_t Width, uint32_t Height>
class GLSurface : public ::testing::Test {
protected:
    void SetUp() override
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::GL);
        Kelvane_lib::lRender::Init();
        surface = Kelvane_lib::lRender::SurfaceCreate(GameDesc(true, Width, Height));
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(surface->m_bActive);
    }
    void TearDown() override { Kelvane_lib::lRender::Release(); }

    D3DCOLOR Pixel(UINT x, UINT y)
    {
        D3DCOLOR c = 0;
        EXPECT_TRUE(compat::d3d9::ReadPixel(surface->m_pBackBuffer, x, y, &c));
        return c;
    }

    Kelvane_lib::lRenderPC_Private::lrSurfaceInternal* surface = nullptr;
};

} // namespace render_test
