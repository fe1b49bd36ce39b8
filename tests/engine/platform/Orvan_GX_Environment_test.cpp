// The world geometry on the capture backend: the resource's versions and
// the display lists compiled from compressed strips, refused resources, the
// per-camera and per-module drawing, the photons' stages, and the skybox's
// cube.
#include "engine/effects/Orvan_GX_Environment.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tests/support/CameraRestorer.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"
#include "tools/TPLWriter.h"
#include "tools/WorldWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GX = Console::GX;
using namespace WorldWriter;
typedef Orvan_GX_Environment Env;

namespace
{
constexpr float PI = 3.14159265f;

// Writes the geometry out as a resource and loads it. With uCut only that many leading bytes
// remain, and both the stream and Initialise are told the shortened size. The bytes are freed on
// return, so what the tests read later must be the level's own copy. The cases expect 1 for a
// resource taken and 0 for one refused.
int Load(const Geometry& g, std::optional<size_t> uCut = std::nullopt)
{
    std::vector<u8> x = Resource(g);
    if (uCut)
        x.resize(*uCut);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
    return Env::Initialise(xBody, static_cast<u32>(x.size()));
}

// A mesh of n vertices on a line, vertex v at position v (mapped back to
// front when asked) with normal index v % 2.
Mesh Line(u32 n, bool bReversedMap = false)
{
    Mesh m;
    for (u32 v = 0; v < n; ++v)
    {
        m.xPositions.push_back({static_cast<float>(v), 0.0f, 0.0f});
        // Half a texture per vertex at 10 fraction bits: vertex 5 stores 2560, which is 2.5. The
        // i16 holds this up to vertex 63.
        m.xTexCoords.push_back({static_cast<i16>(v * 512), 0});
        for (int c = 0; c < 3; ++c)
            m.xColours.push_back(static_cast<u8>(v + c));
        // Reversed with n = 30, vertex 0 names position 29, so a vertex number used in place of
        // its mapped position shows up.
        m.xPositionMap.push_back(static_cast<u16>(bReversedMap ? n - 1 - v : v));
        // Alternates 0 and 1, so a level with normals needs a table of at least two.
        m.xNormals.push_back(static_cast<u8>(v % 2));
    }
    return m;
}

// The count is given apart from the entries, so a case can make the two disagree: a run cut short,
// or entries that end too early.
Strip Entries(std::vector<u16> xEntries, u32 uCount, u32 uMaterial = 0)
{
    Strip s;
    s.xEntries = std::move(xEntries);
    s.uVertexCount = uCount;
    s.uMaterial = uMaterial;
    return s;
}

// Copies the whole list, padding included, so a comparison covers the fill bytes as well.
std::vector<u8> ListOf(const Orvan_GX_Env_Tristrip& s)
{
    return std::vector<u8>(s.m_pucDisplayList, s.m_pucDisplayList + s.m_uDisplayListSize);
}

// Brings up the platform and the renderer on the capture backend for each case and takes them down
// again, because the level, cameras, photons and counters are all static.
class WorldGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Headless mode and command capture are chosen before the platform starts, so both are in
        // place when it does.
        Console::OS::GetHostSettings().bHeadless = true;
        Orvan_Vela_Video::s_bCaptureCommands = true;
        Orvan_Core::PlatformInitialise();
        Orvan_GX::Initialise();
        Orvan_Camera::SetNumberOfCameras(1);
        // Camera 1 is set up first so that camera 0 is the current one afterwards. Camera 1 faces
        // the other way; only one camera is active until a case asks for two.
        for (unsigned int c : {1u, 0u})
        {
            Orvan_Camera::SetCameraIndex(c);
            Orvan_Camera::SetToDefaults();
            Orvan_Camera::SetPosition(Orvan_Vector_3(0, 0, 0));
            Orvan_Camera::SetOrientation(Orvan_Euler_3(0.0f, c == 0 ? 0.0f : PI, 0.0f));
        }
        Orvan_Photon_System::Initialise();
        Orvan_Render::CurrentStates.Prime();
        // The result is dropped on purpose: lines printed during set-up must not pass for the
        // report of a refused resource.
        NewConsoleLines();
        GX::Capture::Clear();
    }
    // Releases the level before the renderer and platform under it, and puts back the display list
    // switch and the strip callback, which one case changes.
    void TearDown() override
    {
        Env::Shutdown();
        Env::dbg_bUseDisplayLists = true;
        Orvan_GX_Env_Tristrip::s_pfnRenderStripCB = nullptr;
        Orvan_Photon_System::Shutdown();
        Orvan_Module_System::Reset();
        Orvan_Environment_System::Reset();
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_GX::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
    }
    // A level of n modules, all seen by camera 0; camera 1 sees module 1 only.
    static void Modules(u32 n)
    {
        Orvan_Environment* pxEnvironment = Orvan_Environment_System::CreateEnvironment("test");
        pxEnvironment->m_uModuleCount = n;
        pxEnvironment->m_pxModules = new Orvan_Environment_Module[n];
        // Marks the array allocated above as the environment's, so no case deletes it.
        pxEnvironment->m_bOwnsModules = true;
        for (u32 i = 0; i < n; ++i)
            pxEnvironment->m_pxModules[i].m_uFlags = Orvan_Environment_Module::FLAG_EXTERIOR;
        Orvan_Module_Handler& h = Orvan_Module_System::s_xHandler;
        h.AllocateModuleStorage(*pxEnvironment);
        h.PreLoad();
        // The handler offers its flags for reading only, so the constness is cast away to write
        // them. This comes after AllocateModuleStorage and PreLoad, so neither can undo it.
        u8* pucVisible = const_cast<u8*>(h.GetVisibleFlags());
        // Bit n stands for camera n: module 1 gets 3 (cameras 0 and 1), the others 1 (camera 0).
        for (u32 i = 0; i < n; ++i)
            pucVisible[i] = i == 1 ? 3 : 1;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it spans every camera
    // change made in between.
    CameraRestorer m_xCameras;
};
} // namespace

