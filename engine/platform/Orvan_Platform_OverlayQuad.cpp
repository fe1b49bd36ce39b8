#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/render/Orvan_Render.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
constexpr u32 OVERLAY_VERTEX_FORMAT = 2;
constexpr u32 LINE_VERTEX_FORMAT = 3;
// Alpha blended quads keep the pixels whose alpha is above this.
constexpr int OVERLAY_ALPHA_REFERENCE = 10;

// 0xAARRGGBB as the vertex colour 0xRRGGBBAA.
u32 ToVertexColour(u32 uColour) { return (uColour << 8) | (uColour >> 24); }

// Colour channel 0 unlit, its colour and alpha from the vertex.
void VertexColourChannel()
{
    GX::SetNumChans(1);
    GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
}

void AddStage(u8 uStage, GX::TevColorArg a, GX::TevColorArg b, GX::TevColorArg c, GX::TevColorArg d, GX::TevAlphaArg aa,
              GX::TevAlphaArg ab, GX::TevAlphaArg ac, GX::TevAlphaArg ad)
{
    GX::SetTevColorIn(uStage, a, b, c, d);
    GX::SetTevColorOp(uStage, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(uStage, aa, ab, ac, ad);
    GX::SetTevAlphaOp(uStage, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
}

// x after the widescreen squeeze and edge offset.
f32 WidescreenX(f32 x, f32 fOffset)
{
    return Orvan_Render::s_bRenderForWidescreen ? (x - 320.0f) * 0.75f + 320.0f + fOffset : x + fOffset;
}
} // namespace

void Orvan_Overlay_Quad::Platform_Render()
{
    if (!Orvan_GX::ReadyToDraw())
        return;
    Orvan_GX::SetZBufferMode(false, 1, false);
    Orvan_GX::Set3DProjection(false, false);
    VertexColourChannel();

    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    // The caller's own texture (-2) only marks the stage stale, binding nothing.
    rxStates.RequestTextureIndex(0, m_iTexture == TEXTURE_CALLERS_OWN ? Orvan_Render_States::STALE_TEXTURE : m_iTexture);
    const bool bWhite = m_iTexture == -1 || Orvan_GX::s_cTexturesLoaded == 0;
    if (bWhite)
        rxStates.RequestTextureIndex(0, Orvan_GX::s_iWhiteTextureIndex);

    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    GX::SetTevSwapModeTable(0, GX::CHAN_RED, GX::CHAN_GREEN, GX::CHAN_BLUE, GX::CHAN_ALPHA);
    GX::SetNumTexGens(1);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR0A0);
    GX::SetTevSwapMode(0, 0, 0);
    if (Orvan_GX::s_cTexturesLoaded == 0)
        return; // nothing to draw with; the depth mode stays off

    if (bWhite)
    {
        // White times the colour is the colour, passed as it is: the stage's
        // multiply treats 255 as one only in its third input.
        AddStage(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_RASC, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO,
                 GX::CA_RASA);
        GX::SetNumTevStages(1);
    }
    else if (Orvan_GX::s_cTexturesLoaded == 2)
    {
        AddStage(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO,
                 GX::CA_ZERO);
        GX::SetTevOrder(1, 0, 1, GX::CH_COLOR0A0);
        GX::SetTevSwapMode(1, 0, 1);
        AddStage(1, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_CPREV, GX::CA_ZERO, GX::CA_TEXA, GX::CA_RASA,
                 GX::CA_ZERO);
        GX::SetNumTevStages(2);
    }
    else
    {
        AddStage(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO, GX::CA_ZERO, GX::CA_TEXA, GX::CA_RASA,
                 GX::CA_ZERO);
        GX::SetNumTevStages(1);
    }

    const ORVAN_TRANSLUCENCY_MODE eMode = static_cast<ORVAN_TRANSLUCENCY_MODE>(m_iTranslucencyMode);
    rxStates.RequestTranslucencyMode(eMode);
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    rxStates.RequestAlphaTest(eMode == ORVAN_TRANSLUCENCY_ALPHA, OVERLAY_ALPHA_REFERENCE);

    f32 fOffset = 0.0f;
    if (Orvan_Render::s_bOffsetForWidescreen && Orvan_Render::s_bRenderForWidescreen)
    {
        const f32 c = 0.5f * (m_afX[0] + m_afX[1]);
        fOffset = c < 256.0f ? -80.0f : (c > 384.0f ? 80.0f : 0.0f);
    }
    const bool bFullWidth = m_afX[1] - m_afX[0] == 640.0f;
    const u32 uColour = ToVertexColour(m_uColour);
    // Blended by alpha, the quad's alpha is at most the colour's (a texture
    // only scales it down): at the reference or under it the alpha test
    // rejects every pixel, as it does the fade's quad when no fade is on.
    // Such a quad is not drawn; the state is set all the same.
    const bool bRejected =
        eMode == ORVAN_TRANSLUCENCY_ALPHA && static_cast<int>(m_uColour >> 24) <= OVERLAY_ALPHA_REFERENCE;
    if (!bRejected)
    {
        GX::Begin(GX::PRIM_QUADS, OVERLAY_VERTEX_FORMAT, 4);
        for (int i = 0; i < 4; ++i)
        {
            GX::Position2f32(bFullWidth ? m_afX[i] : WidescreenX(m_afX[i], fOffset), m_afY[i]);
            GX::Color1u32(uColour);
            GX::TexCoord2f32(m_afU[i], m_afV[i]);
        }
        GX::End();
    }
    Orvan_GX::SetZBufferMode(true, 0, true);
}

void Orvan_Render::Platform_RenderLine(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo, unsigned int uColour)
{
    VertexColourChannel();
    GX::SetNumTexGens(1);
    GX::SetNumTevStages(1);
    GX::SetTevOrder(0, GX::kTexCoordNull, GX::kTexMapNull, GX::CH_COLOR0A0);
    AddStage(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_RASC, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO,
             GX::CA_RASA);
    Orvan_GX::Set3DProjection(true, false);
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);

    Orvan_Render_States& rxStates = CurrentStates;
    rxStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(true);
    rxStates.RequestTextureIndex(0, -1);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_ALPHA);
    rxStates.RequestAlphaTest(false, 10);
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);

    const u32 uVertexColour = ToVertexColour(uColour);
    GX::Begin(GX::PRIM_LINES, LINE_VERTEX_FORMAT, 2);
    GX::Position3f32(xFrom.x, xFrom.y, xFrom.z);
    GX::Color1u32(uVertexColour);
    GX::Position3f32(xTo.x, xTo.y, xTo.z);
    GX::Color1u32(uVertexColour);
    GX::End();
}
