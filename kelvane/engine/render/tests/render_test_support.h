// Shared by the renderer tests: the log lines of a test, the game's usual surface descriptor, and the
// colour comparison of read-back pixels.
#pragma once

#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"

#include "test_colour.h" // compat/tests: Near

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

} // namespace render_test