// Each compressed strip must compile to the bytes that the writer's DisplayList makes from the
// vertices of its walk, with and without normals. All cases are strips of one mesh, so strip i
// belongs to case i.
TEST_F(WorldGeometry, StripsCompileToTheListsOfTheirWalk)
{
    struct Case
    {
        const char* pszName;
        std::vector<u16> xEntries;
        u32 uCount;
        std::vector<u16> xVertices;
    };
    std::vector<u16> xLong(27);
    for (u16 i = 0; i < 27; ++i)
        xLong[i] = i;
    // As the cases show, an entry with the top bit starts a run at its low 15 bits and the next
    // entry ends it: 0x8000, 3 gives 0 to 3. If that end has the top bit too, it is a join:
    // 0x8000, 0x8002 gives 0, 1, 2, then 2 again, then 3 twice. An entry without the bit outside a
    // run is one vertex. The count stops the walk, even inside a run.
    const Case axCases[] = {
        {"one run", {0x8000, 0x0003}, 4, {0, 1, 2, 3}},
        {"a run and a join", {0x8000, 0x8002}, 6, {0, 1, 2, 2, 3, 3}},
        {"a backwards run sends nothing", {0x8005, 0x0003, 1, 2}, 2, {1, 2}},
        {"a join after a run", {0x8005, 0x8007}, 6, {5, 6, 7, 7, 8, 8}},
        {"single vertices", {3, 1, 2}, 3, {3, 1, 2}},
        {"a run cut at the count", {0x8000, 0x0009}, 4, {0, 1, 2, 3}},
        {"27 vertices", {0x8000, 26}, 27, xLong},
    };
    for (bool bNormals : {true, false})
    {
        Geometry g;
        // Flag 2 gives the level normals, which add one byte per vertex to a list: 7 in place of
        // 6.
        g.uExportFlags = bNormals ? 2 : 0;
        g.xNormalTable = {{0, -1, 0}, {1, 0, 0}};
        // 30 vertices cover the longest walk, which ends at vertex 26.
        Mesh m = Line(30, true);
        for (const Case& c : axCases)
            m.xStrips.push_back(Entries(c.xEntries, c.uCount));
        g.xMeshes = {m};
        ASSERT_EQ(Load(g), 1);
        const Orvan_GX_Env_Mesh& rxMesh = Env::s_pxMeshStorage[0];
        for (size_t i = 0; i < std::size(axCases); ++i)
        {
            SCOPED_TRACE(std::string(axCases[i].pszName) + (bNormals ? " with normals" : ""));
            const Orvan_GX_Env_Tristrip& s = rxMesh.m_pxStrips[i];
            EXPECT_EQ(ListOf(s), DisplayList(m, axCases[i].xVertices, bNormals));
            // The graphics hardware takes display lists only at 32-byte aligned addresses and in
            // multiples of 32 bytes.
            EXPECT_EQ(s.m_uDisplayListSize % 32, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(s.m_pucDisplayList) % 32, 0u);
        }
        // 3 + 4 x 7 = 31 bytes pad to 32; 27 x 7 + 3 = 192 gets 32 more.
        if (bNormals)
        {
            EXPECT_EQ(rxMesh.m_pxStrips[0].m_uDisplayListSize, 32u);
            EXPECT_EQ(rxMesh.m_pxStrips[6].m_uDisplayListSize, 224u);
        }
        else
        {
            EXPECT_EQ(rxMesh.m_pxStrips[6].m_uDisplayListSize, 192u) << "6-byte vertices: 165 bytes";
        }
        // Despite its name the field is the sum of the mesh's list sizes, not the largest of them.
        u32 uSum = 0;
        for (u32 i = 0; i < rxMesh.m_uStripCount; ++i)
            uSum += rxMesh.m_pxStrips[i].m_uDisplayListSize;
        EXPECT_EQ(Env::s_uDisplayListMaxSize, uSum);
    }
}

