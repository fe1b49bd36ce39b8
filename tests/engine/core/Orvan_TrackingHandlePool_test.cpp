#include "engine/core/Orvan_TrackingHandlePool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(TrackingHandlePool, HandlesComeFromTheNewestBlockWithAFreeSlot)
{
    Orvan_TrackingHandlePool<int> xPool(4, 100);
    std::vector<int> aiHandles;
    for (int i = 0; i < 12; ++i)
    {
        aiHandles.push_back(xPool.Allocate());
        ASSERT_NE(xPool.GetPointer(aiHandles.back()), nullptr);
        *xPool.GetPointer(aiHandles.back()) = i;
    }
    // Three blocks, their bases in the order they were made.
    EXPECT_EQ(std::set<int>(aiHandles.begin(), aiHandles.end()).size(), 12u);
    for (int h : aiHandles)
        EXPECT_TRUE(h >= 100 && h < 112) << h;

    // One slot free in the oldest block and one in the middle block: the
    // middle one goes first.
    const int iOld = aiHandles[1], iMiddle = aiHandles[6];
    xPool.Release(iOld);
    xPool.Release(iMiddle);
    EXPECT_EQ(xPool.GetPointer(iOld), nullptr);
    EXPECT_EQ(xPool.GetPointer(iMiddle), nullptr);
    EXPECT_EQ(xPool.Allocate(), iMiddle);
    EXPECT_EQ(*xPool.GetPointer(iMiddle), 0); // value-initialised again
    EXPECT_EQ(xPool.Allocate(), iOld);
    // Every block full: a fourth.
    const int iNew = xPool.Allocate();
    EXPECT_TRUE(iNew >= 112 && iNew < 116) << iNew;
    EXPECT_EQ(*xPool.GetPointer(aiHandles[11]), 11);

    // Handles no block holds.
    for (int h : {-1, 0, 99, 116, 1 << 30})
        EXPECT_EQ(xPool.GetPointer(h), nullptr) << h;
    xPool.Release(-5);
    xPool.Release(1 << 30);

    int iVisited = 0;
    xPool.ForEach([&](int, int&) { ++iVisited; });
    EXPECT_EQ(iVisited, 13);

    xPool.Clear();
    EXPECT_EQ(xPool.GetPointer(aiHandles[0]), nullptr);
    const int iAgain = xPool.Allocate();
    EXPECT_TRUE(iAgain >= 100 && iAgain < 104) << iAgain;
}

TEST(TrackingHandlePool, ManyBlocksStayAddressable)
{
    // Past the first word of the block bit sets and past the table's first
    // growth.
    Orvan_TrackingHandlePool<int> xPool(2);
    std::vector<int> aiHandles;
    for (int i = 0; i < 20000; ++i)
        aiHandles.push_back(xPool.Allocate());
    for (int i = 0; i < 20000; i += 777)
        xPool.Release(aiHandles[i]);
    for (int i = 777 * 25; i >= 0; i -= 777)
        EXPECT_EQ(xPool.Allocate(), aiHandles[i]);
    EXPECT_EQ(xPool.Allocate(), 20000);
    for (int i = 1; i < 20000; i += 999)
        EXPECT_NE(xPool.GetPointer(aiHandles[i]), nullptr);
}
