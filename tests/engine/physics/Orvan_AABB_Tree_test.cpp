/*
 * Checks building, querying, serialising and validating a tree of boxes. Boxes reach the builder
 * through a fill callback without a context argument, so Create parks them in a global first, and
 * Query likewise resets the globals that the Collect callback writes to. The tests then compare
 * the object indices found with hand-placed boxes or with a brute-force overlap check. The
 * threaded test cannot share those globals, so it uses its own fill callback and a thread-local
 * pointer set around each build.
 */
#include "engine/physics/Orvan_AABB_Tree.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/CollisionWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

namespace
{
std::vector<Orvan_Bounding_Box> g_xBoxes;
std::vector<unsigned short> g_xFound;
size_t g_uStopAfter = 0;

// The boxes to hand out must already be in g_xBoxes, at least n of them, because the builder
// passes only the count and the destination.
bool Fill(unsigned int n, Orvan_Bounding_Box* pxBoxes, Orvan_Vector_3*)
{
    std::copy(g_xBoxes.begin(), g_xBoxes.begin() + n, pxBoxes);
    return false;
}

// Returning false ends the walk. With g_uStopAfter 1 the first object already makes the size 1, so
// 1 < 1 fails and nothing more is reported; 0 means no limit.
bool Collect(unsigned short u)
{
    g_xFound.push_back(u);
    return g_uStopAfter == 0 || g_xFound.size() < g_uStopAfter;
}

std::unique_ptr<Orvan_AABB_Tree> Create(const std::vector<Orvan_Bounding_Box>& xBoxes)
{
    g_xBoxes = xBoxes;
    return std::unique_ptr<Orvan_AABB_Tree>(
        Orvan_AABB_Tree_Creator::Create(static_cast<int>(xBoxes.size()), Fill));
}

// The result is returned by value, so a later query that clears g_xFound leaves it intact.
std::vector<unsigned short> Query(Orvan_AABB_Tree& t, const Orvan_Bounding_Box& q, size_t uStopAfter = 0)
{
    g_xFound.clear();
    g_uStopAfter = uStopAfter;
    t.TestTree(q, Collect);
    return g_xFound;
}

// Bounds are closed: boxes that only touch, such as x 0..1 and 1..2, count as overlapping.
bool Overlaps(const Orvan_Bounding_Box& a, const Orvan_Bounding_Box& b)
{
    return a.fMaxX >= b.fMinX && a.fMinX <= b.fMaxX && a.fMaxY >= b.fMinY && a.fMinY <= b.fMaxY &&
           a.fMaxZ >= b.fMinZ && a.fMinZ <= b.fMaxZ;
}
} // namespace

TEST(AABBTree, OneObjectHasNoNodes)
{
    auto t = Create({{0, 1, 0, 1, 0, 1}});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_pxNodes, nullptr);
    // The query meets the box only at the corner (1, 1, 1), which is enough for a hit. With no
    // nodes, the answer has to come from the root box alone.
    EXPECT_EQ(Query(*t, {1, 2, 1, 2, 1, 2}), (std::vector<unsigned short>{0}));
    EXPECT_TRUE(Query(*t, {1.5f, 2, 0, 1, 0, 1}).empty());
    EXPECT_EQ(Orvan_AABB_Tree_Creator::Create(0, Fill), nullptr);
}

TEST(AABBTree, SameCentresSplitOffTheFirstObject)
{
    auto t = Create({{0, 2, 0, 2, 0, 2}, {0.5f, 1.5f, 0.5f, 1.5f, 0.5f, 1.5f}});
    ASSERT_NE(t, nullptr);
    // Both low flag bits set means that both children are object indices; with both clear, as in
    // the root of the four-object test, they are node indices.
    EXPECT_EQ(t->m_pxNodes[0].m_ucFlags & 3, 3);
    EXPECT_EQ(t->m_pxNodes[0].m_uChild1, 0);
    EXPECT_EQ(t->m_pxNodes[0].m_uChild2, 1);
    // Many objects at one centre make a chain as deep as the objects.
    std::vector<Orvan_Bounding_Box> xChain(3000, Orvan_Bounding_Box(0, 1, 0, 1, 0, 1));
    auto c = Create(xChain);
    ASSERT_NE(c, nullptr);
    // The first query equals every box and so contains them all, while the second lies strictly
    // inside every box and contains none. Both must get down the whole chain.
    EXPECT_EQ(Query(*c, {0, 1, 0, 1, 0, 1}).size(), 3000u);
    EXPECT_EQ(Query(*c, {0.5f, 0.6f, 0.5f, 0.6f, 0.5f, 0.6f}).size(), 3000u);
}

