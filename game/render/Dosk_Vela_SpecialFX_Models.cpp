// The console half of the outline pass's models: smooth skins and rigid
// hierarchies drawn as tags, or translucent in two passes (the tag laid over
// what is underneath before the pass, the true colours through the palette
// after it), the per-model choice between them, and the filtered and
// darkened world strips drawn over the coloured frame.
#include "game/render/Dosk_Vela_SpecialFX.h"

#include "console/gx/Console_GX.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TextureAnimationController.h"
#include "game/render/Dosk_SpecialFX.h"
#include "game/render/Dosk_TevDescriptor.h"

#include <algorithm>

// Draws models and chosen world strips around a frame whose red holds a palette index and whose
// green and blue hold a tag. RenderHierarchy and RenderSkin hand a model to DrawModel, which has
// BeginModel store the line id and glow flag, asks ChooseModelDraw how to draw it and calls the
// tagged or translucent routine. Those routines bind the texture before they dispatch a shared TEV
// descriptor, because the stages used depend on whether an alpha texture is loaded. Initialize
// must have built the descriptors first. A translucent model takes two calls, pass 0 for its tag
// and pass 1 for its colours.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

// Written by BeginModel and folded into the tag's blue by SetLineKonst. Unlike the glow flag it
// keeps its value after the model is drawn.
u32 Dosk_Vela_SpecialFX::s_uCurrentDynamicID = 0;
// Picks the glow descriptors in SetupEntityTevStages. DrawModel clears it after each model, so a
// tagged draw that does not go through BeginModel is not taken for a glow source.
bool Dosk_Vela_SpecialFX::s_bRenderWithGlow = false;

