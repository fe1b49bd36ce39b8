/*
 * Checks how a level's modules are linked, found, culled and drawn. The fixture builds a small
 * level in memory, with boxes, a tree and an MLIN chunk of links, and the tests then update or
 * query the handler and read its flags and lists. Handler, current environment, camera and render
 * switches are static and shared, so they are reset around a test. Storage must be allocated
 * before modules are filled in, and the links are loaded last. Interior modules take precedence
 * over exterior ones in the updates, searches and culling lists tested here.
 */
#include "engine/files/Orvan_Module_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/LevelChunkWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr u32 EXTERIOR = Orvan_Environment_Module::FLAG_EXTERIOR;
constexpr u32 SCENERY = Orvan_Environment_Module::FLAG_SCENERY;

struct ModuleSpec
{
    Orvan_Bounding_Box xBox; // world box; its centre becomes the offset
    u32 uFlags;
    // A bit number: an update that reaches a module of group 5 sets bit 5 of the environment's
    // group mask.
    u32 uGroup = 0;
    // Already a set of bits, unlike the group, and merged as it is into the environment's module
    // mask.
    u32 uMask = 0;
};

Orvan_Module_Handler& Handler() { return Orvan_Module_System::s_xHandler; }

// Runs the MLIN chunk at the start of the bytes through the reader; the
// stream's position after it in *puRead.
int ProcessLinks(const std::vector<u8>& x, u32* puRead = nullptr)
{
    std::vector<char> xUnused;
    // The header with the entry count takes the first 20 bytes and the body follows. The bytes
    // must number at least 20, or the unsigned size of the body would wrap.
    Orvan_Chunk_ModuleLinking xChunk = LevelTest::HeaderOf<Orvan_Chunk_ModuleLinking>(x, 20, xUnused);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + 20), static_cast<u32>(x.size() - 20));
    const int iResult = xChunk.Process(xBody);
    if (puRead)
        *puRead = xBody.GetPosition();
    return iResult;
}

// Runs an MLIN chunk of the writer through the reader.
int LoadLinks(const std::vector<std::vector<u32>>& xLinks, u32 uVersion = 1)
{
    ChunkFileWriter xWriter;
    LevelChunkWriter::AddModuleLinks(xWriter, xLinks, uVersion);
    return ProcessLinks(xWriter.Finish(false));
}

// Copies the links out, so that a result can be compared after a further chunk has replaced them.
std::vector<u32> Links(int i)
{
    const Orvan_Module& m = Handler().GetModuleData(i);
    return std::vector<u32>(m.m_puLinks, m.m_puLinks + m.m_uLinkCount);
}

