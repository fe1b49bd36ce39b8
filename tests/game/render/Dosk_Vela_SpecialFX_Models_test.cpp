// The outline pass's models on the capture backend: which draw a model gets
// (tagged, translucent in which pass, none), the tag colours hierarchies
// send, the order of cameras, what the tagged and translucent draws set,
// and which world strips the filtered pass draws again.
#include "game/render/Dosk_Vela_SpecialFX.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "game/render/Dosk_SpecialFX.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/CameraRestorer.h"
#include "tools/MeshWriter.h"

#include <gtest/gtest.h>

namespace GX = Console::GX;

namespace
{
// Checks which draw the outline code picks for a model and what that draw sends, read from the
// capture backend's draws, calls and state. The fixture starts the engine with two cameras and
// points the hierarchy system's two render hooks at Dosk_SpecialFX, so rendering an animation is
// enough to reach the code under test. Skeletons and meshes are written in memory and loaded under
// the name the animation asks for. The tests steer the choice through shared statics and console
// switches, which the fixture puts back. Tag conversion and strip filtering are tested without the
// fixture.
void Type(const Orvan_WChar* pszLine) { Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr); }

// Packs a vertex's first colour with its first byte highest, so it compares directly with a tag
// written in hex: bytes 00 23 0F 00 give 0x00230F00.
u32 Word(const GX::Vertex& v)
{
    const uint8_t* c = v.aauColor[0];
    // Widened before the shift, because a byte promotes to a signed int, and 0x80 or more shifted
    // by 24 does not fit in one.
    return u32{c[0]} << 24 | u32{c[1]} << 16 | u32{c[2]} << 8 | c[3];
}

