#include "engine/core/Orvan_ResizingMempool.h"

#include <gtest/gtest.h>

#include <cstdint>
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

TEST(ResizingMempool, ElementsOfManyNodesFindTheirNodeInAnyOrder)
{
    // Nodes are found by address: free in a scattered order, with pointers
    // inside an element and between nodes ignored, and nodes handed back
    // from the middle of the chain as well as its ends.
    Orvan_ResizingMempool pool(8, 40);
    std::vector<unsigned char*> elements;
    for (int i = 0; i < 8 * 50; ++i)
        elements.push_back(static_cast<unsigned char*>(pool.Allocate()));
    EXPECT_EQ(pool.GetNodeCount(), 50u);
    for (size_t step : {7u, 3u, 1u})
    {
        for (size_t i = step - 1; i < elements.size(); i += 7)
        {
            if (!elements[i])
                continue;
            pool.Free(elements[i] + 8); // inside the element: ignored
            pool.Free(elements[i]);
            elements[i] = nullptr;
        }
    }
    // One node from the middle of the chain, whole.
    for (size_t i = 200; i < 208; ++i)
    {
        pool.Free(elements[i]);
        elements[i] = nullptr;
    }
    EXPECT_EQ(pool.GetNodeCount(), 49u);
    size_t live = 0;
    for (unsigned char* element : elements)
        live += element != nullptr;
    ASSERT_GT(live, 0u);
    // Freed slots are used again before the pool grows.
    const unsigned nodes = pool.GetNodeCount();
    void* again = pool.Allocate();
    EXPECT_EQ(pool.GetNodeCount(), nodes);
    pool.Free(again);
    for (unsigned char*& element : elements)
    {
        pool.Free(element);
        element = nullptr;
    }
    EXPECT_EQ(pool.GetNodeCount(), 0u);
}

TEST(ResizingMempool, ElementsTakeTheAlignmentAskedFor)
{
    Orvan_ResizingMempool pool(3, 20, 64);
    EXPECT_EQ(pool.GetElementSize(), 64u);
    std::vector<void*> elements;
    for (int i = 0; i < 7; ++i)
    {
        elements.push_back(pool.Allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(elements.back()) % 64, 0u);
    }
    EXPECT_FALSE(pool.IsFirstNodeEmpty());
    for (void* p : elements)
        pool.Free(p);
    EXPECT_EQ(pool.GetNodeCount(), 0u);
    EXPECT_FALSE(pool.IsFirstNodeEmpty());
}

TEST(ResizingMempool, AnElementComesFromTheNewestNodeWithOneFree)
{
    // Nodes are made newest at the head of the chain; an element is taken
    // from the first node in chain order that has one free, whatever the
    // order the elements came back in.
    constexpr int PER_NODE = 4, NODES = 60;
    Orvan_ResizingMempool pool(PER_NODE, 16);
    std::vector<void*> elements;
    for (int i = 0; i < PER_NODE * NODES; ++i)
        elements.push_back(pool.Allocate());
    ASSERT_EQ(pool.GetNodeCount(), unsigned(NODES));
    // One element of each node back, in a scattered order: node k made k-th.
    std::vector<int> order;
    for (int k = 0; k < NODES; ++k)
        order.push_back((k * 37) % NODES);
    for (int k : order)
        pool.Free(elements[k * PER_NODE + 1]);
    for (int k = NODES - 1; k >= 0; --k)
        EXPECT_EQ(pool.Allocate(), elements[k * PER_NODE + 1]) << k;
    EXPECT_EQ(pool.GetNodeCount(), unsigned(NODES));

    // Two free in an old node and one in a newer: the newer gives first.
    pool.Free(elements[2 * PER_NODE]);
    pool.Free(elements[2 * PER_NODE + 3]);
    pool.Free(elements[40 * PER_NODE + 2]);
    EXPECT_EQ(pool.Allocate(), elements[40 * PER_NODE + 2]);
    EXPECT_EQ(pool.Allocate(), elements[2 * PER_NODE + 3]);
    EXPECT_EQ(pool.Allocate(), elements[2 * PER_NODE]);
    // Every node full again: the next element starts a node.
    void* fresh = pool.Allocate();
    EXPECT_EQ(pool.GetNodeCount(), unsigned(NODES + 1));
    pool.Free(fresh);
    EXPECT_EQ(pool.GetNodeCount(), unsigned(NODES));

    // A node emptied whole goes; the others keep their order.
    for (int i = 0; i < PER_NODE; ++i)
        pool.Free(elements[30 * PER_NODE + i]);
    EXPECT_EQ(pool.GetNodeCount(), unsigned(NODES - 1));
    pool.Free(elements[10 * PER_NODE]);
    pool.Free(elements[50 * PER_NODE]);
    EXPECT_EQ(pool.Allocate(), elements[50 * PER_NODE]);
    EXPECT_EQ(pool.Allocate(), elements[10 * PER_NODE]);

    pool.FreeAll();
    EXPECT_EQ(pool.GetNodeCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
}
