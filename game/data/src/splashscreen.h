// SplashScreen: the full-screen images shown before the main loop (unless "-nomovie"), each fading in,
// held and fading out, in a blocking loop of their own; Enter skips one when they are skippable. The
// sequence is the sections "1", "2", ... of "config/splash.ini", up to the first missing number.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

namespace SplashScreen {

struct SplashImage {
    lString imageName;
    RcPtr<lrTextureResourcePC> texture; // null when the name is empty
    float timeout = 3.0f;  // seconds held at full opacity
    float fadeIn = 1.0f;   // seconds
    float fadeOut = 0.5f;  // seconds
};

// Reads the sequence and loads its images; resets the position and the done flag.
void Load(bool skippable);
// Shows the whole sequence; returns at once when it was shown already or is empty.
void Run();

const lArray<SplashImage>& GetImages();
const lArray<lString>& GetMovieNames();
bool IsDone();

// The alpha of an image `elapsed` seconds after it came up (elapsed below its total time).
int32_t GetAlpha(const SplashImage& image, float elapsed);

// The millisecond clock Run reads; null restores the tick count.
void SetClock(uint32_t (*clock)());

} // namespace SplashScreen

} // namespace Kelvane_lib