class OutlineModels : public AnimationTest
{
protected:
    // Headless and capture are chosen before the platform and graphics start, and the render hooks
    // are set after the outline pass is initialised.
    void SetUp() override
    {
        AnimationTest::SetUp();
        Console::OS::GetHostSettings().bHeadless = true;
        Orvan_Vela_Video::s_bCaptureCommands = true;
        Orvan_Core::PlatformInitialise();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_GX::Initialise();
        Orvan_Render::CurrentStates.Prime();
        Orvan_Camera::SetNumberOfCameras(2);
        // Counting down leaves camera 0 as the current one once both are set to defaults and
        // active.
        for (unsigned int c : {1u, 0u})
        {
            Orvan_Camera::SetCameraIndex(c);
            Orvan_Camera::SetToDefaults();
            Orvan_Camera::s_axCameraStorage[c].m_bActive = true;
        }
        Orvan_GX::Set3DProjection(true, true);
        Dosk_Vela_SpecialFX::InitialiseOutlinePass();
        Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = &Dosk_SpecialFX::RenderHierarchy;
        Orvan_Hierarchy_System::s_pfnSkinRenderFunction = &Dosk_SpecialFX::RenderSkin;
        Dosk_SpecialFX::s_uTranslucentPass = 0;
        Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender = false;
        // Drops what starting up recorded, so a test's first draw is at index 0.
        GX::Capture::Clear();
    }
    void TearDown() override
    {
        Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = nullptr;
        Orvan_Hierarchy_System::s_pfnSkinRenderFunction = nullptr;
        Dosk_SpecialFX::s_uTranslucentPass = 0;
        Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender = false;
        // The console's switches outlive the pass; a test may have set them.
        Type(m_bFadeOutForced ? u"Rendering.ForceFadeOutFlag 1" : u"Rendering.ForceFadeOutFlag 0");
        // Both switches are restored by typing console lines, so this has to happen before the
        // console shuts down.
        Type(m_bTranslucentDisabled ? u"Rendering.DisableTranslucentObjects 1"
                                    : u"Rendering.DisableTranslucentObjects 0");
        Dosk_Vela_SpecialFX::ShutdownOutlinePass();
        // Meshes loaded by MakeRigid are dropped while the graphics layer is still up.
        Orvan_GX_HierarchyRenderer::Reset();
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_GX::Shutdown();
        Orvan_CommandConsole::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
        AnimationTest::TearDown();
    }
    // A two-bone rigid model whose four vertices carry the tag words given,
    // both strips on one material.
    void MakeRigid(const u32 (&auTags)[4])
    {
        // The skeleton and the mesh below share the name "tagged", the mesh by its hash. An
        // animation created with that name brings them together.
        HierarchyWriter::Skin k;
        k.xName = "tagged";
        // Bone 1 hangs on bone 0, and the root names itself as its parent.
        k.xParents = {0, 0};
        k.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}}, {{0, -1, 0}, {0, 0, 0, 1}}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        MeshWriter::RigidMesh m;
        m.uNameHash = Orvan_GetHashID("tagged");
        m.uFlags = 6; // colours (the tag words) and texture coordinates
        for (int i = 0; i < 4; ++i)
        {
            // Sixteen bytes a vertex, with the tag word at offset 8, highest byte first: 0xFF23 is
            // stored as 00 00 FF 23. The texture coordinates after it stay zero.
            const u8 auVertex[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                     static_cast<u8>(auTags[i] >> 24), static_cast<u8>(auTags[i] >> 16),
                                     static_cast<u8>(auTags[i] >> 8), static_cast<u8>(auTags[i]), 0, 0, 0, 0};
            m.xVertices.insert(m.xVertices.end(), std::begin(auVertex), std::end(auVertex));
        }
        // Both strips share one index list, and each strip's end index is where the next begins:
        // the first takes entries 0 to 2, the second 3 to 5, which are vertices 1, 2 and 3.
        m.xIndices = {0, 1, 2, 1, 2, 3};
        m.xStrips.resize(2);
        m.xStrips[0].uEndIndex = 3;
        m.xStrips[1].uEndIndex = 6;
        const std::vector<u8> x = MeshWriter::RigidMeshResource(m);
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
        ASSERT_EQ(Orvan_GX_HierarchyRenderer::AddHierarchy(xBody, static_cast<u32>(x.size()), 2), 1);
    }
    // Renders at the origin without rotation and with the module and frustum tests off, so a
    // missing draw comes from the model's own state and not from culling. The draw is finished
    // before returning, so the caller can read the capture at once.
    static void Draw(Orvan_Animation& rxModel)
    {
        const Orvan_Matrix_3x3 I{1, 0, 0, 0, 1, 0, 0, 0, 1};
        rxModel.Render({0, 0, 0}, I,
                       Orvan_Hierarchy_System::RENDER_NO_MODULE_TEST | Orvan_Hierarchy_System::RENDER_NO_FRUSTUM_TEST);
        GX::DrawDone();
    }

    // Read when the fixture is constructed, before SetUp or a test can type anything, so these
    // hold the values TearDown has to bring back.
    const bool m_bFadeOutForced = Dosk_Vela_SpecialFX::IsFadeOutForced();
    const bool m_bTranslucentDisabled = Dosk_Vela_SpecialFX::AreTranslucentObjectsDisabled();
    CameraRestorer m_xCameras;
};
} // namespace

