// The frame capture of whole-program tests (compat::d3d9::CaptureEnabled and its kin in d3d9hooks.h): the
// times asked for, the notes of the frame being drawn, and the writing of a back buffer as a PNG file.
#pragma once

#include "gpu.h"

#include <string>
#include <vector>

namespace compat::d3d9 {

// Called by a device just before it shows a back buffer: writes the buffer and the frame's notes when
// the frame is one asked for, and starts the next frame's notes.
void CaptureAtPresent(Gpu& gpu, GpuStorage* backBuffer);

// A PNG file of 8-bit RGB from ARGB pixels, rows top first; false when it cannot be written.
bool WritePng(const std::string& path, const std::vector<D3DCOLOR>& argb, UINT width, UINT height);

} // namespace compat::d3d9
