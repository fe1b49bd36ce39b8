/*
 * Builds small binary trees keyed by u32 and checks their shape, lookup, removal and traversal.
 * Walks go through a callback that gets its state by pointer; while one runs the tree is locked,
 * inserts are refused and removals wait until the outermost walk ends. Most shape checks depend on
 * the order of insertion, as the tree does not rebalance itself. ExpectConsistent then compares
 * what the links reach with what the key order finds.
 */
#include "engine/core/Orvan_TemplateHashTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <pthread.h>
#include <memory>
#include <vector>

namespace
{
typedef Orvan_TemplateHashTree<int> IntTree;

// Ties a value to its key, so a walk or lookup can tell whether a node kept its own value after
// others moved. The doubling wraps in u32 for large keys.
int ValueOf(u32 uKey) { return static_cast<int>(uKey * 2u); }

struct Walk
{
    IntTree* pxTree = nullptr;
    std::vector<u32> auKeys;
    std::vector<u32> auRemove; // removed from inside the walk
    bool bStop = false;
    u32 uStopAt = 0;
};

// Notes the key before deciding whether to stop, so the key it stops at is in the list too. The
// removals are asked for again on each visit, which also tests repeated requests for one key.
// Returning false ends the walk.
bool Record(unsigned int uKey, int* piValue, void* pUser)
{
    Walk& w = *static_cast<Walk*>(pUser);
    w.auKeys.push_back(uKey);
    EXPECT_EQ(*piValue, ValueOf(uKey));
    for (u32 k : w.auRemove)
        w.pxTree->Remove(k);
    EXPECT_EQ(w.pxTree->Insert(12345), nullptr); // refused while locked
    return !(w.bStop && uKey == w.uStopAt);
}

void Fill(IntTree& t, std::initializer_list<u32> keys)
{
    for (u32 k : keys)
    {
        int* p = t.Insert(k);
        // A fatal assertion leaves Fill and not the test that called it, and it needs a function
        // returning void.
        ASSERT_NE(p, nullptr) << k;
        *p = ValueOf(k);
    }
}

std::vector<u32> WalkKeys(IntTree& t)
{
    Walk w;
    w.pxTree = &t;
    EXPECT_TRUE(t.Traverse(Record, &w));
    return w.auKeys;
}

// Every key reachable, each visited once, and the ordering holds.
void ExpectConsistent(IntTree& t, std::vector<u32> auExpected)
{
    std::vector<u32> auSeen = WalkKeys(t);
    // The walk's order depends on the tree's shape, so both lists are sorted first. A key visited
    // twice or missed still makes them differ.
    std::sort(auSeen.begin(), auSeen.end());
    std::sort(auExpected.begin(), auExpected.end());
    EXPECT_EQ(auSeen, auExpected);
    EXPECT_EQ(t.GetCount(), auExpected.size());
    for (u32 k : auExpected)
    {
        // The walk follows links while a lookup steers by comparing keys, so a node hung on the
        // wrong side would be walked and yet not found here.
        int* p = t.GetDataByHash(k, false);
        ASSERT_NE(p, nullptr) << k;
        EXPECT_EQ(*p, ValueOf(k));
    }
}
} // namespace

TEST(TemplateHashTree, EmptyTree)
{
    IntTree t;
    EXPECT_EQ(t.GetDataByHash(0, true), nullptr);
    EXPECT_TRUE(WalkKeys(t).empty());
    t.Reset();
    t.Remove(7);
    EXPECT_EQ(t.GetCount(), 0u);
    EXPECT_EQ(t.GetRoot(), nullptr);
}

TEST(TemplateHashTree, InsertRefusesExistingKeysAndOrdersUnsigned)
{
    IntTree t;
    // The keys sit on both sides of the sign bit. Compared as signed numbers, 0x80000000 would be
    // the smallest and land to the left of the root.
    Fill(t, {0x7FFFFFFFu, 0x80000000u, 0u, 0xFFFFFFFFu});
    EXPECT_EQ(t.Insert(0x80000000u), nullptr);
    EXPECT_EQ(t.GetCount(), 4u);
    const IntTree::Node* pxRoot = t.GetRoot();
    EXPECT_EQ(pxRoot->m_uKey, 0x7FFFFFFFu);
    ASSERT_NE(pxRoot->m_pxRight, nullptr);
    EXPECT_EQ(pxRoot->m_pxRight->m_uKey, 0x80000000u); // above, not below
    EXPECT_EQ(pxRoot->m_pxLeft->m_uKey, 0u);
    ExpectConsistent(t, {0x7FFFFFFFu, 0x80000000u, 0u, 0xFFFFFFFFu});
}

