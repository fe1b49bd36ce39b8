// The hierarchy front and the two GX model renderers on the capture
// backend: camera masks, captured draws with their matrices, the meshes'
// loaders, CPU skinning against a reference, and the vertex ring's pacing.
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_SortedRender.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/CameraRestorer.h"
#include "tools/MeshWriter.h"

namespace GX = Console::GX;
using namespace MeshWriter;

namespace
{
using Ring = Orvan_GX_SmoothSkin_RenderBuffer;
constexpr float PI = 3.14159265f;

// Writes the skin as a resource and files it under its name hash. The version travels beside the
// bytes, as an argument to the loader. The bytes are freed on return, so the filed mesh has to
// keep its own.
int AddSkinMesh(const SmoothSkin& s)
{
    const std::vector<u8> x = SmoothSkinResource(s);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
    return Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(xBody, static_cast<u32>(x.size()), s.uVersion, 0);
}

// The same for a rigid mesh; the cases expect 1 for a mesh filed and 0 for one refused.
int AddRigidMesh(const RigidMesh& m)
{
    const std::vector<u8> x = RigidMeshResource(m);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
    return Orvan_GX_HierarchyRenderer::AddHierarchy(xBody, static_cast<u32>(x.size()), static_cast<int>(m.uVersion));
}

// A vertex at p following the given weights.
SkinVertex At(float x, float y, float z, std::vector<std::pair<u8, u8>> xWeights)
{
    SkinVertex v;
    // Positions are fixed point with 1024 to the unit: 0.5 becomes 512. An i16 therefore reaches
    // just under 32 units either way.
    v.aiPosition[0] = static_cast<i16>(std::lround(x * 1024));
    v.aiPosition[1] = static_cast<i16>(std::lround(y * 1024));
    v.aiPosition[2] = static_cast<i16>(std::lround(z * 1024));
    // 64 is a normal component of 1, as the skinning case expects from it.
    v.aiNormal[0] = 64;
    // Pairs of bone and weight. A run ends where the low byte of its running sum is 255, so a
    // valid vertex needs weights that get there.
    v.xWeights = std::move(xWeights);
    return v;
}

// Three bones up from the origin (y points down), each one unit above its
// parent: the rest pose of the tests' models.
HierarchyWriter::Skin Chain(const char* pszName, u32 uSmoothRecords)
{
    HierarchyWriter::Skin k;
    k.xName = pszName;
    // The cases pass 0 for a model that draws as rigid strips and 1 for one that draws as a smooth
    // skin.
    k.uSmoothRecords = uSmoothRecords;
    // Bone 0 names itself as its parent, which makes it the root.
    k.xParents = {0, 0, 1};
    // Each frame is relative to the parent, so the bones rest at y = 0, -1 and -2.
    k.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}}, {{0, -1, 0}, {0, 0, 0, 1}}, {{0, -1, 0}, {0, 0, 0, 1}}};
    return k;
}

// Sets up the animation fixture, the renderer on the capture backend and two cameras at the
// origin, back to back, so that a model's z decides which of them sees it.
class ModelRenderers : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Console::OS::GetHostSettings().bHeadless = true;
        Orvan_Vela_Video::s_bCaptureCommands = true;
        Orvan_Core::PlatformInitialise();
        Orvan_GX::Initialise();
        Orvan_Camera::SetNumberOfCameras(2);
        // Ends with camera 0, which leaves it current for the cases.
        for (unsigned int c : {1u, 0u})
        {
            Orvan_Camera::SetCameraIndex(c);
            Orvan_Camera::SetToDefaults();
            Orvan_Camera::SetPosition(Orvan_Vector_3(0, 0, 0));
            // Camera 0 looks along +z, camera 1 along -z.
            Orvan_Camera::SetOrientation(Orvan_Euler_3(0.0f, c == 0 ? 0.0f : PI, 0.0f));
            // Goes through the current camera pointer, so it must follow SetCameraIndex.
            Orvan_Camera::s_pxCurrentCamera->m_fZoomRatio = 1.0f;
        }
        // With no function installed the GX renderers draw, as the cases that look at captured
        // draws need; others install RecordDraw.
        Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = nullptr;
        Orvan_Hierarchy_System::s_pfnSkinRenderFunction = nullptr;
        // A frame that an earlier case in the program left unfinished may
        // still be collecting sorted draws: these cases draw at once.
        Orvan_SortedRender::m_bActive = false;
        GX::Capture::Clear();
    }
    // Clears the hooks and the current-camera switch even after a failed ASSERT, and drops the
    // filed meshes while the renderer is still up.
    void TearDown() override
    {
        Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = nullptr;
        Orvan_Hierarchy_System::s_pfnSkinRenderFunction = nullptr;
        Orvan_Hierarchy_System::s_bJustRenderForCurCam = false;
        Orvan_GX_HierarchyRenderer::Reset();
        Orvan_GX_SmoothSkinRenderer::Reset();
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_GX::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
        AnimationTest::TearDown();
    }

    CameraRestorer m_xCameras;
};

// What RecordDraw saw: the last camera mask and the number of calls. Reset to {} before each
// measured Render.
struct Drawn
{
    u32 uMask = 0;
    int iCalls = 0;
};
Drawn s_xDrawn;
// Fits both the rigid and the smooth hook and draws nothing, so a case sees which cameras were
// chosen without needing a mesh.
void RecordDraw(const Orvan_Animation*, unsigned int uMask, unsigned int, const Orvan_Vector_3&, float)
{
    s_xDrawn.uMask = uMask;
    ++s_xDrawn.iCalls;
}

