// Calls of the Direct3D 9 stand-in that Direct3D itself does not have: the choice between the GL device
// and the recording device, the recording device's call log, a simulated device loss and a pixel read
// of a surface, all for tests and tools.
#pragma once

#include "compat/d3d9.h"

#include <string>
#include <vector>

namespace compat::d3d9 {

enum class Backend {
    GL,        // OpenGL 3.3 core on SDL windows
    Recording, // no GL: every call is counted and logged
};

// The back end that the next Direct3DCreate9 uses. The default is GL, or Recording when the environment
// variable COMPAT_D3D9 is "record".
void SetBackend(Backend backend);
Backend GetBackend();

// Every call made on interfaces of the recording back end, one line each, such as
// "SetRenderState(7, 1)". Objects are written as "#<n>", numbered per device in creation order, and null
// as "null". The log is program-wide and kept until cleared.
struct CallLog {
    std::vector<std::string> lines;
    // Calls made on recording devices so far, whether kept as lines or not.
    unsigned long long count = 0;
    // Off: calls are only counted, so a measured stretch of drawing writes no lines.
    bool keep = true;
    int Count(const char* method) const; // calls of one method name
    int Find(const std::string& line, int from = 0) const; // index of the first exact line, or -1
    void Clear() { lines.clear(); }
};
CallLog& Calls();

// Device loss as Direct3D reports it. Lost: TestCooperativeLevel, Present and Reset give
// D3DERR_DEVICELOST. NotReset: TestCooperativeLevel gives D3DERR_DEVICENOTRESET until a Reset succeeds.
// The environment variable COMPAT_D3D9_LOSE_AT_PRESENT=N loses every device at its N-th present and
// lets it be reset at the next TestCooperativeLevel.
enum class Loss { None, Lost, NotReset };
bool SimulateLoss(IDirect3DDevice9* device, Loss state);
// The next Reset of the device fails with this code (D3D_OK: no failure).
bool FailNextReset(IDirect3DDevice9* device, HRESULT code);

// Reads one pixel of a colour surface (a back buffer or render target) as ARGB, top row 0 as Direct3D
// counts rows. False for other surfaces, outside the surface, or on the recording back end.
bool ReadPixel(IDirect3DSurface9* surface, UINT x, UINT y, D3DCOLOR* argb);

// The device's hardware cursor as SetCursorProperties last took it: ARGB pixels, top row first, the hot
// spot, and whether ShowCursor last showed it. False for a device that was given no cursor.
struct CursorImage {
    UINT width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<D3DCOLOR> pixels;
    bool shown = false;
};
bool GetCursorImage(IDirect3DDevice9* device, CursorImage* out);

// Number of Present calls that reached the screen on this device.
int PresentCount(IDirect3DDevice9* device);

// The next count buffer or texture locks on the device fail with D3DERR_INVALIDCALL, as a lock of a
// lost driver resource would.
bool FailLocks(IDirect3DDevice9* device, int count);

// Draws handed to the drawing back end (GL or recording) by every device so far.
unsigned long long DrawCallCount();

// OpenGL calls made by the draw path of every GL device so far (state, buffers, programs, draws).
unsigned long long GLCallCount();

// Frame capture, off unless COMPAT_CAPTURE_DIR names a folder and COMPAT_CAPTURE_FRAMES lists times in
// milliseconds ("3000,12500"): the first frame presented at or after each time is written to
// <folder>/frame-<time, six digits>.png (the back buffer as drawn, 8-bit RGB), with the notes added
// while it was drawn in frame-<time>.txt. Times are those of the scripted input's lines when a script
// runs (its clock is the game's fixed frame clock in tests), else on the clock the program gave the
// scripted input, else on the tick count from the first frame shown.
bool CaptureEnabled();
// True while the frame being drawn is one to be captured.
bool CaptureDue();
// One line of the captured frame's notes; nothing when the frame is not captured.
void CaptureNote(const char* line);

} // namespace compat::d3d9
