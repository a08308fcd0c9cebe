/*
 * Resizes float images of one to four channels in two passes, first along the rows into a
 * temporary buffer and then along the columns into the target. The filter and window getters hand
 * out shared curve objects, and lImageWindowedFilter multiplies one of each.
 * lImageContributions::Build evaluates that product into a table of source indices and weights for
 * one axis, which ApplyPass reuses for all lines of the pass. Both passes share one table object,
 * so a pass has to finish before the next Build replaces its contents.
 */
#include "kelvane/image/limagefilter.h"

#include "kelvane/platform/lmemory.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

// The order must match s_filters in lImageFilter_Get, since one index serves both.
const char* const lImageFilter_Names[lImageFilter_Count] = {
    "Point", "Box", "Triangle", "Cubic", "Quadratic", "Catrom", "Gaussian", "Sinc", "Bell", "Bessel", "Lanczos",
    "Mitchell",
};

// The order must match s_windows in lImageWindow_Get.
const char* const lImageWindow_Names[lImageWindow_Count] = {"None", "Hanning", "Hamming", "Sinc", "Blackman", "Kaiser"};

namespace {

constexpr float kPi = 3.1415927f;

inline float SincOf(float x)
{
    // The limit at 0 is returned directly, as 0 / 0 would give NaN.
    if (x == 0.0f)
        return 1.0f;
    const float px = kPi * x;
    return std::sin(px) / px;
}

// A filter of one support and one evaluation rule.
class Filter final : public lImageFilter {
public:
    using Rule = float (*)(float x);
    constexpr Filter(float support, Rule rule) : m_fSupport(support), m_rule(rule) {}
    float GetSupport() const override { return m_fSupport; }
    float Evaluate(float x) const override { return m_rule(x); }

private:
    // Half the width of the curve. Build derives its sample range from the support, so a value
    // that is too small cuts the curve off.
    float m_fSupport;
    Rule m_rule;
};

// The argument is the distance from the centre divided by the filter's support, so the filter's
// edge lies at 1 or -1.
class Window final : public lImageWindow {
public:
    using Rule = float (*)(float t);
    constexpr explicit Window(Rule rule) : m_rule(rule) {}
    float Evaluate(float t) const override { return m_rule(t); }

private:
    Rule m_rule;
};

float PointRule(float x) { return std::fabs(x) < 0.5f ? 1.0f : 0.0f; }
// The box is two units wide, so samples at distances 0.25 and 0.75 both weigh 1 and are averaged
// equally.
float BoxRule(float x) { return std::fabs(x) < 1.0f ? 1.0f : 0.0f; }
float TriangleRule(float x)
{
    const float a = std::fabs(x);
    return a < 1.0f ? 1.0f - a : 0.0f;
}
// The cubic B-spline: 2/3 at 0 and 1/6 at 1. Neighbours contribute even at a sample's own
// position, so the result is smoothed.
float CubicRule(float x)
{
    const float a = std::fabs(x);
    if (a < 1.0f)
        return (3.0f * a * a * a - 6.0f * a * a + 4.0f) * 0.16666667f;
    if (a < 2.0f) {
        const float b = 2.0f - a;
        return b * b * b * 0.16666667f;
    }
    return 0.0f;
}
// "Quadratic" and "Bell" are the same curve.
float QuadraticRule(float x)
{
    const float a = std::fabs(x);
    if (a < 0.5f)
        return 0.75f - a * a;
    if (a < 1.5f) {
        const float b = a - 1.5f;
        return 0.5f * b * b;
    }
    return 0.0f;
}
// The curve is 1 at 0 and 0 at 1 and 2, so it passes through the samples. Between 1 and 2 it is
// negative, -0.0625 at 1.5, and results can overshoot the input range.
float CatromRule(float x)
{
    const float a = std::fabs(x);
    if (a < 1.0f)
        return 0.5f * (3.0f * a * a * a - 5.0f * a * a + 2.0f);
    if (a < 2.0f)
        return 0.5f * (-a * a * a + 5.0f * a * a - 8.0f * a + 4.0f);
    return 0.0f;
}
// The constant factor cancels when Build divides by the sum of the weights. The curve never falls
// to zero by a cutoff of its own; Build's sample range ends it.
float GaussianRule(float x) { return std::exp(-2.0f * x * x) / std::sqrt(0.63661975f); }
float SincRule(float x) { return SincOf(x); }
float BesselRule(float x)
{
    // For small z, J1(z) is close to z / 2, so the quotient tends to pi / 4, which replaces the
    // division by zero.
    if (x == 0.0f)
        return kPi / 4.0f;
    return static_cast<float>(::j1(static_cast<double>(kPi * x))) / (2.0f * x);
}
float LanczosRule(float x)
{
    const float a = std::fabs(x);
    return a < 3.0f ? SincOf(a) * SincOf(a / 3.0f) : 0.0f;
}
// The two pieces meet at 1 with the value 1/18. At whole distances the weights add up to 8/9 + 2 *
// 1/18 = 1.
float MitchellRule(float x)
{
    const float a = std::fabs(x);
    if (a < 1.0f)
        return (7.0f / 6.0f) * a * a * a - 2.0f * a * a + 8.0f / 9.0f;
    if (a < 2.0f)
        return -(7.0f / 18.0f) * a * a * a + 2.0f * a * a - (10.0f / 3.0f) * a + 16.0f / 9.0f;
    return 0.0f;
}

float NoneWindow(float) { return 1.0f; }
float HanningWindow(float t) { return 0.5f * (std::cos(kPi * t) + 1.0f); }
// At the edge this keeps 0.54 - 0.46 = 0.08, where the Hanning window reaches 0.
float HammingWindow(float t) { return 0.54f + 0.46f * std::cos(kPi * t); }
float SincWindow(float t) { return SincOf(t); }
float BlackmanWindow(float t) { return 0.42f + 0.5f * std::cos(kPi * t) + 0.08f * std::cos(2.0f * kPi * t); }
float KaiserWindow(float t)
{
    // Beyond abs(t) = 1 the argument has no real root; I0 of it is taken as 1, as its series answers.
    const float r = 1.0f - t * t;
    const float numerator = r >= 0.0f ? lImage_BesselI0(6.5f * std::sqrt(r)) : 1.0f;
    // Dividing by the value at the centre makes the window 1 at t = 0.
    return numerator / lImage_BesselI0(6.5f);
}

} // namespace

