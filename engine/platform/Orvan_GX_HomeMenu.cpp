// The drawing the HOME button menu asks of the graphics layer: the cleared
// screen under the menu, its projection, and the textured quad of its icon.
#include <cstring>

#include "console/gx/Console_GX.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Render.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
// Free while the menu draws: the engine's formats are declared again after.
constexpr u32 HOME_MENU_VERTEX_FORMAT = 7;
// Inside the near and far planes of both projections the menu draws under.
constexpr f32 QUAD_Z = 400.0f;

// One stage whose colour and alpha come from eColour and eAlpha over a
// constant colour, without lighting, depth or culling.
void FlatDrawingState(bool bTextured)
{
    GX::SetZMode(false, GX::CMP_ALWAYS, false);
    GX::SetCullMode(GX::CULL_NONE);
    GX::SetAlphaCompare(GX::CMP_ALWAYS, 0, GX::AOP_AND, GX::CMP_ALWAYS, 0);
    GX::SetColorUpdate(true);
    GX::SetAlphaUpdate(true);
    GX::SetNumChans(0);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(1);
    GX::SetTevDirect(0);
    GX::SetTevSwapMode(0, 0, 0);
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxAttrFmt(HOME_MENU_VERTEX_FORMAT, GX::VA_POS, GX::POS_XYZ, GX::TYPE_F32, 0);
    GX::SetTevKColorSel(0, GX::KCSEL_K0);
    GX::SetTevKAlphaSel(0, GX::KASEL_K0_A);
    if (bTextured)
    {
        GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
        GX::SetVtxAttrFmt(HOME_MENU_VERTEX_FORMAT, GX::VA_TEX0, GX::TEX_ST, GX::TYPE_F32, 0);
        GX::SetNumTexGens(1);
        GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
        GX::SetTevOrder(0, 0, 0, GX::CH_COLOR_NULL);
        GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_TEXC);
        GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_TEXA, GX::CA_KONST, GX::CA_ZERO);
    }
    else
    {
        GX::SetNumTexGens(0);
        GX::SetTevOrder(0, GX::kTexCoordNull, GX::kTexMapNull, GX::CH_COLOR_NULL);
        GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_KONST);
        GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_KONST);
    }
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
}

void ScreenViewport()
{
    const f32 fWidth = static_cast<f32>(Orvan_GX::GetScreenWidth());
    const f32 fHeight = static_cast<f32>(Orvan_GX::GetScreenHeight());
    GX::SetViewport(0.0f, 0.0f, fWidth, fHeight, 0.0f, 1.0f);
    GX::SetScissor(0, 0, Orvan_GX::GetScreenWidth(), Orvan_GX::GetScreenHeight());
}
} // namespace

void Orvan_GX::OrthographicMatrix(f32 fLeft, f32 fRight, f32 fTop, f32 fBottom, f32 fNear, f32 fFar,
                                  float (*pMtx)[4])
{
    std::memset(pMtx, 0, sizeof(float[4][4]));
    if (fRight == fLeft || fTop == fBottom || fFar == fNear)
        return;
    pMtx[0][0] = 2.0f / (fRight - fLeft);
    pMtx[0][3] = -(fRight + fLeft) / (fRight - fLeft);
    pMtx[1][1] = 2.0f / (fTop - fBottom);
    pMtx[1][3] = -(fTop + fBottom) / (fTop - fBottom);
    pMtx[2][2] = -1.0f / (fFar - fNear);
    pMtx[2][3] = -fFar / (fFar - fNear);
    pMtx[3][3] = 1.0f;
}

void Orvan_GX::Platform_ClearScreen()
{
    if (!ReadyToDraw())
        return;
    Set3DProjection(false, true);
    FlatDrawingState(false);
    GX::SetTevKColor(0, GX::Color{0, 0, 0, 0});
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_ZERO, GX::BL_ZERO, GX::LO_COPY);
    const f32 fWidth = static_cast<f32>(GetScreenWidth());
    const f32 fHeight = static_cast<f32>(GetScreenHeight());
    // The 2D view looks from z 800: a quad at 0 lies between its planes.
    GX::Begin(GX::PRIM_QUADS, HOME_MENU_VERTEX_FORMAT, 4);
    GX::Position3f32(0.0f, 0.0f, 0.0f);
    GX::Position3f32(fWidth, 0.0f, 0.0f);
    GX::Position3f32(fWidth, fHeight, 0.0f);
    GX::Position3f32(0.0f, fHeight, 0.0f);
    GX::End();
}

void Orvan_GX::Platform_SetOrthographic(f32 fLeft, f32 fRight, f32 fTop, f32 fBottom, f32 fNear, f32 fFar)
{
    if (!ReadyToDraw())
        return;
    float afProjection[4][4];
    OrthographicMatrix(fLeft, fRight, fTop, fBottom, fNear, fFar, afProjection);
    GX::SetProjection(afProjection, GX::PROJECTION_ORTHOGRAPHIC);
    const float afView[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, -800.0f}};
    GX::LoadPosMtxImm(afView, GX::PNMTX0);
    GX::SetCurrentMtx(GX::PNMTX0);
    ScreenViewport();
    // The engine's own 2D projection must be set again before it draws.
    s_bThreeD = true;
}

void Orvan_GX::Platform_DrawTexturedQuad(const Console::TPL::Image& rxImage, const f32* pfCorners, const f32* pfUVs,
                                         unsigned char ucAlpha)
{
    if (!ReadyToDraw() || rxImage.data == nullptr || rxImage.dataSize == 0 || pfCorners == nullptr ||
        pfUVs == nullptr)
        return;
    GX::TexObj xTexture;
    if (!Orvan_GX_Texture_Management::InitTexObjFromImage(rxImage, xTexture))
        return;
    GX::LoadTexObj(xTexture, 0);
    FlatDrawingState(true);
    GX::SetTevKColor(0, GX::Color{255, 255, 255, ucAlpha});
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_SRCALPHA, GX::BL_INVSRCALPHA, GX::LO_COPY);
    GX::Begin(GX::PRIM_QUADS, HOME_MENU_VERTEX_FORMAT, 4);
    for (int i = 0; i < 4; ++i)
    {
        GX::Position3f32(pfCorners[2 * i], pfCorners[2 * i + 1], QUAD_Z);
        GX::TexCoord2f32(pfUVs[2 * i], pfUVs[2 * i + 1]);
    }
    GX::End();
    // Back to the states the engine's cache holds, with no texture bound.
    Orvan_Render::CurrentStates.Prime();
}
