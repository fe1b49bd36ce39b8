#include "engine/core/Orvan_ResizingMempool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

TEST(ResizingMempool, GrowsByNodesAndFreesANodeWithItsLastElement)
{
    Orvan_ResizingMempool pool(16, 24);
    std::vector<void*> elements;
    std::set<void*> distinct;
    for (int i = 0; i < 40; ++i)
    {
        void* element = pool.Allocate();
        ASSERT_NE(element, nullptr);
        std::memset(element, 0xAB, 24); // the whole element is usable
        elements.push_back(element);
        distinct.insert(element);
    }
    EXPECT_EQ(distinct.size(), 40u);
    EXPECT_EQ(pool.GetNodeCount(), 3u);

    // Freeing the first node's 16 elements releases that node alone.
    for (int i = 0; i < 16; ++i)
        pool.Free(elements[i]);
    EXPECT_EQ(pool.GetNodeCount(), 2u);

    // A freed element goes back on its node's free list and is handed out
    // again before any node is added (the newest node is searched first).
    pool.Free(elements[35]);
    EXPECT_EQ(pool.Allocate(), elements[35]);
    EXPECT_EQ(pool.GetNodeCount(), 2u);

    int unknown = 0;
    pool.Free(&unknown); // not from this pool: ignored
    pool.Free(nullptr);
    for (int i = 16; i < 40; ++i)
        pool.Free(elements[i]);
    EXPECT_EQ(pool.GetNodeCount(), 0u);
}

TEST(ResizingMempool, SmallElementsStillHoldTheFreeListLink)
{
    Orvan_ResizingMempool pool(4, 1);
    EXPECT_GE(pool.GetElementSize(), sizeof(void*));
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_NE(a, b);
    pool.Free(a);
    pool.Free(b);
}
