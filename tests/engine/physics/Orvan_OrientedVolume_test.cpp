#include "engine/physics/Orvan_OrientedVolume.h"

#include <gtest/gtest.h>

TEST(OrientedVolume, ContainsIsInclusiveAndTurnsAboutTheCentre)
{
    Orvan_OrientedVolume v;
    v.m_xBox = {0, 4, 0, 2, 0, 2};
    EXPECT_TRUE(v.Contains({4, 2, 0}));
    EXPECT_FALSE(v.Contains({4.01f, 1, 1}));
    // A quarter turn about y through the centre (2, 1, 1): x extent 4 becomes z.
    const f32 s = 0.70710678f;
    v.m_xRotation = {0, s, 0, s};
    EXPECT_TRUE(v.Contains({2, 1, 2.9f}));
    EXPECT_FALSE(v.Contains({3.5f, 1, 1}));
    EXPECT_TRUE(v.Contains({2.9f, 1, 1}));
}