// Compares two 3 x 4 matrices element by element, with room for the rounding of a matrix product.
void ExpectRows(const float (*a)[4], const float (*b)[4], const char* pszWhat)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], 1e-5f) << pszWhat << " row " << r << " column " << c;
    }
}
} // namespace

// Render turns visibility into a mask, bit n for camera n, and hands it to the draw function once.
// The case covers the frustum's edge, the current-camera switch, the ignored entity, the flags
// that only blend, and the draw counters.
TEST_F(ModelRenderers, CamerasThatSeeTheModelMakeItsMask)
{
    ASSERT_EQ(AddSkinChunk(Chain("rigid", 0)), 1);
    // A box whose sphere has radius 1 round (0, -1, 0).
    Orvan_Animation_System::s_xHandler.GetSkin("rigid")->m_xBoundingBox = {0, 0, -1, -1, -1, 1};
    Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = RecordDraw;
    const Orvan_Matrix_3x3 I{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Leaves the module test out, so that only the frustum and the switches below decide.
    const u32 NO_MODULES = Orvan_Hierarchy_System::RENDER_NO_MODULE_TEST;
    Orvan_Animation xModel("rigid");
    // The sphere's radius, from a draw that every camera passes.
    xModel.Render({0, 0, 5}, I, NO_MODULES | Orvan_Hierarchy_System::RENDER_NO_FRUSTUM_TEST);
    const float r = xModel.m_fBoundingSphereRadius;
    // The sphere's centre relative to the model's place. Taking it off a wanted centre gives the
    // place to render at.
    const Orvan_Vector_3 xOffset = xModel.m_xBoundingSphereCentre - Orvan_Vector_3(0, 0, 5);
    ASSERT_EQ(r, 1.0f);
    ASSERT_EQ(xOffset, Orvan_Vector_3(0, -1, 0));

    struct Case
    {
        const char* pszWhat;
        Orvan_Vector_3 xCentre; // where the sphere's centre is put
        bool bCurrentOnly;
        unsigned int uCurrent;
        u32 uIgnoredByCamera0;
        u32 uExpected;
    };
    // Camera 1 looks along -z from the origin. A sphere of radius 1 centred at z = 1 just reaches
    // z = 0 and still counts; at 1.001 it does not. Camera 0 sees both. At the origin both cameras
    // would pass, so 0b10 there comes from the switch alone.
    const Case axCases[] = {
        {"in front of camera 0", {0, 0, 5}, false, 0, 0, 0b01},
        {"in front of camera 1", {0, 0, -5}, false, 0, 0, 0b10},
        {"just touching the plane behind camera 1", {0, 0, r}, false, 0, 0, 0b11},
        {"a hair further behind camera 1", {0, 0, r + 0.001f}, false, 0, 0, 0b01},
        {"current camera only", {0, 0, 0}, true, 1, 0, 0b10},
        {"the model's entity is camera 0's to ignore", {0, 0, 5}, false, 0, 77, 0b00},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        xModel.m_uEntityGUID = 77;
        // Only camera 0 gets the entity to ignore. In the last case camera 1 faces away from the
        // model, so no bit is left.
        Orvan_Camera::s_axCameraStorage[0].m_uEntityToIgnore = c.uIgnoredByCamera0;
        Orvan_Hierarchy_System::s_bJustRenderForCurCam = c.bCurrentOnly;
        Orvan_Camera::SetCameraIndex(c.uCurrent);
        s_xDrawn = {};
        xModel.Render(c.xCentre - xOffset, I, NO_MODULES);
        EXPECT_EQ(s_xDrawn.uMask, c.uExpected);
        // An empty mask must skip the draw function altogether, not call it with 0.
        EXPECT_EQ(s_xDrawn.iCalls, c.uExpected != 0 ? 1 : 0);
        // The loop leaves camera 0 current unless only the current one counts.
        EXPECT_EQ(Orvan_Camera::GetCameraIndex(), c.uCurrent);
    }
    Orvan_Hierarchy_System::s_bJustRenderForCurCam = false;
    Orvan_Camera::s_axCameraStorage[0].m_uEntityToIgnore = 0;

    // Blend-only and blend-unseen: the pose is made, nothing is drawn.
    struct Flags
    {
        Orvan_Vector_3 xCentre;
        u32 uFlags;
        bool bBlended;
    };
    // The first model is in view, the other two are 50 units off to the side of both views. Out of
    // view, only RENDER_BLEND_UNSEEN still makes the pose.
    const Flags axFlags[] = {{{0, 0, 5}, Orvan_Hierarchy_System::RENDER_BLEND_ONLY, true},
                             {{0, 50, 0}, Orvan_Hierarchy_System::RENDER_BLEND_UNSEEN, true},
                             {{0, 50, 0}, 0, false}};
    for (const Flags& f : axFlags)
    {
        Orvan_Hierarchy_Tween& rxTween = xModel.GetTweenStore();
        // Cleared on each pass, as otherwise a pose left by the pass before would look like a
        // fresh one.
        rxTween.SetPositionDataValid(false);
        rxTween.SetPositionDataInWorldspace(false);
        s_xDrawn = {};
        xModel.Render(f.xCentre - xOffset, I, NO_MODULES | f.uFlags | Orvan_Hierarchy_System::RENDER_WORLD_SPACE);
        EXPECT_EQ(s_xDrawn.iCalls, 0) << f.uFlags;
        EXPECT_EQ(rxTween.IsPositionDataValid(), f.bBlended) << f.uFlags;
        EXPECT_EQ(rxTween.IsPositionDataInWorldspace(), f.bBlended) << f.uFlags;
    }

    // Counters: rigid and smooth draws counted apart, a queued model not at all.
    ASSERT_EQ(AddSkinChunk(Chain("smooth", 1)), 1);
    Orvan_Hierarchy_System::s_pfnSkinRenderFunction = RecordDraw;
    Orvan_Animation xSmooth("smooth");
    Orvan_Render::s_uNumHierarchiesRendered = Orvan_Render::s_uNumSmoothSkinsRendered = 0;
    xModel.Render({0, 0, 5}, I, NO_MODULES);
    xSmooth.Render({0, 0, 5}, I, NO_MODULES);
    EXPECT_EQ(Orvan_Render::s_uNumHierarchiesRendered, 1u);
    EXPECT_EQ(Orvan_Render::s_uNumSmoothSkinsRendered, 1u);
    // From Start to End a smooth model is queued and not drawn, so the counter may move only at
    // End.
    Orvan_SortedRender::Start();
    xSmooth.Render({0, 0, 5}, I, NO_MODULES);
    EXPECT_EQ(Orvan_SortedRender::s_iQueueSize, 1);
    EXPECT_EQ(Orvan_Render::s_uNumSmoothSkinsRendered, 1u);
    Orvan_SortedRender::End();
    EXPECT_EQ(Orvan_Render::s_uNumSmoothSkinsRendered, 2u) << "drawn when sorted rendering draws it";
}

// Calls the world-space step directly on a pose written by hand, so the expected places can be
// worked out without a clip or a mesh.
TEST_F(ModelRenderers, WorldSpaceBonesFollowTheirParentsAndThePlace)
{
    ASSERT_EQ(AddSkinChunk(Chain("rigid", 0)), 1);
    Orvan_Animation xModel("rigid");
    Orvan_Hierarchy_Tween& rxTween = xModel.GetTweenStore();
    // The bones must exist before GetBoneData is used to fill them.
    ASSERT_TRUE(rxTween.SetNumberOfBones(3));
    // Bone 1 turned a quarter about z: bone 2 one unit along its -y.
    const float h = std::sqrt(0.5f);
    rxTween.GetBoneData(0)->SetPosition({0, 0, 0});
    rxTween.GetBoneData(0)->SetOrientation(Orvan_Quat(0, 0, 0, 1));
    rxTween.GetBoneData(1)->SetPosition({0, -1, 0});
    // sin and cos of 45 degrees make a quarter turn about z. It carries bone 2's offset (0, -1, 0)
    // to (1, 0, 0), which added to bone 1's place gives (1, -1, 0).
    rxTween.GetBoneData(1)->SetOrientation(Orvan_Quat(0, 0, h, h));
    rxTween.GetBoneData(2)->SetPosition({0, -1, 0});
    rxTween.GetBoneData(2)->SetOrientation(Orvan_Quat(0, 0, 0, 1));
    // The conversion takes no arguments: it reads the skin and the pose from these two statics, so
    // both must be set first.
    Orvan_Hierarchy_System::s_pxSkin = xModel.GetSkin();
    Orvan_Hierarchy_System::s_pxTweenStorage = &rxTween;
    // A current skin with an empty pose reads nothing.
    Orvan_Hierarchy_Tween xEmpty;
    Orvan_Hierarchy_System::s_pxTweenStorage = &xEmpty;
    EXPECT_FALSE(Orvan_Hierarchy_System::BonesToWorldspaceFromTweenStorage());
    Orvan_Hierarchy_System::s_pxTweenStorage = &rxTween;
    ASSERT_TRUE(Orvan_Hierarchy_System::BonesToWorldspaceFromTweenStorage());
    const Orvan_Vector_3 xBone2 = Orvan_Hierarchy_System::s_axBonePos[2];
    EXPECT_NEAR(xBone2.x, 1.0f, 1e-6f);
    EXPECT_NEAR(xBone2.y, -1.0f, 1e-6f);
    // The model's place applies to the queries, not to world-space bones.
    rxTween.SetPositionDataInWorldspace(true);
    ASSERT_TRUE(Orvan_Hierarchy_System::BonesToWorldspaceFromTweenStorage());
    EXPECT_EQ(Orvan_Hierarchy_System::GetWorldspaceBonePos(2), Orvan_Vector_3(0, -1, 0));
}

TEST_F(ModelRenderers, RigidMeshesLoadEveryVersionAndLayout)
{
    struct Case
    {
        u32 uVersion;
        u32 uFlags;
        u32 uStride;
        i32 aiOffsets[3]; // normal, colour, texture coordinates
        bool bLists;
    };
    // Positions take the first 6 bytes. Normals (bit 1) follow at 6; colours (bit 2) come at 8
    // without normals and at 12 with them; the texture coordinates fill the last four bytes. Bit 8
    // means stored lists in place of indices. An offset of -1 marks an absent part.
    const Case axCases[] = {
        {0, 5, 16, {6, -1, 12}, false}, {1, 5, 16, {6, -1, 12}, false}, {2, 6, 16, {-1, 8, 12}, false},
        {2, 15, 20, {6, 12, 16}, true}, {3, 13, 16, {6, -1, 12}, true},
    };
    // Each case gets a new name, since a name already filed is refused. The mesh filed as 1 serves
    // the check after the loop.
    u32 uHash = 1;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion * 100 + c.uFlags);
        RigidMesh m;
        m.uVersion = c.uVersion;
        m.uNameHash = uHash;
        m.uFlags = c.uFlags;
        m.xVertices.assign(4 * RigidStride(c.uFlags), 0);
        if (c.bLists)
        {
            // Two parts: 5 vertices then 4, each one strip command.
            for (u16 n : {5, 4})
            {
                RigidStrip s;
                // 0x99 is the triangle strip command with vertex format 1, followed by a 16-bit
                // count, high byte first.
                s.xList = {0x99, 0, static_cast<u8>(n)};
                // Three 16-bit indices per vertex: 3 + 4 x 6 = 27 bytes for the second part.
                s.xList.resize(3 + n * 2 * 3, 0);
                // The second part claims more than its 27 bytes can draw.
                s.uTriangles = n == 5 ? 7u : 0xFFFFFFF0u;
                m.xStrips.push_back(s);
            }
        }
        else
        {
            m.xIndices = {0, 1, 2, 3, 0, 1, 2};
            // The second number is where the strip ends in the index list, and a strip begins
            // where the one before ended: 4 indices, then 3.
            m.xStrips = {{0, 4}, {0, 7}};
        }
        ASSERT_EQ(AddRigidMesh(m), 1);
        const Orvan_GX_Hierarchy* pxMesh = Orvan_GX_HierarchyRenderer::GetHierarchy(uHash++);
        ASSERT_NE(pxMesh, nullptr);
        EXPECT_EQ(pxMesh->m_uStride, c.uStride);
        EXPECT_EQ(pxMesh->m_iNormalOffset, c.aiOffsets[0]);
        EXPECT_EQ(pxMesh->m_iColourOffset, c.aiOffsets[1]);
        EXPECT_EQ(pxMesh->m_iTexCoordOffset, c.aiOffsets[2]);
        ASSERT_EQ(pxMesh->GetNumStrips(), 2u);
        // Index mode: counts minus 2; version 2 lists: the first command's
        // vertices minus 2; version 3: as stored, held to the part's bytes.
        const u32 auExpected[2] = {c.bLists ? (c.uVersion == 2 ? 3u : 7u) : 2u,
                                   c.bLists ? (c.uVersion == 2 ? 2u : 27u) : 1u};
        // By indices 4 - 2 and 3 - 2 give 2 and 1; by version 2 lists 5 - 2 and 4 - 2 give 3 and
        // 2. Version 3 keeps the stored 7, but the huge second count comes down to the 27 bytes of
        // its part.
        EXPECT_EQ(pxMesh->m_pxStrips[0].m_uTriangleCount, auExpected[0]);
        EXPECT_EQ(pxMesh->m_pxStrips[1].m_uTriangleCount, auExpected[1]);
    }
    EXPECT_EQ(AddRigidMesh([] {
                  RigidMesh m;
                  m.uNameHash = 1;
                  return m;
              }()),
              0)
        << "a second mesh of a name";

    // Bad data is refused whole, with nothing filed.
    struct Bad
    {
        const char* pszWhat;
        std::function<void(RigidMesh&)> fnBreak;
    };
    // Each entry breaks one rule of a mesh with 4 vertices and 7 indices: an index is at most 3,
    // strip ends never fall and stay within 7, indices cannot carry both normals and colours, and
    // a pose holds at most 45 bones, so 46 strips are too many.
    const Bad axBad[] = {
        {"an index beyond the vertices", [](RigidMesh& m) { m.xIndices[2] = 9; }},
        {"strips running backwards", [](RigidMesh& m) { m.xStrips = {{0, 5}, {0, 3}}; }},
        {"a strip past the indices", [](RigidMesh& m) { m.xStrips[1].uEndIndex = 8; }},
        {"index mode with colours and normals", [](RigidMesh& m) { m.uFlags = 7; }},
        {"more strips than a pose has bones", [](RigidMesh& m) { m.xStrips.resize(46, {0, 7}); }},
    };
    for (const Bad& b : axBad)
    {
        SCOPED_TRACE(b.pszWhat);
        RigidMesh m;
        m.uNameHash = 500;
        m.xVertices.assign(4 * 16, 0);
        m.xIndices = {0, 1, 2, 3, 0, 1, 2};
        m.xStrips = {{0, 4}, {0, 7}};
        b.fnBreak(m);
        // The lookup afterwards shows that the name was not filed on the way to the refusal.
        EXPECT_EQ(AddRigidMesh(m), 0);
        EXPECT_EQ(Orvan_GX_HierarchyRenderer::GetHierarchy(500), nullptr);
    }
    // Cut anywhere: refused.
    RigidMesh m;
    m.uNameHash = 501;
    m.xVertices.assign(4 * 16, 0);
    m.xIndices = {0, 1, 2, 3};
    m.xStrips = {{0, 4}};
    const std::vector<u8> x = RigidMeshResource(m);
    // Steps through cuts of 1, 4, 7 and so on, so the data ends inside many different fields.
    for (u32 uCut = 1; uCut < x.size(); uCut += 3)
    {
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), uCut);
        EXPECT_EQ(Orvan_GX_HierarchyRenderer::AddHierarchy(xBody, uCut, 2), 0) << uCut;
    }
}