class Modules : public testing::Test
{
protected:
    // The engine makes camera 0 current at start-up; a level loaded before
    // is gone, as at a level's start.
    void SetUp() override
    {
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Module_System::Reset();
        Orvan_Environment_System::Reset();
    }
    // Also restores the switches that single tests change, such as UseModLinks and the render
    // function, which would otherwise carry over into the next test.
    void TearDown() override
    {
        Orvan_Module_System::Reset();
        Orvan_Environment_System::Reset();
        Orvan_Module_System::UseModLinks = true;
        Orvan_Module_Handler::s_pfnRenderFunction = nullptr;
        Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_ENVIRONMENT] = true;
    }

    // A level of these modules: meshes, offsets, a tree whose every leaf
    // box is the root box (so only the modules' own boxes decide), and links.
    void MakeLevel(const std::vector<ModuleSpec>& xSpecs, const std::vector<std::vector<u32>>& xLinks)
    {
        const u32 n = static_cast<u32>(xSpecs.size());
        m_xEnvironment.m_uModuleCount = n;
        m_xEnvironment.m_pxModules = new Orvan_Environment_Module[n];
        m_xEnvironment.m_bOwnsModules = true;
        // The static pointer refers to a member of the fixture, so it must not be used once the
        // test object is gone.
        Orvan_Environment_System::s_pxCurrentEnvironment = &m_xEnvironment;
        // Has to come before GetModules is used below, as it makes the storage that the loop
        // fills.
        Handler().AllocateModuleStorage(m_xEnvironment);
        for (u32 i = 0; i < n; ++i)
        {
            const Orvan_Bounding_Box& b = xSpecs[i].xBox;
            m_xEnvironment.m_pxModules[i] = {xSpecs[i].uGroup, xSpecs[i].uMask, xSpecs[i].uFlags};
            Orvan_Module& rxModule = Handler().GetModules()[i];
            // The mesh box is stored relative to this centre: Cube(5, 0, 0) spans x from 4 to 6,
            // so the offset is 5 and the local box runs from -1 to 1.
            rxModule.m_xOffset = {0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ)};
            rxModule.m_pxCollisionMesh = new Orvan_CollisionMesh;
            Orvan_CollisionMesh& rxMesh = *rxModule.m_pxCollisionMesh;
            rxMesh.m_xLocalBB = {b.fMinX - rxModule.m_xOffset.x, b.fMaxX - rxModule.m_xOffset.x,
                                 b.fMinY - rxModule.m_xOffset.y, b.fMaxY - rxModule.m_xOffset.y,
                                 b.fMinZ - rxModule.m_xOffset.z, b.fMaxZ - rxModule.m_xOffset.z};
            // The same radius for all modules whatever their box size; the culling test places its
            // modules by this value.
            rxMesh.m_fBoundingRadius = 1.0f;
        }
        Orvan_LBAABB_Tree* pxTree = Handler().CreateLBAABBModuleTree();
        // A binary tree with n leaves has n - 1 inner nodes, so n must be at least 1. A double
        // node holds two of them, and n / 2 is (n - 1) / 2 rounded up: 3 modules need 2 nodes in 1
        // double node, 4 need 3 in 2.
        pxTree->m_uNodeCount = n - 1;
        pxTree->m_xRootBox = {-1000, 1000, -1000, 1000, -1000, 1000};
        pxTree->m_pxNodes = n > 1 ? new Orvan_LBAABB_Tree_Double_Node[n / 2]() : nullptr;
        u32* puLeaves = Handler().CreateModuleTreeLBAABBConversionArray(n);
        // Leaf i stands for module i, so indices told by the tree can be compared directly with
        // module indices.
        for (u32 i = 0; i < n; ++i)
            puLeaves[i] = i;
        // An empty list of links does not match the module count and stores nothing, yet still
        // returns 1, so tests can pass {} for a level without links. A failure here leaves only
        // this method; the test itself goes on.
        ASSERT_EQ(LoadLinks(xLinks), 1);
    }

    // Only the lowest bit of the flag byte is the answer.
    static u8 Linked(int i) { return Handler().GetLinkedFlags()[i] & 1; }
    static u8 Visible(int i) { return Handler().GetVisibleFlags()[i] & 1; }

    Orvan_Environment m_xEnvironment;
};

// Takes a centre and half the edge length, so h of 0 gives a box that is a single point.
Orvan_Bounding_Box Cube(float x, float y, float z, float h = 1.0f) { return {x - h, x + h, y - h, y + h, z - h, z + h}; }
} // namespace

TEST_F(Modules, ALevelWithoutModulesAnswersNothing)
{
    Orvan_Module_System::Update(nullptr, nullptr);
    // An index that would be valid in a level with modules; here it must be checked against a
    // count of 0 before use.
    const int iIndex = 0;
    Orvan_Module_System::Update(nullptr, &iIndex);
    EXPECT_EQ(Handler().GetModuleIndexFromPosition({0, 0, 0}, 0, true), -1);
    EXPECT_FALSE(Handler().DoesBBIntersectVisibleModule(Cube(0, 0, 0), nullptr));
    EXPECT_EQ(LoadLinks({}), 1);
    EXPECT_TRUE(Handler().IsPreloaded());
}