// Every version and colour format must end in the same layout: meshes as consecutive slices of
// shared pools, with the same list for the same strip. Nothing is shut down between the loads, so
// each one also has to replace the level before it.
TEST_F(WorldGeometry, EveryVersionFillsTheSamePools)
{
    struct Case
    {
        const char* pszName;
        u32 uVersion;
        u32 uFlags;
        u32 uColourSize;
        u32 uExpectedFlags;
        u8 eColourType;
    };
    // Across the cases, flag 1 is stored lists, 2 normals and 4 16-bit colours. Version 0 is given
    // no flags and still ends with normals, and its colour size decides bit 4: size 2 gives 6,
    // size 3 gives 2.
    const Case axCases[] = {
        {"version 0, 16-bit colours", 0, 0, 2, 6, GX::CLR_RGB565},
        {"version 0, 24-bit colours", 0, 0, 3, 2, GX::CLR_RGB8},
        {"version 1, compressed", 1, 0, 3, 0, GX::CLR_RGB8},
        {"version 1, stored lists and normals", 1, 3, 3, 3, GX::CLR_RGB8},
        {"version 1, 16-bit colours", 1, 4, 2, 4, GX::CLR_RGB565},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Geometry g;
        g.uVersion = c.uVersion;
        g.uExportFlags = c.uFlags;
        g.uColourSize = c.uColourSize;
        g.xNormalTable = {{0, -1, 0}, {1, 0, 0}};
        Mesh m = Line(4);
        // Line makes three colour bytes per vertex; the array is cut to 8 bytes for four 16-bit
        // colours.
        m.xColours.resize(4 * c.uColourSize);
        Strip s = Entries({0x8000, 3}, 4, 0);
        // Spells out the walk of the entries, so the stored list and the compiled ones can be held
        // to the same bytes.
        s.xVertices = {0, 1, 2, 3};
        m.xStrips = {s};
        Mesh xEmpty;
        // The empty mesh stands between two equal ones to show that it takes no room in the pools.
        g.xMeshes = {m, xEmpty, m};
        ASSERT_EQ(Load(g), 1);
        EXPECT_TRUE(Env::s_bInitialised);
        EXPECT_EQ(Env::s_uExportFlags, c.uExpectedFlags);
        EXPECT_EQ(GX::Capture::Current().aaxVat[0][GX::VA_CLR0].uType, c.eColourType);
        ASSERT_EQ(Env::s_uNumberOfMeshes, 3u);
        const Orvan_GX_Env_Mesh& a = Env::s_pxMeshStorage[0];
        const Orvan_GX_Env_Mesh& e = Env::s_pxMeshStorage[1];
        const Orvan_GX_Env_Mesh& b = Env::s_pxMeshStorage[2];
        EXPECT_EQ(e.m_pucPositions, nullptr) << "a mesh without positions points at none";
        EXPECT_EQ(e.m_uStripCount, 0u);
        // Four positions of three 4-byte floats are 48 bytes, and the empty mesh in between adds
        // nothing.
        EXPECT_EQ(b.m_pucPositions, a.m_pucPositions + 4 * 12) << "meshes are consecutive slices";
        // Twelve bytes in is the second position, whose x is 1. The pool stays big-endian, hence
        // the read.
        EXPECT_EQ(Orvan_BE_ReadF32(b.m_pucPositions + 12), 1.0f);
        EXPECT_EQ(b.m_pucColours, a.m_pucColours + 4 * c.uColourSize);
        EXPECT_EQ(b.m_xBoundingBox.fMaxX, 3.0f);
        ASSERT_NE(b.m_pxStrips[0].m_pucDisplayList, nullptr);
        EXPECT_EQ(ListOf(b.m_pxStrips[0]), DisplayList(m, {0, 1, 2, 3}, (c.uExpectedFlags & 2) != 0));
    }
    // Another version loads nothing and keeps nothing.
    Geometry g;
    g.uVersion = 2;
    ASSERT_EQ(Load(g), 1);
    // Unlike a refused resource, an unknown version counts as loaded: the result is 1 and the
    // level is initialised with no meshes.
    EXPECT_TRUE(Env::s_bInitialised);
    EXPECT_EQ(Env::s_uNumberOfMeshes, 0u);
}