// Strip i of a rigid mesh belongs to bone i. Each strip that holds indices becomes one draw, whose
// position matrix is the view times that bone's world-space matrix.
TEST_F(ModelRenderers, RigidStripsDrawWithTheirBonesUnderTheView)
{
    ASSERT_EQ(AddSkinChunk(Chain("rigid", 0)), 1);
    RigidMesh m;
    // The model finds its mesh by the hash of its own name, so the two must agree.
    m.uNameHash = Orvan_GetHashID("rigid");
    m.uFlags = 5;
    for (int i = 0; i < 4; ++i)
    {
        // 256 at 1024 to the unit is 0.25, so vertex 1 lies at x = 0.25.
        const i16 p[3] = {static_cast<i16>(i * 256), static_cast<i16>(-i * 256), 0};
        for (i16 v : p)
        {
            // The vertex data is big-endian: high byte first.
            m.xVertices.push_back(static_cast<u8>(static_cast<u16>(v) >> 8));
            m.xVertices.push_back(static_cast<u8>(v));
        }
        // Fills the 6 bytes of position up to the stride of 16.
        m.xVertices.resize(m.xVertices.size() + 10, 0);
    }
    // Strip 1 is empty: passed over.
    m.xIndices = {0, 1, 2, 3, 3, 2, 1};
    // Strip 1 ends where strip 0 does, so bone 1 has nothing to draw and the two draws belong to
    // bones 0 and 2.
    m.xStrips = {{0, 4}, {0, 4}, {0, 7}};
    ASSERT_EQ(AddRigidMesh(m), 1);
    Orvan_Animation xModel("rigid");
    const Orvan_Matrix_3x3 I{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_HIERARCHIES] = 0;
    GX::Capture::Clear();
    // At z = 6 the model is in front of camera 0 only, which keeps it to one draw per strip.
    xModel.Render({0.5f, 0, 6}, I, Orvan_Hierarchy_System::RENDER_NO_MODULE_TEST);
    const std::vector<GX::Capture::Draw>& axDraws = GX::Capture::Draws();
    ASSERT_EQ(axDraws.size(), 2u);
    int iDraw = 0;
    for (int iBone : {0, 2})
    {
        const GX::Capture::Draw& d = axDraws[static_cast<size_t>(iDraw++)];
        EXPECT_EQ(d.uFormat, 1);
        EXPECT_EQ(d.ePrimitive, GX::PRIM_TRIANGLESTRIP);
        const Orvan_Matrix_3x3 R = Orvan_Hierarchy_System::GetWorldspaceBoneOri(iBone);
        const Orvan_Vector_3 p = Orvan_Hierarchy_System::GetWorldspaceBonePos(iBone);
        const float(*V)[4] = Orvan_GX::s_xViewMatrix;
        float MV[3][4];
        for (int r = 0; r < 3; ++r)
        {
            // R is stored row by row, so its column c is R[c], R[3 + c], R[6 + c]. The product is
            // written out here to stay independent of the renderer's own.
            for (int c = 0; c < 3; ++c)
                MV[r][c] = V[r][0] * R[c] + V[r][1] * R[3 + c] + V[r][2] * R[6 + c];
            MV[r][3] = V[r][0] * p.x + V[r][1] * p.y + V[r][2] * p.z + V[r][3];
        }
        ExpectRows(d.xState.aafPosMtx[0], MV, iBone == 0 ? "bone 0" : "bone 2");
        EXPECT_EQ(d.xState.eAlphaComp0, GX::CMP_GREATER);
    }
    EXPECT_EQ(axDraws[0].axVertices.size(), 4u);
    EXPECT_NEAR(axDraws[0].axVertices[1].afPos[0], 0.25f, 1e-6f);
    EXPECT_EQ(axDraws[1].axVertices.size(), 3u);
    // 4 indices make 2 triangles, the empty strip none, and 3 indices make 1.
    EXPECT_EQ(Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_HIERARCHIES], 2 + 0 + 1);

    // A mesh of no vertices: the indices of its list find empty arrays, and
    // its draw is dropped without reading them.
    ASSERT_EQ(AddSkinChunk(Chain("hollow", 0)), 1);
    RigidMesh xHollow;
    xHollow.uVersion = 3;
    xHollow.uNameHash = Orvan_GetHashID("hollow");
    xHollow.uFlags = 13;
    RigidStrip s;
    s.xList = {0x99, 0, 3};
    s.xList.resize(3 + 3 * 2 * 3, 0);
    s.uTriangles = 1;
    xHollow.xStrips = {s};
    // The mesh is accepted, so the missing draw below comes from drawing and not from a refused
    // load.
    ASSERT_EQ(AddRigidMesh(xHollow), 1);
    Orvan_Animation xHollowModel("hollow");
    GX::Capture::Clear();
    xHollowModel.Render({0.5f, 0, 6}, I, Orvan_Hierarchy_System::RENDER_NO_MODULE_TEST);
    EXPECT_EQ(GX::Capture::Draws().size(), 0u);
}