namespace
{
constexpr u8 NO_COORD = GX::kTexCoordNull;
constexpr u32 NO_MAP = GX::kTexMapNull;
constexpr int ALPHA_REFERENCE = 10;
// A hierarchy strip with this project flag is left out of the first
// translucent pass.
constexpr u32 PROJECT_FLAG_NO_FIRST_PASS = 0x800;
// World materials with this project flag are drawn again filtered.
constexpr u32 PROJECT_FLAG_FILTERED = 0x100;
// Translucent hierarchies with this render flag write no depth.
constexpr u32 RENDER_FLAG_NO_DEPTH_WRITE = 0x10000;
// A world strip drawn darkened by the filtered pass.
constexpr u32 STRIP_FLAG_DARKENED = 0x1;

// Shared and changed while drawing: konstants, stage counts and texture generators are rewritten
// just before a dispatch. A value set for one model stays until the next write, so each user must
// set what it depends on.
TevDescriptor s_TevDesc_RenderStrip, s_TevDesc_RenderStrip_AlphaTex, s_TevDesc_RenderStrip_Glow,
    s_TevDesc_RenderStrip_GlowAlphaTex, s_TevDesc_RenderStrip_Translucent1a, s_TevDesc_RenderStrip_Translucent1b,
    s_TevDesc_RenderStrip_Translucent1b_AlphaTex, s_TevDesc_RenderStrip_Translucent2, s_TevDesc_RenderFilteredStrip,
    s_TevDesc_RenderDarkenedStrip;

// A TEV stage yields d + (1 - c) * a + c * b. Most stages below leave a at zero, which makes them
// d + b * c: a konstant in c then works as a channel mask, and d carries the colour built so far.
TevColourStage Colour(GX::TevColorArg a, GX::TevColorArg b, GX::TevColorArg c, GX::TevColorArg d,
                      u8 eKSel = GX::KCSEL_K0)
{
    return TevColourStage(a, b, c, d, GX::TEVPREV, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, 1, eKSel);
}

// The same sum as Colour, for alpha. With a and d zero it is the product b * c, which is how two
// alphas are multiplied below.
TevAlphaStage Alpha(GX::TevAlphaArg a, GX::TevAlphaArg b, GX::TevAlphaArg c, GX::TevAlphaArg d,
                    u8 eKSel = GX::KASEL_K0_A)
{
    return TevAlphaStage(a, b, c, d, GX::TEVPREV, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, 1, eKSel);
}

// 1.0: every input zero, plus a half, times two.
TevAlphaStage AlphaOne()
{
    return TevAlphaStage(GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::TEVPREV, GX::TEV_ADD, GX::TB_ADDHALF,
                         GX::CS_SCALE_2, 1, GX::KASEL_K0_A);
}

const TevColourStage PASS_COLOUR;
const TevAlphaStage PASS_ALPHA;

TevStage Stage(const TevColourStage& c, const TevAlphaStage& a, u8 uCoord, u32 uMap, GX::ChannelId eChannel,
               u8 uTexSwap = 0)
{
    return TevStage(c, a, uCoord, uMap, eChannel, 0, uTexSwap);
}

// One generator passes the texture coordinates through unchanged; SetAnimationTexgen or
// Texgen(0).SetMtx redirects it for animated materials. uColours is 0 for the descriptors whose
// colour comes from textures and konstants alone.
void Start(TevDescriptor& d, u32 uColours)
{
    d.SetNumColours(uColours);
    d.SetPresentSwaps(0);
    d.AddTexgen(TexGen(GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY));
}

// Each descriptor is reset or copied whole before it is filled, so stages do not pile up if this
// runs again. The AlphaTex variants made by copying must come after their source is complete, and
// they do not follow later changes to it.
void BuildModelDescriptors()
{
    const GX::ChannelId RAS = GX::CH_COLOR0A0, NONE = GX::CH_COLOR_NULL;
    // Colour index (texture red plus vertex red), the vertex tag, and the
    // line id over the vertex's flags.
    TevDescriptor& s = s_TevDesc_RenderStrip;
    s = TevDescriptor();
    Start(s, 1);
    s.Konst(0) = {255, 0, 0, 0};
    // SetLineKonst replaces this blue with the model's line id before the descriptor is
    // dispatched.
    s.Konst(1) = {0, 0, 255, 0};
    // K0 masks the texture to red, so the result is texture red plus vertex red, with green and
    // blue straight from the vertex. Texture red 40 and vertex tag (0, 9, 0x04) give (40, 9,
    // 0x04).
    s.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_TEXC, GX::CC_KONST, GX::CC_RASC), AlphaOne(), 0, 0, RAS));
    // Adds the line konstant to blue and nothing else. With line id 5 the example above becomes
    // (40, 9, 0x54).
    s.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_ONE, GX::CC_KONST, GX::CC_CPREV, GX::KCSEL_K1), PASS_ALPHA, NO_COORD,
                     NO_MAP, NONE, 1));

    TevDescriptor& sa = s_TevDesc_RenderStrip_AlphaTex;
    sa = s_TevDesc_RenderStrip;
    // The colour sum is the same as in the stage it replaces. Alpha becomes the sample from map 1
    // times the 1.0 of stage 0, so the alpha test can cut holes that the index texture in map 0
    // cannot describe.
    sa.Stage(1) = Stage(Colour(GX::CC_ZERO, GX::CC_ONE, GX::CC_KONST, GX::CC_CPREV, GX::KCSEL_K1),
                        Alpha(GX::CA_ZERO, GX::CA_TEXA, GX::CA_APREV, GX::CA_ZERO), 0, 1, NONE, 1);

    // A glow source: the flag nibble stays 0.
    TevDescriptor& g = s_TevDesc_RenderStrip_Glow;
    g = TevDescriptor();
    Start(g, 1);
    g.Konst(0) = {255, 0, 0, 0};
    g.Konst(1) = {0, 0, 255, 0};
    g.Konst(2) = {0, 255, 0, 0};
    // Vertex colour is not read yet: adding it here would bring in the vertex's blue flags as
    // well.
    g.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_TEXC, GX::CC_KONST, GX::CC_ZERO), AlphaOne(), 0, 0, NONE));
    g.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_ONE, GX::CC_KONST, GX::CC_CPREV, GX::KCSEL_K1), PASS_ALPHA, NO_COORD,
                     NO_MAP, NONE));
    // K2 lets only the vertex's green through, so the 0x04 or 0x0F in its blue is dropped. Vertex
    // tag (0, 9, 0x04) with line id 5 ends as green 9 and blue 0x50, against 0x54 for an outlined
    // surface.
    g.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_RASC, GX::CC_KONST, GX::CC_CPREV, GX::KCSEL_K2), PASS_ALPHA, NO_COORD,
                     NO_MAP, RAS));

    // As the console builds it: green saturates through K2 and blue stays 0.
    TevDescriptor& ga = s_TevDesc_RenderStrip_GlowAlphaTex;
    ga = TevDescriptor();
    Start(ga, 1);
    ga.Konst(0) = {255, 0, 0, 0};
    ga.Konst(1) = {0, 0, 255, 0};
    ga.Konst(2) = {0, 255, 0, 0};
    ga.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_TEXC, GX::CC_KONST, GX::CC_ZERO),
                      Alpha(GX::CA_TEXA, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO), 0, 0, NONE));
    ga.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_ONE, GX::CC_KONST, GX::CC_CPREV, GX::KCSEL_K2),
                      Alpha(GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA), 0, 1, NONE));
    ga.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_RASC, GX::CC_KONST, GX::CC_CPREV), PASS_ALPHA, NO_COORD, NO_MAP, RAS,
                      1));

    // First translucent pass, a: red kept where the texture is seen.
    TevDescriptor& t1a = s_TevDesc_RenderStrip_Translucent1a;
    t1a = TevDescriptor();
    Start(t1a, 0);
    t1a.Konst(0) = {255, 0, 0, 255};
    // The colour is constant red and is meant as a multiplier: FirstPassA blends by source colour,
    // so red is kept and green and blue go to zero. The texture supplies only alpha, for the alpha
    // test.
    t1a.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_KONST),
                       Alpha(GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA), 0, 0, NONE));
    t1a.AddStage(Stage(PASS_COLOUR, Alpha(GX::CA_ZERO, GX::CA_TEXA, GX::CA_APREV, GX::CA_ZERO), 0, 1, NONE, 1));

    // b: the model's tag added there.
    TevDescriptor& t1b = s_TevDesc_RenderStrip_Translucent1b;
    t1b = TevDescriptor();
    Start(t1b, 1);
    // Masks the vertex colour to green and blue, the tag half of the pixel, so that adding it
    // cannot disturb the palette index in red.
    t1b.Konst(0) = {0, 255, 255, 0};
    t1b.Konst(1) = {0, 0, 0, 0};
    // Starts from the line konstant in place of a texture colour, since the texture matters here
    // only for its alpha.
    t1b.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_KONST, GX::KCSEL_K1),
                       Alpha(GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA), 0, 0, NONE));
    t1b.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_RASC, GX::CC_KONST, GX::CC_CPREV), PASS_ALPHA, NO_COORD, NO_MAP,
                       RAS));

    TevDescriptor& t1ba = s_TevDesc_RenderStrip_Translucent1b_AlphaTex;
    t1ba = s_TevDesc_RenderStrip_Translucent1b;
    // Multiplies in the alpha of map 1, as the second stage of Translucent1a does. Both draws must
    // reject the same pixels, or a tag would be added where the old one had not been cleared.
    t1ba.Stage(1) = Stage(Colour(GX::CC_ZERO, GX::CC_RASC, GX::CC_KONST, GX::CC_CPREV),
                          Alpha(GX::CA_ZERO, GX::CA_TEXA, GX::CA_APREV, GX::CA_ZERO), 0, 1, RAS, 1);

    // Second pass: true colours times the model's alpha. Konstant 1 is
    // added but not loaded: it holds what the last tagged draw left.
    TevDescriptor& t2 = s_TevDesc_RenderStrip_Translucent2;
    t2 = TevDescriptor();
    Start(t2, 0);
    // White leaves the palette colour unchanged. The alpha is filled in by SecondPass from the
    // model's own alpha.
    t2.Konst(3) = {255, 255, 255, 0};
    // Texture alpha times model alpha, which the blend then uses as the source weight.
    t2.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_TEXC, GX::CC_KONST, GX::CC_ZERO, GX::KCSEL_K3),
                      Alpha(GX::CA_ZERO, GX::CA_TEXA, GX::CA_KONST, GX::CA_ZERO, GX::KASEL_K3_A), 0, 0, NONE));
    t2.AddStage(Stage(Colour(GX::CC_ZERO, GX::CC_ONE, GX::CC_KONST, GX::CC_CPREV, GX::KCSEL_K1),
                      Alpha(GX::CA_ZERO, GX::CA_APREV, GX::CA_TEXA, GX::CA_ZERO), 0, 1, NONE, 1));

    // The filtered world strips: the texture through the palette; darkened
    // ones by three quarters (1 - the darkening colour's alpha).
    TevColourStage xPassUnclamped;
    for (TevDescriptor* p : {&s_TevDesc_RenderFilteredStrip, &s_TevDesc_RenderDarkenedStrip})
    {
        *p = TevDescriptor();
        Start(*p, 0);
        const bool bDark = p == &s_TevDesc_RenderDarkenedStrip;
        // Only the darkened variant reads this konstant: a texture channel of 200 comes out as
        // 150.
        if (bDark)
            p->SetKonst(0, 0.75f, 0.75f, 0.75f, 1.0f);
        p->AddStage(Stage(bDark ? Colour(GX::CC_ZERO, GX::CC_KONST, GX::CC_TEXC, GX::CC_ZERO)
                                : Colour(GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_TEXC),
                          AlphaOne(), 0, 0, RAS));
        // Takes its alpha from map 1 for the alpha test. RenderFilteredModule leaves this stage
        // out when the material is opaque or no alpha texture is loaded.
        p->AddStage(Stage(xPassUnclamped, Alpha(GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA), 0, 1, RAS, 1));
    }
}

