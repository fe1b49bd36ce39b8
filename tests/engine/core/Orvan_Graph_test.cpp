/*
 * Exercises the graph template on floats and vectors: first the clamp helpers, then whole curves.
 * A curve keeps two views of the same shape, a linked list of points and an evenly spaced sample
 * array, and clamping must act on both. SampleAt reads the array, so replacing the samples changes
 * its answers at once.
 */
#include "engine/core/Orvan_Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(GraphClamps, FloatClampsAndNaNGivesTheLimit)
{
    const Orvan_Graph<float> graph;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        // The last two fields are the results expected from ClampToMinimum and ClampToMaximum: a
        // value of 1 against a limit of 2 is raised to 2 by the first and left at 1 by the second.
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
    // Negative zero compares equal to 0.0f, so only the sign bit can tell them apart.
    EXPECT_FALSE(std::signbit(zero.x));
}

TEST(Graph, AStraightCurveHoldsFourPointsAndItsSamples)
{
    Orvan_Graph<float> graph(16, 1.75f, 1.75f, 0.0f, 1.0f);
    ASSERT_EQ(graph.GetSampleCount(), 16u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(graph.GetSamples()[i], 1.75f);
    EXPECT_TRUE(graph.IsConstant());
    ASSERT_EQ(graph.GetPointCount(), 4u);
    // The outer points extend the line.
    const Orvan_Graph_Point<float>* p = graph.GetPoints()->pxFirst;
    EXPECT_EQ(p->m_fX, -1.0f);
    EXPECT_EQ(p->m_pxNext->m_pxNext->m_pxNext->m_fX, 2.0f);
    EXPECT_EQ(p->m_pxNext->m_pxPrevious, p);

    Orvan_Graph<float> ramp(3, -1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(std::vector<float>(ramp.GetSamples(), ramp.GetSamples() + 3), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(ramp.IsConstant());
    // The line climbs 2 per unit of x from -1 at x = 0, so the outer point at x = -1 has the value
    // -3.
    EXPECT_EQ(ramp.GetPoints()->pxFirst->m_xValue, -3.0f);
    // The clamps apply to samples and points alike.
    ramp.SetClampingValues(true, false, 0.0f, 1e30f);
    EXPECT_EQ(std::vector<float>(ramp.GetSamples(), ramp.GetSamples() + 3), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ramp.GetPoints()->pxFirst->m_xValue, 0.0f);
    // The top flag bit is set after a call that turns on the lower clamp alone.
    EXPECT_NE(ramp.GetPoints()->uClampFlags & 0x80000000u, 0u);
    ramp.SetClampingValues(false, true, 0.0f, 0.5f);
    EXPECT_EQ(ramp.GetSamples()[2], 0.5f);

    // One sample is the first value; none is an empty curve.
    Orvan_Graph<float> one(1, 4.0f, 8.0f, 0.0f, 1.0f);
    EXPECT_EQ(one.GetSamples()[0], 4.0f);
    Orvan_Graph<float> none(0, 4.0f, 8.0f, 0.0f, 1.0f);
    EXPECT_EQ(none.GetSampleCount(), 0u);
    EXPECT_EQ(none.SampleAt(0.5f), 0.0f);
}

TEST(Graph, SamplingInterpolatesAndHoldsTheEnds)
{
    Orvan_Graph<float> graph(3, 0.0f, 4.0f, 0.0f, 1.0f);
    // Three samples over 0 to 1 sit at 0, 0.5 and 1, so x = 0.25 is halfway between 0 and 2.
    // Slightly below the range the first segment is extended, -0.25 giving -1, while -3 is held at
    // the first value. NaN gives the first value too.
    struct Case
    {
        float x, value;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, 3.0f}, {1.0f, 4.0f}, {7.0f, 4.0f},
                 {-3.0f, 0.0f}, {-0.25f, -1.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(graph.SampleAt(c.x), c.value) << c.x;

    // The graph takes over this array, so the test must not delete it.
    float* samples = new float[2]{5.0f, 6.0f};
    EXPECT_TRUE(graph.TakeSamples(samples, 2));
    EXPECT_EQ(graph.SampleAt(0.5f), 5.5f);
    // A null array is refused and the two samples already held stay in place.
    EXPECT_FALSE(graph.TakeSamples(nullptr, 3));
    EXPECT_EQ(graph.GetSampleCount(), 2u);
    graph.Clear();
    EXPECT_EQ(graph.GetPointCount(), 0u);
    EXPECT_EQ(graph.GetSampleCount(), 0u);
}

TEST(Graph, DeleteRecursiveFreesTheFollowingPoints)
{
    // The head lives on the stack, so DeleteRecursive may free only the heap points after it and
    // must leave the head usable with its link cleared.
    Orvan_Graph_Point<float> first(1.0f, 0.0f);
    Orvan_Graph_Point<float>* last = &first;
    for (int i = 1; i < 5; ++i)
    {
        Orvan_Graph_Point<float>* p = new Orvan_Graph_Point<float>(static_cast<float>(i), static_cast<float>(i));
        p->m_pxPrevious = last;
        last->m_pxNext = p;
        last = p;
    }
    first.DeleteRecursive();
    EXPECT_EQ(first.m_pxNext, nullptr);
    EXPECT_EQ(first.m_xValue, 1.0f);
}
