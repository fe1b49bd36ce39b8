/*
 * Loads shape chunks and takes instances of them through placing, colouring, camera tests,
 * queueing and ray tests. SetShape finds a loaded shape by its hash, and SetNewPosAndOri gives the
 * instance its world bounds and makes it drawable. The fixture puts two cameras in the same place
 * with different entities to ignore, so a difference between their mask bits comes from the GUIDs
 * and not from the view.
 */
#include "engine/render/Orvan_Shape_Instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/render/Orvan_SortedRender.h"
#include "tests/support/TestDisc.h"
#include "tools/ChunkFileWriter.h"
#include "tools/ShapeWriter.h"

namespace
{
constexpr u32 CRATE = 0xC0A7E;
constexpr u32 BARE = 0xBA4E;

// A box from (-1, 0, -1) to (1, 2, 1) as a mesh of its lower face and a wall.
CollisionWriter::CollisionMesh Crate()
{
    CollisionWriter::CollisionMesh m;
    m.xVertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {-1, 2, -1}, {1, 2, -1}};
    // The first polygon is the face at y = 0, the second the wall at z = -1 from y = 0 to 2. The
    // ray test relies on there being no top face.
    m.xPolys = {{0, 1, 2, 3}, {0, 1, 5, 4}};
    // The bounds come from the vertices, so they are fitted once those are filled in.
    CollisionWriter::FitBounds(m);
    return m;
}

class Shapes : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_FileAccess::Initialise();
        Orvan_Camera::SetPhysicalScreenAspectRatio(4.0f / 3.0f);
        // Counting down leaves camera 0 as the current one.
        for (unsigned int i : {1u, 0u})
        {
            Orvan_Camera::SetCameraIndex(i);
            Orvan_Camera::SetToDefaults();
            Orvan_Camera::SetPosition({0, 1, -10});
            Orvan_Camera::SetOrientation(Orvan_Euler_3(0, 0, 0));
            // Camera 0 ignores entity 100 and camera 1 entity 101; the mask cases below use these
            // two numbers.
            Orvan_Camera::SetEntityToIgnore(100 + i);
        }
        Orvan_Camera::SetNumberOfCameras(2);
    }
    void TearDown() override
    {
        Orvan_Shape_System::Shutdown();
        // The camera settings are static and outlive the fixture, so they go back to one camera
        // with index 0 current.
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_Camera::SetCameraIndex(0);
        Orvan_FileAccess::Shutdown();
    }
    void Load(ChunkFileWriter& rxFile)
    {
        m_xDisc.Write("shapes.orvBE", rxFile.FinishPlainFile());
        Orvan_ChunkLoading_System::LoadOrvanFile("shapes.orvBE");
    }
    void LoadCrate()
    {
        const CollisionWriter::CollisionMesh m = Crate();
        ChunkFileWriter w;
        // After the hash come the mesh, whether there is render data, the fragment hash and the
        // second mesh.
        ShapeWriter::AddShape(w, {CRATE, &m, true, 0xF4A6, &m});
        ShapeWriter::AddShape(w, {BARE, nullptr, false, 0, nullptr});
        Load(w);
    }
    TestDisc m_xDisc;
};

const Orvan_Matrix_3x3 IDENTITY = {1, 0, 0, 0, 1, 0, 0, 0, 1};
} // namespace