// The line id's low three bits in blue bits 4 to 6.
void SetLineKonst(TevDescriptor& d)
{
    GX::Color& k = d.Konst(1);
    // The mask keeps bit 7 and the low nibble clear, so adding the vertex flags (0x04 or 0x0F)
    // never carries into the id: the largest sum is 0x7F. Line id 5 gives 0x50, and 13 gives 0x50
    // too, since 13 * 16 is 0xD0 and the mask drops the top bit. Ids that differ by a multiple of
    // 8 therefore look the same.
    k.b = static_cast<u8>((Dosk_Vela_SpecialFX::s_uCurrentDynamicID * 16) & 0x70);
}

// The second stage samples map 1, so it is dropped when no alpha texture is loaded. Ask only after
// the material's texture has been set, as the answer belongs to the texture now bound.
u8 StagesByAlphaTexture() { return Orvan_GX::IsAlphaTextureLoaded() ? 2 : 1; }

int TextureOf(int iMaterial, int iOverride)
{
    return iOverride == -1 ? Orvan_Material_System::GetTextureID(iMaterial, 0) : iOverride;
}

// Generator 0 through the material's texture animation, if it has one.
void SetAnimationTexgen(int iMaterial)
{
    Orvan_TextureAnimationOutput xOutput{};
    if (Orvan_Material_System::GetTextureAnimationState(iMaterial, nullptr, &xOutput))
    {
        // The last column is a plain offset, as the generator's input is (s, t, 1, 1): s becomes s
        // + m_fU and t becomes t + m_fV.
        const float m[2][4] = {{1.0f, 0.0f, 0.0f, xOutput.m_fU}, {0.0f, 1.0f, 0.0f, xOutput.m_fV}};
        GX::LoadTexMtxImm(m, GX::TEXMTX0, GX::MTX_2x4);
        GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::TEXMTX0);
    }
    else
    {
        // Needed even though identity is the usual state, because the strip before may have left
        // the generator reading TEXMTX0.
        GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    }
}

// With lighting off a channel outputs its material colour, here the vertex colour itself. The tags
// are exact numbers, so any lighting would scale them into other ids.
void UnlitChannels()
{
    GX::SetChanCtrl(GX::CH_COLOR0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    GX::SetChanCtrl(GX::CH_ALPHA0, false, GX::SRC_REG, GX::SRC_REG, 0, GX::DF_NONE, GX::AF_NONE);
}

// Calls fn for each camera of the mask that is active, highest index
// first, the camera made current with its settings applied.
template <class F> void ForCameras(unsigned int uCameraMask, F&& fn)
{
    // Limited to MAX_CAMERAS as well as to the number in use; with no cameras c starts at -1 and
    // nothing is drawn. With three active cameras and mask 5, camera 2 is drawn, then camera 0.
    for (int c = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS)) - 1; c >= 0;
         --c)
    {
        if (!(uCameraMask & (1u << c)) || !Orvan_Camera::IsCameraActive(static_cast<unsigned int>(c)))
            continue;
        // The camera index is not put back afterwards, so the last camera drawn is still current
        // when the caller returns.
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(c));
        Orvan_Render::Platform_ApplyCameraSettings();
        fn();
    }
}

