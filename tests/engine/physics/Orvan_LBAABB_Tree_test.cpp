/*
 * Checks a compact tree of boxes whose nodes are stored as bytes, queried by box, by ray and by a
 * straight-down ray, and then the level chunk that hands such a tree to the module system. Trees
 * come either from hand-set bytes or from the collision writer, whose leaf map translates the leaf
 * numbers reported by a query back to input boxes. Queries report through a callback into globals
 * that the fixture resets before each test. The chunk tests leave their tree in the global module
 * handler, which the fixture empties afterwards.
 */
#include "engine/physics/Orvan_LBAABB_Tree.h"

#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_Module_System.h"
#include "tests/support/TestDisc.h"
#include "tools/CollisionWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
std::vector<u32> g_xFound;
float* g_pfLimit = nullptr;
float g_fLowerTo = -1.0f;

// The callback has no return value, so lowering the caller's ray limit is how it can cut a walk
// short. That happens only when a limit pointer is set and g_fLowerTo is not negative.
void Collect(unsigned int uItem)
{
    g_xFound.push_back(uItem);
    if (g_pfLimit && g_fLowerTo >= 0.0f)
        *g_pfLimit = g_fLowerTo;
}

// A tree over boxes through the writer: the engine's copy and the leaf map.
struct Built
{
    explicit Built(const std::vector<Orvan_Bounding_Box>& xBoxes) : xOut(CollisionWriter::BuildLBAABBTree(xBoxes))
    {
        xTree.m_uNodeCount = xOut.uNodeCount;
        xTree.m_xRootBox = xOut.xRootBox;
        // A single box gives no node bytes, and the query is then answered from the root box.
        // Otherwise a node takes 6 bytes, 3 for each child, and a double node holds two of them,
        // hence the division by 12.
        if (!xOut.xNodeBytes.empty())
        {
            xTree.m_pxNodes = new Orvan_LBAABB_Tree_Double_Node[xOut.xNodeBytes.size() / 12];
            std::copy(xOut.xNodeBytes.begin(), xOut.xNodeBytes.end(), xTree.m_pxNodes[0].m_aucBytes);
        }
    }
    // The input boxes behind the items found, sorted.
    std::vector<u32> Objects(const std::vector<u32>& xItems) const
    {
        std::vector<u32> x;
        for (u32 u : xItems)
            x.push_back(xOut.xLeafObject[u]);
        std::sort(x.begin(), x.end());
        return x;
    }
    CollisionWriter::LBAABBTree xOut;
    Orvan_LBAABB_Tree xTree;
};

// Touching boxes count, and a query without extent, such as a single point, works too.
bool Overlaps(const Orvan_Bounding_Box& a, const Orvan_Bounding_Box& b)
{
    return a.fMaxX >= b.fMinX && a.fMinX <= b.fMaxX && a.fMaxY >= b.fMinY && a.fMinY <= b.fMaxY &&
           a.fMaxZ >= b.fMinZ && a.fMinZ <= b.fMaxZ;
}

class LBAABBTree : public testing::Test
{
protected:
    void SetUp() override
    {
        g_xFound.clear();
        g_pfLimit = nullptr;
        g_fLowerTo = -1.0f;
    }
    // The handler refuses a second module tree, so one left behind would make a later chunk test
    // fail.
    void TearDown() override { Orvan_Module_System::s_xHandler.Reset(); }
};
} // namespace

TEST_F(LBAABBTree, ASingleLeafAnswersFromTheRootBox)
{
    Orvan_LBAABB_Tree t;
    t.m_xRootBox = {0, 1, 0, 1, 0, 1};
    t.TestTreeWithBB({1, 2, 1, 2, 1, 2}, Collect, 0);
    t.TestTreeWithBB({1.1f, 2, 0, 1, 0, 1}, Collect, 0);
    float fLimit = 10.0f;
    t.TestTreeWithRay({-1, 0.5f, 0.5f}, {1, 0, 0}, &fLimit, Collect, 0);
    t.TestTreeWithRay({-1, 0.5f, 0.5f}, {-1, 0, 0}, &fLimit, Collect, 0);
    // A delta of y 1 on a single leaf still takes the general test: x counts.
    t.TestTreeWithRay({-1, 0.5f, 0.5f}, {1, 1, 0}, &fLimit, Collect, 0);
    // The two zeros come from the touching box query and the ray along +x. The slanted ray reaches
    // x 0 at t 1, where its y is already 1.5 and outside the box.
    EXPECT_EQ(g_xFound, (std::vector<u32>{0, 0}));
}

