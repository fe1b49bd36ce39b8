/*
 * Checks that keys receive consecutive indices from 0, that duplicates are refused with -1, and
 * that Reset restarts the numbering.
 */
#include "engine/core/Orvan_HashTree.h"

#include <gtest/gtest.h>

TEST(HashTree, KeysTakeIndicesInInsertionOrder)
{
    Orvan_HashTree xTree;
    EXPECT_EQ(xTree.Find(0), -1);
    const u32 auKeys[] = {50, 0xFFFFFFFF, 0, 0x80000000u, 0x7FFFFFFF, 51};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(xTree.Insert(auKeys[i]), i);
    }
    EXPECT_EQ(xTree.Insert(50), -1) << "a key that is there is not added again";
    EXPECT_EQ(xTree.GetCount(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(xTree.Find(auKeys[i]), i);
    }
    EXPECT_EQ(xTree.Find(49), -1);
    xTree.Reset();
    EXPECT_EQ(xTree.Find(50), -1);
    EXPECT_EQ(xTree.Insert(50), 0);
}

TEST(HashTree, StopsAtItsLargestIndex)
{
    // The argument is the largest index, not a capacity: 1 allows indices 0 and 1, so the third
    // key fails.
    Orvan_HashTree xTree(1);
    EXPECT_EQ(xTree.Insert(10), 0);
    EXPECT_EQ(xTree.Insert(11), 1);
    EXPECT_EQ(xTree.Insert(12), -1);
}