// Each case puts one defect into a resource that otherwise loads. A refusal must leave nothing
// behind: no meshes, no list memory, no initialised flag, and a line on the console.
TEST_F(WorldGeometry, BrokenResourcesAreRefusedWhole)
{
    struct Case
    {
        const char* pszName;
        Geometry g;
        std::optional<size_t> uCut;
    };
    // A mesh of four vertices with one strip over all of them and a table of two normals. Flags 2
    // gives normals, 3 adds stored lists.
    auto Good = [](u32 uFlags = 2) {
        Geometry g;
        g.uExportFlags = uFlags;
        g.xNormalTable = {{0, -1, 0}, {1, 0, 0}};
        Mesh m = Line(4);
        Strip s = Entries({0x8000, 3}, 4);
        s.xVertices = {0, 1, 2, 3};
        m.xStrips = {s};
        g.xMeshes = {m};
        return g;
    };
    std::vector<Case> xCases;
    // Takes the geometry by value, so g can be rebuilt for the next case straight after.
    auto Add = [&](const char* pszName, Geometry g, std::optional<size_t> uCut = std::nullopt) {
        xCases.push_back({pszName, std::move(g), uCut});
    };
    Geometry g = Good();
    // At 12 bytes each these positions would need 3 GB, far beyond the resource's size.
    g.uPositionTotal = 0x10000000u;
    Add("totals beyond the bytes", g);
    g = Good();
    g.uPositionTotal = 2;
    Add("a mesh with more positions than the total", g);
    g = Good();
    // Positions run from 0 to 3, so 4 is the first one outside.
    g.xMeshes[0].xPositionMap[2] = 4;
    Add("a vertex naming a position the mesh lacks", g);
    g = Good();
    g.xMeshes[0].xNormals[1] = 2;
    Add("a vertex naming a normal the table lacks", g);
    g = Good();
    // The entries walk to four vertices and then end, one short of the count.
    g.xMeshes[0].xStrips[0].uVertexCount = 5;
    Add("a strip whose entries end before its count", g);
    g = Good();
    g.xMeshes[0].xStrips[0].xEntries = {0x8000, 0x8003};
    // The walk would be 0, 1, 2, 3, 3, 4, 4, and vertex 4 does not exist.
    g.xMeshes[0].xStrips[0].uVertexCount = 7;
    Add("a join past the mesh's vertices", g);
    g = Good();
    // A draw command carries its vertex count in 16 bits, so 65535 is the most it can hold.
    g.xMeshes[0].xStrips[0].uVertexCount = 70000;
    Add("a strip of more vertices than a draw holds", g);
    g = Good(3);
    // The stored list needs 3 + 4 x 7 = 31 bytes before padding, so a total of 16 cannot contain
    // it.
    g.uListTotal = 16;
    Add("a stored list past the lists' total", g);
    g = Good();
    g.uVersion = 0;
    g.uColourSize = 4;
    Add("a colour size of four", g);
    // The full size comes from a second, identical resource; the last three bytes are then
    // missing.
    Add("a cut resource", Good(), Resource(Good()).size() - 3);
    for (const Case& c : xCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Load(c.g, c.uCut), 0);
        EXPECT_FALSE(Env::s_bInitialised);
        EXPECT_EQ(Env::s_uNumberOfMeshes, 0u);
        EXPECT_EQ(Env::s_pDisplayListMem, nullptr);
        EXPECT_FALSE(NewConsoleLines().empty()) << "the refusal is reported";
    }
}