// Skins two vertices on the CPU and compares them with sums worked out here, with the full weights
// and with the first bone only.
TEST_F(ModelRenderers, SkinningFollowsTheReferenceForEveryWeightRun)
{
    // Bone matrices: bone 0 identity moved by (10, 0, 0), bone 1 a quarter
    // turn about y, bone 2 doubled, bone 3 moved by (0, 0, 7).
    const float B[4][3][4] = {{{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}},
                              {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}},
                              {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}},
                              {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 7}}};
    // Scales a weight so that 255 comes to about 1. It is written as bits so that the test
    // multiplies by exactly this value.
    const float k = std::bit_cast<float>(0x3B808083u);
    auto Apply = [&](int b, const float* p, float* out) {
        for (int r = 0; r < 3; ++r)
            out[r] = B[b][r][0] * p[0] + B[b][r][1] * p[1] + B[b][r][2] * p[2] + B[b][r][3];
    };
    struct Case
    {
        const char* pszWhat;
        u32 uVersion;
        std::vector<std::pair<u8, u8>> xWeights;
    };
    // 100 + 100 + 55 is 255 and ends a run at once. 200 + 200 + 111 is 511, whose low byte is 255
    // too: the sum passes 400 on the way, so the run goes on to its third bone, and the weights
    // add up to about 2. In version 0, bone 3 is stored as 9.
    const Case axCases[] = {
        {"one bone", 3, {{1, 255}}},
        {"three bones", 3, {{0, 100}, {1, 100}, {2, 55}}},
        {"a run whose low byte wraps to 255", 3, {{2, 200}, {0, 200}, {1, 111}}},
        {"version 0 stores bones times three", 0, {{3, 255}}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Frees name 9, which every pass files again.
        Orvan_GX_SmoothSkinRenderer::Reset();
        SmoothSkin s;
        s.uVersion = c.uVersion;
        s.uNameHash = 9;
        // The second vertex follows bone 3 alone. Its z of 0.125 + 7 comes out right only if the
        // first vertex's run was read to its end.
        s.xVertices = {At(0.5f, -0.25f, 1.0f, c.xWeights), At(-1, 2, 0.125f, {{3, 255}})};
        s.xIndices = {0, 1, 0};
        ASSERT_EQ(AddSkinMesh(s), 1);
        const Orvan_GX_SmoothSkin* pxMesh = Orvan_GX_SmoothSkinRenderer::GetSkin(9);
        ASSERT_NE(pxMesh, nullptr);
        // Writes the matrices straight into the array that skinning reads, so no model or pose is
        // involved.
        std::memcpy(g_xBones, B, sizeof(B));
        for (bool bSingle : {false, true})
        {
            pxMesh->CalculateAndConvertVertexPositions(bSingle);
            const Orvan_GX_SmoothSkin_Output_Vertex* pxOut = Ring::GetCurrentVertices();
            const float p[3] = {0.5f, -0.25f, 1.0f};
            float afExpected[3] = {0, 0, 0};
            // With one bone, or in single mode, the position is the first bone's result without
            // any weight applied.
            if (bSingle || c.xWeights.size() == 1)
            {
                Apply(c.xWeights[0].first, p, afExpected);
            }
            else
            {
                for (const auto& [b, w] : c.xWeights)
                {
                    float q[3];
                    Apply(b, p, q);
                    for (int i = 0; i < 3; ++i)
                        afExpected[i] += q[i] * (w * k);
                }
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(pxOut[0].afPosition[i], afExpected[i], 1e-4f) << bSingle << " " << i;
            // The normal follows the first bone only, not renormalised.
            float n[3] = {1, 0, 0};
            float q[3];
            const float afOrigin[3] = {0, 0, 0};
            Apply(c.xWeights[0].first, n, q);
            // Reuses n for the bone's image of the origin, which is its translation. q - n is then
            // the turned normal without the move. Bone 2 doubles it to length 2, and it stays that
            // long.
            Apply(c.xWeights[0].first, afOrigin, n);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(pxOut[0].afNormal[i], q[i] - n[i], 1e-6f);
            // The next vertex's run starts after the whole run.
            EXPECT_NEAR(pxOut[1].afPosition[2], 7.125f, 1e-6f) << bSingle;
            // Closes the slot, so the vertices have to be read through pxOut before this.
            Ring::PostRenderVerts();
        }
    }
}

TEST_F(ModelRenderers, SkinMeshesLoadEveryVersionAndRefuseBadRuns)
{
    // Version 2 with colours builds its own list: the strip command, the
    // count big-endian, four indices per vertex, zeros to a multiple of 32.
    SmoothSkin s;
    s.uVersion = 2;
    s.uNameHash = 20;
    s.uColourStride = 4;
    s.xColours.assign(8, 0xFF);
    s.xBatches = {3, 0};
    s.xVertices = {At(0, 0, 0, {{0, 255}}), At(1, 0, 0, {{0, 255}})};
    s.xIndices = {0, 1, 1};
    ASSERT_EQ(AddSkinMesh(s), 1);
    const Orvan_GX_SmoothSkin* pxMesh = Orvan_GX_SmoothSkinRenderer::GetSkin(20);
    ASSERT_NE(pxMesh, nullptr);
    const Orvan_GX_DisplayListBlock& rxList = pxMesh->GetDisplayList();
    // 3 vertices of four 16-bit indices plus the 3-byte command make 27 bytes, and 32 - 27 = 5
    // zeros bring it to 32.
    const u32 n = 3 * 8 + 3;
    EXPECT_EQ(rxList.m_uSize, n + 32 - n % 32);
    ASSERT_NE(rxList.m_pucData, nullptr);
    // The triangle strip command with vertex format 4, the format that the skin draws report.
    EXPECT_EQ(rxList.m_pucData[0], 0x9C);
    EXPECT_EQ(Orvan_BE_ReadU16(rxList.m_pucData + 1), 3);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Orvan_BE_ReadU16(rxList.m_pucData + 3 + 8 + 2 * i), 1) << i;
    // Byte 27 is the first of the padding.
    EXPECT_EQ(rxList.m_pucData[n], 0);
    // Its draw names a colour index per vertex, as its list does.
    pxMesh->SetupVertexDescriptor();
    EXPECT_EQ(GX::Capture::Current().aeVcd[GX::VA_CLR0], GX::ATTR_INDEX16);

    // Version 3: the strip length plus two indices; normals only for a 1.
    s.uVersion = 3;
    s.uNameHash = 21;
    s.bNormals = false;
    s.xIndices = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    ASSERT_EQ(AddSkinMesh(s), 1);
    pxMesh = Orvan_GX_SmoothSkinRenderer::GetSkin(21);
    EXPECT_EQ(pxMesh->GetIndexCount(), 12u);
    EXPECT_FALSE(pxMesh->GetIncludeNormals());
    EXPECT_EQ(Orvan_GX_SmoothSkinRenderer::GetMaterialIndex(21), pxMesh->GetMaterialID());
    // A name that is not filed gives -1, not a material.
    EXPECT_EQ(Orvan_GX_SmoothSkinRenderer::GetMaterialIndex(22), -1);
    EXPECT_EQ(AddSkinMesh(s), 0) << "a second mesh of a name";

    // A skin of no vertices with a list of its own gives arrays that hold
    // nothing, its normals' too (they start 12 bytes into each vertex).
    SmoothSkin xNone;
    xNone.uNameHash = 23;
    xNone.xIndices = {0, 0};
    ASSERT_EQ(AddSkinMesh(xNone), 1);
    Orvan_GX_SmoothSkinRenderer::GetSkin(23)->SetupArrays();
    for (GX::Attr eAttr : {GX::VA_POS, GX::VA_NRM, GX::VA_TEX0, GX::VA_CLR0})
        EXPECT_EQ(GX::Capture::Current().axArrays[eAttr].uSize, 0u) << eAttr;

    struct Bad
    {
        const char* pszWhat;
        std::function<void(SmoothSkin&)> fnBreak;
    };
    // Bone numbers go up to 44, so 45 is the first one refused. A weight of 100 alone leaves its
    // run open at the end of the data. One vertex more than MAX_VERTICES would not fit the ring
    // even when it is empty.
    const Bad axBad[] = {
        {"a run that never reaches 255", [](SmoothSkin& m) { m.xVertices[1].xWeights = {{0, 100}}; }},
        {"a bone beyond 45", [](SmoothSkin& m) { m.xVertices[0].xWeights = {{45, 255}}; }},
        {"an index beyond the vertices", [](SmoothSkin& m) { m.xIndices[1] = 2; }},
        {"more vertices than the ring",
         [](SmoothSkin& m) { m.xVertices.resize(Orvan_GX_SmoothSkin::MAX_VERTICES + 1, m.xVertices[0]); }},
    };
    for (const Bad& b : axBad)
    {
        SCOPED_TRACE(b.pszWhat);
        // Built anew each time, so every refusal has one cause.
        SmoothSkin m;
        m.uVersion = 1;
        m.uNameHash = 600;
        m.xVertices = {At(0, 0, 0, {{0, 255}}), At(1, 0, 0, {{0, 255}})};
        m.xIndices = {0, 1, 1};
        b.fnBreak(m);
        EXPECT_EQ(AddSkinMesh(m), 0);
        EXPECT_EQ(Orvan_GX_SmoothSkinRenderer::GetSkin(600), nullptr);
    }
    const std::vector<u8> x = SmoothSkinResource(s);
    for (u32 uCut = 1; uCut < x.size(); uCut += 5)
    {
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), uCut);
        EXPECT_EQ(Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(xBody, uCut, 3, 0), 0) << uCut;
    }
}

