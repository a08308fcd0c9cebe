// displaydemo [--fullscreen] [--immediate] [--frames N] [--width W --height H]
// Opens the render window as the game does and clears it to a colour that changes every frame; Alt+Enter
// switches between full screen and a window, closing the window ends the demo. With --frames it stops
// after N frames and prints the frame rate of the present-and-clear loop.
#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Kelvane_lib;

namespace {

uint32_t ColourAt(int frame)
{
    // Round the colour wheel once every four seconds at 60 frames a second.
    const double angle = frame * (2.0 * 3.14159265358979 / 240.0);
    auto channel = [&](double phase) { return static_cast<uint32_t>(127.5 + 127.5 * std::sin(angle + phase)); };
    return 0xFF000000u | (channel(0.0) << 16) | (channel(2.094) << 8) | channel(4.189);
}

} // namespace

int main(int argc, char** argv)
{
    bool fullScreen = false, immediate = false;
    long frames = 0;
    uint32_t width = 800, height = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fullscreen") == 0)
            fullScreen = true;
        else if (std::strcmp(argv[i], "--immediate") == 0)
            immediate = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc)
            width = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--height") == 0 && i + 1 < argc)
            height = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: %s [--fullscreen] [--immediate] [--frames N] [--width W --height H]\n",
                         argv[0]);
            return 2;
        }
    }

    lRender::Init();
    lrSurfaceDesc desc;
    desc.m_uWidth = width;
    desc.m_uHeight = height;
    desc.m_uColourBits = 24;
    desc.m_uDepthBits = 16;
    desc.m_uStencilBits = 1;
    desc.m_uFlags = (fullScreen ? 0u : static_cast<uint32_t>(lrSurfaceDesc::kWindowed)) |
                    (immediate ? static_cast<uint32_t>(lrSurfaceDesc::kImmediate) : 0u);
    desc.m_pTitle = "Display demo";
    if (!lRender::SurfaceCreate(desc)) {
        std::fprintf(stderr, "displaydemo: no surface\n");
        lRender::Release();
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    long drawn = 0;
    for (;;) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!lRender::IsReady()) {
            Sleep(100);
            continue;
        }
        lRender::BufferSwap();
        lRender::BufferClear(ColourAt(static_cast<int>(drawn)));
        if (frames > 0 && ++drawn >= frames)
            break;
        if (frames <= 0)
            ++drawn;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (frames > 0)
        std::printf("%ld frames of %ux%u %s in %.3f s: %.1f frames per second\n", drawn, width, height,
                    fullScreen ? "full screen" : "windowed", seconds, seconds > 0 ? drawn / seconds : 0.0);
    lRender::Release();
    return 0;
}