TEST(TemplateHashTree, WalksArePostOrder)
{
    IntTree t;
    Fill(t, {50, 30, 70, 20, 40});
    // Children come before their parent: 20 and 40, then 30, then 70, and the root 50 last.
    EXPECT_EQ(WalkKeys(t), (std::vector<u32>{20, 40, 30, 70, 50}));
    Walk w;
    w.pxTree = &t;
    w.bStop = true;
    w.uStopAt = 40;
    EXPECT_FALSE(t.Traverse(Record, &w));
    EXPECT_EQ(w.auKeys, (std::vector<u32>{20, 40}));
    // A walk cut short must still release the lock, or later inserts would be refused.
    EXPECT_FALSE(t.IsLocked());
}

static bool CountKeys(unsigned int, int*, void* pUser)
{
    ++*static_cast<u32*>(pUser);
    return true;
}

static void* WalkAndFreeDegenerateTree(void* pResult)
{
    // Keys in ascending order make a list-shaped tree as deep as it is long.
    const u32 uCount = 20000;
    IntTree* pt = new IntTree;
    for (u32 i = 0; i < uCount; ++i)
        pt->Insert(i);
    u32 uVisited = 0;
    pt->Traverse(CountKeys, &uVisited);
    delete pt;
    *static_cast<u32*>(pResult) = uVisited;
    return nullptr;
}

TEST(TemplateHashTree, ADegenerateTreeWalksAndFreesOnASmallStack)
{
    // The loading thread's stack is small; a walk that recursed once per
    // level of this tree would run off its end.
    pthread_attr_t xAttr;
    pthread_attr_init(&xAttr);
    // 256 KB shared by 20000 levels leaves about 13 bytes a level, too little for a stack frame.
    pthread_attr_setstacksize(&xAttr, 256 * 1024);
    pthread_t xThread;
    u32 uVisited = 0;
    ASSERT_EQ(pthread_create(&xThread, &xAttr, WalkAndFreeDegenerateTree, &uVisited), 0);
    // uVisited is written by the thread through its pointer, so it may be read only after the
    // join.
    pthread_join(xThread, nullptr);
    pthread_attr_destroy(&xAttr);
    EXPECT_EQ(uVisited, 20000u);
}

TEST(TemplateHashTree, RemovingANodeWithTwoChildren)
{
    // Odd count before the removal: the left child moves up and the right
    // subtree hangs below it.
    IntTree xOdd;
    Fill(xOdd, {50, 30, 70, 20, 40, 60, 80});
    xOdd.Remove(50);
    const IntTree::Node* r = xOdd.GetRoot();
    EXPECT_EQ(r->m_uKey, 30u);
    EXPECT_EQ(r->m_pxLeft->m_uKey, 20u);
    EXPECT_EQ(r->m_pxRight->m_uKey, 40u);
    ASSERT_NE(r->m_pxRight->m_pxRight, nullptr);
    // 40 is the greatest key of the left subtree, so 70 and all below it can hang on its right
    // without breaking the order.
    EXPECT_EQ(r->m_pxRight->m_pxRight->m_uKey, 70u);
    ExpectConsistent(xOdd, {30, 70, 20, 40, 60, 80});

    // Even count: the right child moves up and the left subtree hangs below.
    IntTree xEven;
    Fill(xEven, {50, 30, 70, 20, 40, 60});
    xEven.Remove(50);
    r = xEven.GetRoot();
    EXPECT_EQ(r->m_uKey, 70u);
    ASSERT_NE(r->m_pxLeft, nullptr);
    EXPECT_EQ(r->m_pxLeft->m_uKey, 60u);
    ASSERT_NE(r->m_pxLeft->m_pxLeft, nullptr);
    // The mirror case: 60 is the least key on the right side, and the subtree under 30 goes to its
    // left.
    EXPECT_EQ(r->m_pxLeft->m_pxLeft->m_uKey, 30u);
    ExpectConsistent(xEven, {30, 70, 20, 40, 60});
}

