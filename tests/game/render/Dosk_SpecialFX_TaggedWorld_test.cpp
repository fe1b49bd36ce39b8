// The outline pass's world on the capture backend: world strips drawn as
// tags (texture red plus the gradient at the vertex colour's green and
// blue), strips left out of the pass, transparent strips' alpha test, and
// the strip callback for strips without a display list.
#include "game/render/Dosk_SpecialFX.h"
#include "game/render/Dosk_Vela_SpecialFX.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Core.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"
#include "tools/TPLWriter.h"
#include "tools/WorldWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace GX = Console::GX;
typedef Orvan_GX_Environment Env;

namespace
{
constexpr GX::Attr VA_TEX1 = static_cast<GX::Attr>(GX::VA_TEX0 + 1);

// Builds a world of one module and one mesh with three strips, one per material, so a test can
// tell from the draws which materials a pass accepts. The engine state it touches is static, which
// is why TearDown puts back the switches that tests change as well as shutting the systems down.
class TaggedWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both switches are set before the platform starts, so that start-up already sees a
        // headless host with command capture on.
        Console::OS::GetHostSettings().bHeadless = true;
        Orvan_Vela_Video::s_bCaptureCommands = true;
        Orvan_Core::PlatformInitialise();
        Orvan_GX::Initialise();
        // The outline pass's vertex layout: texture coordinate 1 as bytes.
        GX::SetVtxAttrFmt(0, VA_TEX1, GX::TEX_ST, GX::TYPE_U8, 0);
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        Orvan_Photon_System::Initialise();
        Orvan_Material_System::Initialise();
        // Materials 0 (plain), 1 (never outlined), 2 (transparent).
        Orvan_Material_System::NewConversionList(3);
        // Indexed by material number: entry i becomes the flags of material i, and the strips
        // below name their material by the same number.
        const u32 auFlags[] = {0, Orvan_Material::FLAG_NOT_OUTLINED, Orvan_Material::FLAG_TRANSPARENT};
        for (int i = 0; i < 3; ++i)
            Orvan_Material_System::GetMaterial(Orvan_Material_System::CreateMaterial(i))->m_uFlags = auFlags[i];
        WorldWriter::Geometry g;
        WorldWriter::Mesh m;
        // Vertex v sits at x = v with colour (10v, v + 1, v + 2), so a captured vertex can be
        // recognised by its position and by each colour channel. Vertex 3, for example, is at x =
        // 3 with colour (30, 4, 5).
        for (u16 v = 0; v < 4; ++v)
        {
            m.xPositions.push_back({static_cast<float>(v), 0.0f, 0.0f});
            m.xTexCoords.push_back({0, 0});
            m.xColours.insert(m.xColours.end(), {static_cast<u8>(10 * v), static_cast<u8>(v + 1), static_cast<u8>(v + 2)});
            m.xPositionMap.push_back(v);
        }
        for (u32 uMaterial : {0u, 1u, 2u})
        {
            WorldWriter::Strip s;
            s.uMaterial = uMaterial;
            s.uVertexCount = 4;
            s.xEntries = {0x8000, 3};
            m.xStrips.push_back(s);
        }
        g.xMeshes = {m};
        const std::vector<u8> x = WorldWriter::Resource(g);
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
        ASSERT_EQ(Env::Initialise(xBody, static_cast<u32>(x.size())), 1);
        Orvan_Environment* pxEnvironment = Orvan_Environment_System::CreateEnvironment("tagged");
        pxEnvironment->m_uModuleCount = 1;
        pxEnvironment->m_pxModules = new Orvan_Environment_Module[1];
        // The array comes from new[] and is handed to the environment here; the fixture never
        // deletes it itself.
        pxEnvironment->m_bOwnsModules = true;
        Orvan_Module_Handler& h = Orvan_Module_System::s_xHandler;
        h.AllocateModuleStorage(*pxEnvironment);
        h.PreLoad();
        // The handler gives its flags out as read-only, so the cast is what lets the test mark its
        // single module visible directly.
        const_cast<u8*>(h.GetVisibleFlags())[0] = 1;
        Orvan_Render::CurrentStates.Prime();
        // Set-up may have issued commands of its own. Clearing them here makes a test's first
        // world strip draw number 0.
        GX::Capture::Clear();
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ends a test early, so the display list switch and the strip
        // callback, which tests change, cannot carry over into the next one.
        Env::Shutdown();
        Env::dbg_bUseDisplayLists = true;
        Orvan_GX_Env_Tristrip::s_pfnRenderStripCB = nullptr;
        Orvan_Module_System::Reset();
        Orvan_Environment_System::Reset();
        Orvan_Material_System::Shutdown();
        Orvan_Photon_System::Shutdown();
        Orvan_GX::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
    }
};
} // namespace