// Draws one level in three ways, from its lists, vertex by vertex and through the strip callback,
// and expects the same five strips each time.
TEST_F(WorldGeometry, EachActiveCameraDrawsTheModulesItSees)
{
    Geometry g;
    g.xMeshes = {Line(4), Line(6)};
    g.xMeshes[0].xStrips = {Entries({0x8000, 3}, 4)};
    // The second strip walks vertices 2 to 5, so its last vertex is vertex 5 of the mesh.
    g.xMeshes[1].xStrips = {Entries({0x8000, 2}, 3), Entries({0x8002, 5}, 4)};
    ASSERT_EQ(Load(g), 1);
    Modules(2);
    Orvan_Camera::SetNumberOfCameras(2);
    // The counter runs on from earlier draws, so the check uses the difference.
    const int iTriangles = Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_WORLD];
    GX::Capture::Clear();
    Env::Render();
    // A copy, because the record is cleared before the second pass is compared with this one.
    const std::vector<GX::Capture::Draw> xLists = GX::Capture::Draws();
    // Camera 0: both modules (three strips); camera 1: module 1 (two).
    ASSERT_EQ(xLists.size(), 5u);
    // A strip of n vertices has n - 2 triangles: 2, 1 and 2 for camera 0, then 1 and 2 for camera
    // 1.
    EXPECT_EQ(Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_WORLD] - iTriangles,
              2 + 1 + 2 + 1 + 2);
    for (const GX::Capture::Draw& d : xLists)
    {
        EXPECT_TRUE(d.bFromList);
        EXPECT_EQ(d.ePrimitive, GX::PRIM_TRIANGLESTRIP);
        EXPECT_EQ(d.xState.eCull, GX::CULL_FRONT);
        EXPECT_EQ(d.xState.aeVcd[GX::VA_NRM], GX::ATTR_NONE) << "no normals in this level";
        EXPECT_TRUE(d.xState.bZUpdate);
    }
    // Draws 3 and 4 are camera 1's, both from module 1.
    EXPECT_EQ(xLists[3].axVertices[0].afPos[0], 0.0f);
    EXPECT_EQ(xLists[4].axVertices[3].afPos[0], 5.0f);
    EXPECT_EQ(xLists[4].axVertices[3].aauColor[0][1], 6) << "colour bytes of vertex 5";
    EXPECT_EQ(xLists[4].axVertices[3].aafTex[0][0], 2.5f) << "texture coordinates of 10 fraction bits";
    EXPECT_EQ(Orvan_Camera::GetCameraIndex(), 1u) << "the last camera stays current";

    // Drawn vertex by vertex the same strips give the same vertices.
    Env::dbg_bUseDisplayLists = false;
    GX::Capture::Clear();
    Env::Render();
    const std::vector<GX::Capture::Draw>& xImmediate = GX::Capture::Draws();
    ASSERT_EQ(xImmediate.size(), xLists.size());
    for (size_t i = 0; i < xLists.size(); ++i)
    {
        EXPECT_FALSE(xImmediate[i].bFromList);
        ASSERT_EQ(xImmediate[i].axVertices.size(), xLists[i].axVertices.size());
        for (size_t v = 0; v < xLists[i].axVertices.size(); ++v)
            EXPECT_EQ(xImmediate[i].axVertices[v].afPos[0], xLists[i].axVertices[v].afPos[0]);
    }

    // Without lists the strip callback draws, when one is installed; a draw
    // that does not count leaves the counters alone.
    static int s_iCalls = 0;
    // Without captures the lambda converts to a plain function pointer, which is why the counter
    // has to be static.
    Orvan_GX_Env_Tristrip::s_pfnRenderStripCB = [](const Orvan_GX_Env_Tristrip*) { ++s_iCalls; };
    GX::Capture::Clear();
    Env::Render();
    EXPECT_EQ(s_iCalls, 5);
    EXPECT_TRUE(GX::Capture::Draws().empty());
    const int iBefore = Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_WORLD];
    Env::s_pxMeshStorage[0].m_pxStrips[0].Render(false);
    EXPECT_EQ(Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_WORLD], iBefore);
}

