// The noise tables, the noise's lattice, period and range, and its
// derivatives against finite differences.
#include "engine/core/Orvan_Random.h"
#include "engine/effects/Orvan_PerlinNoise_System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
typedef Orvan_PerlinNoise_System N;

// Both wrappers let a test leave the slope out. The null default goes straight to GetNoise, which
// then returns the value alone.
float Noise1(float x, float* pfSlope = nullptr) { return N::GetNoise(x, pfSlope); }
float Noise3(float x, float y, float z, Orvan_Vector_2* pxSlope = nullptr)
{
    return N::GetNoise(Orvan_Vector_3(x, y, z), pxSlope);
}

TEST(PerlinNoise, FlatUntilInitialisedThenTablesOnce)
{
    // As at the program's start, whatever ran before: no tables yet.
    N::s_bNoiseInitialised = false;
    // The tables are static, so an earlier test may have filled them; clearing the flag alone
    // would leave old gradients in place.
    std::fill(std::begin(N::s_aiPermutation), std::end(N::s_aiPermutation), 0);
    std::fill(std::begin(N::s_axGradients), std::end(N::s_axGradients), Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    // The slopes start at 1 so that a zero afterwards must have been written by the call.
    float fSlope = 1.0f;
    Orvan_Vector_2 xSlope(1.0f, 1.0f);
    EXPECT_EQ(0.0f, Noise1(0.3f, &fSlope));
    EXPECT_EQ(0.0f, fSlope);
    EXPECT_EQ(0.0f, Noise3(0.3f, 0.6f, 0.2f, &xSlope));
    EXPECT_EQ(0.0f, xSlope.x);
    EXPECT_EQ(0.0f, xSlope.y);

    N::Initialise();
    bool abSeen[N::TABLE_SIZE] = {};
    for (u32 i = 0; i < N::TABLE_SIZE; ++i)
    {
        const i32 p = N::s_aiPermutation[i];
        // An entry outside the range has to end the test here, because p indexes abSeen next. With
        // all TABLE_SIZE entries in range and none seen twice, each index occurs exactly once.
        ASSERT_GE(p, 0);
        ASSERT_LT(p, static_cast<i32>(N::TABLE_SIZE));
        EXPECT_FALSE(abSeen[p]) << "entry " << p << " twice";
        abSeen[p] = true;
        EXPECT_NEAR(1.0f, N::s_axGradients[i].Length(), 1e-5f);
    }
    // The second copy runs two entries past a full table, up to index 2 * TABLE_SIZE + 1. In
    // Perlin's classic layout this lets a permutation entry plus a lattice index be looked up
    // without another wrap.
    for (u32 i = 0; i < N::TABLE_SIZE + 2; ++i)
    {
        EXPECT_EQ(N::s_aiPermutation[i], N::s_aiPermutation[N::TABLE_SIZE + i]);
        EXPECT_EQ(N::s_axGradients[i].x, N::s_axGradients[N::TABLE_SIZE + i].x);
        EXPECT_EQ(N::s_axGradients[i].z, N::s_axGradients[N::TABLE_SIZE + i].z);
    }

    // A second call changes nothing and draws nothing.
    const Orvan_RandomGenerator xBefore = Orvan_Random::s_xSharedGenerator;
    const i32 iFirst = N::s_aiPermutation[0];
    const float fFirstX = N::s_axGradients[0].x;
    N::Initialise();
    EXPECT_EQ(xBefore.a, Orvan_Random::s_xSharedGenerator.a);
    EXPECT_EQ(xBefore.b, Orvan_Random::s_xSharedGenerator.b);
    EXPECT_EQ(iFirst, N::s_aiPermutation[0]);
    EXPECT_EQ(fFirstX, N::s_axGradients[0].x);
}

TEST(PerlinNoise, ZeroOnTheLatticeWithThePointsGradientAsSlope)
{
    N::Initialise();
    for (int k = -20; k <= 20; ++k)
    {
        const float x = static_cast<float>(k);
        float fSlope = 0.0f;
        EXPECT_EQ(0.0f, Noise1(x, &fSlope)) << x;
        // Adding 4096, a multiple of 16, makes k positive without changing its low four bits: k =
        // -20 gives 4076 & 15 = 12, and k = 17 gives 1.
        const i32 b0 = (k + 4096) & 15;
        // On a lattice point the offset is zero, so the value vanishes whatever the gradient; only
        // the slope shows which gradient was picked.
        EXPECT_FLOAT_EQ(N::s_axGradients[N::s_aiPermutation[b0]].x, fSlope) << x;
        EXPECT_EQ(0.0f, Noise3(x, static_cast<float>(k * 3), static_cast<float>(-k))) << x;
    }
}

TEST(PerlinNoise, RepeatsEverySixteenAndStaysInRange)
{
    N::Initialise();
    float fLow = 0.0f, fHigh = 0.0f;
    // Coordinates in 1/32 steps, exact after the lattice offset is added.
    for (int i = 0; i < 400; ++i)
    {
        // x runs from -7 to about 5.47, while the remainders by 97 and 89 move y and z out of step
        // with it, so the samples do not lie on one line.
        const float x = -7.0f + static_cast<float>(i) / 32.0f;
        const float y = 2.0f + static_cast<float>(3 * i % 97) / 32.0f;
        const float z = 0.5f - static_cast<float>(5 * i % 89) / 32.0f;
        const float f = Noise1(x);
        EXPECT_NEAR(f, Noise1(x + 16.0f), 1e-6f) << x;
        EXPECT_GE(f, -0.5f);
        EXPECT_LE(f, 0.5f);
        fLow = std::min(fLow, f);
        fHigh = std::max(fHigh, f);
        const float g = Noise3(x, y, z);
        EXPECT_NEAR(g, Noise3(x + 16.0f, y, z), 1e-6f);
        EXPECT_NEAR(g, Noise3(x, y - 16.0f, z), 1e-6f);
        EXPECT_NEAR(g, Noise3(x, y, z + 32.0f), 1e-6f);
    }
    // Not flat: the stand-in it replaces was.
    EXPECT_LT(fLow, -0.05f);
    EXPECT_GT(fHigh, 0.05f);
}

TEST(PerlinNoise, SlopesMatchFiniteDifferences)
{
    N::Initialise();
    // Steps and points that stay exact once the lattice offset is added.
    const float h = 1.0f / 256.0f;
    const float afPoints[][3] = {
        {0.25f, 0.5f, 0.75f}, {3.625f, -2.3125f, 7.125f}, {-5.4375f, 11.1875f, -0.875f}, {9.875f, 0.0625f, 4.375f}};
    for (const auto& p : afPoints)
    {
        float fSlope = 0.0f;
        Noise1(p[0], &fSlope);
        EXPECT_NEAR((Noise1(p[0] + h) - Noise1(p[0] - h)) / (2 * h), fSlope, 2e-2f) << p[0];

        Orvan_Vector_2 xSlope;
        Noise3(p[0], p[1], p[2], &xSlope);
        EXPECT_NEAR((Noise3(p[0] + h, p[1], p[2]) - Noise3(p[0] - h, p[1], p[2])) / (2 * h), xSlope.x, 2e-2f);
        EXPECT_NEAR((Noise3(p[0], p[1] + h, p[2]) - Noise3(p[0], p[1] - h, p[2])) / (2 * h), xSlope.y, 2e-2f);
    }
}

TEST(PerlinNoise, CoordinatesOutOfReachGiveZero)
{
    N::Initialise();
    // -3e9 is finite but below the smallest 32-bit integer, about -2.147e9, so a range test has to
    // catch it as well as the NaN and the infinity.
    const float afBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3e9f,
                           1e30f};
    for (float f : afBad)
    {
        float fSlope = 1.0f;
        Orvan_Vector_2 xSlope(1.0f, 1.0f);
        EXPECT_EQ(0.0f, Noise1(f, &fSlope));
        EXPECT_EQ(0.0f, fSlope);
        // Only y is bad here, yet the slope in x must be zero too: one coordinate out of reach
        // voids the whole result.
        EXPECT_EQ(0.0f, Noise3(0.5f, f, 0.5f, &xSlope));
        EXPECT_EQ(0.0f, xSlope.x);
    }
}
} // namespace