TEST_F(TaggedWorld, StripsDrawTheirTextureRedPlusTheGradientAtTheirColour)
{
    Dosk_SpecialFX::Platform_RenderEnvironment(nullptr);
    const std::vector<GX::Capture::Draw>& xDraws = GX::Capture::Draws();
    // Three strips go in and material 1 is skipped, so draw 0 is the plain strip and draw 1 the
    // transparent one. The count must be asserted before either is indexed.
    ASSERT_EQ(xDraws.size(), 2u) << "the strip never outlined is left out";
    const GX::State& s = xDraws[0].xState;
    EXPECT_EQ(s.aeVcd[GX::VA_CLR0], GX::ATTR_NONE) << "the colour index feeds texture coordinate 1";
    EXPECT_EQ(s.aeVcd[GX::VA_TEX0], GX::ATTR_INDEX16);
    EXPECT_EQ(s.aeVcd[VA_TEX1], GX::ATTR_INDEX16);
    // Vertex 2's colour (20, 3, 4): its green and blue are its coordinates.
    ASSERT_EQ(xDraws[0].axVertices.size(), 4u);
    // SetUp gave this coordinate's byte format no fraction bits, so a byte of 3 arrives as 3.0 and
    // not as a fraction of the texture.
    EXPECT_EQ(xDraws[0].axVertices[2].aafTex[1][0], 3.0f);
    EXPECT_EQ(xDraws[0].axVertices[2].aafTex[1][1], 4.0f);
    ASSERT_EQ(s.uNumTevStages, 2);
    // Constant K0 has full red and no green, the mask that keeps the texture's red and drops its
    // green in this first stage.
    EXPECT_EQ(s.axStages[0].eKColorSel, GX::KCSEL_K0);
    EXPECT_EQ(s.axKColors[0].r, 255);
    EXPECT_EQ(s.axKColors[0].g, 0);
    // With nothing on the alpha inputs, the bias and the scale alone make the alpha: (0 + 0.5) * 2
    // = 1.0.
    EXPECT_EQ(s.axStages[0].eAlphaBias, GX::TB_ADDHALF) << "alpha 1.0";
    EXPECT_EQ(s.axStages[0].eAlphaScale, GX::CS_SCALE_2);
    EXPECT_EQ(s.axStages[1].uMap, 3);
    EXPECT_EQ(s.axStages[1].uCoord, 1);
    // The GX combiner computes d + (1 - c) * a + c * b. With the gradient texel on input a and the
    // previous stage's colour on d, zero on b and c makes this stage add the gradient to the red.
    EXPECT_EQ(s.axStages[1].aeColorIn[0], GX::CC_TEXC);
    EXPECT_EQ(s.axStages[1].aeColorIn[3], GX::CC_CPREV);
    // GX normally takes a coordinate's scale from the size of the texture it is used with. Manual
    // scaling overrides that, and left on it would also affect later draws that use coordinate 1,
    // hence the check on the current state further down.
    EXPECT_TRUE(s.axTexGens[1].bManualScale);
    EXPECT_EQ(s.axTexGens[1].eSrc, GX::TG_TEX0 + 1);
    // Texture matrix ids are three apart, so the division turns TEXMTX1 into index 1. Element
    // [0][3] is the translation added to the first coordinate, here 255/256.
    EXPECT_EQ(s.aafTexMtx[(GX::TEXMTX1 - GX::TEXMTX0) / 3][0][3], 0.99609375f);
    EXPECT_EQ(s.eBlendType, GX::BM_NONE);
    // The transparent strip tests alpha, and the test stays on.
    EXPECT_EQ(xDraws[1].xState.eAlphaComp0, GX::CMP_GREATER);
    // Together with the comparison above, a pixel passes only with an alpha of 11 or more.
    EXPECT_EQ(xDraws[1].xState.uAlphaRef0, 10);
    EXPECT_TRUE(Orvan_Render::CurrentStates.m_bAlphaTest);
    EXPECT_FALSE(GX::Capture::Current().axTexGens[1].bManualScale) << "manual scaling ends with each strip";

    // Without display lists the strip callback sends the same vertices.
    Env::dbg_bUseDisplayLists = false;
    // With display lists off, strips reach the tagged drawing through this callback, so both
    // settings have to change together.
    Orvan_GX_Env_Tristrip::s_pfnRenderStripCB = &Dosk_SpecialFX::RenderTaggedStrip;
    GX::Capture::Clear();
    Dosk_SpecialFX::Platform_RenderEnvironment(nullptr);
    const std::vector<GX::Capture::Draw>& xImmediate = GX::Capture::Draws();
    ASSERT_EQ(xImmediate.size(), 2u);
    // Proves that the draw really took the immediate path; otherwise the checks below would only
    // repeat the display list case.
    EXPECT_FALSE(xImmediate[0].bFromList);
    ASSERT_EQ(xImmediate[0].axVertices.size(), 4u);
    EXPECT_EQ(xImmediate[0].axVertices[3].afPos[0], 3.0f);
    // Vertex 3's green is 3 + 1 = 4, the same rule as in the display list case.
    EXPECT_EQ(xImmediate[0].axVertices[3].aafTex[1][0], 4.0f);
}