// Looks the mesh up by the name hash of the skin Orvan_Hierarchy_System is drawing. Null means
// there is no such skin, no mesh for it, or a mesh that does not fit its bone count, and callers
// then draw nothing.
const Orvan_GX_SmoothSkin* CurrentSkinMesh()
{
    const Orvan_Hierarchy_Skin* p = Orvan_Hierarchy_System::s_pxSkin;
    if (!p)
        return nullptr;
    const Orvan_GX_SmoothSkin* m = Orvan_GX_SmoothSkinRenderer::GetSkin(p->GetNameHash());
    return m && m->FitsSkin(p->m_uNumBones) ? m : nullptr;
}

// The rigid counterpart of CurrentSkinMesh. DrawHierarchyStrips uses the strip number as a bone
// number, so a mesh with more strips than the skin has bones is refused here.
const Orvan_GX_Hierarchy* CurrentHierarchyMesh()
{
    const Orvan_Hierarchy_Skin* p = Orvan_Hierarchy_System::s_pxSkin;
    if (!p)
        return nullptr;
    const Orvan_GX_Hierarchy* m = Orvan_GX_HierarchyRenderer::GetHierarchy(p->GetNameHash());
    // Strip i is drawn with bone i.
    return m && m->m_uNumStrips <= p->GetNumberOfBones() ? m : nullptr;
}

// The skin's positions skinned into the ring and its arrays pointed at.
void PrepareSkin(const Orvan_GX_SmoothSkin& rxMesh, unsigned int uCameraMask)
{
    // The skinning is done once per call, before the camera loop, and the positions serve all
    // cameras of the mask. Bone offsets come first and the arrays are set last, once the positions
    // exist.
    UnlitChannels();
    rxMesh.CalculateBoneOffsets();
    rxMesh.CalculateAndConvertVertexPositions(rxMesh.ShouldRenderSimple(uCameraMask));
    // The description the skin's display list was built for (a colour
    // index only when the mesh has colours).
    rxMesh.SetupVertexDescriptor();
    rxMesh.SetupArrays();
}

void CallSkinList(const Orvan_GX_SmoothSkin& rxMesh)
{
    const Orvan_GX_DisplayListBlock& rxList = rxMesh.GetDisplayList();
    if (rxList.m_pucData)
        GX::CallDisplayList(rxList.m_pucData, rxList.m_uSize);
    // Counted as one strip, two vertices fewer than the mesh has: 10 vertices make 8 triangles.
    // The test keeps the unsigned subtraction from wrapping for fewer than two. A first
    // translucent pass calls the list twice and so counts its triangles twice.
    const int iTriangles = rxMesh.GetNumberOfVertices() >= 2 ? static_cast<int>(rxMesh.GetNumberOfVertices() - 2) : 0;
    Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_SMOOTH_SKINS] += iTriangles;
    Orvan_Render::s_iNumTriPassesRendered += iTriangles;
}

// Pairs with PrepareSkin. It has to follow the last display list of the last camera, since those
// lists still read the skinned positions.
void FinishSkin()
{
    Orvan_Render::CurrentStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    Orvan_GX_SmoothSkin_RenderBuffer::PostRenderVerts();
}

// The mesh of the skin being drawn, begun with the override texture; null
// (nothing set) without one, or when its material is never outlined.
const Orvan_GX_SmoothSkin* BeginSkin(int iTextureOverride)
{
    const Orvan_GX_SmoothSkin* pxMesh = CurrentSkinMesh();
    // Tested before BeginRender, so callers can return at once on null with nothing to undo.
    if (!pxMesh || (Orvan_Material_System::GetMaterialFlags(pxMesh->GetMaterialID()) & Orvan_Material::FLAG_NOT_OUTLINED))
        return nullptr;
    pxMesh->BeginRender(iTextureOverride);
    return pxMesh;
}

// Clears the tag under the model: the blend is destination times source colour, and the source is
// pure red. A pixel (40, 12, 0x34) becomes (40, 0, 0), keeping the palette index of what lies
// behind.
void FirstPassA()
{
    TevDescriptor& d = s_TevDesc_RenderStrip_Translucent1a;
    d.SetNumStages(StagesByAlphaTexture());
    d.Dispatch();
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestAlphaTest(true, ALPHA_REFERENCE);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    // Set directly, after the state request, so that these factors are the ones in force when the
    // list is called.
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_ZERO, GX::BL_SRCCLR, GX::LO_NOOP);
}

// Adds the model's tag to the pixels FirstPassA cleared. With green 9, outlined, and line id 5,
// (40, 0, 0) becomes (40, 9, 0x54). Without the clearing draw the old and new tags would be summed
// into an unrelated id.
void FirstPassB()
{
    TevDescriptor& d = Orvan_GX::IsAlphaTextureLoaded() ? s_TevDesc_RenderStrip_Translucent1b_AlphaTex
                                                        : s_TevDesc_RenderStrip_Translucent1b;
    SetLineKonst(d);
    d.Dispatch();
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestAlphaTest(true, ALPHA_REFERENCE);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_ONE, GX::BL_ONE, GX::LO_NOOP);
}

// Blends the true colours over the frame: source * alpha + destination * (1 - alpha). Depth writes
// are off.
void SecondPass(float fAlpha)
{
    TevDescriptor& d = s_TevDesc_RenderStrip_Translucent2;
    // Truncates, so 0.5 gives 127. fAlpha has to lie within 0 to 1, as a larger value would not
    // fit the byte; callers also skip the draw when it is not above zero.
    d.Konst(3).a = static_cast<u8>(fAlpha * 255.0f);
    d.SetNumStages(StagesByAlphaTexture());
    d.Dispatch();
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestAlphaTest(false, ALPHA_REFERENCE);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_ALPHA);
    rxStates.RequestZBufferWriteEnabled(false);
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_SRCALPHA, GX::BL_INVSRCALPHA, GX::LO_NOOP);
}