TEST_F(LBAABBTree, NodeBytesShrinkOneSideOfEachAxis)
{
    Orvan_LBAABB_Tree t;
    t.m_uNodeCount = 1;
    t.m_xRootBox = {0, 127, 0, 127, 0, 127};
    t.m_pxNodes = new Orvan_LBAABB_Tree_Double_Node[1]();
    // A: x from 127 * 0 (kept), y max lowered by 128 steps, z max by 1 step.
    // B: x min raised 100 steps, y and z whole.
    const u8 auc[6] = {0, 0x80, 0xFF, 100, 0, 0};
    std::copy(auc, auc + 6, t.m_pxNodes[0].m_aucBytes);
    auto Query = [&](const Orvan_Bounding_Box& b) {
        g_xFound.clear();
        t.TestTreeWithBB(b, Collect, 1);
        // Sorted because these checks are about which leaves are met; the order is checked
        // separately at the end.
        std::sort(g_xFound.begin(), g_xFound.end());
        return g_xFound;
    };
    EXPECT_EQ(Query({50, 50, 0, 0, 0, 0}), (std::vector<u32>{})) << "A's y max is below 0";
    EXPECT_EQ(Query({100.5f, 101, 1, 2, 126.5f, 127}), (std::vector<u32>{1}));
    // A's y runs from 0 down to -1 (128/127 of the extent below 127): only
    // a query spanning both bounds meets it.
    EXPECT_EQ(Query({0, 50, -1.1f, 1, 0, 1}), (std::vector<u32>{0}));
    // The query's y max of -0.9 is below A's y min of 0, so one of the two comparisons fails.
    EXPECT_EQ(Query({0, 50, -1.1f, -0.9f, 0, 1}), (std::vector<u32>{}));
    EXPECT_EQ(Query({0, 127, -1.1f, 1, 126.5f, 127}), (std::vector<u32>{1})) << "A's z max is 126";
    // B's leaf is found first and the batch is given last found first.
    g_xFound.clear();
    t.TestTreeWithBB({-1, 128, -2, 128, -1, 128}, Collect, 0);
    EXPECT_EQ(g_xFound, (std::vector<u32>{0, 1}));
}

TEST_F(LBAABBTree, BoxQueriesFindEveryOverlapBeyondOneBatch)
{
    std::mt19937 xRandom(7);
    std::uniform_real_distribution<float> xCoord(0.0f, 100.0f);
    std::vector<Orvan_Bounding_Box> xBoxes;
    for (int i = 0; i < 1500; ++i)
    {
        const float x = xCoord(xRandom), y = xCoord(xRandom), z = xCoord(xRandom);
        xBoxes.push_back({x, x + 1, y, y + 1, z, z + 1});
    }
    Built b(xBoxes);
    // The second query is a single point, which tests the closed bounds on a box without extent.
    for (const Orvan_Bounding_Box& q : {Orvan_Bounding_Box(10, 40, 0, 100, 20, 30), Orvan_Bounding_Box(50, 50, 50, 50, 50, 50)})
    {
        g_xFound.clear();
        b.xTree.TestTreeWithBB(q, Collect, 0);
        const std::vector<u32> xFound = b.Objects(g_xFound);
        for (u32 i = 0; i < xBoxes.size(); ++i)
        {
            if (Overlaps(q, xBoxes[i]))
            {
                // Only missed boxes fail here; leaves reported beyond the exact overlaps are
                // allowed.
                EXPECT_TRUE(std::binary_search(xFound.begin(), xFound.end(), i)) << i;
            }
        }
    }
    // Everything: 1500 leaves arrive as 1024 then 476.
    g_xFound.clear();
    b.xTree.TestTreeWithBB({-1, 101, -1, 101, -1, 101}, Collect, 0);
    ASSERT_EQ(g_xFound.size(), 1500u);
    std::vector<u32> xAll = g_xFound;
    std::sort(xAll.begin(), xAll.end());
    // Together with the size of 1500, the absence of duplicates shows that each leaf arrived
    // exactly once across the batches.
    EXPECT_EQ(std::adjacent_find(xAll.begin(), xAll.end()), xAll.end());
}