// SetupLighting is called directly and the resulting hardware state is read back. Two photons of
// known place, range and colour give lookups, stages and konstants that can be worked out by hand.
TEST_F(WorldGeometry, PhotonsNearAMeshTakeTheFirstStagesAndTextureCoordinates)
{
    Geometry g;
    g.uExportFlags = 2;
    g.xNormalTable = {{0, -1, 0}, {1, 0, 0}};
    g.xMeshes = {Line(4)};
    // A box of 10 units round the origin, which both photons lie inside.
    g.xMeshes[0].xBox = Orvan_Bounding_Box{-5, 5, -5, 5, -5, 5};
    g.xMeshes[0].xStrips = {Entries({0x8000, 3}, 4)};
    ASSERT_EQ(Load(g), 1);
    Orvan_Photon* pxFirst = Orvan_Photon_System::CreatePhoton();
    Orvan_Photon* pxSecond = Orvan_Photon_System::CreatePhoton();
    ASSERT_TRUE(pxFirst && pxSecond);
    pxFirst->m_xPosition = {0, 0, 0};
    pxFirst->m_fRange = 10.0f;
    // Values on both sides of the range: 2.0 is held to 255, 0.5 becomes 127.5 and is cut to 127,
    // and -1.0 is held to 0.
    pxFirst->m_afColour[0] = 2.0f;
    pxFirst->m_afColour[1] = 0.5f;
    pxFirst->m_afColour[2] = -1.0f;
    pxSecond->m_xPosition = {3, 0, 0};
    pxSecond->m_fRange = 2.0f;
    // Weak and of short range, so the first photon sorts ahead of it.
    pxSecond->m_afColour[1] = 0.1f;

    const Orvan_GX_Env_Mesh& rxMesh = Env::s_pxMeshStorage[0];
    rxMesh.SetupLighting();
    ASSERT_EQ(Orvan_Photon_System::NumberOfLocalPhotons, 2u);
    // Refers to the live state, not a copy, so it changes with each later GX call.
    const GX::State& s = GX::Capture::Current();
    const Orvan_Photon& p0 = *Orvan_Photon_System::LocalPhotons[0].pxPhoton;
    ASSERT_EQ(&p0, pxFirst) << "the strongest first";
    EXPECT_EQ(s.axKColors[1].r, 255);
    EXPECT_EQ(s.axKColors[1].g, 127);
    EXPECT_EQ(s.axKColors[1].b, 0);
    EXPECT_EQ(s.axKColors[1].a, 255);
    EXPECT_EQ(s.axKColors[3].a, 0) << "the third konstant is black";
    // Lights 1, 2 and 3 are read in red, green and blue. Two local photons light the first two, so
    // the blue of the third stays 0.
    EXPECT_EQ(s.axLights[1].xColor.r, 128);
    EXPECT_EQ(s.axLights[2].xColor.g, 128);
    EXPECT_EQ(s.axLights[3].xColor.b, 0) << "the third light is dark";
    // The first photon's two lookups at (5, 0, -5): (0.75, 0.25) and (0.5, 0.5).
    auto Apply = [&](u32 uMtx, float x, float y, float z, float* pOut) {
        // Texture matrices are numbered by row, three rows each, so the difference from TEXMTX0
        // divided by 3 is the index.
        const float(*m)[4] = s.aafTexMtx[(uMtx - GX::TEXMTX0) / 3];
        for (int r = 0; r < 2; ++r)
            pOut[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
    };
    // Each lookup is 0.5 + offset / (2 x range). With the photon at the origin and a range of 10,
    // x = 5 gives 0.5 + 5 / 20 = 0.75 and z = -5 gives 0.25; y = 0 stays at the centre, 0.5.
    float afXZ[2], afY[2];
    Apply(s.axTexGens[1].uMtx, 5, 0, -5, afXZ);
    Apply(s.axTexGens[2].uMtx, 5, 0, -5, afY);
    EXPECT_FLOAT_EQ(afXZ[0], 0.75f);
    EXPECT_FLOAT_EQ(afXZ[1], 0.25f);
    EXPECT_FLOAT_EQ(afY[0], 0.5f);
    EXPECT_FLOAT_EQ(afY[1], 0.5f);
    EXPECT_EQ(s.axTexGens[3].eSrc, GX::TG_POS);
    // Stages 0 to 5 are the photons'; the second photon's land in register 0.
    EXPECT_EQ(s.axStages[0].uMap, 3);
    EXPECT_EQ(s.axStages[0].eChannel, GX::CH_COLOR1A1);
    EXPECT_EQ(s.axStages[0].uRasSwap, 1);
    EXPECT_EQ(s.axStages[3].uRasSwap, 2);
    EXPECT_EQ(s.axStages[3].eColorOut, GX::TEVREG0);
    EXPECT_EQ(s.axStages[5].eKColorSel, GX::KCSEL_K2);
    EXPECT_EQ(s.axStages[5].eColorOut, GX::TEVPREV);
    // The material follows from stage 6 with four coordinates in use.
    Orvan_GX::InitialiseTevStages(0, 6, 4, nullptr);
    // The six photon stages plus one for the material make 7; the four coordinates plus one make
    // 5.
    EXPECT_EQ(GX::Capture::Current().uNumTevStages, 7);
    EXPECT_EQ(GX::Capture::Current().uNumTexGens, 5);

    // Photons that do not light the world are left out.
    pxFirst->SetFlag(Orvan_Photon::FLAG_NO_WORLD_LIGHTING, true);
    pxSecond->SetFlag(Orvan_Photon::FLAG_NO_WORLD_LIGHTING, true);
    rxMesh.SetupLighting();
    EXPECT_EQ(Orvan_Photon_System::NumberOfLocalPhotons, 0u);
    Orvan_Photon_System::DestroyPhoton(pxFirst);
    Orvan_Photon_System::DestroyPhoton(pxSecond);
}

namespace
{
// Adds a texture on a test disc and the skybox to the world set-up.
class SkyCube : public WorldGeometry
{
protected:
    void SetUp() override
    {
        WorldGeometry::SetUp();
        TPLWriterImage xImage{8, 8, GX::TF_RGB565};
        // 8 x 8 texels of 16 bits are 128 bytes.
        xImage.texels.assign(128, 0x7B);
        m_xDisc.Write("graphics/sky.tpl", TPLWriter_Write({xImage}));
        Orvan_FileAccess::Initialise();
        Orvan_Texture_Management::Initialise();
        Orvan_GX::LoadWhiteTexture();
        // The texture is only registered here and loaded by the next call, by which time the disc
        // holds its file and file access is running.
        Orvan_Texture_Management::AddTextureWithResetGroup("sky", 1, nullptr);
        Orvan_Texture_Management::LoadTextures();
        Orvan_Skybox::Initialise();
        Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_SKYBOX] = true;
    }
    // Undoes SetUp from the top: the skybox before the textures it uses, then file access, and the
    // renderer last.
    void TearDown() override
    {
        Orvan_Skybox::Shutdown();
        Orvan_Texture_Management::Shutdown();
        Orvan_FileAccess::Shutdown();
        WorldGeometry::TearDown();
    }
    TestDisc m_xDisc;
};
} // namespace

