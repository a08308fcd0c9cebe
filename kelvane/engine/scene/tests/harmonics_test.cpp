/*
 * Checks lighting stored as nine RGB harmonic coefficients. The tests start from cleared
 * coefficients, fill them from a flat array or from directional lights, and read them back
 * directly. The last one packs them into seven shader vectors, evaluates those with the shaders'
 * formula, and compares the result with the expansion summed term by term.
 */
#include "kelvane/scene/lsphericalharmonics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Kelvane_lib::test {
namespace {

lSphericalHarmonics Cleared()
{
    lSphericalHarmonics sh;
    sh.Clear();
    return sh;
}

TEST(SphericalHarmonics, SetTakesExactlyNineCoefficients)
{
    float values[30];
    for (int i = 0; i < 30; ++i)
        values[i] = float(i);
    lSphericalHarmonics sh = Cleared();
    EXPECT_FALSE(sh.Set(values, 8));
    EXPECT_FALSE(sh.Set(values, 10));
    // A refused count must leave the coefficients as they were, so this is still 0. Once accepted,
    // the flat array is read as RGB triples: the z of coefficient 8 is value 8 x 3 + 2 = 26.
    EXPECT_EQ(sh.m_L[8].z, 0.0f);
    EXPECT_TRUE(sh.Set(values, 9));
    EXPECT_EQ(sh.m_L[8].z, 26.0f);
    EXPECT_EQ(sh.m_L[1].x, 3.0f);
}

TEST(SphericalHarmonics, OneLightFromAbove)
{
    lSphericalHarmonics sh = Cleared();
    sh.AddDirectional(lmVector3(0, 0, 1), lmVector3(1, 1, 1));
    const float w = 2.954795f;
    // Coefficients 1, 2 and 3 belong to y, z and x, so light along z leaves 1 and 3 at zero.
    // Number 6 goes with 3z² - 1, which is 2 here and supplies the factor 2.
    const float expected[9] = {w * 4 / 17, 0, w * 8 / 17, 0, 0, 0, w * 2 * 5 / 68, 0, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(sh.m_L[i].x, expected[i], 1e-6f) << i;
        EXPECT_EQ(sh.m_L[i].x, sh.m_L[i].y);
        EXPECT_EQ(sh.m_L[i].x, sh.m_L[i].z);
    }
}

TEST(SphericalHarmonics, SetReplacesAndAddAccumulates)
{
    lSphericalHarmonics set = Cleared(), added = Cleared();
    set.SetDirectional(lmVector3(0, 0, 1), lmVector3(1, 0, 0));
    // The second call has to drop the first light completely, leaving the same coefficients as one
    // light added to a cleared set.
    set.SetDirectional(lmVector3(1, 0, 0), lmVector3(1, 0, 0));
    added.AddDirectional(lmVector3(1, 0, 0), lmVector3(1, 0, 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(set.m_L[i].x, added.m_L[i].x) << i;
    added.AddDirectional(lmVector3(0, 0, 1), lmVector3(1, 0, 0));
    EXPECT_GT(added.m_L[2].x, 0.0f);
    EXPECT_GT(added.m_L[3].x, 0.0f);
    lSphericalHarmonics copy = Cleared();
    copy.Copy(added);
    copy.Add(added);
    EXPECT_EQ(copy.m_L[3].x, 2 * added.m_L[3].x);
}

// What the generated shaders compute from the seven constants.
float EvaluateConstants(const lmVector4 c[7], int k, float x, float y, float z)
{
    // Each colour channel k has its linear and constant terms in vector k and its xy, yz, zz and
    // xz terms in vector 3 + k. Vector 6 holds the x² - y² factor of all three channels.
    const float c6[3] = {c[6].x, c[6].y, c[6].z};
    return x * c[k].x + y * c[k].y + z * c[k].z + c[k].w + x * y * c[3 + k].x + y * z * c[3 + k].y +
           z * z * c[3 + k].z + x * z * c[3 + k].w + c6[k] * (x * x - y * y);
}

TEST(SphericalHarmonics, ShaderConstantsEvaluateTheExpansion)
{
    lmVector4 c[7];
    Cleared().GetShaderConstants(c, 7);
    for (const lmVector4& v : c)
        EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0);

    lSphericalHarmonics sh = Cleared();
    float values[27];
    for (int i = 0; i < 27; ++i)
        values[i] = std::sin(float(i) * 1.3f);
    sh.Set(values, 9);
    sh.GetShaderConstants(c, 7);
    const float pi = 3.1415927f;
    const float c0 = 1 / (2 * std::sqrt(pi)), c1 = std::sqrt(3.0f) / (3 * std::sqrt(pi)),
                c2 = std::sqrt(15.0f) / (8 * std::sqrt(pi)), c3 = std::sqrt(5.0f) / (16 * std::sqrt(pi));
    const float dirs[][3] = {{0, 0, 1}, {1, 0, 0}, {0.6f, 0.8f, 0}, {0.48f, 0.6f, 0.64f}};
    for (const auto& d : dirs) {
        const float x = d[0], y = d[1], z = d[2];
        for (int k = 0; k < 3; ++k) {
            auto L = [&](int i) { return values[3 * i + k]; };
            // The -1 in 3z² - 1 has no slot of its own among the constants, so its share of
            // coefficient 6 has to be folded into the constant term.
            const float direct = c0 * L(0) + c1 * (y * L(1) + z * L(2) + x * L(3)) +
                                 c2 * (x * y * L(4) + y * z * L(5) + x * z * L(7)) + c3 * (3 * z * z - 1) * L(6) +
                                 c2 / 2 * (x * x - y * y) * L(8);
            EXPECT_NEAR(EvaluateConstants(c, k, x, y, z), direct, 1e-5f);
        }
    }
}

} // namespace
} // namespace Kelvane_lib::test