// Hierarchy vertices: position index, the vertex's tag colour, texture
// coordinate index, from the strips' shared index list.
void SetupHierarchyForRender(const Orvan_GX_Hierarchy& h)
{
    h.BeginRender();
    UnlitChannels();
    GX::ClearVtxDesc();
    // Position, colour, texture coordinate is the order in which PushHierarchyDataToGPU sends each
    // vertex, and prebuilt display list parts must match it too. A change here has to be made in
    // both places.
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_INDEX16);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_INDEX16);
    GX::SetNumChans(1);
    GX::SetNumTexGens(1);
    const u32 uStride = h.m_uStride & 0xFF;
    const u32 uBytes = h.m_uNumVertices * h.m_uStride;
    GX::SetArray(GX::VA_POS, h.m_pucVertices, uBytes, uStride);
    // The coordinates lie interleaved in the same vertex block, so the array starts part-way in
    // and its size shrinks by the offset. A negative offset means the mesh has none.
    if (h.m_iTexCoordOffset >= 0 && static_cast<u32>(h.m_iTexCoordOffset) <= uBytes)
        GX::SetArray(GX::VA_TEX0, h.m_pucVertices + h.m_iTexCoordOffset, uBytes - h.m_iTexCoordOffset, uStride);
    // The arrays have just moved, and cached vertices from the previous mesh would otherwise be
    // reused for equal indices.
    GX::InvalidateVtxCache();
}

// Strip s, as the cursor into the shared index list says.
void PushHierarchyDataToGPU(const Orvan_GX_Hierarchy& h, u32 s, u32& ruCursor)
{
    const Orvan_GX_Hierarchy_Strip& rxStrip = h.m_pxStrips[s];
    // A strip with a display list part does not use the shared index list, so the cursor stays
    // where it is.
    if (rxStrip.m_pucDisplayListPart)
    {
        if (rxStrip.m_uDisplayListPartSize != 0)
            GX::CallDisplayList(rxStrip.m_pucDisplayListPart, rxStrip.m_uDisplayListPartSize);
    }
    else
    {
        // m_uEndIndex is a position in the whole list, not a length. With the cursor at 12 and an
        // end of 20, indices 12 to 19 are sent: 8 vertices, 6 triangles. An end past the list is
        // cut to its size.
        const u32 uEnd = std::min(rxStrip.m_uEndIndex, h.m_uIndexCount);
        if (uEnd > ruCursor)
        {
            GX::Begin(GX::PRIM_TRIANGLESTRIP, 6, static_cast<u16>(std::min<u32>(uEnd - ruCursor, 0xFFFF)));
            for (; ruCursor < uEnd; ++ruCursor)
            {
                const u16 i = h.m_puIndices[ruCursor];
                GX::Position1x16(i);
                GX::Color1u32(Dosk_Vela_SpecialFX::HierarchyVertexTag(h, i));
                GX::TexCoord1x16(i);
            }
            GX::End();
        }
        // The cursor never steps back, even if a strip's end lies before it.
        ruCursor = std::max(ruCursor, uEnd);
    }
    Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLES_HIERARCHIES] +=
        static_cast<int>(rxStrip.m_uTriangleCount);
    Orvan_Render::s_iNumTriPassesRendered += static_cast<int>(rxStrip.m_uTriangleCount);
}

// Every strip whose material passes the filter, binding on a change of
// material with the set-up given.
template <class Skip, class Bind>
void DrawHierarchyStrips(const Orvan_GX_Hierarchy& h, Skip&& fnSkip, Bind&& fnBind)
{
    // Starts at zero on each call, so a caller can walk the same mesh again for another camera or
    // another draw.
    u32 uCursor = 0;
    int iCurrent = -1;
    bool bAny = false;
    for (u32 s = 0; s < h.m_uNumStrips; ++s)
    {
        const int iMaterial = h.m_pxStrips[s].m_iMaterial;
        if (fnSkip(iMaterial))
        {
            // A strip left out still moves the cursor past its indices.
            if (!h.m_pxStrips[s].m_pucDisplayListPart)
                uCursor = std::max(uCursor, std::min(h.m_pxStrips[s].m_uEndIndex, h.m_uIndexCount));
            continue;
        }
        // bAny makes the first drawn strip bind even if its material is -1, the starting value of
        // iCurrent. Later strips bind only on a change: materials A, A, B, A cost three binds.
        if (!bAny || iMaterial != iCurrent)
        {
            fnBind(iMaterial);
            // Comes after the bind, because the descriptor dispatched there carries its own
            // texture generator.
            SetAnimationTexgen(iMaterial);
            iCurrent = iMaterial;
            bAny = true;
        }
        // Loaded for each strip, inside the camera loop of the callers, since every strip follows
        // its own bone.
        Orvan_GX_Hierarchy::LoadBoneMatrix(s);
        PushHierarchyDataToGPU(h, s, uCursor);
    }
}

bool NotOutlined(int iMaterial)
{
    return (Orvan_Material_System::GetMaterialFlags(iMaterial) & Orvan_Material::FLAG_NOT_OUTLINED) != 0;
}
} // namespace

// Until this has run the descriptors hold only their default contents, so it must precede the
// first model or filtered strip.
void Dosk_Vela_SpecialFX::Initialize() { BuildModelDescriptors(); }

// Reads the colour word stored with the vertex. The word 0x0000002A gives 0x002A0400 (id 42,
// outlined) and 0x0000FF2A gives 0x002A0F00 (no lines). Without colours, or with a vertex out of
// range, the result is id 0 with no lines. Red is zero in each case, so the palette index comes
// from the texture alone.
u32 Dosk_Vela_SpecialFX::HierarchyVertexTag(const Orvan_GX_Hierarchy& h, u32 uVertex)
{
    if (h.m_iColourOffset < 0 || uVertex >= h.m_uNumVertices)
        return GetEncodedTagColour(0, true);
    // Worked out in 64 bits so that a large vertex number cannot wrap and slip past the range
    // check.
    const u64 uAt = u64{uVertex} * h.m_uStride + static_cast<u32>(h.m_iColourOffset);
    // All four bytes must lie inside the block. With 10 vertices of 32 bytes and a colour offset
    // of 28, vertex 9 starts at 316 and ends exactly at 320, which still fits.
    if (uAt + 4 > u64{h.m_uNumVertices} * h.m_uStride)
        return GetEncodedTagColour(0, true);
    const u32 uWord = Orvan_BE_ReadU32(h.m_pucVertices + uAt);
    return GetEncodedTagColour(static_cast<int>(uWord & 0xFF), (uWord & 0xFF00) == 0xFF00);
}