TEST(OutlineTags, HierarchyTagWordsBecomeTagColours)
{
    // The word's low byte moves up to become the tag id, and the byte above it picks the flags:
    // 0xFF gives 0x0F, while 0x12 and 0x00 give 0x04. So 0xFF23 becomes 0x230F00 and 0x1223
    // becomes 0x230400. In 0xFFFF01 the third byte leaves no trace.
    const struct
    {
        u32 uWord, uColour;
    } axCases[] = {{0xFF23, 0x230F00}, {0x1223, 0x230400}, {0x00FF, 0xFF0400}, {0xFFFF01, 0x010F00}};
    for (const auto& c : axCases)
    {
        Orvan_GX_Hierarchy h;
        u8 auVertex[16] = {};
        // Written highest byte first at the colour offset set below, as in a loaded mesh.
        for (int i = 0; i < 4; ++i)
            auVertex[8 + i] = static_cast<u8>(c.uWord >> (24 - 8 * i));
        h.m_pucVertices = auVertex;
        h.m_uNumVertices = 1;
        h.m_uStride = 16;
        h.m_iColourOffset = 8;
        EXPECT_EQ(Dosk_Vela_SpecialFX::HierarchyVertexTag(h, 0), c.uColour) << std::hex << c.uWord;
        EXPECT_EQ(Dosk_Vela_SpecialFX::HierarchyVertexTag(h, 1), 0x000F00u) << "outside the mesh: no tag";
        // The vertices are a local array the hierarchy does not own, so it lets go of them before
        // it is destroyed.
        h.m_pucVertices = nullptr;
    }
}

TEST_F(OutlineModels, EachModelGetsItsDrawByAlphaPassAndFading)
{
    Orvan_Animation xModel(0u);
    typedef Dosk_SpecialFX S;
    // The cases follow one rule. Alpha 1 is tagged in either pass, and anything less is drawn in
    // pass 0. In pass 1 a model counts as fading when its flag or the force switch is set, and it
    // is drawn when that agrees with being inside the outline pass: fading models inside, the
    // others after it. This way each translucent model gets its second draw once.
    const struct
    {
        const char* szCase;
        float fAlpha;
        u32 uPass;
        bool bEarly, bFading, bForce;
        S::ModelDraw eDraw;
    } axCases[] = {
        {"opaque", 1.0f, 0, false, false, true, S::MODEL_TAGGED},
        {"opaque, late", 1.0f, 1, false, false, true, S::MODEL_TAGGED},
        {"0.999 is translucent", 0.999f, 0, false, false, true, S::MODEL_TRANSLUCENT_PASS_0},
        {"late, forced fading, inside the pass", 0.5f, 1, true, false, true, S::MODEL_TRANSLUCENT_PASS_1},
        {"late, forced fading, after the pass", 0.5f, 1, false, false, true, S::MODEL_NOT_DRAWN},
        {"late, not fading, inside the pass", 0.5f, 1, true, false, false, S::MODEL_NOT_DRAWN},
        {"late, not fading, after the pass", 0.5f, 1, false, false, false, S::MODEL_TRANSLUCENT_PASS_1},
        {"late, fading, inside the pass", 0.5f, 1, true, true, false, S::MODEL_TRANSLUCENT_PASS_1},
    };
    for (const auto& c : axCases)
    {
        xModel.m_fAlpha = c.fAlpha;
        S::SetAnimationProjectFlag(&xModel, S::FLAG_FADING, c.bFading);
        S::s_uTranslucentPass = c.uPass;
        Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender = c.bEarly;
        Type(c.bForce ? u"Rendering.ForceFadeOutFlag 1" : u"Rendering.ForceFadeOutFlag 0");
        EXPECT_EQ(S::ChooseModelDraw(&xModel), c.eDraw) << c.szCase;
    }
    // The model still has alpha 0.5 from the last case. The switch suppresses it even in pass 0,
    // while an opaque model keeps its tagged draw.
    Type(u"Rendering.DisableTranslucentObjects 1");
    S::s_uTranslucentPass = 0;
    EXPECT_EQ(S::ChooseModelDraw(&xModel), S::MODEL_NOT_DRAWN);
    xModel.m_fAlpha = 1.0f;
    EXPECT_EQ(S::ChooseModelDraw(&xModel), S::MODEL_TAGGED);
}