TEST_F(Modules, LinksLoadOnlyForTheLevelsModulesInVersionOne)
{
    // The level has modules 0 to 2, so link 9 leads nowhere. Loading does not filter it out.
    MakeLevel({{Cube(0, 0, 0), 0}, {Cube(5, 0, 0), 0}, {Cube(10, 0, 0), 0}}, {{1, 2}, {}, {0, 9}});
    EXPECT_EQ(Links(0), (std::vector<u32>{1, 2}));
    EXPECT_EQ(Links(1), std::vector<u32>{});
    EXPECT_EQ(Links(2), (std::vector<u32>{0, 9})) << "kept, and ignored when used";
    // MakeLevel sets only the offset, so the world centre is worked out by the engine.
    EXPECT_FLOAT_EQ(Handler().GetModuleData(1).m_xWorldCentre.x, 5.0f);
    EXPECT_FALSE(Orvan_ModuleIndex_Conversion::ConversionValid) << "cleared after the chunk";

    // Once per level: a further chunk replaces a module's links.
    EXPECT_EQ(LoadLinks({{2}, {}, {}}), 1);
    EXPECT_EQ(Links(0), std::vector<u32>{2});
    // The further chunk gave module 2 an empty entry, and that leaves the earlier links in place
    // instead of clearing them.
    EXPECT_EQ(Links(2), (std::vector<u32>{0, 9}));
    // Another version, or another module count, stores nothing.
    EXPECT_EQ(LoadLinks({{1}, {0}, {1}}, 2), 1);
    // A return of 1 does not mean that anything was stored. Both refused chunks offered module 1
    // the link 0, and its list is still empty.
    EXPECT_EQ(LoadLinks({{1}, {0}}), 1);
    EXPECT_EQ(Links(1), std::vector<u32>{});
}

TEST_F(Modules, LinkCountsBeyondTheChunkAreRefused)
{
    MakeLevel({{Cube(0, 0, 0), 0}, {Cube(5, 0, 0), 0}}, {});
    // The words are an entry's link count followed by its links, entry after entry. Three entries
    // need at least three counts but only two words are there, so nothing is read. A count of
    // 0x40000000 means 0x100000000 bytes of links, which wraps to 0 in 32 bits, and reading stops
    // after that count. In {1, 1, 3} module 0 gets its link 1, then a count of 3 has no words
    // behind it: 12 bytes read.
    struct Case
    {
        u32 uEntries;
        std::vector<u32> xWords;
        u32 uRead;
    };
    for (const Case& c : {Case{3, {1, 1}, 0}, Case{2, {0x40000000u, 0}, 4}, Case{2, {1, 1, 3}, 12}})
    {
        SCOPED_TRACE(c.uRead);
        ChunkFileWriter xWriter;
        xWriter.BeginChunk(Orvan_ChunkID("MLIN"), 1, 0, {c.uEntries});
        for (u32 u : c.xWords)
            xWriter.Body() << u;
        xWriter.EndChunk();
        // Discards the lines written so far, so the count below covers only this chunk.
        NewConsoleLines();
        u32 uRead = 0;
        EXPECT_EQ(ProcessLinks(xWriter.Finish(false), &uRead), 1);
        EXPECT_EQ(NewConsoleLines().size(), 1u);
        EXPECT_EQ(uRead, c.uRead);
    }
    EXPECT_EQ(Links(0), std::vector<u32>{1}) << "the entry that fitted";
    EXPECT_EQ(Links(1), std::vector<u32>{});
}