// Sums the power series of I0, getting each term from the previous one by a factor of q / k². For
// y = 2, q is 1 and the sum runs 1 + 1 + 0.25 + 0.0278 and so on, about 2.28. It stops once a term
// is no longer above 1e-7.
float lImage_BesselI0(float y)
{
    const float q = y * y / 4.0f;
    // Written as a negation so that NaN also returns 1.
    if (!(q > 1e-7f))
        return 1.0f;
    float sum = 1.0f;
    float term = q;
    for (float k = 2.0f; term > 1e-7f; k += 1.0f) {
        sum += term;
        term *= q / (k * k);
    }
    return sum;
}

// Dividing by the support stretches the window over exactly the width of the filter, whichever
// filter is chosen.
float lImageWindowedFilter::Evaluate(float x) const
{
    return m_pFilter->Evaluate(x) * m_pWindow->Evaluate(x / m_pFilter->GetSupport());
}

const lImageFilter* lImageFilter_Get(int32_t index)
{
    static const Filter s_filters[lImageFilter_Count] = {
        {0.5f, PointRule},     {1.0f, BoxRule},       {1.0f, TriangleRule}, {2.0f, CubicRule},
        {1.5f, QuadraticRule}, {2.0f, CatromRule},    {1.25f, GaussianRule}, {4.0f, SincRule},
        {1.5f, QuadraticRule}, {3.2383f, BesselRule}, {3.0f, LanczosRule},  {2.0f, MitchellRule},
    };
    // An unknown index falls back to Triangle, so the result is never null. The objects are static
    // and must not be deleted.
    if (index < 0 || index >= lImageFilter_Count)
        index = static_cast<int32_t>(lImageFilterType::Triangle);
    return &s_filters[index];
}