TEST_F(Shapes, ChunksMakeShapesWithMeshesBoxesAndFlags)
{
    const CollisionWriter::CollisionMesh m = Crate();
    ChunkFileWriter w;
    ShapeWriter::AddShape(w, {CRATE, &m, true, 0xF4A6, &m});
    ShapeWriter::AddShape(w, {CRATE, nullptr, false, 0x1234, nullptr}); // the first stays
    // The six numbers are a minimum and a maximum for x, y and z in turn, so the 3 is the top of
    // the collision box.
    ShapeWriter::AddShapeData(w, CRATE, 0x5, {-2, 2, 0, 3, -2, 2});
    ShapeWriter::AddShapeData(w, 0xDEAD, 0x4, {}); // no such shape
    Load(w);
    const Orvan_Shape* pxShape = Orvan_Shape_System::FindShape(CRATE);
    ASSERT_NE(pxShape, nullptr);
    // Neither the repeated hash nor the data for an unknown one adds a shape.
    EXPECT_EQ(Orvan_Shape_System::s_xHandler.GetCount(), 1u);
    EXPECT_EQ(pxShape->m_uFragmentHash, 0xF4A6u);
    ASSERT_NE(pxShape->m_pxMesh, nullptr);
    EXPECT_NE(pxShape->m_pxSecondMesh, nullptr);
    EXPECT_EQ(pxShape->m_pxMesh->GetBoundingBox().fMaxY, 2.0f);
    EXPECT_TRUE(pxShape->IsNotDrawn());
    ASSERT_NE(pxShape->m_pxCollisionBox, nullptr);
    // The mesh ends at y = 2 and the box at 3, which shows that the two bounds are kept apart.
    EXPECT_EQ(pxShape->m_pxCollisionBox->GetBoundingBox().fMaxY, 3.0f);

    // Chunks that do not hold what their flags name make no shape.
    struct Case
    {
        const char* szWhat;
        size_t uCut;
        u32 uContent;
    };
    for (const Case& k : {Case{"no content flags", 4, 0x0}, Case{"render data cut", 8, 0x2},
                          Case{"mesh cut", 12, 0x1}, Case{"fragment missing", 2, 0x4}})
    {
        // Shapes of an earlier case must not be left, or FindShape could answer with one of them.
        Orvan_Shape_System::Reset();
        ChunkFileWriter x;
        // The content bit chooses what the shape is written with. The last branch serves two
        // cases: 0x4 gets a fragment hash, and 0x0 gets nothing at all.
        if (k.uContent == 0x1)
            ShapeWriter::AddShape(x, {BARE, &m, false, 0, nullptr});
        else if (k.uContent == 0x2)
            ShapeWriter::AddShape(x, {BARE, nullptr, true, 0, nullptr});
        else
            ShapeWriter::AddShape(x, {BARE, nullptr, false, k.uContent ? 0x77u : 0u, nullptr});
        std::vector<u8> xBytes = x.FinishPlainFile(false);
        // The bytes come off the end of the file, so a record may still name content that is no
        // longer all there.
        xBytes.resize(xBytes.size() - k.uCut);
        m_xDisc.Write("shapes.orvBE", xBytes);
        Orvan_ChunkLoading_System::LoadOrvanFile("shapes.orvBE");
        EXPECT_EQ(Orvan_Shape_System::FindShape(BARE), nullptr) << k.szWhat;
    }
}

TEST_F(Shapes, PlacingGivesWorldBoundsAndTheColourWord)
{
    LoadCrate();
    Orvan_Shape_Instance xInstance;
    xInstance.SetShape(CRATE);
    ASSERT_TRUE(xInstance.IsShape());
    // A quarter turn about y, then moved.
    const Orvan_Matrix_3x3 xTurn = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    // The crate reaches 1 to either side in both x and z, so a quarter turn leaves its spans
    // alike: x runs from 10 - 1 = 9 to 10 + 1 = 11, and z starts at 5 - 1 = 4.
    xInstance.SetNewPosAndOri({10, 0, 5}, xTurn);
    const Orvan_Bounding_Box& b = xInstance.GetWorldBounds();
    EXPECT_FLOAT_EQ(b.fMinX, 9.0f);
    EXPECT_FLOAT_EQ(b.fMaxX, 11.0f);
    EXPECT_FLOAT_EQ(b.fMaxY, 2.0f);
    EXPECT_FLOAT_EQ(b.fMinZ, 4.0f);

    // A shape without a mesh has bounds at its position only.
    Orvan_Shape_Instance xBare;
    xBare.SetShape(BARE);
    xBare.SetNewPosAndOri({3, 4, 5}, IDENTITY);
    EXPECT_EQ(xBare.GetWorldBounds().fMinX, 3.0f);
    EXPECT_EQ(xBare.GetWorldBounds().fMaxX, 3.0f);

    struct Case
    {
        float fOpacity;
        u32 uFlags;
        u32 uColour;
    };
    // The top byte is the opacity: 0.5 gives 0x80, 0.25 gives 0x40 and 1.0 gives 0xFF. Flag 0x20
    // takes the colour from this static value, and 0x80 beside it gives the grey 0x808080. With
    // neither, the instance's own 255, 128, 0 becomes 0xFF8000; its fourth number does not show in
    // the word.
    Orvan_Lighting_System::s_uEntityAmbientRGB = 0x203040;
    xInstance.Platform_SetAmbientRGB(255, 128, 0, 7);
    for (const Case& k : {Case{0.5f, 0x20, 0x80203040}, Case{1.0f, 0x20, 0xFF203040}, Case{1.0f, 0x0, 0xFFFF8000},
                          Case{0.0f, 0xA0, 0x00808080}, Case{0.25f, 0x0, 0x40FF8000}})
    {
        xInstance.m_fOpacity = k.fOpacity;
        xInstance.m_uFlags = k.uFlags;
        EXPECT_EQ(xInstance.GetColourWord(), k.uColour) << k.fOpacity << " " << k.uFlags;
    }
}