TEST_F(Modules, AnInteriorModuleHoldingTheCameraOutranksExteriorOnes)
{
    // Modules 0 and 1 both hold the origin; one is exterior. Either order.
    for (bool bInteriorFirst : {true, false})
    {
        SCOPED_TRACE(bInteriorFirst);
        const u32 uFirst = bInteriorFirst ? 0 : EXTERIOR;
        const u32 uSecond = bInteriorFirst ? EXTERIOR : 0;
        // Module 0 links to 2 and module 1 to 3, so the linked flags show from which of the two
        // the links were followed.
        MakeLevel({{Cube(0, 0, 0, 2), uFirst, 0, 1}, {Cube(0, 0, 0, 3), uSecond, 0, 2}, {Cube(20, 0, 0), 0, 5},
                   {Cube(30, 0, 0), 0, 6}, {Cube(40, 0, 0), SCENERY, 7}},
                  {{2}, {3}, {}, {}, {}});
        // With the exterior module first, the interior one is 1 and its link is 3: modules 1 and 3
        // must be linked, 0 and 2 not.
        const int iInterior = bInteriorFirst ? 0 : 1;
        const int iExterior = 1 - iInterior;
        const int iInteriorLink = iInterior == 0 ? 2 : 3;
        const int iExteriorLink = iInterior == 0 ? 3 : 2;
        const Orvan_Vector_3 xOrigin = {0, 0, 0};
        Handler().Update(&xOrigin, nullptr);
        EXPECT_TRUE(Linked(iInterior));
        EXPECT_TRUE(Linked(iInteriorLink));
        EXPECT_FALSE(Linked(iExterior));
        EXPECT_FALSE(Linked(iExteriorLink));
        // Masks gather whatever was found before the interior module.
        EXPECT_TRUE(m_xEnvironment.m_uModuleMask & (iInterior == 0 ? 1u : 2u));
        // Modules 2 and 3 are in groups 5 and 6. The masks are tested for one bit, not for
        // equality, because an exterior module found first may have added its own.
        EXPECT_TRUE(m_xEnvironment.m_uGroupMask & (1u << (iInteriorLink == 2 ? 5 : 6)));
        Orvan_Module_System::Reset();
        // The same environment serves the second order. Masks left over could satisfy its checks,
        // and MakeLevel overwrites the array pointer without freeing the old array.
        m_xEnvironment.m_uModuleMask = m_xEnvironment.m_uGroupMask = 0;
        delete[] m_xEnvironment.m_pxModules;
        m_xEnvironment.m_pxModules = nullptr;
    }
}

TEST_F(Modules, CullingKeepsSpheresInsideTheFrustum)
{
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Camera::SetPosition({0, 0, 0});
    Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    // 90 degrees each way: a square view.
    Orvan_Camera::SetHorizontalFieldOfView(1.5707964f, 1.0f / Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio);
    // All spheres have radius 1. At z = -1 the sphere just touches the plane across the camera and
    // is kept; at -1.01 it is out. The sides of the view do not decide here, being only about 0.71
    // away.
    MakeLevel({{Cube(0, 0, 10), 0}, {Cube(0, 0, -1), 0}, {Cube(0, 0, -1.01f), 0}, {Cube(12, 0, 10), 0},
               {Cube(0, -12, 10), 0}, {Cube(0, 0, -10), 0}},
              {{1, 2, 3, 4}, {}, {}, {}, {}, {}});
    // Cleared so that the check at the end shows the update itself setting it.
    Orvan_Camera::s_bCameraHasChanged = false;
    const int iModule = 0;
    // Without a position the given module is the starting point, and its links reach modules 1 to
    // 4 but not 5.
    Orvan_Module_System::Update(nullptr, &iModule);
    EXPECT_TRUE(Visible(0));
    EXPECT_TRUE(Visible(1)) << "exactly its radius behind the camera";
    EXPECT_FALSE(Visible(2));
    // The right side of the view runs at 45 degrees, so the centre at x = 12, z = 10 lies (12 -
    // 10) / 1.414, about 1.41, outside it, more than the radius. The module below is the same case
    // vertically.
    EXPECT_FALSE(Visible(3)) << "off to the right";
    EXPECT_FALSE(Visible(4)) << "below";
    EXPECT_FALSE(Visible(5) || Linked(5)) << "not linked";
    EXPECT_TRUE(Orvan_Camera::s_bCameraHasChanged);

    Orvan_Module_System::UseModLinks = false;
    Orvan_Module_System::Update(nullptr, nullptr);
    // Module 5 is also 10 units behind the camera, so in this mode the frustum does not leave it
    // out either.
    EXPECT_TRUE(Visible(5)) << "without links every module counts";
}

