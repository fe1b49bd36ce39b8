// The console half of the outline pass's world: world geometry drawn as tags.
#include "game/render/Dosk_SpecialFX.h"

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TextureAnimationController.h"

#include <algorithm>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

// Index of the gradient in the texture table, or -1 while there is none. Platform_Initialise fills
// it in and Platform_Shutdown sets it back.
int g_iGradientGBTexture = -1;

namespace
{
constexpr GX::Attr VA_TEX1 = static_cast<GX::Attr>(GX::VA_TEX0 + 1);
constexpr u8 GRADIENT_MAP = 3;
// Half a texel short of the next: the gradient's texel centres.
constexpr float GRADIENT_OFFSET = 0.99609375f;
} // namespace

// Sets the vertex layout and colour channels once, since the modules share them, then has
// ForEachVisibleModule call RenderTaggedModule for the modules each camera sees.
void Dosk_SpecialFX::Platform_RenderEnvironment(const Orvan_Module_Handler*)
{
    typedef Orvan_GX_Environment Env;
    Env::RenderSetup();
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_INDEX16);
    // The strips' index stream is parsed by this layout, so a normal index may be declared only
    // when the world was exported with normals. SetupVtxFormat tests the same flag.
    if (Env::s_uExportFlags & Env::EXPORT_NORMALS)
        GX::SetVtxDesc(GX::VA_NRM, GX::ATTR_INDEX8);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_INDEX16);
    GX::SetVtxDesc(VA_TEX1, GX::ATTR_INDEX16);
    GX::SetChanCtrl(GX::CH_COLOR0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    GX::SetChanCtrl(GX::CH_ALPHA0, false, GX::SRC_REG, GX::SRC_REG, 0, GX::DF_NONE, GX::AF_NONE);
    ForEachVisibleModule(&RenderTaggedModule);
}

// Runs the callback once for each active camera that sees a module, so a module seen by two
// cameras is drawn twice. The last active camera stays the current one on return.
void Dosk_SpecialFX::ForEachVisibleModule(void (*pfnModule)(unsigned int))
{
    typedef Orvan_GX_Environment Env;
    const Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    const u8* pucVisible = rxHandler.GetVisibleFlags();
    // A negative module count becomes 0 before the unsigned cast; -1 would otherwise turn into
    // 4294967295 and leave the mesh count as the sole limit.
    const u32 uModules = std::min(static_cast<u32>(std::max(rxHandler.GetModuleCount(), 0)), Env::s_uNumberOfMeshes);
    const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
    for (int i = 0; i < iCameras; ++i)
    {
        if (!Orvan_Camera::IsCameraActive(static_cast<unsigned int>(i)))
            continue;
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
        Orvan_Render::Platform_ApplyCameraSettings();
        for (u32 m = 0; pucVisible && m < uModules; ++m)
        {
            // One bit per camera: a flag byte of 5 draws the module under cameras 0 and 2.
            if (pucVisible[m] & (1u << i))
                pfnModule(m);
        }
    }
}

// Loads a mesh's lighting and then its vertex arrays, so that its strips can be drawn. An index
// past the loaded meshes gives null and touches no state; the returned mesh still belongs to the
// environment's storage.
const Orvan_GX_Env_Mesh* Dosk_SpecialFX::PrepareModuleMesh(unsigned int uModule)
{
    typedef Orvan_GX_Environment Env;
    if (uModule >= Env::s_uNumberOfMeshes)
        return nullptr;
    const Orvan_GX_Env_Mesh& rxMesh = Env::s_pxMeshStorage[uModule];
    rxMesh.SetupLighting();
    rxMesh.SetupArrays(uModule);
    return &rxMesh;
}