TEST_F(SkyCube, FacesWithTexturesDrawAtTheFarEndAroundTheCamera)
{
    // Starts at 1 to leave face 0 without a texture: it must be skipped, and so draw 0 is face 1.
    for (int i = 1; i < 6; ++i)
        Orvan_Skybox::SetTexture("sky", i);
    Orvan_Skybox::SetBackTextureIsFrontUpsideDown(true);
    // Away from the origin, so that a cube left at the world's origin would fail the matrix check.
    Orvan_Camera::SetPosition({10, -2, 4});
    GX::Capture::Clear();
    Orvan_Render::CurrentStates.Prime();
    Orvan_Skybox::Render();
    const std::vector<GX::Capture::Draw>& xDraws = GX::Capture::Draws();
    ASSERT_EQ(xDraws.size(), 5u) << "face 0 has no texture";
    for (const GX::Capture::Draw& d : xDraws)
    {
        EXPECT_EQ(d.ePrimitive, GX::PRIM_TRIANGLEFAN);
        ASSERT_EQ(d.axVertices.size(), 4u);
        EXPECT_EQ(d.xState.fZScale, 1.0f);
        EXPECT_EQ(d.xState.fZOffset, 1.0f);
        // Without depth writes the sky cannot hide anything that is drawn after it.
        EXPECT_FALSE(d.xState.bZUpdate);
        // Position matrices also take three rows each, so number 3 is the second one,
        // aafPosMtx[1].
        EXPECT_EQ(d.xState.uCurrentMtx, 3u);
        // The matrix puts the cube's centre at the camera.
        const float(*m)[4] = d.xState.aafPosMtx[1];
        const float(*v)[4] = d.xState.aafPosMtx[0];
        // The expected column is the first matrix applied to the camera's position (10, -2, 4).
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m[r][3], v[r][0] * 10 + v[r][1] * -2 + v[r][2] * 4 + v[r][3], 1e-4f);
    }
    // Face 1 (the front, corners 0, 4, 7, 3) as stored; face 2 mirrored in t.
    EXPECT_EQ(xDraws[0].axVertices[0].afPos[2], -1.0f);
    EXPECT_EQ(xDraws[0].axVertices[0].aafTex[0][1], 1.0f);
    EXPECT_EQ(xDraws[1].axVertices[0].aafTex[0][1], 0.0f);
    // The depth offset and the current matrix are back at 0, so later draws do not inherit the
    // sky's.
    EXPECT_EQ(GX::Capture::Current().fZOffset, 0.0f);
    EXPECT_EQ(GX::Capture::Current().uCurrentMtx, 0u);
}