const lImageWindow* lImageWindow_Get(int32_t index)
{
    static const Window s_windows[lImageWindow_Count] = {
        Window(NoneWindow),     Window(HanningWindow),  Window(HammingWindow),
        Window(SincWindow),     Window(BlackmanWindow), Window(KaiserWindow),
    };
    if (index < 0 || index >= lImageWindow_Count)
        index = 0;
    return &s_windows[index];
}

lImageContributions::~lImageContributions() { Free(); }

// Clearing the pointers lets Build, its failure path and the destructor all call this without
// freeing a block twice.
void lImageContributions::Free()
{
    lPlatform_MemFree(m_pCount);
    lPlatform_MemFree(m_pPairs);
    m_pCount = nullptr;
    m_pPairs = nullptr;
    m_uTargetSize = m_uRoom = 0;
}

// Fills one slice of m_uRoom pairs for each target sample, with m_pCount telling how many are in
// use. Any previous table is dropped first, and a false result leaves the table empty.
bool lImageContributions::Build(uint32_t sourceSize, uint32_t targetSize, float scale, const lImageFilter* filter)
{
    Free();
    if (sourceSize == 0 || targetSize == 0)
        return false;
    const float ratio = static_cast<float>(targetSize) / static_cast<float>(sourceSize);
    const float support = filter->GetSupport();
    float reach, factor;
    // When shrinking, the filter is widened to cover all source samples that merge into one. From
    // 8 to 4 with support 1 and scale 1, the reach is 2 source samples and factor 0.5 maps
    // distances back to the filter's own units.
    if (ratio < 1.0f) {
        reach = support * scale / ratio;
        factor = ratio / scale;
    } else {
        reach = support * scale;
        factor = 1.0f / scale;
    }
    // The loop from floor to ceil visits at most ceil(2 * reach) + 2 samples, so a reach of 2
    // needs room for 6. The test is phrased so that NaN fails it too.
    const double room = std::ceil(2.0 * static_cast<double>(reach)) + 2.0;
    if (!(room >= 1.0 && room <= 1.0e7))
        return false;
    m_uRoom = static_cast<uint32_t>(room);
    m_uTargetSize = targetSize;
    m_pCount = static_cast<int32_t*>(lPlatform_MemAlloc(sizeof(int32_t) * targetSize));
    m_pPairs = static_cast<Pair*>(lPlatform_MemAlloc(sizeof(Pair) * static_cast<size_t>(targetSize) * m_uRoom));
    if (!m_pCount || !m_pPairs) {
        Free();
        return false;
    }
    const int64_t last = static_cast<int64_t>(sourceSize) - 1;
    for (uint32_t i = 0; i < targetSize; ++i) {
        Pair* pairs = m_pPairs + static_cast<size_t>(i) * m_uRoom;
        int32_t count = 0;
        float sum = 0.0f;
        // Sample centres lie at half positions. From 8 to 4, target 0 maps to 0.5 / 0.5 = 1,
        // midway between source samples 0 and 1, whose centres are 0.5 and 1.5.
        const float centre = (static_cast<float>(i) + 0.5f) / ratio;
        const int64_t left = static_cast<int64_t>(std::floor(centre - reach));
        const int64_t right = static_cast<int64_t>(std::ceil(centre + reach));
        for (int64_t k = left; k <= right; ++k) {
            const float w = filter->Evaluate((centre - static_cast<float>(k) - 0.5f) * factor);
            sum += w;
            // Zero weights take up no room, and the count test keeps writes inside this target
            // sample's slice.
            if (w == 0.0f || count >= static_cast<int32_t>(m_uRoom))
                continue;
            // Reflect at the edges; a source narrower than the reach is brought inside by clamping.
            int64_t j = k < 0 ? -k : (k > last ? 2 * static_cast<int64_t>(sourceSize) - k - 1 : k);
            j = j < 0 ? 0 : (j > last ? last : j);
            pairs[count].m_iSource = static_cast<int32_t>(j);
            pairs[count].m_fWeight = w;
            ++count;
        }
        // Weights that add up to 1 keep a flat area at its value. A sum of zero or less is not
        // divided by.
        if (sum > 0.0f)
            for (int32_t n = 0; n < count; ++n)
                pairs[n].m_fWeight /= sum;
        m_pCount[i] = count;
    }
    return true;
}

