/*
 * Checks how the game picks a collision object, from the plain mapping of bounding box types up to
 * the full lookup by box number, shape and GUID. The lookup goes through Orvan_Dynamic_Extents,
 * which uses the installed handler or, with none, the engine's default. That handler is static
 * state shared between tests, so each test that needs it installs it first and sets it back to
 * null at the end. The last test loads shapes from a test disc to show that a shape's own
 * collision object comes before a numbered box.
 */
#include "game/core/Dosk_Dynamic_Extents.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/render/Orvan_Shape_System.h"
#include "tests/support/TestDisc.h"
#include "tools/ChunkFileWriter.h"
#include "tools/ShapeWriter.h"

#include <gtest/gtest.h>

// Types 9, 10 and 11 are where the two functions differ: type 9 gives collision box 11 but reticle
// box 3, the one type 0 uses. Types outside 0 to 11, here 12 and -1, give box 0 from both.
TEST(DynamicExtents, BoundingBoxTypesChooseTheirBoxes)
{
    struct Case
    {
        DOSK_BB_TYPE eType;
        int iBox, iReticleBox;
    } const axCases[] = {{0, 3, 3},   {1, 4, 4},   {2, 5, 5},   {3, 1, 1},   {4, 6, 6},  {5, 14, 14}, {6, 8, 8},
                         {7, 9, 9},   {8, 10, 10}, {9, 11, 3},  {10, 12, 3}, {11, 13, 3}, {12, 0, 0}, {-1, 0, 0}};
    for (const Case& c : axCases)
    {
        EXPECT_EQ(Dosk_Dynamic_Extents::GetCollisionBoxFromBBType(c.eType), c.iBox) << c.eType;
        EXPECT_EQ(Dosk_Dynamic_Extents::GetReticleCollisionBoxFromBBType(c.eType), c.iReticleBox) << c.eType;
    }
}

TEST(DynamicExtents, TheGamesHandlerAlwaysAnswers)
{
    struct Case
    {
        int iBox;
        unsigned int uGUID;
        Orvan_Bounding_Box xExpected;
    } const axCases[] = {
        {0, 999, {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f}},
        {6, 999, {-0.3f, 0.3f, -0.35f, 0.08f, -0.2f, 0.5f}},
        {9, 999, {-1.2f, 1.2f, -3.6f, -0.4f, -1.6f, 1.5f}},
        {14, 12345, {-1.9f, 2.1f, -2.0f, 0.0f, -1.3f, 1.3f}},
        // No box, no object of that GUID: the default.
        {-1, 999, {-0.3f, 0.3f, -2.0f, 0.0f, -0.3f, 0.3f}},
        {15, 999, {-0.3f, 0.3f, -2.0f, 0.0f, -0.3f, 0.3f}},
        {15, 4242, {-0.3f, 0.3f, -2.0f, 0.0f, -0.3f, 0.3f}},
    };
    Orvan_Dynamic_Extents::SetExtentsHandler(Dosk_Dynamic_Extents::GetCollisionObject_ExtentsHandler);
    for (const Case& c : axCases)
    {
        // The 0 is the shape argument, so no shape decides the result here, only the box number
        // and the GUID.
        const Orvan_Collision_Object* pxObject = Orvan_Dynamic_Extents::GetCollisionObject(c.iBox, 0, c.uGUID);
        ASSERT_NE(pxObject, nullptr) << c.iBox;
        const Orvan_Bounding_Box& b = pxObject->GetBoundingBox();
        // Exact comparison works because the expected values are the same float literals, with no
        // arithmetic in between.
        EXPECT_EQ(b.fMinX, c.xExpected.fMinX) << c.iBox;
        EXPECT_EQ(b.fMaxX, c.xExpected.fMaxX) << c.iBox;
        EXPECT_EQ(b.fMinY, c.xExpected.fMinY) << c.iBox;
        EXPECT_EQ(b.fMaxY, c.xExpected.fMaxY) << c.iBox;
        EXPECT_EQ(b.fMinZ, c.xExpected.fMinZ) << c.iBox;
        EXPECT_EQ(b.fMaxZ, c.xExpected.fMaxZ) << c.iBox;
    }
    // Without the game's handler the engine's default stands.
    Orvan_Dynamic_Extents::SetExtentsHandler(nullptr);
    const Orvan_Bounding_Box& d = Orvan_Dynamic_Extents::GetCollisionObject(3, 0, 999)->GetBoundingBox();
    EXPECT_EQ(d.fMinY, -1.8f);
}