void Dosk_Vela_SpecialFX::SetupEntityTevStages()
{
    TevDescriptor* apxDescriptors[4] = {&s_TevDesc_RenderStrip, &s_TevDesc_RenderStrip_Glow,
                                        &s_TevDesc_RenderStrip_AlphaTex, &s_TevDesc_RenderStrip_GlowAlphaTex};
    // Glow adds 1 and an alpha texture adds 2, so the table order matters. Both inputs must be
    // current: the flag from BeginModel and the texture from the caller, who binds it first.
    TevDescriptor& d = *apxDescriptors[(s_bRenderWithGlow ? 1 : 0) + (Orvan_GX::IsAlphaTextureLoaded() ? 2 : 0)];
    SetLineKonst(d);
    d.Dispatch();
    Orvan_Render::CurrentStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
}

// A skin has a single material, so texture, alpha test and TEV stages are set once, and each
// camera only calls the display list again.
void Dosk_Vela_SpecialFX::RenderTaggedSmoothSkin(unsigned int uCameraMask, int iTextureOverride)
{
    const Orvan_GX_SmoothSkin* pxMesh = BeginSkin(iTextureOverride);
    if (!pxMesh)
        return;
    const int iMaterial = pxMesh->GetMaterialID();
    // Unfiltered because the texture holds palette indices: blending entries 10 and 20 would give
    // 15, an unrelated colour.
    Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(0, TextureOf(iMaterial, iTextureOverride));
    Orvan_Render::CurrentStates.RequestAlphaTest(Orvan_Material_System::IsMaterialTransparent(iMaterial),
                                                 ALPHA_REFERENCE);
    SetupEntityTevStages();
    PrepareSkin(*pxMesh, uCameraMask);
    ForCameras(uCameraMask, [&] { RenderTaggedSkinStrip(pxMesh); });
    FinishSkin();
}

void Dosk_Vela_SpecialFX::RenderTaggedSkinStrip(const Orvan_GX_SmoothSkin* pxMesh)
{
    if (pxMesh)
        CallSkinList(*pxMesh);
}

// Each strip can have its own material, so binding happens inside the camera loop; only the vertex
// layout and arrays are set once.
void Dosk_Vela_SpecialFX::RenderTaggedHierarchy(unsigned int uCameraMask, int iTextureOverride)
{
    const Orvan_GX_Hierarchy* pxMesh = CurrentHierarchyMesh();
    if (!pxMesh)
        return;
    SetupHierarchyForRender(*pxMesh);
    ForCameras(uCameraMask, [&] {
        DrawHierarchyStrips(*pxMesh, NotOutlined, [&](int iMaterial) {
            Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(0, TextureOf(iMaterial, iTextureOverride));
            SetupEntityTevStages();
            Orvan_Render::CurrentStates.RequestAlphaTest(Orvan_Material_System::IsMaterialTransparent(iMaterial),
                                                         ALPHA_REFERENCE);
        });
    });
}

void Dosk_Vela_SpecialFX::RenderTranslucentSmoothSkin(unsigned int uCameraMask, int iTextureOverride,
                                                     unsigned int uPass, float fAlpha)
{
    const Orvan_GX_SmoothSkin* pxMesh = BeginSkin(iTextureOverride);
    if (!pxMesh)
        return;
    const int iMaterial = pxMesh->GetMaterialID();
    // Pass 0 uses only the texture's alpha, while pass 1 needs real colours and so looks the
    // indices up through the palette.
    if (uPass == 0)
        Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(0, TextureOf(iMaterial, iTextureOverride));
    else
        Orvan_GX_Texture_Management::SetTextureIndexTLUT(0, TextureOf(iMaterial, iTextureOverride),
                                                        g_xDoskinsPaletteTlutObj);
    PrepareSkin(*pxMesh, uCameraMask);
    ForCameras(uCameraMask, [&] {
        if (uPass == 0)
        {
            // At alpha zero the tag is still laid, but without depth, so the unseen model does not
            // hide what is drawn behind it later. Pass 1 then draws nothing.
            Orvan_Render::CurrentStates.RequestZBufferWriteEnabled(fAlpha > 0.0f);
            RenderTranslucentSkinStrip_FirstPass(pxMesh);
        }
        else if (fAlpha > 0.0f)
        {
            RenderTranslucentSkinStrip_SecondPass(pxMesh, fAlpha);
        }
    });
    FinishSkin();
}

void Dosk_Vela_SpecialFX::RenderTranslucentSkinStrip_FirstPass(const Orvan_GX_SmoothSkin* pxMesh)
{
    if (!pxMesh)
        return;
    // The whole mesh is drawn once to clear and once to add. With depth writes on, the first draw
    // leaves the nearest depth, and the second, under a less-or-equal compare, adds its tag on
    // that surface alone.
    FirstPassA();
    CallSkinList(*pxMesh);
    FirstPassB();
    CallSkinList(*pxMesh);
}

void Dosk_Vela_SpecialFX::RenderTranslucentSkinStrip_SecondPass(const Orvan_GX_SmoothSkin* pxMesh, float fAlpha)
{
    if (!pxMesh)
        return;
    SecondPass(fAlpha);
    CallSkinList(*pxMesh);
}