TEST(AABBTree, FourObjectsNumberNodesInPreOrder)
{
    // The gap between x 2 and x 10 splits the objects into pairs: node 1 gets objects 0 and 1,
    // node 2 gets 2 and 3, and the root is node 0.
    auto t = Create({{0, 1, 0, 1, 0, 1}, {1, 2, 0, 1, 0, 1}, {10, 11, 0, 1, 0, 1}, {11, 12, 0, 1, 0, 1}});
    ASSERT_NE(t, nullptr);
    const Orvan_AABB_Tree_Node& r = t->m_pxNodes[0];
    EXPECT_EQ(r.m_ucFlags & 3, 0);
    EXPECT_EQ(r.m_uChild1, 1);
    EXPECT_EQ(r.m_uChild2, 2);
    EXPECT_EQ(t->m_pxNodes[1].m_ucFlags & 3, 3);
    // A query holding the right half reports it whole; one overlapping the
    // left half is answered by tests.
    std::vector<unsigned short> x = Query(*t, {9, 13, -1, 2, -1, 2});
    std::sort(x.begin(), x.end());
    EXPECT_EQ(x, (std::vector<unsigned short>{2, 3}));
    EXPECT_EQ(Query(*t, {0.2f, 0.3f, 0, 1, 0, 1}), (std::vector<unsigned short>{0}));
    EXPECT_EQ(Query(*t, {-5, 20, -5, 5, -5, 5}, 1).size(), 1u) << "a false result stops the walk";
}

TEST(AABBTree, QueriesFindEveryOverlapOfABuiltTree)
{
    std::mt19937 xRandom(3);
    std::uniform_real_distribution<float> xCoord(-50.0f, 50.0f);
    std::vector<Orvan_Bounding_Box> xBoxes;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = xCoord(xRandom), y = xCoord(xRandom), z = xCoord(xRandom);
        xBoxes.push_back({x, x + 2, y, y + 0.5f, z, z + 1});
    }
    auto t = Create(xBoxes);
    ASSERT_NE(t, nullptr);
    for (int k = 0; k < 20; ++k)
    {
        const float x = xCoord(xRandom), y = xCoord(xRandom), z = xCoord(xRandom);
        const Orvan_Bounding_Box q(x, x + 10, y, y + 10, z, z + 10);
        std::vector<unsigned short> xFound = Query(*t, q);
        // Sorting serves both checks below: adjacent_find sees a repeated index only when the
        // copies are neighbours, and binary_search needs ordered input.
        std::sort(xFound.begin(), xFound.end());
        EXPECT_EQ(std::adjacent_find(xFound.begin(), xFound.end()), xFound.end());
        for (unsigned short i = 0; i < xBoxes.size(); ++i)
            if (Overlaps(q, xBoxes[i]))
            {
                // The check goes one way: a missed overlap fails, while an extra index that the
                // exact test would reject does not.
                EXPECT_TRUE(std::binary_search(xFound.begin(), xFound.end(), i));
            }
    }
}

TEST(AABBTree, StreamNodesReadBackAndUnwalkableTreesAreRefused)
{
    auto t = Create({{0, 1, 0, 1, 0, 1}, {1, 2, 0, 1, 0, 1}, {10, 11, 0, 1, 0, 1}, {11, 12, 0, 1, 0, 1}});
    ASSERT_NE(t, nullptr);
    std::vector<u8> xBytes = CollisionWriter::AABBTreeNodes(*t);
    EXPECT_EQ(xBytes.size(), 36u) << "11 bytes and a pad after every node read at an odd count";
    // Rebuilds a tree from raw bytes: the nodes come from the stream, the root box is copied from
    // the built tree, and FinishReading decides whether the result may be walked. Four objects
    // need three nodes.
    auto Read = [&](const std::vector<u8>& xIn, Orvan_AABB_Tree& rxOut) {
        Orvan_Chunk_Memory_Stream xStream(xIn.data(), static_cast<u32>(xIn.size()));
        rxOut.m_pxNodes = new Orvan_AABB_Tree_Node[3]();
        rxOut.m_xRootBox = t->m_xRootBox;
        for (int i = 0; i < 3; ++i)
            rxOut.m_pxNodes[i].ReadFromChunkStream(xStream);
        return rxOut.FinishReading(3);
    };
    Orvan_AABB_Tree xRead;
    ASSERT_TRUE(Read(xBytes, xRead));
    EXPECT_EQ(Query(xRead, {9, 13, -1, 2, -1, 2}).size(), 2u);
    // A child naming itself, an earlier node, a node beyond the tree or an
    // object beyond the objects.
    for (auto [uAt, uValue] : {std::pair<size_t, u8>{7, 0}, {9, 0}, {7, 9}, {31, 9}})
    {
        std::vector<u8> xBad = xBytes;
        xBad[uAt] = uValue;
        Orvan_AABB_Tree xBadTree;
        EXPECT_FALSE(Read(xBad, xBadTree)) << uAt;
        EXPECT_TRUE(Query(xBadTree, {-100, 100, -100, 100, -100, 100}).empty()) << "it answers nothing";
    }
}

