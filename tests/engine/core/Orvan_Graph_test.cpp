#include "engine/core/Orvan_Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(GraphClamps, FloatClampsAndNaNGivesTheLimit)
{
    const Orvan_Graph<float> graph;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value, limit, minimum, maximum;
    } cases[] = {
        {1.0f, 2.0f, 2.0f, 1.0f},
        {3.0f, 2.0f, 3.0f, 2.0f},
        {2.0f, 2.0f, 2.0f, 2.0f},
        {nan, 2.0f, 2.0f, 2.0f},
        {-INFINITY, 0.0f, 0.0f, -INFINITY},
    };
    for (const Case& c : cases)
    {
        float lo = c.value, hi = c.value;
        graph.ClampToMinimum(lo, c.limit);
        graph.ClampToMaximum(hi, c.limit);
        EXPECT_EQ(lo, c.minimum) << c.value;
        EXPECT_EQ(hi, c.maximum) << c.value;
    }
    EXPECT_EQ(graph.GetZeroElement(), 0.0f);
}

TEST(GraphClamps, VectorClampsWorkPerComponent)
{
    const Orvan_Graph<Orvan_Vector_3> graph;
    Orvan_Vector_3 hi(1.0f, 5.0f, -2.0f);
    graph.ClampToMaximum(hi, 3.0f);
    EXPECT_EQ(hi.x, 1.0f);
    EXPECT_EQ(hi.y, 3.0f);
    EXPECT_EQ(hi.z, -2.0f);

    Orvan_Vector_3 lo(1.0f, std::nanf(""), -2.0f);
    graph.ClampToMinimum(lo, 0.0f);
    EXPECT_EQ(lo.x, 1.0f);
    EXPECT_EQ(lo.y, 0.0f);
    EXPECT_EQ(lo.z, 0.0f);

    const Orvan_Vector_3 zero = graph.GetZeroElement();
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
    EXPECT_FALSE(std::signbit(zero.x));
}
