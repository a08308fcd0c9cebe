/*
 * Reads the splash sequence from an ini file and plays it in a blocking loop, with its state in
 * one file-level object. Load must come first: it fills the image and movie lists and rewinds the
 * position, and Run then steps through the images by elapsed time, turning that time into an alpha
 * for each drawn frame. Run sets the done flag at the end, so a second call returns at once until
 * Load clears it. The movie names are only collected here and handed out; Run does not play them.
 */
#include "splashscreen.h"

#include "data/texturecache.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/input/linput.h"
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"

#include "compat/win32.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

namespace Kelvane_lib {

namespace {

// Load resets every field but the clock, so a clock set beforehand stays in force for Run.
struct SplashState {
    lArray<SplashScreen::SplashImage> images;
    lArray<lString> movies;
    int32_t current = 0;
    float elapsed = 0.0f;
    bool done = false;
    bool skippable = true;
    uint32_t (*clock)() = nullptr;
};

SplashState g_splash;

constexpr int32_t kEnter = 28;
// A pass longer than this counts as no time at all: 0.6 s adds nothing, 0.4 s adds 0.4 s.
constexpr float kMaxPassSeconds = 0.5f;

uint32_t Now() { return g_splash.clock ? g_splash.clock() : GetTickCount(); }

// A time that is not a number, infinite or negative would stop the sequence from ever ending.
float Seconds(lConfigFile& config, const char* section, const char* key, float fallback)
{
    // Zero is accepted and means that phase is left out. NaN has to be refused because a
    // comparison with a NaN total is false, so Run would never move on.
    const float value = config.GetFloat(section, key, fallback);
    return std::isfinite(value) && value >= 0.0f ? value : fallback;
}

// Calls f(section) for the sections "1", "2", ... in file order, up to the first missing number.
template <class F>
void ForEachEntry(lConfigFile& config, F&& f)
{
    // Sections that don't match the number awaited are passed over and not revisited: "1", "3",
    // "2" yields 1 and 2, because "3" came by while 2 was awaited.
    int32_t expected = 1;
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        char number[16];
        std::snprintf(number, sizeof(number), "%d", expected);
        if (strcasecmp(section, number) != 0)
            continue;
        f(section);
        ++expected;
    }
}

} // namespace

void SplashScreen::SetClock(uint32_t (*clock)()) { g_splash.clock = clock; }

const lArray<SplashScreen::SplashImage>& SplashScreen::GetImages() { return g_splash.images; }
const lArray<lString>& SplashScreen::GetMovieNames() { return g_splash.movies; }
bool SplashScreen::IsDone() { return g_splash.done; }

void SplashScreen::Load(bool skippable)
{
    SplashState& s = g_splash;
    lConfigFile config;
    config.m_defaultSection = "default";
    config.Load("config/splash.ini");
    s.images.Clear();
    s.movies.Clear();
    ForEachEntry(config, [&](const char* section) {
        SplashImage image;
        image.imageName = config.GetString(section, "splashImage", "");
        image.timeout = Seconds(config, section, "splashImageTimeout", 3.0f);
        image.fadeIn = Seconds(config, section, "splashImageFadeIn", 1.0f);
        image.fadeOut = Seconds(config, section, "splashImageFadeOut", 0.5f);
        // An entry without an image name is still appended and takes up its time, which keeps
        // images and movies at matching indices.
        if (!image.imageName.IsEmpty())
            image.texture = GameData::GetTexture(image.imageName.CStr());
        s.images.Append(image);
        lString movie(config.GetString(section, "splashMovie", ""));
        if (!movie.IsEmpty())
            movie += lString(".mpg");
        s.movies.Append(movie);
    });
    s.current = 0;
    s.elapsed = 0.0f;
    s.done = false;
    s.skippable = skippable;
}

// With the default times (1, 3 and 0.5 s), 0.5 s gives 127, anything between 1 and 4 s gives 255,
// and 4.25 s is halfway through the fade-out and gives 127 again.
int32_t SplashScreen::GetAlpha(const SplashImage& image, float elapsed)
{
    // A fade of no length is a cut.
    if (elapsed <= image.fadeIn)
        return image.fadeIn > 0.0f ? static_cast<int32_t>(255.0f / image.fadeIn * elapsed) : 255;
    if (elapsed < image.fadeIn + image.timeout)
        return 255;
    if (!(image.fadeOut > 0.0f))
        return 0;
    return static_cast<int32_t>((image.fadeOut - (elapsed - (image.fadeIn + image.timeout))) * 255.0f / image.fadeOut);
}

void SplashScreen::Run()
{
    SplashState& s = g_splash;
    if (s.done)
        return;
    if (s.images.IsEmpty()) {
        s.done = true;
        return;
    }
    uint32_t previous = Now();
    while (s.current < s.images.Size()) {
        const uint32_t now = Now();
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
        // 0x10 is 32 ms.
        float dt = static_cast<float>(now - previous) * 0.001f;
        previous = now;
        if (dt > kMaxPassSeconds)
            dt = 0.0f; // a stall does not skip an image
        s.elapsed += dt;
        const SplashImage& image = s.images[s.current];
        const float total = image.timeout + image.fadeOut + image.fadeIn;
        if (s.elapsed >= total) {
            ++s.current;
            // The overshoot carries over to the next image, so 4.52 s on a 4.5 s image starts the
            // next at 0.02 s. Nothing is drawn in this pass.
            s.elapsed -= total;
        } else {
            const auto alpha = static_cast<uint32_t>(GetAlpha(image, s.elapsed)) & 0xFFu;
            lrDrawHelp::DrawSprite(lrDraw_Flush, image.texture, 0.0f, 0.0f, 1.0f, 1.0f, alpha << 24 | 0x00FFFFFFu);
            lRender::BufferSwap();
            lRender::BufferClear(0xFF000000);
        }
        if (s.skippable) {
            // This loop blocks the caller, so it has to update the input itself. Without an input
            // object the images just run their full time.
            lInput* input = lInput::GetCurrent();
            if (input) {
                input->Update();
                if (input->m_controls[0][kEnter] != 0.0f) {
                    ++s.current;
                    s.elapsed = 0.0f;
                }
            }
        }
    }
    s.done = true;
}

} // namespace Kelvane_lib
