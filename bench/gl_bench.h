// What the renderer benchmarks share: a windowed surface on the GL device (Mesa's llvmpipe through SDL's
// offscreen driver when no display is set), and the measuring of whole frames, with the first frame
// (uploads, program links) kept out of the figures.
#pragma once

#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace bench {

inline Kelvane_lib::lRenderPC_Private::lrSurfaceInternal* OpenSurface(uint32_t size, uint32_t depthBits)
{
    using namespace Kelvane_lib;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("COMPAT_FORCE_FOREGROUND", "1", 0);
    compat::d3d9::SetBackend(compat::d3d9::Backend::GL);
    lRender::Init();
    lrSurfaceDesc d;
    d.m_uWidth = d.m_uHeight = size;
    d.m_uColourBits = 24;
    d.m_uDepthBits = depthBits;
    d.m_uFlags = lrSurfaceDesc::kWindowed;
    lRenderPC_Private::lrSurfaceInternal* surface = lRender::SurfaceCreate(d);
    return surface && surface->m_bActive ? surface : nullptr;
}

// Counters: "<item>s" (a rate with the flags given) and "gl_calls_per_<item>".
template <class Frame>
void MeasureFrames(benchmark::State& state, bool ready, int itemsPerFrame, const std::string& item,
                   benchmark::Counter::Flags rate, Frame frame)
{
    if (!ready) {
        state.SkipWithError("no GL device");
        return;
    }
    frame();
    const unsigned long long calls = compat::d3d9::GLCallCount();
    for (auto _ : state)
        frame();
    const double items = static_cast<double>(state.iterations()) * itemsPerFrame;
    state.counters[item + "s"] = benchmark::Counter(items, rate);
    state.counters["gl_calls_per_" + item] = static_cast<double>(compat::d3d9::GLCallCount() - calls) / items;
}

} // namespace bench