// Writes a tag instead of a lit colour: the red of the strip's texture plus the gradient texel
// picked by the vertex's green and blue bytes. Arrays are loaded once per module, stages once per
// strip.
void Dosk_SpecialFX::RenderTaggedModule(unsigned int uModule)
{
    typedef Orvan_GX_Environment Env;
    const Orvan_GX_Env_Mesh* pxMesh = PrepareModuleMesh(uModule);
    if (!pxMesh)
        return;
    const Orvan_GX_Env_Mesh& rxMesh = *pxMesh;
    // The mesh's lighting put the photons' attenuation map on the gradient's
    // map; tags use no photon stages.
    Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(GRADIENT_MAP, g_iGradientGBTexture);
    // Texture coordinate 1 reads the vertex colour's green and blue, as
    // bytes whatever the colours' format.
    const u32 V = rxMesh.m_uVertexCount;
    const u32 uStride = Env::s_uGreenBlueStride;
    // The last vertex needs just its two bytes, not a full stride: 100 vertices at a stride of 4
    // give 99 * 4 + 2 = 398. The test for zero keeps V - 1 from wrapping.
    GX::SetArray(VA_TEX1, rxMesh.m_pucGreenBlue, V > 0 ? (V - 1) * uStride + 2 : 0, uStride);
    // Adds 255/256 to both bytes. With the manual scale of 1 set below, coordinates count texels,
    // so a green byte of 37 becomes 37.996 and still falls in texel 37.
    const float afOffset[2][4] = {{1.0f, 0.0f, 0.0f, GRADIENT_OFFSET}, {0.0f, 1.0f, 0.0f, GRADIENT_OFFSET}};
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    for (u32 s = 0; s < rxMesh.m_uStripCount; ++s)
    {
        const Orvan_GX_Env_Tristrip& rxStrip = rxMesh.m_pxStrips[s];
        const unsigned int uFlags = Orvan_Material_System::GetMaterialFlags(rxStrip.m_iMaterial);
        // Such a strip writes no tag here and leaves the pixels as they were.
        if (uFlags & Orvan_Material::FLAG_NOT_OUTLINED)
            continue;
        Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(
            0, Orvan_Material_System::GetTextureID(rxStrip.m_iMaterial, 0));
        const bool bAlphaTexture = Orvan_GX::IsAlphaTextureLoaded();
        Orvan_TextureAnimationOutput xOutput{};
        const bool bAnimated =
            Orvan_Material_System::GetTextureAnimationState(rxStrip.m_iMaterial, nullptr, &xOutput);
        // The general set-up goes first because the tag stages below replace parts of it.
        // Coordinate 0's generator is not set in this loop and stays as it stands after this call.
        Orvan_GX::InitialiseTevStages(uFlags, 0, 0, bAnimated ? &xOutput : nullptr);

        GX::SetNumTexGens(2);
        GX::LoadTexMtxImm(afOffset, GX::TEXMTX1, GX::MTX_2x4);
        GX::SetTexCoordGen(1, GX::TG_MTX2x4, static_cast<GX::TexGenSrc>(GX::TG_TEX0 + 1), GX::TEXMTX1);
        GX::SetTexCoordScaleManually(1, true, 1, 1);
        GX::SetTexCoordBias(1, false, false);
        GX::SetTevSwapMode(0, 0, 0);
        GX::SetTevSwapMode(1, 0, 0);
        GX::SetTevKColor(0, GX::Color{255, 0, 0, 0});
        GX::SetTevKColorSel(0, GX::KCSEL_K0);
        // Stage 0: the texture's red only; alpha 1.0.
        GX::SetTevOrder(0, 0, 0, GX::CH_COLOR_NULL);
        GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_KONST, GX::CC_ZERO);
        GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
        GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO);
        // Zero plus the half bias, doubled, makes 1.0 without using a konstant: (0 + 0.5) * 2.
        GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ADDHALF, GX::CS_SCALE_2, true, GX::TEVPREV);
        // Stage 1: plus the gradient's texel; alpha passes.
        GX::SetTevOrder(1, 1, GRADIENT_MAP, GX::CH_COLOR_NULL);
        GX::SetTevColorIn(1, GX::CC_TEXC, GX::CC_ZERO, GX::CC_ZERO, GX::CC_CPREV);
        GX::SetTevColorOp(1, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
        GX::SetTevAlphaIn(1, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_APREV);
        GX::SetTevAlphaOp(1, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
        u8 uStages = 2;
        // An opaque strip drawn later still passes this test, since its alpha is 1.0, far above 10
        // out of 255.
        if (uFlags & Orvan_Material::FLAG_TRANSPARENT)
        {
            // Left on for the strips after this one.
            rxStates.RequestAlphaTest(true, 10);
            if (bAlphaTexture)
            {
                // Stage 2: alpha times the alpha texture.
                GX::SetTevOrder(2, 0, 1, GX::CH_COLOR_NULL);
                GX::SetTevSwapMode(2, 0, 1);
                GX::SetTevColorIn(2, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_CPREV);
                GX::SetTevColorOp(2, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
                GX::SetTevAlphaIn(2, GX::CA_ZERO, GX::CA_APREV, GX::CA_TEXA, GX::CA_ZERO);
                GX::SetTevAlphaOp(2, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
                uStages = 3;
            }
        }
        GX::SetNumTevStages(uStages);
        rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
        // Tags are identifiers, so they must reach the frame unmixed: a blend of two tags would
        // read as a third surface.
        GX::SetBlendMode(GX::BM_NONE, GX::BL_ONE, GX::BL_ZERO, GX::LO_NOOP);
        rxStrip.Render(true);
        // Gives coordinate 1 back its automatic scale; otherwise later drawing would address its
        // textures in texels instead of 0 to 1.
        GX::SetTexCoordScaleManually(1, false, 1, 1);
        GX::SetTexCoordBias(1, true, true);
    }
}

// The strip callback that Platform_Initialise installs. It sends the geometry under whatever state
// is already loaded, and a null strip draws nothing.
void Dosk_SpecialFX::RenderTaggedStrip(const Orvan_GX_Env_Tristrip* pxStrip)
{
    if (pxStrip)
        Orvan_GX_Environment::DrawStripImmediately(*pxStrip);
}