namespace
{
// The test's GPU: each wait lets it finish the oldest queued draw.
u32 s_uPumped = 0;
// Installed as the ring's wait function. Each call moves the GPU index on by one, which lets a
// waiting allocation finish, and counts how often that was needed.
void PumpOne()
{
    ++s_uPumped;
    Ring::IncrementGPUPtr();
}
} // namespace

// The ring has 128 slots, each holding the start of one draw's vertices. Equal CPU and GPU indices
// mean nothing is pending; otherwise the slots from the GPU index up to the CPU index are still to
// be read, and an allocation must not run into their vertices.
TEST_F(ModelRenderers, TheRingWaitsOnlyForWhatTheGPUStillReads)
{
    // Kept to be put back at the end, since the wait function is static.
    void (*pfnWait)() = Ring::s_pfnWait;
    Ring::s_pfnWait = PumpOne;
    struct Case
    {
        const char* pszWhat;
        u32 uCPU, uGPU;
        u32 uCPUStart, uGPUStart;
        u32 uCount;
        u32 uPumps;
        u32 uStart;
    };
    // 400 + 200 runs over the GPU's start at 500 and waits once; 1000 lies past it and does not.
    // Starts of 39000 and 39500 leave too little room for 2000 and 1000 vertices, so those go to
    // 0, which needs a wait only while the GPU is still at the old start. In the last case the
    // next slot is the GPU's own.
    const Case axCases[] = {
        {"equal slots: the GPU is idle", 5, 5, 39000, 39000, 2000, 0, 0},
        {"after the GPU's range", 6, 5, 1000, 500, 100, 0, 1000},
        {"onto the GPU's start", 6, 5, 400, 500, 200, 1, 400},
        {"a wrap while the GPU is at the old start", 6, 5, 39500, 39500, 1000, 1, 0},
        {"a wrap while the GPU is before the old start", 6, 5, 39500, 5000, 1000, 0, 0},
        {"the slot before the GPU's", 4, 5, 100, 30000, 10, 1, 100},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        Ring::s_pxRenderVertexCPUIndex = c.uCPU;
        Ring::s_pxRenderVertexGPUIndex = c.uGPU;
        Ring::s_auRenderVertexPtr[c.uCPU] = c.uCPUStart;
        Ring::s_auRenderVertexPtr[c.uGPU] = c.uGPUStart;
        // What the GPU reads next after its current slot: far away.
        Ring::s_auRenderVertexPtr[(c.uGPU + 1) % 128] = c.uCPU == c.uGPU + 1 ? c.uCPUStart : 20000;
        s_uPumped = 0;
        Ring::AllocateRenderVertices(c.uCount);
        EXPECT_EQ(s_uPumped, c.uPumps);
        // A wrap rewrites the start in the draw's own slot; otherwise it stays as it was.
        EXPECT_EQ(Ring::s_auRenderVertexPtr[c.uCPU], c.uStart);
        // The next slot receives the end of this range, which is where the following draw begins.
        EXPECT_EQ(Ring::s_auRenderVertexPtr[(c.uCPU + 1) % 128], c.uStart + c.uCount);
    }
    // Draws queued without the GPU moving: the 128th waits for the oldest.
    Ring::s_pxRenderVertexCPUIndex = 0;
    Ring::s_pxRenderVertexGPUIndex = 0;
    Ring::s_auRenderVertexPtr[0] = 0;
    s_uPumped = 0;
    for (int i = 0; i < 127; ++i)
    {
        Ring::AllocateRenderVertices(10);
        // Allocating leaves the CPU index alone, so the loop moves it as a finished draw would.
        Ring::s_pxRenderVertexCPUIndex = (Ring::s_pxRenderVertexCPUIndex + 1) % 128;
    }
    EXPECT_EQ(s_uPumped, 0u);
    // After 127 draws the CPU is at slot 127 and the next slot is 0, where the GPU still is.
    // Stepping onto it would make the indices equal, which reads as idle, so one slot must be
    // freed first.
    Ring::AllocateRenderVertices(10);
    EXPECT_EQ(s_uPumped, 1u);
    EXPECT_NE((Ring::s_pxRenderVertexCPUIndex + 1) % 128, Ring::s_pxRenderVertexGPUIndex.load());
    // Puts back the real wait function and an empty ring for the cases that follow.
    Ring::s_pfnWait = pfnWait;
    Ring::s_pxRenderVertexCPUIndex = 0;
    Ring::s_pxRenderVertexGPUIndex = 0;
    Ring::s_auRenderVertexPtr[0] = 0;
}