TEST_F(TaggedWorld, TheGradientStaysOnItsMapWhenAPhotonLightsTheMesh)
{
    // A gradient, the photons' attenuation map, and a photon at the mesh:
    // its lighting binds the attenuation map on the gradient's map.
    TestDisc xDisc;
    TPLWriterImage xGradient{8, 8, GX::TF_RGB565};
    // An 8 by 8 image has 64 texels of two bytes each, hence 128 bytes.
    xGradient.texels.assign(128, 0x11);
    xDisc.Write("graphics/gradientgb.tpl", TPLWriter_Write({xGradient}));
    Orvan_FileAccess::Initialise();
    Orvan_Texture_Management::Initialise();
    const int iGradient = Orvan_Texture_Management::AddTextureWithResetGroup("gradientgb.tpl", 1, nullptr);
    Orvan_Texture_Management::LoadTextures();
    Env::MakeAttenuationMap();
    ASSERT_GE(Env::s_iAttenuationMap, 0);
    Orvan_Photon* pxPhoton = Orvan_Photon_System::CreatePhoton();
    ASSERT_NE(pxPhoton, nullptr);
    // The mesh spans x = 0 to 3, so its farthest vertex is 2 away from the photon, well inside the
    // range of 5, and the mesh is lit.
    pxPhoton->m_xPosition = {1, 0, 0};
    pxPhoton->m_fRange = 5.0f;
    pxPhoton->m_afColour[0] = 1.0f;
    // The gradient's index is a global that the pass reads. It is saved here and put back before
    // the texture system shuts down, so it does not go on naming a texture of this test.
    const int iBefore = g_iGradientGBTexture;
    g_iGradientGBTexture = iGradient;

    Dosk_SpecialFX::Platform_RenderEnvironment(nullptr);
    const std::vector<GX::Capture::Draw>& xDraws = GX::Capture::Draws();
    ASSERT_EQ(xDraws.size(), 2u);
    // The address of the texel data identifies the bound texture. Both draws are compared, because
    // lighting set up for one strip could leave the attenuation map bound for the next.
    const void* pvGradient = Orvan_GX_Texture_Management::s_apxTextureStorage[iGradient]->pData;
    for (const GX::Capture::Draw& d : xDraws)
        EXPECT_EQ(d.xState.axTexMaps[3].pData, pvGradient);

    g_iGradientGBTexture = iBefore;
    Orvan_Photon_System::DestroyPhoton(pxPhoton);
    Env::ReleaseAttenuationMap();
    Orvan_Texture_Management::Shutdown();
    Orvan_FileAccess::Shutdown();
}