TEST_F(Modules, PositionAndBoxSearchesPreferInteriorModules)
{
    MakeLevel({{Cube(0, 0, 0, 5), EXTERIOR}, {Cube(0, 0, 0, 1), 0}, {Cube(3, 0, 0, 1), SCENERY}}, {});
    // A hint of -1 means none. The origin lies in modules 0 and 1, and the interior one wins
    // although the exterior one has the lower index.
    EXPECT_EQ(Handler().GetModuleIndexFromPosition({0, 0, 0}, -1, false), 1);
    EXPECT_EQ(Handler().GetModuleIndexFromPosition({4, 4, 4}, -1, false), 0);
    EXPECT_EQ(Handler().GetModuleIndexFromPosition({3, 0, 0}, -1, false), 0) << "scenery left out";
    // The point lies in the exterior module too, so scenery, once allowed, is preferred to it.
    EXPECT_EQ(Handler().GetModuleIndexFromPosition({3, 0, 0}, -1, true), 2);
    EXPECT_EQ(Handler().GetModuleIndexFromPosition({1, 1, 1}, 1, false), 1) << "the hint's bounds count";
    // The hint 7 is past the three modules and must not be used as an index; the point is outside
    // all the boxes.
    EXPECT_EQ(Handler().GetModuleIndexFromPosition({9, 9, 9}, 7, false), -1);

    const int iModule = 1;
    Orvan_Module_System::Update(nullptr, &iModule);
    // Used both ways: the value going in is the hint, and the module found comes back in it.
    int iFound = 0;
    EXPECT_TRUE(Handler().DoesBBIntersectVisibleModule(Cube(0.5f, 0, 0, 0.1f), &iFound));
    EXPECT_EQ(iFound, 1);
    iFound = 1;
    EXPECT_TRUE(Handler().DoesBBIntersectVisibleModule(Cube(0.5f, 0, 0, 0.1f), &iFound)) << "the hint";
    // The box lies inside module 0, but the update started at module 1, which has no links, so
    // module 0 was not made visible.
    EXPECT_FALSE(Handler().DoesBBIntersectVisibleModule(Cube(4, 4, 4, 0.1f), nullptr)) << "not visible";
}

TEST_F(Modules, CullingListsKeepOneClassAndMarkOverflow)
{
    MakeLevel({{Cube(0, 0, 0), 0}, {Cube(0, 0, 0), 0}, {Cube(0, 0, 0), 0}, {Cube(0, 0, 0), 0},
               {Cube(0, 0, 0), 0}, {Cube(0, 0, 0), EXTERIOR}, {Cube(0, 0, 0), SCENERY}},
              {});
    Orvan_Module_Handler& h = Handler();
    u16 aus[16];
    h.CullingListModuleCallback(5);
    h.CullingListModuleCallback(0);  // an interior module empties the exterior list
    h.CullingListModuleCallback(5);  // and then exterior ones are dropped
    h.CullingListModuleCallback(6);  // scenery never counts
    h.FillModuleList(aus);
    // 65535 ends the list when there is room for it.
    EXPECT_EQ(std::vector<u16>(aus, aus + 2), (std::vector<u16>{0, 65535}));

    for (unsigned int i = 0; i < 5; ++i)
        h.CullingListModuleCallback(i);
    // A marker just behind the four entries of the fixed list, to show that nothing is written
    // there.
    aus[4] = 1234;
    h.FillModuleList(aus);
    // The fifth module does not fit and marks the overflow by putting 65535 in the first entry,
    // while 1, 2 and 3 stay. That they stand in places 1 to 3 shows that the fill before had
    // emptied the list.
    EXPECT_EQ(std::vector<u16>(aus, aus + 5), (std::vector<u16>{65535, 1, 2, 3, 1234})) << "no terminator";

    h.SetLengthOfVariableLengthCullingList(40);
    // A requested length of 40 is limited to 16, which is also the size of the array filled below.
    EXPECT_EQ(Orvan_Module_Handler::s_usMaxNumModulesInVariableList, 16);
    h.TestModuleTree(Cube(0, 0, 0), &Orvan_Module_System::VariableLengthCullingListCallback);
    ASSERT_TRUE(h.FillVariableLengthModuleList(aus));
    std::vector<u16> xFound(aus, aus + 5);
    // Sorted because the order in which the tree tells its leaves is not part of what is checked.
    // The exterior and scenery modules are missing, as in the fixed list.
    std::sort(xFound.begin(), xFound.end());
    EXPECT_EQ(xFound, (std::vector<u16>{0, 1, 2, 3, 4}));
    EXPECT_EQ(aus[5], 65535);
    h.SetLengthOfVariableLengthCullingList(0);
    h.VariableLengthCullingListCallback(1);
    aus[0] = 1234;
    EXPECT_FALSE(h.FillVariableLengthModuleList(aus)) << "no room marks overflow";
    EXPECT_EQ(aus[0], 65535) << "the overflowed list is still written";
}

