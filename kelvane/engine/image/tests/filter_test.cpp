/*
 * Compares filter and window curves with known values, then rescales small float images and checks
 * the pixels that come out. The curves are fetched by index, paired in a windowed filter, turned
 * into a table of source indices and weights, and applied through lImage_Rescale. The later tests
 * choose inputs that bring out edge reflection, weight normalisation, clamping and the plain copy
 * made when both sizes are equal.
 */
#include "kelvane/image/limagefilter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kelvane_lib;

namespace {

using Ft = lImageFilterType;
using Wt = lImageWindowType;

constexpr int32_t I(Ft f) { return static_cast<int32_t>(f); }
constexpr int32_t I(Wt w) { return static_cast<int32_t>(w); }

// Row pitches are passed in bytes, hence the factor 4 for a float. The target starts at -7, a
// value outside the clamped range, so a pixel that was not written shows up in the comparisons.
std::vector<float> Rescale(int32_t filter, int32_t window, const std::vector<float>& source, uint32_t sw,
                           uint32_t sh, uint32_t tw, uint32_t th, uint32_t channels = 1)
{
    std::vector<float> target(static_cast<size_t>(tw) * th * channels, -7.0f);
    lImage_Rescale(channels, filter, target.data(), tw, th, tw * channels * 4, source.data(), sw, sh,
                   sw * channels * 4, window, 1.0f);
    return target;
}

} // namespace