void Dosk_Vela_SpecialFX::RenderTranslucentHierarchy(unsigned int uCameraMask, unsigned int uPass,
                                                    unsigned int uRenderFlags, float fAlpha, int iTextureOverride)
{
    const Orvan_GX_Hierarchy* pxMesh = CurrentHierarchyMesh();
    if (!pxMesh)
        return;
    SetupHierarchyForRender(*pxMesh);
    ForCameras(uCameraMask, [&] {
        if (uPass == 0)
        {
            // As for skins, and a render flag can also turn the depth write off while the model is
            // visible.
            Orvan_Render::CurrentStates.RequestZBufferWriteEnabled(fAlpha > 0.0f &&
                                                                  !(uRenderFlags & RENDER_FLAG_NO_DEPTH_WRITE));
            RenderTranslucentHierarchyStrip_FirstPass(pxMesh, iTextureOverride);
        }
        else if (fAlpha > 0.0f)
        {
            RenderTranslucentHierarchyStrip_SecondPass(pxMesh, fAlpha, iTextureOverride);
        }
    });
}

void Dosk_Vela_SpecialFX::RenderTranslucentHierarchyStrip_FirstPass(const Orvan_GX_Hierarchy* pxMesh,
                                                                  int iTextureOverride)
{
    if (!pxMesh)
        return;
    // Strips with the project flag are left out here but not in the second pass, so their colours
    // are drawn while the tag behind them stays as it was.
    auto Skip = [](int iMaterial) {
        return NotOutlined(iMaterial) ||
               (Orvan_Material_System::GetProjectFlags(iMaterial) & PROJECT_FLAG_NO_FIRST_PASS) != 0;
    };
    // All strips are cleared before any tag is added, so that strips overlapping each other settle
    // their depth first. Both walks use the same Skip, which keeps the cleared and the tagged
    // areas the same.
    DrawHierarchyStrips(*pxMesh, Skip, [&](int iMaterial) {
        Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(0, TextureOf(iMaterial, iTextureOverride));
        FirstPassA();
    });
    DrawHierarchyStrips(*pxMesh, Skip, [&](int iMaterial) {
        Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(0, TextureOf(iMaterial, iTextureOverride));
        FirstPassB();
    });
}

void Dosk_Vela_SpecialFX::RenderTranslucentHierarchyStrip_SecondPass(const Orvan_GX_Hierarchy* pxMesh, float fAlpha,
                                                                   int iTextureOverride)
{
    if (!pxMesh)
        return;
    DrawHierarchyStrips(*pxMesh, NotOutlined, [&](int iMaterial) {
        // Bound before SecondPass, which sets its stage count by whether this texture has an alpha
        // texture.
        Orvan_GX_Texture_Management::SetTextureIndexTLUT(0, TextureOf(iMaterial, iTextureOverride),
                                                        g_xDoskinsPaletteTlutObj);
        SecondPass(fAlpha);
    });
}

void Dosk_Vela_SpecialFX::RenderFilteredEnvironment()
{
    Orvan_GX_Environment::RenderSetup();
    Dosk_SpecialFX::ForEachVisibleModule(&RenderFilteredModule);
}

// The material's not-outlined flag wins over both marks. Otherwise either mark is enough, and a
// darkened strip needs no project flag on its material.
bool Dosk_Vela_SpecialFX::IsFilteredStrip(const Orvan_GX_Env_Tristrip& rxStrip)
{
    if (Orvan_Material_System::GetMaterialFlags(rxStrip.m_iMaterial) & Orvan_Material::FLAG_NOT_OUTLINED)
        return false;
    return (Orvan_Material_System::GetProjectFlags(rxStrip.m_iMaterial) & PROJECT_FLAG_FILTERED) != 0 ||
           (rxStrip.m_uFlags & STRIP_FLAG_DARKENED) != 0;
}

void Dosk_Vela_SpecialFX::RenderFilteredModule(unsigned int uModule)
{
    const Orvan_GX_Env_Mesh* pxMesh = Dosk_SpecialFX::PrepareModuleMesh(uModule);
    if (!pxMesh)
        return;
    const Orvan_GX_Env_Mesh& rxMesh = *pxMesh;
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    for (u32 s = 0; s < rxMesh.m_uStripCount; ++s)
    {
        const Orvan_GX_Env_Tristrip& rxStrip = rxMesh.m_pxStrips[s];
        if (!IsFilteredStrip(rxStrip))
            continue;
        const int iMaterial = rxStrip.m_iMaterial;
        // A strip with both marks is drawn once, darkened.
        TevDescriptor& d = (rxStrip.m_uFlags & STRIP_FLAG_DARKENED) ? s_TevDesc_RenderDarkenedStrip
                                                                    : s_TevDesc_RenderFilteredStrip;
        Orvan_GX_Texture_Management::SetTextureIndexTLUT(0, Orvan_Material_System::GetTextureID(iMaterial, 0),
                                                        g_xDoskinsPaletteTlutObj);
        const unsigned int uFlags = Orvan_Material_System::GetMaterialFlags(iMaterial);
        Orvan_TextureAnimationOutput xOutput{};
        const bool bAnimated = Orvan_Material_System::GetTextureAnimationState(iMaterial, nullptr, &xOutput);
        // Runs before the dispatch below, so that the descriptor's stages are the ones the strip
        // is drawn with.
        Orvan_GX::InitialiseTevStages(uFlags, 0, 0, bAnimated ? &xOutput : nullptr);
        // Set for every strip, animated or not, since the choice made for the previous strip would
        // otherwise remain in the shared descriptor.
        for (TevDescriptor* p : {&s_TevDesc_RenderFilteredStrip, &s_TevDesc_RenderDarkenedStrip})
            p->Texgen(0).SetMtx(bAnimated ? GX::TEXMTX0 : GX::IDENTITY);
        if (uFlags & Orvan_Material::FLAG_TRANSPARENT)
        {
            rxStates.RequestAlphaTest(true, ALPHA_REFERENCE);
            rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
            d.SetNumStages(Orvan_GX::IsAlphaTextureLoaded() ? 2 : 1);
        }
        else
        {
            rxStates.RequestAlphaTest(false, ALPHA_REFERENCE);
            d.SetNumStages(1);
        }
        d.Dispatch();
        rxStrip.Render(true);
    }
}

