// The photons that light world geometry: the attenuation map made at the
// render's reset, and a photon lighting a wall in front of it, drawn with GL
// and read back from the frame.
#include "engine/effects/Orvan_GX_Environment.h"

#include "console/gx/Console_GX.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"
#include "tests/support/RenderFrameFixture.h"
#include "tools/WorldWriter.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace
{
using namespace WorldWriter;
typedef Orvan_GX_Environment Env;
typedef Orvan_Texture_Management TM;

// The attenuation map's texels, decoded.
std::vector<u8> AttenuationTexels()
{
    const int iSlot = Env::s_iAttenuationMap;
    const Console::TPL::Palette& rxOwned = Orvan_GX_Texture_Management::s_axTexturePaletteStorage[iSlot];
    const u32 N = Env::ATTENUATION_MAP_SIZE;
    std::vector<u8> xRGBA(N * N * 4);
    if (rxOwned.base == nullptr ||
        !Console::TPL::Decode(Console::TPL::Format_I8, rxOwned.base, rxOwned.size, N, N, {}, xRGBA.data()))
        xRGBA.clear();
    return xRGBA;
}

class PhotonLighting : public RenderFrameFixture
{
protected:
    void TearDown() override
    {
        Env::ReleaseAttenuationMap();
        Env::Shutdown();
        Orvan_Photon_System::Shutdown();
        Orvan_Module_System::Reset();
        Orvan_Environment_System::Reset();
        Orvan_Material_System::Shutdown();
        RenderFrameFixture::TearDown();
    }
    // A wall across z = 10 facing the camera at the origin (both windings:
    // one of them is culled), black vertices, on a white material.
    void LoadWall()
    {
        Mesh m;
        const float afCorner[4][2] = {{-20, -20}, {-20, 20}, {20, -20}, {20, 20}};
        for (u16 v = 0; v < 4; ++v)
        {
            m.xPositions.push_back({afCorner[v][0], afCorner[v][1], 10.0f});
            m.xTexCoords.push_back({0, 0});
            m.xColours.insert(m.xColours.end(), {0, 0, 0});
            m.xPositionMap.push_back(v);
            m.xNormals.push_back(0);
        }
        Orvan_Material_System::Initialise();
        Orvan_Material_System::NewConversionList(1);
        const int iMaterial = Orvan_Material_System::CreateMaterial(0);
        Orvan_Material_System::GetMaterial(iMaterial)->m_aiTextures[0] = m_iWhite;
        Strip a, b;
        a.xEntries = {0x8000, 3};
        b.xEntries = {1, 0, 3, 2};
        a.uVertexCount = b.uVertexCount = 4;
        a.uMaterial = b.uMaterial = 0; // the level's first material
        m.xStrips = {a, b};
        Geometry g;
        g.uExportFlags = 2;
        g.xNormalTable = {{0, 0, -1}};
        g.xMeshes = {m};
        const std::vector<u8> x = Resource(g);
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
        ASSERT_EQ(Env::Initialise(xBody, static_cast<u32>(x.size())), 1);

        Orvan_Environment* pxEnvironment = Orvan_Environment_System::CreateEnvironment("wall");
        pxEnvironment->m_uModuleCount = 1;
        pxEnvironment->m_pxModules = new Orvan_Environment_Module[1];
        pxEnvironment->m_bOwnsModules = true;
        pxEnvironment->m_pxModules[0].m_uFlags = Orvan_Environment_Module::FLAG_EXTERIOR;
        Orvan_Module_Handler& h = Orvan_Module_System::s_xHandler;
        h.AllocateModuleStorage(*pxEnvironment);
        h.PreLoad();
        const_cast<u8*>(h.GetVisibleFlags())[0] = 1;
    }
    // Draws the wall lit by the photons and reads the frame; each row of the
    // result is one screen row (RGBA).
    void DrawWall(std::vector<uint8_t>& rxPixels, int& riWidth, int& riHeight)
    {
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        Orvan_Camera::SetPosition(Orvan_Vector_3(0, 0, 0));
        Orvan_Camera::SetOrientation(Orvan_Euler_3(0, 0, 0));
        Orvan_GX::Set3DProjection(true, true);
        Env::Render();
        ASSERT_TRUE(FinishFrame(rxPixels, riWidth, riHeight));
    }
    void Start()
    {
        StartFrame(true);
        // The wall's texture is made here, not read from the disc.
        m_iWhite = TM::AddTextureMadeInCode("test_white", 1, nullptr);
        const u32 uBytes = Console::TPL::ImageByteSize(Console::TPL::Format_I8, 8, 4);
        u8* pucTexels = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(uBytes, false));
        ASSERT_NE(pucTexels, nullptr);
        std::fill(pucTexels, pucTexels + uBytes, u8(255));
        ASSERT_TRUE(Orvan_GX_Texture_Management::LoadSlotFromTexels(m_iWhite, pucTexels, uBytes, 8, 4,
                                                                    Console::GX::TF_I8, Console::GX::CLAMP));
        Orvan_Photon_System::Initialise();
    }
    int m_iWhite = -1;
};
} // namespace