TEST_F(OutlineModels, ATaggedHierarchySendsItsTagsForEachCameraHighestFirst)
{
    MakeRigid({0xFF23, 0x1223, 0x05, 0xFF05});
    Orvan_Animation xModel("tagged");
    xModel.m_uProjectData = 0x0B | Dosk_SpecialFX::FLAG_GLOW;
    // Cleared first, so that finding it set afterwards proves the glowing model raised it.
    Dosk_Vela_SpecialFX::g_bRequireGlowPass = false;
    // Both cameras start from the same defaults. Moving one gives them different view matrices,
    // without which their draws could not be told apart.
    Orvan_Camera::s_axCameraStorage[1].m_xPosition = Orvan_Vector_3(0, 0, 7);
    Draw(xModel);
    const auto& d = GX::Capture::Draws();
    ASSERT_EQ(d.size(), 4u) << "two strips, two cameras";
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(d[i].uFormat, 6);
        EXPECT_EQ(d[i].ePrimitive, GX::PRIM_TRIANGLESTRIP);
    }
    // Camera 1 first: its view matrix is the one loaded for the first draws.
    EXPECT_NE(d[0].xState.aafPosMtx[0][2][3], d[2].xState.aafPosMtx[0][2][3]);
    ASSERT_EQ(d[0].axVertices.size(), 3u);
    EXPECT_EQ(Word(d[0].axVertices[0]), 0x00230F00u);
    EXPECT_EQ(Word(d[0].axVertices[1]), 0x00230400u);
    // The last entry of the second strip is vertex 3, whose word 0xFF05 gives id 5 and flags 0x0F.
    EXPECT_EQ(Word(d[1].axVertices[2]), 0x00050F00u) << "the second strip goes on in the shared list";
    // The glow descriptor: three stages, line id 11's low bits (3) in K1
    // blue bits 4 to 6.
    EXPECT_EQ(d[0].xState.uNumTevStages, 3);
    // 11 & 7 is 3, and 3 << 4 is 0x30.
    EXPECT_EQ(d[0].xState.axKColors[1].b, 0x30);
    EXPECT_TRUE(Dosk_Vela_SpecialFX::g_bRequireGlowPass);
    EXPECT_FALSE(Dosk_Vela_SpecialFX::s_bRenderWithGlow) << "cleared after the model";
    // One material for both strips: the descriptor goes once per camera.
    int iStageCounts = 0;
    for (const std::string& x : GX::Capture::Calls())
        iStageCounts += x == "SetNumTevStages";
    EXPECT_EQ(iStageCounts, 2);

    // Without the glow: two stages, the flag nibble kept.
    GX::Capture::Clear();
    xModel.m_uProjectData = 0x0B;
    Draw(xModel);
    ASSERT_FALSE(GX::Capture::Draws().empty());
    EXPECT_EQ(GX::Capture::Draws()[0].xState.uNumTevStages, 2);
}