// A gradient padded with zeros to just under 2 GiB (a sparse file) is read
// as far as its header says and used; one whose texture cannot be had is
// named by the line that says the content is drawn in true colours, unless
// the texture's own line named it.
TEST_F(TaggedWorld, AGradientThatCannotBeUsedIsNamedOnce)
{
    TestDisc xDisc;
    TPLWriterImage xGradient{8, 8, GX::TF_RGB565};
    xGradient.texels.assign(128, 0x11);
    // Counts lines and not occurrences: a line that holds the file name twice still counts once.
    const auto LinesNaming = [](const std::vector<std::string>& axLines) {
        return std::count_if(axLines.begin(), axLines.end(),
                             [](const std::string& sz) { return sz.find("gradientgb.tpl") != std::string::npos; });
    };
    // iPadTo is the file's final size, and a negative value means no file is written. 0x7FFFFFE0
    // is 32 bytes short of 2 GiB and still fits a signed 32-bit size. 100 bytes cannot hold the
    // image, whose texels alone take 128.
    const struct
    {
        const char* szCase;
        off_t iPadTo;
        bool bUsed;
    } axCases[] = {{"padded", 0x7FFFFFE0, true}, {"texels cut off", 100, false}, {"missing", -1, false}};
    for (const auto& c : axCases)
    {
        const std::string szPath = xDisc.Root() + "/graphics/gradientgb.tpl";
        // Removes the file of the round before; without this the missing case would still find the
        // shortened one.
        std::remove(szPath.c_str());
        if (c.iPadTo >= 0)
        {
            xDisc.Write("graphics/gradientgb.tpl", TPLWriter_Write({xGradient}));
            // truncate works in both directions: it extends the file with zeros for the padded
            // case and cuts it to 100 bytes for the second.
            ASSERT_EQ(truncate(szPath.c_str(), c.iPadTo), 0);
        }
        Orvan_FileAccess::Initialise();
        Orvan_Texture_Management::Initialise();
        // The result is dropped on purpose: this call takes the lines printed so far, so that the
        // next one returns only those of Platform_Initialise.
        NewConsoleLines();
        Dosk_SpecialFX::Platform_Initialise();
        const std::vector<std::string> axLines = NewConsoleLines();
        // The range is tested before the slot is read, since the index may be negative or past the
        // storage. An index in range is not enough either: the slot must hold a texture.
        const bool bUsed = g_iGradientGBTexture >= 0 &&
                           g_iGradientGBTexture < Orvan_GX_Texture_Management::MAX_TEXTURES &&
                           Orvan_GX_Texture_Management::s_apxTextureStorage[g_iGradientGBTexture] != nullptr;
        EXPECT_EQ(bUsed, c.bUsed) << c.szCase;
        // One line is expected in every case, including the padded gradient that is used.
        EXPECT_EQ(LinesNaming(axLines), 1) << c.szCase;
        // Every round takes the systems down in the reverse order of their start, so the next one
        // looks the file up afresh.
        Dosk_SpecialFX::Platform_Shutdown();
        Orvan_Texture_Management::Shutdown();
        Orvan_FileAccess::Shutdown();
    }
}