namespace
{
// Each building thread's own boxes: the builder's fill callback takes no context.
thread_local const std::vector<Orvan_Bounding_Box>* t_pxBoxes = nullptr;

// Valid only while CreateOnThisThread is running on the same thread, since the pointer is null
// otherwise.
bool FillFromThread(unsigned int n, Orvan_Bounding_Box* pxBoxes, Orvan_Vector_3*)
{
    std::copy(t_pxBoxes->begin(), t_pxBoxes->begin() + n, pxBoxes);
    return false;
}

std::unique_ptr<Orvan_AABB_Tree> CreateOnThisThread(const std::vector<Orvan_Bounding_Box>& xBoxes)
{
    // Only the address is kept, so the pointer is cleared after the build and cannot outlive the
    // caller's vector.
    t_pxBoxes = &xBoxes;
    std::unique_ptr<Orvan_AABB_Tree> pxTree(
        Orvan_AABB_Tree_Creator::Create(static_cast<int>(xBoxes.size()), FillFromThread));
    t_pxBoxes = nullptr;
    return pxTree;
}

// Nodes are compared field by field because a memcmp of whole nodes would also compare any
// padding. The root boxes must match bit for bit.
bool SameTree(const Orvan_AABB_Tree& a, const Orvan_AABB_Tree& b)
{
    if (a.GetNodeCount() != b.GetNodeCount() ||
        std::memcmp(&a.m_xRootBox, &b.m_xRootBox, sizeof(Orvan_Bounding_Box)) != 0)
        return false;
    for (u32 i = 0; i < a.GetNodeCount(); ++i)
    {
        const Orvan_AABB_Tree_Node& x = a.m_pxNodes[i];
        const Orvan_AABB_Tree_Node& y = b.m_pxNodes[i];
        if (!std::equal(x.m_aucMinStep, x.m_aucMinStep + 3, y.m_aucMinStep) ||
            !std::equal(x.m_aucMaxStep, x.m_aucMaxStep + 3, y.m_aucMaxStep) || x.m_uChild1 != y.m_uChild1 ||
            x.m_uChild2 != y.m_uChild2 || x.m_ucFlags != y.m_ucFlags)
            return false;
    }
    return true;
}
} // namespace

TEST(AABBTree, BuildsOnSeveralThreadsAtOnceMatchTheirBuildsAlone)
{
    // Sets of different sizes and spreads, so that builds overlapping in
    // time work on tables of different lengths.
    constexpr int THREADS = 4;
    std::vector<Orvan_Bounding_Box> axBoxes[THREADS];
    std::unique_ptr<Orvan_AABB_Tree> apxAlone[THREADS];
    // The reference trees are built one after another before any thread starts, from sets of 500,
    // 1200, 1900 and 2600 boxes. An ASSERT that returns early here therefore leaves no running
    // thread behind.
    for (int t = 0; t < THREADS; ++t)
    {
        std::mt19937 xRandom(static_cast<unsigned>(11 + t));
        std::uniform_real_distribution<float> xCoord(-20.0f * (t + 1), 20.0f * (t + 1));
        for (int i = 0; i < 500 + 700 * t; ++i)
        {
            const float x = xCoord(xRandom), y = xCoord(xRandom), z = xCoord(xRandom);
            axBoxes[t].push_back({x, x + 1 + t, y, y + 0.5f, z, z + 2});
        }
        apxAlone[t] = CreateOnThisThread(axBoxes[t]);
        ASSERT_NE(apxAlone[t], nullptr);
    }
    bool abSame[THREADS][20] = {};
    std::vector<std::thread> axThreads;
    // The loop variable t is captured by value because it changes while the threads run. Each
    // thread writes only its own row of abSame, so the rows need no lock.
    for (int t = 0; t < THREADS; ++t)
        axThreads.emplace_back([&, t] {
            for (bool& rbSame : abSame[t])
            {
                std::unique_ptr<Orvan_AABB_Tree> pxTree = CreateOnThisThread(axBoxes[t]);
                rbSame = pxTree && SameTree(*pxTree, *apxAlone[t]);
            }
        });
    // Joining comes before the results are read and before the locals captured by reference go out
    // of scope.
    for (std::thread& rxThread : axThreads)
        rxThread.join();
    for (int t = 0; t < THREADS; ++t)
        for (int k = 0; k < 20; ++k)
            EXPECT_TRUE(abSame[t][k]) << "thread " << t << ", build " << k;
}