namespace {

// Filters with negative parts can overshoot, so results are limited to 0..1 after both passes;
// source values above 1 do not survive a resize.
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// One pass: each line of `lines` lines is resampled along its length; elements of a line lie `step`
// floats apart, lines `lineStep` floats apart, on both sides.
void ApplyPass(const lImageContributions& table, uint32_t channels, uint32_t targetLength, uint32_t lines,
               const float* source, size_t sourceStep, size_t sourceLineStep, float* target, size_t targetStep,
               size_t targetLineStep)
{
    for (uint32_t line = 0; line < lines; ++line) {
        const float* in = source + line * sourceLineStep;
        float* out = target + line * targetLineStep;
        for (uint32_t i = 0; i < targetLength; ++i) {
            float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const lImageContributions::Pair* pairs = table.GetPairs(i);
            const int32_t count = table.GetCount(i);
            for (int32_t n = 0; n < count; ++n) {
                const float* p = in + static_cast<size_t>(pairs[n].m_iSource) * sourceStep;
                for (uint32_t c = 0; c < channels; ++c)
                    acc[c] += pairs[n].m_fWeight * p[c];
            }
            float* q = out + i * targetStep;
            for (uint32_t c = 0; c < channels; ++c)
                q[c] = Clamp01(acc[c]);
        }
    }
}

} // namespace

// Pitches are in bytes but are divided down to float steps for the passes, so they must be
// multiples of sizeof(float). Unusable channel counts or sizes return without touching the target.
void lImage_Rescale(uint32_t channels, int32_t filter, float* target, uint32_t targetWidth, uint32_t targetHeight,
                    uint32_t targetPitch, const float* source, uint32_t sourceWidth, uint32_t sourceHeight,
                    uint32_t sourcePitch, int32_t window, float scale)
{
    if (channels == 0 || channels > 4 || !targetWidth || !targetHeight || !sourceWidth || !sourceHeight)
        return;
    // Equal sizes are copied row by row, with no filtering and no clamping. The memcpy needs
    // source and target rows that do not overlap.
    if (targetWidth == sourceWidth && targetHeight == sourceHeight) {
        for (uint32_t y = 0; y < sourceHeight; ++y)
            std::memcpy(reinterpret_cast<uint8_t*>(target) + static_cast<size_t>(y) * targetPitch,
                        reinterpret_cast<const uint8_t*>(source) + static_cast<size_t>(y) * sourcePitch,
                        sizeof(float) * channels * sourceWidth);
        return;
    }
    // Point sampling ignores the requested window, so its weights stay exactly 1 or 0 before they
    // are normalised.
    if (filter == static_cast<int32_t>(lImageFilterType::Point))
        window = static_cast<int32_t>(lImageWindowType::None);
    const lImageWindowedFilter windowed(lImageFilter_Get(filter), lImageWindow_Get(window));

    lImageContributions table;
    const size_t interLine = static_cast<size_t>(channels) * targetWidth;
    // The intermediate image already has the target's width but still the source's height.
    float* inter = static_cast<float*>(lPlatform_MemAlloc(sizeof(float) * interLine * sourceHeight));
    if (!inter)
        return;
    if (table.Build(sourceWidth, targetWidth, scale, &windowed))
        ApplyPass(table, channels, targetWidth, sourceHeight, source, channels, sourcePitch / sizeof(float), inter,
                  channels, interLine);
    else
        std::memset(inter, 0, sizeof(float) * interLine * sourceHeight);
    // Columns now play the part of lines: successive samples lie interLine floats apart and
    // neighbouring lines only channels floats apart.
    if (table.Build(sourceHeight, targetHeight, scale, &windowed))
        ApplyPass(table, channels, targetHeight, targetWidth, inter, interLine, channels, target,
                  targetPitch / sizeof(float), channels);
    lPlatform_MemFree(inter);
}

} // namespace Kelvane_lib