TEST_F(Modules, RenderingFollowsTheEnvironmentSwitch)
{
    // The world geometry's own draw sets its render states first.
    static int s_iCalls = 0;
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.m_eCullMode = ORVAN_CULLMODE_NONE;
    // No render function is set yet, so the handler's own draw runs and changes the cull mode.
    Orvan_Module_System::Render();
    EXPECT_EQ(rxStates.m_eCullMode, ORVAN_CULLMODE_FRONT);
    rxStates.m_eCullMode = ORVAN_CULLMODE_NONE;
    Orvan_Module_Handler::s_pfnRenderFunction = [](Orvan_Module_Handler*) { ++s_iCalls; };
    Orvan_Module_System::Render();
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_ENVIRONMENT] = false;
    Orvan_Module_System::Render();
    // Of the two calls made with the function set, only the one before the switch was turned off
    // reaches it.
    EXPECT_EQ(s_iCalls, 1);
    // The function runs in place of the handler's own draw, so the cull mode is left as the test
    // set it.
    EXPECT_EQ(rxStates.m_eCullMode, ORVAN_CULLMODE_NONE);
}

// The module tree's box query decodes each child from its parent's box.
TEST_F(Modules, TheModuleTreeFindsLeavesByTheirQuantisedBoxes)
{
    // Static because the callback is a plain function without captures. It is cleared at the start
    // of a query, and the query returns a copy.
    static std::vector<unsigned int> s_xItems;
    auto Query = [](const Orvan_LBAABB_Tree& t, const Orvan_Bounding_Box& b) {
        s_xItems.clear();
        t.TestTreeWithBB(b, [](unsigned int u) { s_xItems.push_back(u); }, 0);
        return s_xItems;
    };
    Orvan_LBAABB_Tree xTree;
    xTree.m_xRootBox = {0, 127, 0, 127, 0, 127};
    // With a node count of 0 the root box is itself the only leaf, number 0. The query is a single
    // point on the box's corner, so touching counts as overlapping.
    EXPECT_EQ(Query(xTree, Cube(127, 127, 127, 0)), std::vector<unsigned int>{0}) << "one leaf: the root box";
    EXPECT_EQ(Query(xTree, Cube(200, 0, 0, 1)), std::vector<unsigned int>{});

    // Child A keeps x up to 127 - 63 = 64, child B starts x at 64.
    xTree.m_uNodeCount = 1;
    // One double node is enough for a single node with two leaves, child A being item 0 and child
    // B item 1.
    xTree.m_pxNodes = new Orvan_LBAABB_Tree_Double_Node[1]();
    xTree.m_pxNodes[0].m_aucBytes[0] = 0xC1;
    xTree.m_pxNodes[0].m_aucBytes[3] = 64;
    EXPECT_EQ(Query(xTree, {10, 20, 0, 1, 0, 1}), std::vector<unsigned int>{0});
    EXPECT_EQ(Query(xTree, {100, 110, 0, 1, 0, 1}), std::vector<unsigned int>{1});
    // The box spans 64, where A ends and B starts, so it overlaps both.
    EXPECT_EQ(Query(xTree, {63.9f, 64.1f, 0, 1, 0, 1}), (std::vector<unsigned int>{0, 1})) << "found B, A; told A, B";
    xTree.m_pxNodes[0].m_aucBytes[4] = 0x80; // B's y maximum drops by 128/127 of the extent
    // The y extent is 127, so the drop is 128 and B's maximum becomes -1, below its minimum of 0.
    // The box at y 0 to 1 now misses B, and its x range already missed A.
    EXPECT_EQ(Query(xTree, {100, 110, 0, 1, 0, 1}), std::vector<unsigned int>{});
}