TEST_F(Shapes, CamerasShowTheShapeByOwnerExclusiveAndCone)
{
    LoadCrate();
    Orvan_Shape_Instance xInstance;
    xInstance.SetShape(CRATE);
    // No module tests: the demo has no modules here.
    xInstance.m_uFlags |= Orvan_Shape_Instance::FLAG_0x40;
    xInstance.SetNewPosAndOri({0, 0, 0}, IDENTITY);
    struct Case
    {
        u32 uOwner;
        u32 uExclusive;
        unsigned int uMask;
    };
    // An owner that a camera ignores clears that camera's bit: 101 takes away bit 1 and leaves 1,
    // 100 takes away bit 0 and leaves 2. An exclusive GUID keeps only the camera that has it, so
    // 101 leaves 2 and 12, which no camera has, leaves 0.
    for (const Case& k : {Case{999, 999, 3}, Case{101, 999, 1}, Case{100, 999, 2}, Case{999, 101, 2},
                          Case{999, 12, 0}})
    {
        xInstance.m_uOwnerGUID = k.uOwner;
        xInstance.m_uExclusiveCameraGUID = k.uExclusive;
        EXPECT_EQ(xInstance.ComputeCameraMask(), k.uMask) << k.uOwner << " " << k.uExclusive;
        EXPECT_EQ(Orvan_Camera::GetCameraIndex(), 0u) << "camera 0 is tested last";
    }
    // With both GUIDs cleared, the cone alone decides from here on.
    xInstance.m_uOwnerGUID = xInstance.m_uExclusiveCameraGUID = Orvan_Shape_Instance::NO_GUID;

    // The cone: behind the camera by more than the radius it is not seen; at
    // the camera's plane it is; the cone test can be skipped.
    struct Place
    {
        Orvan_Vector_3 xPosition;
        bool bSeen;
    };
    // The cameras stand at z = -10 and look towards greater z. The first place is behind them by
    // the radius and 1.5 more; the second is only 0.9 behind, so part of the crate still reaches
    // forward. The last is 20 ahead but 200 to the side.
    const float r = Orvan_Shape_System::FindShape(CRATE)->m_pxMesh->m_fBoundingRadius;
    for (const Place& p : {Place{{0, 0, -10 - r - 1.5f}, false}, Place{{0, 0, -10 - 0.9f}, true},
                           Place{{0, 0, 50}, true}, Place{{200, 0, 10}, false}})
    {
        xInstance.SetNewPosAndOri(p.xPosition, IDENTITY);
        // The cone test is made for the current camera, so one is chosen first.
        Orvan_Camera::SetCameraIndex(0);
        EXPECT_EQ(xInstance.IsInViewCone(), p.bSeen) << p.xPosition.x << " " << p.xPosition.z;
    }
    // The instance still stands at the last place, outside the cone, so a full mask can only come
    // from the flag.
    xInstance.m_uFlags |= Orvan_Shape_Instance::FLAG_NO_CONE_TEST;
    EXPECT_EQ(xInstance.ComputeCameraMask(), 3u);
}

TEST_F(Shapes, InstancesDrawOnlyOncePlacedAndRaysMeetTheMesh)
{
    LoadCrate();
    Orvan_Shape_Instance xInstance;
    // A hash not loaded yet keeps no shape, and setting it again looks
    // nothing up; 0 then the hash finds it.
    xInstance.SetShape(0x5EED);
    EXPECT_FALSE(xInstance.IsShape());
    xInstance.SetShape(CRATE);
    EXPECT_TRUE(xInstance.IsShape());
    // These flags take the module and cone tests out of play, so whether Render queues anything
    // depends on the placing alone.
    xInstance.m_uFlags |= Orvan_Shape_Instance::FLAG_0x40 | Orvan_Shape_Instance::FLAG_NO_CONE_TEST;

    // Queued while sorted rendering collects (the queue is dropped, not drawn).
    Orvan_SortedRender::Start();
    xInstance.Render(0);
    EXPECT_EQ(Orvan_SortedRender::s_iQueueSize, 0) << "not placed: nothing";
    xInstance.SetNewPosAndOri({0, 0, 0}, IDENTITY);
    xInstance.Render(0);
    EXPECT_EQ(Orvan_SortedRender::s_iQueueSize, 1);
    Orvan_SortedRender::m_bActive = false;

    // The ray starts at y = 5 and goes down 10, so it meets the face at y = 0 after 5 / 10 = 0.5
    // of its length. At z = -0.5 it stays clear of the wall at z = -1.
    Orvan_LOS_InputData xIn;
    xIn.m_xStart = {0, 5, -0.5f};
    xIn.m_xDelta = {0, -10, 0};
    Orvan_LOS_OutputData xOut;
    EXPECT_TRUE(xInstance.LOSTest({0, 0, 0}, IDENTITY, &xIn, &xOut));
    EXPECT_NEAR(xOut.m_fFraction, 0.5f, 1e-4f);
    Orvan_Shape_Instance xBare;
    xBare.SetShape(BARE);
    // Without a mesh there is nothing to meet, so the same ray finds no hit.
    EXPECT_FALSE(xBare.LOSTest({0, 0, 0}, IDENTITY, &xIn, &xOut));
}