TEST(Filter, ValuesAtKnownDistances)
{
    struct Case {
        Ft filter;
        float x, value;
    };
    // Points on either side of a support edge pin down which side is open: "Point" gives 1 at
    // -0.49 and 0 at 0.5. Peaks need not be 1, as "Gaussian" and "Bessel" show, so weights have to
    // be normalised later. "Cubic" at whole distances already sums to one: 4/6 + 2 * 1/6.
    const Case cases[] = {
        {Ft::Point, 0.0f, 1.0f},         {Ft::Point, 0.5f, 0.0f},      {Ft::Point, -0.49f, 1.0f},
        {Ft::Box, 0.99f, 1.0f},          {Ft::Box, 1.0f, 0.0f},        {Ft::Triangle, 0.25f, 0.75f},
        {Ft::Triangle, -1.0f, 0.0f},     {Ft::Cubic, 0.0f, 4.0f / 6},  {Ft::Cubic, 1.0f, 1.0f / 6},
        {Ft::Cubic, 2.0f, 0.0f},         {Ft::Quadratic, 0.0f, 0.75f}, {Ft::Quadratic, 1.0f, 0.125f},
        {Ft::Quadratic, 1.5f, 0.0f},     {Ft::Catrom, 0.0f, 1.0f},     {Ft::Catrom, 1.0f, 0.0f},
        {Ft::Catrom, 1.5f, -0.0625f},    {Ft::Gaussian, 0.0f, 1.2533141f}, {Ft::Sinc, 0.0f, 1.0f},
        {Ft::Sinc, 0.5f, 0.63661977f},   {Ft::Bell, 1.0f, 0.125f},     {Ft::Bessel, 0.0f, 0.78539819f},
        {Ft::Bessel, 1.2197f, 0.0f},     {Ft::Lanczos, 0.0f, 1.0f},    {Ft::Lanczos, 1.5f, -0.13509491f},
        {Ft::Lanczos, 3.0f, 0.0f},       {Ft::Mitchell, 0.0f, 8.0f / 9}, {Ft::Mitchell, 1.0f, 1.0f / 18},
        {Ft::Mitchell, 2.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lImageFilter_Get(I(c.filter))->Evaluate(c.x), c.value, 2e-5f)
            << lImageFilter_Names[I(c.filter)] << " at " << c.x;

    // Listed in filter index order, so a new or moved enum value must move its support too. The
    // comparison is exact because the support sets the reach of the resampling.
    const float supports[lImageFilter_Count] = {0.5f, 1, 1, 2, 1.5f, 2, 1.25f, 4, 1.5f, 3.2383f, 3, 2};
    for (int32_t f = 0; f < lImageFilter_Count; ++f)
        EXPECT_EQ(lImageFilter_Get(f)->GetSupport(), supports[f]) << lImageFilter_Names[f];
    // Outside the table: "Triangle" and "None"; one shared instance per index.
    EXPECT_EQ(lImageFilter_Get(12), lImageFilter_Get(I(Ft::Triangle)));
    EXPECT_EQ(lImageFilter_Get(-1), lImageFilter_Get(I(Ft::Triangle)));
    EXPECT_EQ(lImageWindow_Get(6), lImageWindow_Get(I(Wt::None)));
}

TEST(Filter, WindowsAndBesselSeries)
{
    struct Case {
        Wt window;
        float t, value;
    };
    // The Kaiser window ends at I0(0) / I0(6.5). The numerator is 1 and the denominator is the
    // 106.29286 checked against lImage_BesselI0 below.
    const float kaiserEdge = 1.0f / 106.29286f;
    const Case cases[] = {
        {Wt::None, 0.7f, 1.0f},     {Wt::Hanning, 0.0f, 1.0f},    {Wt::Hanning, 0.5f, 0.5f},
        {Wt::Hanning, 1.0f, 0.0f},  {Wt::Hamming, 1.0f, 0.08f},   {Wt::Sinc, 0.5f, 0.63661977f},
        {Wt::Blackman, 0.0f, 1.0f}, {Wt::Blackman, 1.0f, 0.0f},   {Wt::Kaiser, 0.0f, 1.0f},
        {Wt::Kaiser, 1.0f, kaiserEdge}, {Wt::Kaiser, 1.5f, kaiserEdge}, // past the edge I0 is taken as 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lImageWindow_Get(I(c.window))->Evaluate(c.t), c.value, 2e-5f)
            << lImageWindow_Names[I(c.window)] << " at " << c.t;
    EXPECT_EQ(lImage_BesselI0(0.0f), 1.0f);
    EXPECT_NEAR(lImage_BesselI0(1.0f), 1.2660659f, 1e-5f);
    // The tolerance is wider because the value is about a hundred times larger; relative to it,
    // 1e-3 is still near 1e-5.
    EXPECT_NEAR(lImage_BesselI0(6.5f), 106.29286f, 1e-3f);

    const lImageWindowedFilter windowed(lImageFilter_Get(I(Ft::Lanczos)), lImageWindow_Get(I(Wt::Hanning)));
    EXPECT_EQ(windowed.GetSupport(), 3.0f);
    // The window sees the distance as a fraction of the support: 1.5 / 3 = 0.5, where Hanning
    // gives 0.5.
    EXPECT_NEAR(windowed.Evaluate(1.5f), -0.13509491f * 0.5f, 1e-5f);
}

TEST(Filter, PointMagnificationCopiesThePixelUnderTheCentre)
{
    std::vector<float> source(16);
    for (int i = 0; i < 16; ++i)
        source[i] = i / 16.0f;
    // At twice the size, target x = 5 has its centre at 5.5 / 2 = 2.75, inside source pixel 2.
    // With the Kaiser window the single weight is below 1 before normalisation, so an exact copy
    // also proves that the weights are divided by their sum.
    for (int32_t window : {I(Wt::None), I(Wt::Kaiser)}) {
        const std::vector<float> out = Rescale(I(Ft::Point), window, source, 4, 4, 8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(out[y * 8 + x], source[(y / 2) * 4 + x / 2]) << x << "," << y << " window " << window;
    }
}

TEST(Filter, BoxReductionReflectsAtTheLeftEdge)
{
    // Reach 2 at half size: target 1 takes sources 1-4, target 0 takes 1, 0, 1, 2.
    const std::vector<float> source = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    const std::vector<float> out = Rescale(I(Ft::Box), I(Wt::None), source, 8, 1, 4, 1);
    EXPECT_FLOAT_EQ(out[0], (0.1f + 0.0f + 0.1f + 0.2f) / 4);
    EXPECT_FLOAT_EQ(out[1], (0.1f + 0.2f + 0.3f + 0.4f) / 4);
    // The right edge reflects about the border: target 3 takes 5, 6, 7, 7.
    EXPECT_FLOAT_EQ(out[3], (0.5f + 0.6f + 0.7f + 0.7f) / 4);

    lImageContributions table;
    const lImageWindowedFilter box(lImageFilter_Get(I(Ft::Box)), lImageWindow_Get(I(Wt::None)));
    ASSERT_TRUE(table.Build(8, 4, 1.0f, &box));
    ASSERT_EQ(table.GetCount(0), 4); // the zero weight at k = 3 is not stored
    // Index -1 reflects to 1, so source 1 appears twice as two separate pairs, in the order the
    // sources are visited.
    const int expected[4] = {1, 0, 1, 2};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(table.GetPairs(0)[n].m_iSource, expected[n]);
        EXPECT_FLOAT_EQ(table.GetPairs(0)[n].m_fWeight, 0.25f);
    }
}

TEST(Filter, BothPassesClampAndEqualSizesCopyUnclamped)
{
    // A step resampled with "Catrom" overshoots before the clamp.
    std::vector<float> step(8 * 2, 0.0f);
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x)
            step[y * 8 + x] = 1.0f;
    // These three curves have negative lobes, which push results below 0 and above 1 next to the
    // step.
    for (int32_t filter : {I(Ft::Catrom), I(Ft::Lanczos), I(Ft::Sinc)}) {
        const std::vector<float> out = Rescale(filter, I(Wt::None), step, 8, 2, 13, 5);
        for (float v : out)
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v << " with " << lImageFilter_Names[filter];
    }
    // Values outside 0 to 1 show that the equal-size path skips the clamp.
    const std::vector<float> wild = {2.0f, -1.0f, 0.5f, 7.0f};
    EXPECT_EQ(Rescale(I(Ft::Catrom), I(Wt::None), wild, 2, 2, 2, 2), wild);
}

TEST(Filter, TinySourcesStayInsideTheSource)
{
    // A one-pixel source magnified: reflected indices past the source are brought back inside.
    for (int32_t filter = 0; filter < lImageFilter_Count; ++filter) {
        // The four channels differ, so mixing them up would be noticed. Each contribution comes
        // from the same pixel, so the result equals it once the weights sum to 1.
        const std::vector<float> one = {0.25f, 0.5f, 0.75f, 1.0f};
        const std::vector<float> out = Rescale(filter, I(Wt::Hamming), one, 1, 1, 5, 3, 4);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], one[i % 4], 1e-5f) << lImageFilter_Names[filter];
    }
    // A strong reduction of a wide source to one pixel averages it.
    std::vector<float> wide(300, 0.5f);
    // The reach is 300 pixels to each side of a 300-pixel row, so indices run past both ends. The
    // uniform value makes this a check of the weight sum.
    EXPECT_NEAR(Rescale(I(Ft::Triangle), I(Wt::None), wide, 300, 1, 1, 1)[0], 0.5f, 1e-5f);
}