// ---- the per-model choice -------------------------------------------------

void Dosk_SpecialFX::RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                     const Orvan_Vector_3& xCentre, float fRadius)
{
    // Asked on each draw. Both branches take the same arguments, though the console draw makes no
    // use of the centre and radius.
    if (IsOutlinePassActive())
        Platform_RenderHierarchy(pxModel, uCameraMask, uFlags, xCentre, fRadius);
    else
        Orvan_Hierarchy_System::Project_RenderHierarchy(pxModel, uCameraMask, uFlags, xCentre, fRadius);
}

void Dosk_SpecialFX::RenderSkin(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                const Orvan_Vector_3& xCentre, float fRadius)
{
    if (IsOutlinePassActive())
        Platform_RenderSkin(pxModel, uCameraMask, uFlags, xCentre, fRadius);
    else
        Orvan_Hierarchy_System::Project_RenderSkin(pxModel, uCameraMask, uFlags, xCentre, fRadius);
}

// Decides from the model's alpha, its fading flag and the state of the translucent passes. pxModel
// must not be null; DrawModel checks that before calling.
Dosk_SpecialFX::ModelDraw Dosk_SpecialFX::ChooseModelDraw(const Orvan_Animation* pxModel)
{
    // An exact comparison: 0.999 already counts as translucent.
    if (pxModel->m_fAlpha == 1.0f)
        return MODEL_TAGGED;
    if (Dosk_Vela_SpecialFX::AreTranslucentObjectsDisabled())
        return MODEL_NOT_DRAWN;
    const bool bFading = GetAnimationProjectFlag(pxModel, FLAG_FADING) || Dosk_Vela_SpecialFX::IsFadeOutForced();
    // After pass 0 the translucent models are split in two: the early draw takes the fading ones,
    // the ordinary pass the rest. In pass 1 a fading model is skipped while the early flag is
    // false and drawn while it is true, so it is not blended twice.
    if (s_uTranslucentPass != 0 && Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender != bFading)
        return MODEL_NOT_DRAWN;
    // The early draw counts as the colour pass even while s_uTranslucentPass is 0; otherwise 0
    // means the tag pass.
    return (Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender || s_uTranslucentPass != 0) ? MODEL_TRANSLUCENT_PASS_1
                                                                                          : MODEL_TRANSLUCENT_PASS_0;
}

namespace
{
// The model's line id and glow flag set, then its tagged or translucent
// draw (the translucent one given pass 0 or 1), then the glow flag cleared.
template <class Tagged, class Translucent>
void DrawModel(const Orvan_Animation* pxModel, Tagged&& fnTagged, Translucent&& fnTranslucent)
{
    if (!pxModel)
        return;
    // Has to come before the draw, as SetLineKonst and SetupEntityTevStages read what it stores.
    Dosk_SpecialFX::BeginModel(pxModel);
    const Dosk_SpecialFX::ModelDraw eDraw = Dosk_SpecialFX::ChooseModelDraw(pxModel);
    if (eDraw == Dosk_SpecialFX::MODEL_TAGGED)
        fnTagged();
    else if (eDraw != Dosk_SpecialFX::MODEL_NOT_DRAWN)
        fnTranslucent(eDraw == Dosk_SpecialFX::MODEL_TRANSLUCENT_PASS_1 ? 1u : 0u);
    Dosk_Vela_SpecialFX::s_bRenderWithGlow = false;
}
} // namespace

// Passes the render flags on, since RenderTranslucentHierarchy reads the no-depth-write flag from
// them. The skin version has no use for them and leaves them unnamed.
void Dosk_SpecialFX::Platform_RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask,
                                              unsigned int uFlags, const Orvan_Vector_3&, float)
{
    DrawModel(
        pxModel, [&] { Dosk_Vela_SpecialFX::RenderTaggedHierarchy(uCameraMask, pxModel->m_iTextureOverride); },
        [&](unsigned int uPass) {
            Dosk_Vela_SpecialFX::RenderTranslucentHierarchy(uCameraMask, uPass, uFlags, pxModel->m_fAlpha,
                                                           pxModel->m_iTextureOverride);
        });
}

void Dosk_SpecialFX::Platform_RenderSkin(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int,
                                         const Orvan_Vector_3&, float)
{
    DrawModel(
        pxModel, [&] { Dosk_Vela_SpecialFX::RenderTaggedSmoothSkin(uCameraMask, pxModel->m_iTextureOverride); },
        [&](unsigned int uPass) {
            Dosk_Vela_SpecialFX::RenderTranslucentSmoothSkin(uCameraMask, pxModel->m_iTextureOverride, uPass,
                                                            pxModel->m_fAlpha);
        });
}

void Dosk_SpecialFX::BeginModel(const Orvan_Animation* pxModel)
{
    Dosk_Vela_SpecialFX::s_uCurrentDynamicID = GetLineID(pxModel);
    Dosk_Vela_SpecialFX::s_bRenderWithGlow = GetAnimationProjectFlag(pxModel, FLAG_GLOW);
    // Only ever raised here, so one glowing model is enough to ask for the glow pass and later
    // models without the flag do not cancel it.
    if (Dosk_Vela_SpecialFX::s_bRenderWithGlow)
        Dosk_Vela_SpecialFX::g_bRequireGlowPass = true;
}