TEST_F(PhotonLighting, TheRenderResetMakesTheMapOnceAndShutdownGivesItBack)
{
    Start();
    EXPECT_EQ(Env::s_iAttenuationMap, -1);
    Orvan_Render::Reset();
    const int iSlot = Env::s_iAttenuationMap;
    ASSERT_GE(iSlot, 0);
    EXPECT_EQ(TM::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension(Env::ATTENUATION_MAP_NAME)), iSlot);
    EXPECT_EQ(TM::Loaded[iSlot], static_cast<i32>(TM::PERMANENT_RESET_GROUP));

    // 1 at the centre, 0 over the whole edge, never rising outwards.
    const std::vector<u8> x = AttenuationTexels();
    const int N = Env::ATTENUATION_MAP_SIZE;
    ASSERT_EQ(x.size(), size_t(N * N * 4));
    auto At = [&](int i, int j) { return x[(j * N + i) * 4]; };
    EXPECT_EQ(At(N / 2, N / 2), 255);
    EXPECT_EQ(At(N / 2 - 1, N / 2 - 1), 255);
    for (int i = 0; i < N; ++i)
    {
        EXPECT_EQ(At(i, 0), 0);
        EXPECT_EQ(At(0, i), 0);
        EXPECT_EQ(At(i, N - 1), 0);
        EXPECT_EQ(At(N - 1, i), 0);
    }
    for (int i = N / 2; i + 1 < N; ++i)
    {
        EXPECT_GE(At(i, N / 2), At(i + 1, N / 2));
        EXPECT_GE(At(i, i), At(i + 1, i + 1));
    }
    EXPECT_NEAR(At(N / 2 + N / 4, N / 2), 124, 2) << "linear in the distance: about half way out";

    // Texels that cannot fill the texture are refused (and freed).
    for (const auto& [uBytes, uFormat, iTo] : {std::tuple{16u, u32(Console::GX::TF_I8), m_iWhite},
                                                std::tuple{4096u, 7u, m_iWhite},
                                                std::tuple{4096u, u32(Console::GX::TF_I8), -1}})
    {
        u8* pucTexels = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(uBytes, false));
        EXPECT_FALSE(Orvan_GX_Texture_Management::LoadSlotFromTexels(iTo, pucTexels, uBytes, 8, 8, uFormat,
                                                                     Console::GX::CLAMP));
    }
    EXPECT_NE(Orvan_GX_Texture_Management::s_apxTextureStorage[m_iWhite], nullptr) << "a refusal keeps the slot";

    // Level resets keep it (the permanent group); shutdown gives it back.
    TM::Reset();
    Orvan_Render::Reset();
    EXPECT_EQ(Env::s_iAttenuationMap, iSlot);
    const int iTextures = TM::NumberOfTextures;
    Orvan_Render::EarlyShutdown();
    EXPECT_EQ(Env::s_iAttenuationMap, -1);
    EXPECT_EQ(TM::NumberOfTextures, iTextures - 1);
    EXPECT_EQ(TM::Loaded[iSlot], TM::SLOT_FREE);
}

TEST_F(PhotonLighting, APhotonLightsTheWallNearItAndFadesToNothingAtItsRange)
{
    Start();
    Orvan_Render::Reset();
    ASSERT_GE(Env::s_iAttenuationMap, 0);
    LoadWall();
    Orvan_Photon* pxPhoton = Orvan_Photon_System::CreatePhoton();
    ASSERT_NE(pxPhoton, nullptr);
    pxPhoton->m_xPosition = {0, 0, 9};
    pxPhoton->m_fRange = 4.0f;
    pxPhoton->m_afColour[0] = 1.0f;
    pxPhoton->m_afColour[1] = 0.5f;
    pxPhoton->m_afColour[2] = 0.0f;

    std::vector<uint8_t> xPixels;
    int w = 0, h = 0;
    DrawWall(xPixels, w, h);
    ASSERT_GT(w, 0);
    auto Pixel = [&](int x, int y) { return &xPixels[(size_t(y) * w + x) * 4]; };
    // Where a point of the wall lands on the frame.
    auto On = [&](float x, float y) {
        Orvan_Vector_3 p(x, y, 10.0f);
        Orvan_Camera::ProjectWorldCoordsToScreenSpace(p, false);
        return Pixel(std::clamp(static_cast<int>(p.x * w), 0, w - 1), std::clamp(static_cast<int>(p.y * h), 0, h - 1));
    };
    // Under the photon: its colour (green half of red) on the black wall.
    const u8* c = On(0, 0);
    EXPECT_GE(c[0], 150);
    EXPECT_NEAR(c[1], c[0] / 2, 8);
    EXPECT_LE(c[2], 4);
    // Outwards it fades, and is black beyond the range, sideways and up.
    int iLastRed = 256;
    for (float x = 0; x < 6.0f; x += 0.25f)
    {
        SCOPED_TRACE(x);
        EXPECT_LE(On(x, 0)[0], iLastRed + 1);
        iLastRed = On(x, 0)[0];
    }
    EXPECT_GT(On(2, 0)[0], 40) << "halfway still lit";
    EXPECT_LT(On(2, 0)[0], 250) << "halfway fading";
    for (const auto& xBeyond : {std::pair{4.5f, 0.0f}, {-4.5f, 0.0f}, {0.0f, 4.5f}, {0.0f, -4.5f}, {3.5f, 3.5f}})
    {
        SCOPED_TRACE(xBeyond.first);
        SCOPED_TRACE(xBeyond.second);
        EXPECT_EQ(On(xBeyond.first, xBeyond.second)[0], 0);
    }
}
