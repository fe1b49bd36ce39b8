// The cutscene's facings are the same bytes in every build type: what an
// optimised build's compiler folds equals what a program computes, so that
// every build writes the same disc.
#include "tools/DemoDiscCutscene.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace
{
// The facing computed by the program: the compiler cannot see the values.
std::array<f32, 4> Computed(float dx, float dz)
{
    volatile float fX = dx;
    volatile float fZ = dz;
    return DemoDisc_Facing(fX, fZ);
}

std::array<uint32_t, 4> Bits(const std::array<f32, 4>& x)
{
    return {std::bit_cast<uint32_t>(x[0]), std::bit_cast<uint32_t>(x[1]), std::bit_cast<uint32_t>(x[2]),
            std::bit_cast<uint32_t>(x[3])};
}

constexpr const float* HERO_FROM = DEMO_STORY_HERO_FROM;
constexpr const float* HERO_TO = DEMO_STORY_HERO_TO;
constexpr const float* ELDER_AT = DEMO_STORY_ELDER_AT;
} // namespace

TEST(DemoDiscCutscene, AFacingIsTheSameFoldedByTheCompilerOrComputed)
{
    // The demo's own facings, then every quarter of the turn.
    constexpr float afDirections[][2] = {
        {HERO_TO[0] - HERO_FROM[0], HERO_TO[2] - HERO_FROM[2]},
        {HERO_TO[0] - ELDER_AT[0], HERO_TO[2] - ELDER_AT[2]},
        {0.3f, 7.0f},
        {5.0f, -0.2f},
        {-1.0f, -1.0f},
        {0.0f, -2.0f},
    };
    constexpr std::array<f32, 4> axFolded[] = {
        DemoDisc_Facing(afDirections[0][0], afDirections[0][1]), DemoDisc_Facing(afDirections[1][0], afDirections[1][1]),
        DemoDisc_Facing(afDirections[2][0], afDirections[2][1]), DemoDisc_Facing(afDirections[3][0], afDirections[3][1]),
        DemoDisc_Facing(afDirections[4][0], afDirections[4][1]), DemoDisc_Facing(afDirections[5][0], afDirections[5][1]),
    };
    static_assert(std::size(axFolded) == std::size(afDirections));
    for (size_t i = 0; i < std::size(afDirections); ++i)
    {
        const std::array<f32, 4> x = Computed(afDirections[i][0], afDirections[i][1]);
        EXPECT_EQ(Bits(x), Bits(axFolded[i])) << "direction " << i;
        // A unit turn about the vertical axis that faces the direction.
        EXPECT_NEAR(x[1] * x[1] + x[3] * x[3], 1.0f, 1e-6f);
        const float fAngle = 2.0f * std::atan2(x[1], x[3]);
        EXPECT_NEAR(std::sin(fAngle) * std::hypot(afDirections[i][0], afDirections[i][1]), afDirections[i][0], 1e-4f);
        EXPECT_NEAR(std::cos(fAngle) * std::hypot(afDirections[i][0], afDirections[i][1]), afDirections[i][1], 1e-4f);
    }
}
