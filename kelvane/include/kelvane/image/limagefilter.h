// Resampling: reconstruction filters, tapering windows, per-axis weight tables and the two-pass resampler
// over rows of interleaved float channels that image conversion uses whenever a level changes size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

enum class lImageFilterType : int32_t {
    Point = 0, Box, Triangle, Cubic, Quadratic, Catrom, Gaussian, Sinc, Bell, Bessel, Lanczos, Mitchell,
};
constexpr int32_t lImageFilter_Count = 12;
enum class lImageWindowType : int32_t { None = 0, Hanning, Hamming, Sinc, Blackman, Kaiser };
constexpr int32_t lImageWindow_Count = 6;

extern const char* const lImageFilter_Names[lImageFilter_Count];
extern const char* const lImageWindow_Names[lImageWindow_Count];

class lImageFilter {
public:
    virtual ~lImageFilter() = default;
    // Half-width in source pixels at scale 1.
    virtual float GetSupport() const = 0;
    virtual float Evaluate(float x) const = 0;
};

class lImageWindow {
public:
    virtual ~lImageWindow() = default;
    // t = x / support, meaningful for abs(t) up to 1.
    virtual float Evaluate(float t) const = 0;
};

class lImageWindowedFilter final : public lImageFilter {
public:
    lImageWindowedFilter(const lImageFilter* filter, const lImageWindow* window) : m_pFilter(filter), m_pWindow(window) {}
    float GetSupport() const override { return m_pFilter->GetSupport(); }
    float Evaluate(float x) const override;

private:
    const lImageFilter* m_pFilter;
    const lImageWindow* m_pWindow;
};

// Shared instances; an index outside the table selects "Triangle" and "None".
const lImageFilter* lImageFilter_Get(int32_t index);
const lImageWindow* lImageWindow_Get(int32_t index);

// The modified Bessel function I0 by its series, in single precision.
float lImage_BesselI0(float y);

// Weights of one axis: for each target pixel, the source pixels that feed it (zero weights left out).
class lImageContributions {
public:
    struct Pair {
        int32_t m_iSource;
        float m_fWeight;
    };

    lImageContributions() = default;
    ~lImageContributions();
    lImageContributions(const lImageContributions&) = delete;
    lImageContributions& operator=(const lImageContributions&) = delete;

    // False when the table cannot be allocated.
    bool Build(uint32_t sourceSize, uint32_t targetSize, float scale, const lImageFilter* filter);
    int32_t GetCount(uint32_t target) const { return m_pCount[target]; }
    const Pair* GetPairs(uint32_t target) const { return m_pPairs + static_cast<size_t>(target) * m_uRoom; }

private:
    void Free();

    uint32_t m_uTargetSize = 0;
    uint32_t m_uRoom = 0;
    int32_t* m_pCount = nullptr;
    Pair* m_pPairs = nullptr;
};

// Separable resampling of interleaved float channels (1 to 4 per pixel); pitches are in bytes.
void lImage_Rescale(uint32_t channels, int32_t filter, float* target, uint32_t targetWidth, uint32_t targetHeight,
                    uint32_t targetPitch, const float* source, uint32_t sourceWidth, uint32_t sourceHeight,
                    uint32_t sourcePitch, int32_t window, float scale);

} // namespace Kelvane_lib