// Takes one model through the whole path: posed, skinned once into the ring, drawn for both
// cameras from the same vertices, and its slot freed when the GPU has finished.
TEST_F(ModelRenderers, ASkinDrawsOnceSkinnedForEveryCameraAndFreesItsSlot)
{
    ASSERT_EQ(AddSkinChunk(Chain("smooth", 1)), 1);
    SmoothSkin s;
    s.uNameHash = Orvan_GetHashID("smooth");
    // The vertices sit on the bones' rest places, so skinning in the rest pose must leave them
    // where they are. 100 + 155 = 255 closes the last run.
    s.xVertices = {At(0, 0, 0, {{0, 255}}), At(0, -1, 0, {{1, 255}}), At(0, -2, 0, {{1, 100}, {2, 155}})};
    s.xIndices = {0, 1, 2};
    ASSERT_EQ(AddSkinMesh(s), 1);
    Orvan_Animation xModel("smooth");
    const Orvan_Matrix_3x3 I{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The ring keeps its index from earlier work, so the check is relative to this slot.
    const u32 uSlot = Ring::s_pxRenderVertexCPUIndex;
    Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_SMOOTH_SKINS] = 0;
    GX::Capture::Clear();
    // Without the frustum test both cameras count, though the model stands at their own position.
    xModel.Render({0, 0, 0}, I,
                  Orvan_Hierarchy_System::RENDER_NO_MODULE_TEST | Orvan_Hierarchy_System::RENDER_NO_FRUSTUM_TEST);
    const std::vector<GX::Capture::Draw>& axDraws = GX::Capture::Draws();
    ASSERT_EQ(axDraws.size(), 2u) << "one list call per camera";
    for (const GX::Capture::Draw& d : axDraws)
    {
        EXPECT_TRUE(d.bFromList);
        EXPECT_EQ(d.uFormat, 4);
        ASSERT_EQ(d.axVertices.size(), 3u);
        // Vertices are in world space: the rest pose here.
        EXPECT_NEAR(d.axVertices[2].afPos[1], -2.0f, 1e-4f);
        EXPECT_EQ(d.xState.eAlphaComp0, GX::CMP_ALWAYS);
    }
    // One triangle for each of the two cameras.
    EXPECT_EQ(Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_SMOOTH_SKINS], 2);
    // Two draws but a single step of the CPU index: the vertices were skinned once and shared.
    EXPECT_EQ(Ring::s_pxRenderVertexCPUIndex, (uSlot + 1) % 128);
    // The GPU index moves only as draws finish, so it can be compared only after this wait.
    GX::DrawDone();
    EXPECT_EQ(Ring::s_pxRenderVertexGPUIndex, Ring::s_pxRenderVertexCPUIndex) << "the token freed the slot";

    // Single-bone skinning when no selected camera is nearer than 20 units.
    const struct
    {
        float fDistance;
        bool bSingle;
    } axDistances[] = {{20.0f, true}, {19.9f, false}};
    // Camera 0 stands at the origin, so the z of the place is its distance. The limit itself
    // counts as far: 20.0 is simple, 19.9 is not.
    for (const auto& d : axDistances)
    {
        // ShouldRenderSimple takes only the camera mask and reads the model's place from what is
        // set here.
        Orvan_Hierarchy_System::SetCurrentPlace({0, 0, d.fDistance}, I);
        EXPECT_EQ(Orvan_GX_SmoothSkinRenderer::GetSkin(s.uNameHash)->ShouldRenderSimple(0b01), d.bSingle)
            << d.fDistance;
    }
    EXPECT_TRUE(Orvan_GX_SmoothSkinRenderer::GetSkin(s.uNameHash)->ShouldRenderSimple(0)) << "no camera selected";
}