TEST_F(OutlineModels, TranslucentHierarchiesLayTheirTagThenTheirColours)
{
    MakeRigid({1, 2, 3, 4});
    Orvan_Animation xModel("tagged");
    xModel.m_uProjectData = 0x05;
    xModel.m_fAlpha = 0.5f;
    // With one camera, the four draws below can only be the two strips laid twice.
    Orvan_Camera::SetNumberOfCameras(1);
    Draw(xModel);
    const auto& d = GX::Capture::Draws();
    ASSERT_EQ(d.size(), 4u) << "two strips, twice";
    // First the frame kept in red only where the texture is seen, then the
    // tag added.
    EXPECT_EQ(d[0].xState.eBlendSrc, GX::BL_ZERO);
    // Zero times the source plus the frame times the source colour multiplies the frame: 200 under
    // a source of 255 stays 200, under 0 it becomes 0. One and one, in the later draws, adds on
    // top of what is left.
    EXPECT_EQ(d[0].xState.eBlendDst, GX::BL_SRCCLR);
    EXPECT_EQ(d[2].xState.eBlendSrc, GX::BL_ONE);
    EXPECT_EQ(d[2].xState.eBlendDst, GX::BL_ONE);
    EXPECT_EQ(d[2].xState.axKColors[1].b, 0x50);
    EXPECT_TRUE(d[0].xState.bZUpdate);

    // The second pass, inside the outline pass (translucent models count as
    // fading by default): the model's alpha in K3.
    GX::Capture::Clear();
    Dosk_SpecialFX::s_uTranslucentPass = 1;
    // Needed along with the pass number: a model counted as fading is skipped in pass 1 outside
    // the outline pass.
    Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender = true;
    Draw(xModel);
    ASSERT_EQ(GX::Capture::Draws().size(), 2u);
    const GX::State& s = GX::Capture::Draws()[0].xState;
    EXPECT_EQ(s.eBlendSrc, GX::BL_SRCALPHA);
    // Half of 255 is 127.5, cut to 127.
    EXPECT_EQ(s.axKColors[3].a, 127);
    EXPECT_FALSE(s.bZUpdate);

    // Alpha 0: the first pass writes no depth, the second draws nothing.
    xModel.m_fAlpha = 0.0f;
    GX::Capture::Clear();
    Draw(xModel);
    EXPECT_TRUE(GX::Capture::Draws().empty());
    // The first pass still draws at alpha 0 but leaves the depth buffer alone, so an unseen model
    // hides nothing drawn after it.
    Dosk_SpecialFX::s_uTranslucentPass = 0;
    Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender = false;
    Draw(xModel);
    ASSERT_FALSE(GX::Capture::Draws().empty());
    EXPECT_FALSE(GX::Capture::Draws()[0].xState.bZUpdate);
}

TEST(FilteredWorld, MarkedStripsAreDrawnAgain)
{
    Orvan_GX_Env_Tristrip xStrip;
    // No material, so the strip's own flags alone decide the answer.
    xStrip.m_iMaterial = -1;
    EXPECT_FALSE(Dosk_Vela_SpecialFX::IsFilteredStrip(xStrip)) << "nothing marked";
    xStrip.m_uFlags = 1;
    EXPECT_TRUE(Dosk_Vela_SpecialFX::IsFilteredStrip(xStrip)) << "darkened";
}

TEST_F(OutlineModels, ATaggedSkinCallsItsListForEachCameraWithTheTagDescriptor)
{
    HierarchyWriter::Skin k;
    k.xName = "smooth";
    k.uSmoothRecords = 1;
    k.xParents = {0};
    k.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}}};
    ASSERT_EQ(AddSkinChunk(k), 1);
    MeshWriter::SmoothSkin s;
    s.uNameHash = Orvan_GetHashID("smooth");
    for (int i = 0; i < 3; ++i)
    {
        MeshWriter::SkinVertex v;
        v.aiPosition[0] = static_cast<i16>(i * 1024);
        // Every vertex hangs on bone 0, the skeleton's only bone, with the full byte weight.
        v.xWeights = {{0, 255}};
        s.xVertices.push_back(v);
    }
    s.xIndices = {0, 1, 2};
    const std::vector<u8> x = MeshWriter::SmoothSkinResource(s);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data()), static_cast<u32>(x.size()));
    ASSERT_EQ(Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(xBody, static_cast<u32>(x.size()), s.uVersion, 0), 1);
    Orvan_Animation xModel("smooth");
    xModel.m_uProjectData = 0x0F;
    Draw(xModel);
    const auto& d = GX::Capture::Draws();
    // The mesh is one display list called again for each camera. The state checked below is
    // therefore what was in force at the call.
    ASSERT_EQ(d.size(), 2u) << "one list call per camera";
    for (const auto& x : d)
    {
        EXPECT_TRUE(x.bFromList);
        EXPECT_EQ(x.xState.uNumTevStages, 2);
        EXPECT_EQ(x.xState.axKColors[1].b, 0x70) << "line id 15: low bits 7";
        EXPECT_EQ(x.xState.eBlendType, GX::BM_NONE);
    }
    // TearDown resets the hierarchy renderer but not this one, so the test drops its skin itself.
    Orvan_GX_SmoothSkinRenderer::Reset();
}