TEST_F(LBAABBTree, RaysWalkNearFirstAndStopAtALoweredLimit)
{
    // Ten unit boxes along x at 0, 2, 4, ...
    std::vector<Orvan_Bounding_Box> xBoxes;
    for (int i = 0; i < 10; ++i)
        xBoxes.push_back({2.0f * i, 2.0f * i + 1, 0, 1, 0, 1});
    Built b(xBoxes);
    // Box i is entered at t = 5 + 2i, the last at 23, so a limit of 100 leaves all ten in reach.
    float fLimit = 100.0f;
    b.xTree.TestTreeWithRay({-5, 0.5f, 0.5f}, {1, 0, 0}, &fLimit, Collect, 0);
    ASSERT_EQ(g_xFound.size(), 10u);
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(b.xOut.xLeafObject[g_xFound[i]], i) << "nearest first";

    // A callback that lowers the limit to the first hit ends the walk there.
    g_xFound.clear();
    fLimit = 100.0f;
    g_pfLimit = &fLimit;
    // Box 0 is entered at exactly 5 and box 1 at 7, so the lowered limit rules out the boxes
    // further on.
    g_fLowerTo = 5.0f;
    b.xTree.TestTreeWithRay({-5, 0.5f, 0.5f}, {1, 0, 0}, &fLimit, Collect, 0);
    ASSERT_FALSE(g_xFound.empty());
    EXPECT_EQ(b.xOut.xLeafObject[g_xFound[0]], 0u);
    EXPECT_LE(g_xFound.size(), 2u) << "only boxes entered before t = 5 may follow";

    // A ray that starts inside box 4 enters it at 0.
    g_xFound.clear();
    g_pfLimit = nullptr;
    fLimit = 100.0f;
    b.xTree.TestTreeWithRay({8.5f, 0.5f, 0.5f}, {-1, 0, 0}, &fLimit, Collect, 1);
    // Going towards -x from 8.5, the ray is in box 4 and then passes 3, 2, 1 and 0, which makes
    // five.
    ASSERT_EQ(g_xFound.size(), 5u);
    EXPECT_EQ(b.xOut.xLeafObject[g_xFound[0]], 4u);
    // Parallel outside the slab: nothing.
    g_xFound.clear();
    b.xTree.TestTreeWithRay({-5, 2, 0.5f}, {1, 0, 0}, &fLimit, Collect, 0);
    EXPECT_TRUE(g_xFound.empty());
}

TEST_F(LBAABBTree, StraightDownRaysTakeTheVerticalPath)
{
    // A column of boxes along y (down), and one beside it.
    std::vector<Orvan_Bounding_Box> xBoxes = {{0, 1, 0, 1, 0, 1}, {0, 1, 3, 4, 0, 1}, {0, 1, 6, 7, 0, 1},
                                              {5, 6, 0, 1, 0, 1}};
    Built b(xBoxes);
    float fLimit = 5.0f;
    // Delta (0.5, 1, 0) is read as straight down: x is not followed.
    b.xTree.TestTreeWithRay({0.5f, -1, 0.5f}, {0.5f, 1, 0}, &fLimit, Collect, 0);
    // The ray covers y -1 to 4 and so stops short of box 2 at y 6. Box 1 is the telling one: it
    // starts at t 4, where a followed x would be 2.5 and outside the column.
    EXPECT_EQ(b.Objects(g_xFound), (std::vector<u32>{0, 1}));
    EXPECT_EQ(b.xOut.xLeafObject[g_xFound[0]], 0u);
    g_xFound.clear();
    fLimit = 1.0f;
    // From y -1 a limit of 1 ends at y 0, exactly on the box, and touching is enough.
    b.xTree.TestTreeWithRay_VertDown({0.5f, -1, 0.5f}, &fLimit, Collect, 0);
    EXPECT_EQ(b.Objects(g_xFound), (std::vector<u32>{0})) << "the ray ends on box 0's top";
}