// A level's vertex colours come as 24-bit RGB or as 16-bit R5G6B5 words.
// Every pass that draws the world draws each strip whole (no draw dropped
// for an index past an array) and reads each vertex's own colour: the
// plain and filtered passes as the vertex colour, the outline pass its
// green and blue as texture coordinate 1. The colours are ones a 16-bit
// word holds exactly, so both formats give the same values.
TEST_F(TaggedWorld, EveryWorldPassDrawsWholeStripsWithEachVertexsColourInEitherFormat)
{
    // Green 130, for example, is 32 in six bits, and widening that gives (32 << 2) | (32 >> 4) =
    // 130 again. A colour that does not survive this would fail in the 16-bit formats only.
    constexpr u8 COLOURS[4][3] = {{255, 130, 66}, {0, 65, 132}, {132, 195, 255}, {66, 255, 0}};
    Dosk_Vela_SpecialFX::Initialize();
    const struct
    {
        const char* szName;
        u32 uExportFlags;
    } axFormats[] = {
        {"24-bit colours", 0},
        {"16-bit colours", Env::EXPORT_16BIT_COLOURS},
        {"16-bit colours and normals", Env::EXPORT_16BIT_COLOURS | Env::EXPORT_NORMALS},
    };
    // uDraws is the number of strips a pass must draw: both for the plain and outline passes, but
    // only the darkened one for the filtered pass. The outline entry is a lambda because its
    // function takes an argument, which a plain void (*)() cannot supply.
    const struct
    {
        const char* szName;
        void (*pfnDraw)();
        bool bTagged;
        size_t uDraws;
    } axPasses[] = {
        {"plain", &Env::Render, false, 2},
        {"outline", [] { Dosk_SpecialFX::Platform_RenderEnvironment(nullptr); }, true, 2},
        {"filtered", &Dosk_Vela_SpecialFX::RenderFilteredEnvironment, false, 1},
    };
    for (const auto& f : axFormats)
    {
        // The size in bytes of one stored colour: a 16-bit word or three separate bytes.
        const u32 uColourSize = (f.uExportFlags & Env::EXPORT_16BIT_COLOURS) ? 2 : 3;
        WorldWriter::Geometry g;
        g.uExportFlags = f.uExportFlags;
        // One table entry is enough, as each vertex below uses normal index 0.
        if (f.uExportFlags & Env::EXPORT_NORMALS)
            g.xNormalTable = {{0, 1, 0}};
        WorldWriter::Mesh m;
        for (u16 v = 0; v < 4; ++v)
        {
            m.xPositions.push_back({static_cast<float>(v), 0.0f, 0.0f});
            m.xTexCoords.push_back({0, 0});
            WorldWriter::AddColour(m, uColourSize, COLOURS[v][0], COLOURS[v][1], COLOURS[v][2]);
            m.xPositionMap.push_back(v);
            m.xNormals.push_back(0);
        }
        // Both strips are outlined; the first, darkened, is filtered too.
        for (u32 uFlags : {1u, 0u})
        {
            WorldWriter::Strip s;
            s.uFlags = uFlags;
            s.uVertexCount = 4;
            s.xEntries = {0x8000, 3};
            m.xStrips.push_back(s);
        }
        g.xMeshes = {m};
        const std::vector<u8> x = WorldWriter::Resource(g);
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
        // This world takes the place of the one built in SetUp, while the environment and its
        // visible module stay as they were.
        ASSERT_EQ(Env::Initialise(xBody, static_cast<u32>(x.size())), 1) << f.szName;
        for (bool bLists : {true, false})
        {
            Env::dbg_bUseDisplayLists = bLists;
            for (const auto& p : axPasses)
            {
                SCOPED_TRACE(std::string(f.szName) + ", " + p.szName + (bLists ? ", display lists" : ", immediate"));
                // Set again for each pass, because the callback is static: left over from the
                // outline pass, it would make the plain and filtered passes send tagged vertices
                // when display lists are off.
                Orvan_GX_Env_Tristrip::s_pfnRenderStripCB = p.bTagged ? &Dosk_SpecialFX::RenderTaggedStrip : nullptr;
                GX::Capture::Clear();
                p.pfnDraw();
                const std::vector<GX::Capture::Draw>& xDraws = GX::Capture::Draws();
                ASSERT_EQ(xDraws.size(), p.uDraws) << "a draw was dropped";
                for (const GX::Capture::Draw& d : xDraws)
                {
                    ASSERT_EQ(d.axVertices.size(), 4u);
                    for (u32 v = 0; v < 4; ++v)
                    {
                        const GX::Vertex& xVertex = d.axVertices[v];
                        // Checks that the vertices arrive in order with none skipped, so that the
                        // colour compared next belongs to this vertex.
                        EXPECT_EQ(xVertex.afPos[0], static_cast<float>(v));
                        if (p.bTagged)
                        {
                            EXPECT_EQ(xVertex.aafTex[1][0], COLOURS[v][1]) << "vertex " << v << "'s green";
                            EXPECT_EQ(xVertex.aafTex[1][1], COLOURS[v][2]) << "vertex " << v << "'s blue";
                            // The outline pass sends no vertex colour, only the coordinate made
                            // from it, so the channel checks below do not apply.
                            continue;
                        }
                        for (int c = 0; c < 3; ++c)
                            EXPECT_EQ(xVertex.aauColor[0][c], COLOURS[v][c]) << "vertex " << v << ", channel " << c;
                    }
                }
            }
        }
    }
}