TEST(DynamicExtents, AShapeAnswersWithItsOwnCollisionObjectFirst)
{
    // BARE is written with neither mesh nor box, and MISSING is not written at all; both must end
    // at the fallback.
    constexpr u32 TWO_MESHES = 0x5A01, BOXED = 0x5A02, ONE_MESH = 0x5A03, BARE = 0x5A04, MISSING = 0x5A05;
    Orvan_CommandConsole::EarlyInitialise();
    Orvan_FileAccess::Initialise();
    {
        CollisionWriter::CollisionMesh m;
        m.xVertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
        m.xPolys = {{0, 1, 2, 3}};
        CollisionWriter::FitBounds(m);
        ChunkFileWriter w;
        ShapeWriter::AddShape(w, {TWO_MESHES, &m, false, 0, &m});
        ShapeWriter::AddShape(w, {BOXED, &m, false, 0, nullptr});
        // The box is added as separate data under the same GUID, so BOXED has a mesh as well and
        // the test shows that the box wins.
        ShapeWriter::AddShapeData(w, BOXED, Orvan_Shape::FLAG_HAS_BOX, {-2, 2, -4, 0, -2, 2});
        ShapeWriter::AddShape(w, {ONE_MESH, &m, false, 0, nullptr});
        ShapeWriter::AddShape(w, {BARE, nullptr, false, 0, nullptr});
        TestDisc xDisc;
        xDisc.Write("shapes.orvBE", w.FinishPlainFile());
        ASSERT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile("shapes.orvBE"));
    }
    const Orvan_Shape* pxTwo = Orvan_Shape_System::FindShape(TWO_MESHES);
    const Orvan_Shape* pxBoxed = Orvan_Shape_System::FindShape(BOXED);
    const Orvan_Shape* pxOne = Orvan_Shape_System::FindShape(ONE_MESH);
    ASSERT_TRUE(pxTwo && pxBoxed && pxOne && pxBoxed->m_pxCollisionBox);
    // The table compares pointers, so the handler has to return this very object, not an equal
    // copy.
    const Orvan_Collision_Object* pxBox6 = Dosk_Dynamic_Extents::GetCollisionBox(6);
    struct Case
    {
        u32 uShape;
        int iBox;
        const Orvan_Collision_Object* pxGame;
        // When set, pxEngine is ignored and the default is recognised by its extents instead.
        bool bEngineDefault; // without the game's handler
        const Orvan_Collision_Object* pxEngine;
    } const axCases[] = {
        {TWO_MESHES, 6, pxTwo->m_pxSecondMesh, false, pxTwo->m_pxSecondMesh},
        {BOXED, 6, pxBoxed->m_pxCollisionBox, false, pxBoxed->m_pxCollisionBox},
        {ONE_MESH, 6, pxOne->m_pxMesh, false, pxOne->m_pxMesh},
        {BARE, 6, pxBox6, true, nullptr},
        {MISSING, 6, pxBox6, true, nullptr},
    };
    for (const Case& c : axCases)
    {
        Orvan_Dynamic_Extents::SetExtentsHandler(Dosk_Dynamic_Extents::GetCollisionObject_ExtentsHandler);
        EXPECT_EQ(Orvan_Dynamic_Extents::GetCollisionObject(c.iBox, c.uShape, 999), c.pxGame) << std::hex << c.uShape;
        Orvan_Dynamic_Extents::SetExtentsHandler(nullptr);
        // Box 6 tells the two fallbacks apart: the game's box starts at -0.35 in y, the engine's
        // default at -1.8.
        const Orvan_Collision_Object* pxEngine = Orvan_Dynamic_Extents::GetCollisionObject(c.iBox, c.uShape, 999);
        if (c.bEngineDefault)
            EXPECT_EQ(pxEngine->GetBoundingBox().fMinY, -1.8f) << std::hex << c.uShape;
        else
            EXPECT_EQ(pxEngine, c.pxEngine) << std::hex << c.uShape;
    }
    // Comes after the last comparison, since the table holds pointers taken from loaded shapes;
    // the other two systems then stop in the reverse order of their start.
    Orvan_Shape_System::Shutdown();
    Orvan_FileAccess::Shutdown();
    Orvan_CommandConsole::Shutdown();
}