TEST(TemplateHashTree, RemovingLeavesOneChildNodesAndEverything)
{
    std::vector<u32> auKeys;
    u32 uKey = 12345;
    for (int i = 0; i < 200; ++i)
    {
        // Wraps in 32 bits and yields the same keys on each run. With this multiplier and odd
        // increment the sequence does not repeat within 2^32 steps, so no insert below meets a
        // duplicate and returns null.
        uKey = uKey * 1664525u + 1013904223u;
        auKeys.push_back(uKey);
    }
    IntTree t;
    for (u32 k : auKeys)
        *t.Insert(k) = ValueOf(k);
    t.Remove(99); // absent
    while (!auKeys.empty())
    {
        const size_t uAt = (auKeys.size() * 7) % auKeys.size();
        t.Remove(auKeys[uAt]);
        EXPECT_EQ(t.GetDataByHash(auKeys[uAt], false), nullptr);
        auKeys.erase(auKeys.begin() + static_cast<long>(uAt));
        // The full check runs with 185, 148, 111, 74, 37 and 0 keys left.
        if (auKeys.size() % 37 == 0)
            ExpectConsistent(t, auKeys);
    }
    EXPECT_EQ(t.GetRoot(), nullptr);
    EXPECT_EQ(t.GetCount(), 0u);
}

TEST(TemplateHashTree, RemovalsDuringAWalkWaitForItsEnd)
{
    IntTree t;
    Fill(t, {50, 30, 70});
    Walk w;
    w.pxTree = &t;
    w.auRemove = {50, 50, 30, 99}; // repeated and absent keys too
    EXPECT_TRUE(t.Traverse(Record, &w));
    // Every node was visited, although removal was asked for on the first visit.
    EXPECT_EQ(w.auKeys, (std::vector<u32>{30, 70, 50}));
    // Repeated requests count once and the absent 99 does nothing: 3 nodes less 50 and 30 leave
    // one.
    EXPECT_EQ(t.GetCount(), 1u);
    EXPECT_FALSE(t.IsLocked());
    ExpectConsistent(t, {70});
}

TEST(TemplateHashTree, NestedWalkLeavesTheLockToTheOuterWalk)
{
    // Statics, because a lambda turned into a plain function pointer cannot capture, and this form
    // of callback gets no user pointer.
    static IntTree* s_pxTree;
    static int s_iInner;
    IntTree t;
    s_pxTree = &t;
    s_iInner = 0;
    Fill(t, {1, 2, 3});
    t.Traverse(+[](unsigned int uKey, int*) {
        s_pxTree->Remove(uKey);
        s_pxTree->Traverse(+[](unsigned int, int*) { ++s_iInner; });
        EXPECT_TRUE(s_pxTree->IsLocked());
    });
    // Three outer visits times three inner ones. A smaller number would mean that the end of an
    // inner walk had already carried out the waiting removals.
    EXPECT_EQ(s_iInner, 9);
    EXPECT_EQ(t.GetCount(), 0u);
}

TEST(TemplateHashTree, ChainSearchFollowsFurtherTrees)
{
    IntTree a, b, c;
    Fill(a, {1});
    Fill(b, {2});
    Fill(c, {3});
    a.SetFurtherTree(&b);
    b.SetFurtherTree(&c);
    EXPECT_EQ(a.GetDataByHash(3, false), nullptr);
    ASSERT_NE(a.GetDataByHash(3, true), nullptr);
    // Found in c by way of b; the value is 3 * 2.
    EXPECT_EQ(*a.GetDataByHash(3, true), 6);
    EXPECT_EQ(*a.GetDataByHash(1, true), 2);
    EXPECT_EQ(a.GetDataByHash(4, true), nullptr);
    a.Reset();
    // Reset drops the nodes but keeps the link to the next tree.
    EXPECT_EQ(a.GetFurtherTree(), &b);
    EXPECT_EQ(a.GetCount(), 0u);
}

TEST(TemplateHashTree, ValuesHeldByValueAreDestroyed)
{
    std::shared_ptr<int> xShared = std::make_shared<int>(1);
    {
        Orvan_TemplateHashTree<std::shared_ptr<int>> t;
        *t.Insert(1) = xShared;
        *t.Insert(2) = xShared;
        *t.Insert(3) = xShared;
        // One owner here and three in the tree. Removing a node or destroying the tree must run
        // the values' destructors, which brings the count back to 1.
        EXPECT_EQ(xShared.use_count(), 4);
        t.Remove(2);
        EXPECT_EQ(xShared.use_count(), 3);
    }
    EXPECT_EQ(xShared.use_count(), 1);
}
