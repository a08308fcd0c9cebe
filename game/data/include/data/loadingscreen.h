// LoadingScreen: the screen shown while the game loads (start-up, descriptions, menu resources, track
// data, the blocking music fades, a race being built). Other parts set what it shows and call Render
// whenever they have made progress; with present set, Render draws a whole frame and presents it, so
// long loading steps keep the screen alive without the main loop. While a race is built it previews
// the race: the cup, the vehicle and the list of tracks with the track's image.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

class ModelInstance;
class VehicleDesc;

namespace LoadingScreen {

// Reads section "loading" of "config/splash.ini" and loads the textures not loaded yet.
void Init();
// Releases the plain background.
void Shutdown();
// Lets every texture go, so that the next Init loads them all again.
void ReleaseTextures();

// The bar's target, clamped to 0..100.
void SetProgress(int32_t percent);
void SetRaceLoading(bool on);
// Not owned; null hides the cup, the vehicle.
void SetCupModel(ModelInstance* cup);
void SetVehicle(VehicleDesc* vehicle);
// A copy of the names.
void SetTrackNames(const lArray<lString>& names);
void SetCurrentTrack(int32_t index);
void SetTrackImage(const RcPtr<lrTextureResourcePC>& image);

// Draws the screen; with present, clears first and presents after.
void Render(bool present);

// The colour with its alpha byte replaced by the low 8 bits of trunc(alpha x f).
uint32_t ScaleAlpha(uint32_t colour, float f);

// One textured piece of the bar: surface x from x0 to x1, texture u from u0 to u1, alpha falling
// from the left edge to the right edge.
struct BarPiece {
    float x0, x1;
    float u0, u1;
    uint32_t leftAlpha, rightAlpha;
};
// The pieces of a textured bar at x with width w shown to the fraction p: a soft front edge a tenth of
// the bar wide, faded in over the first 5 %. Returns the number written (1 or 2).
int32_t GetBarPieces(float p, float x, float w, BarPiece pieces[2]);

// What the screen holds, for its callers and tests.
int32_t GetTargetProgress();
int32_t GetShownProgress();
bool IsRaceLoading();
uint32_t GetBarColour();
const RcPtr<lrTextureResourcePC>& GetBackground(bool race);
const RcPtr<lrTextureResourcePC>& GetBarTexture();

} // namespace LoadingScreen

} // namespace Kelvane_lib