namespace
{
// The body is the tree followed by one module number for each leaf. The bytes are copied out
// because the stream is local.
std::vector<u8> Chunk(const CollisionWriter::LBAABBTree& rxTree, const std::vector<u32>& xModules)
{
    Orvan_Chunk_Memory_Stream xBody;
    CollisionWriter::WriteLBAABBTree(xBody, rxTree);
    for (u32 u : xModules)
        xBody << u;
    return std::vector<u8>(xBody.GetBuffer(), xBody.GetBuffer() + xBody.GetPosition());
}

// Returns 1 when the chunk is accepted and 0 when it is refused. The size in the header counts 16
// bytes besides the body; passing 0 for uSize fills in the matching value, any other number is
// used as given.
int Process(const std::vector<u8>& xBody, u32 uVersion = 0, u32 uSize = 0)
{
    Orvan_Chunk_EnvironmentLBAABBTrees xHeader;
    xHeader.m_uVersion = uVersion;
    xHeader.m_uSize = uSize ? uSize : static_cast<u32>(xBody.size()) + 16;
    Orvan_Chunk_Memory_Stream xStream(xBody.data(), static_cast<u32>(xBody.size()));
    return xHeader.Process(xStream);
}
} // namespace

TEST_F(LBAABBTree, TheModuleTreeChunkIsReadOnceAndRefusedWhenBad)
{
    const CollisionWriter::LBAABBTree xTree =
        CollisionWriter::BuildLBAABBTree({{0, 1, 0, 1, 0, 1}, {2, 3, 0, 1, 0, 1}, {4, 5, 0, 1, 0, 1}});
    const std::vector<u8> xGood = Chunk(xTree, {7, 8, 9});
    Orvan_Module_Handler& h = Orvan_Module_System::s_xHandler;

    EXPECT_EQ(Process(xGood, 1), 0) << "version 1";
    EXPECT_EQ(h.GetModuleTree(), nullptr);
    // Two bytes less cuts into the last module number, after a complete tree, and the handler must
    // still be left without one.
    std::vector<u8> xCut(xGood.begin(), xGood.end() - 2);
    EXPECT_EQ(Process(xCut), 0);
    EXPECT_EQ(h.GetModuleTree(), nullptr) << "a cut chunk changes nothing";
    std::vector<u8> xHuge = xGood;
    xHuge[0] = 0x7F;
    EXPECT_EQ(Process(xHuge), 0);
    xHuge[0] = 0xFF;
    EXPECT_EQ(Process(xHuge), 0);
    EXPECT_EQ(h.GetModuleTree(), nullptr);
    // The chunk's size bounds the body even when the stream holds more.
    EXPECT_EQ(Process(xGood, 0, static_cast<u32>(xGood.size()) + 12), 0);

    // The good chunk comes after the refused ones, since an accepted tree would make every later
    // chunk fail for being the second.
    ASSERT_EQ(Process(xGood), 1);
    ASSERT_NE(h.GetModuleTree(), nullptr);
    EXPECT_EQ(h.GetModuleTree()->m_uNodeCount, 2u);
    EXPECT_EQ(h.GetModuleTree()->m_xRootBox.fMaxX, 5.0f);
    EXPECT_EQ(Process(xGood), 0) << "a second module tree is refused";
}

TEST_F(LBAABBTree, ALevelFileHandsItsModuleTreeToTheModules)
{
    TestDisc xDisc;
    Orvan_FileAccess::Initialise();
    std::vector<Orvan_Bounding_Box> xBoxes;
    for (int i = 0; i < 6; ++i)
        xBoxes.push_back({float(i), float(i) + 1, 0, 1, 0, 1});
    const CollisionWriter::LBAABBTree xTree = CollisionWriter::BuildLBAABBTree(xBoxes);
    ChunkFileWriter xLevel;
    // The leaf map doubles as the list of module numbers, so each leaf leads to the module with
    // its box's index.
    CollisionWriter::AddModuleTree(xLevel, xTree, xTree.xLeafObject);
    CollisionWriter::AddModuleTree(xLevel, xTree, xTree.xLeafObject);
    xDisc.Write("tree.orvBE", xLevel.FinishPlainFile());
    EXPECT_TRUE(LoadOrvanFile("tree.orvBE")) << "the refused second chunk is skipped by its size";
    const Orvan_LBAABB_Tree* pxTree = Orvan_Module_System::s_xHandler.GetModuleTree();
    ASSERT_NE(pxTree, nullptr);
    EXPECT_EQ(pxTree->m_uNodeCount, 5u);
    // Only box 2, spanning x 2 to 3, holds this range. The neighbours end 0.5 and 0.4 away, well
    // over one step of about 0.05 at the root's extent of 6.
    pxTree->TestTreeWithBB({2.5f, 2.6f, 0, 1, 0, 1}, Collect, 0);
    EXPECT_EQ(g_xFound.size(), 1u);
    Orvan_FileAccess::Shutdown();
}
