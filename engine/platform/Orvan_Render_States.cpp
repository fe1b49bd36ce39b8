#include "engine/platform/Orvan_Render_States.h"

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
struct Blend
{
    GX::BlendMode eType;
    GX::BlendFactor eSource;
    GX::BlendFactor eDestination;
};

// Source factor times the new colour plus destination factor times the frame.
constexpr Blend TRANSLUCENCY_BLENDS[] = {
    {GX::BM_NONE, GX::BL_ONE, GX::BL_ZERO},               // 0 opaque
    {GX::BM_BLEND, GX::BL_SRCALPHA, GX::BL_INVSRCALPHA},  // 1 alpha blending
    {GX::BM_BLEND, GX::BL_ZERO, GX::BL_INVSRCCLR},        // 2 darkens by the inverse colour
    {GX::BM_BLEND, GX::BL_DSTCLR, GX::BL_ZERO},           // 3 multiply
    {GX::BM_BLEND, GX::BL_DSTCLR, GX::BL_SRCCLR},         // 4 twice the product
    {GX::BM_BLEND, GX::BL_SRCALPHA, GX::BL_ONE},          // 5 additive by alpha
    {GX::BM_BLEND, GX::BL_INVDSTCLR, GX::BL_ZERO},        // 6 times the inverse frame
    {GX::BM_BLEND, GX::BL_ZERO, GX::BL_ONE},              // 7 frame unchanged
    {GX::BM_BLEND, GX::BL_DSTALPHA, GX::BL_ZERO},         // 8 times the frame's alpha
    {GX::BM_BLEND, GX::BL_DSTCLR, GX::BL_ONE},            // 9 frame plus the product
};
constexpr u32 NUM_TRANSLUCENCY_BLENDS = sizeof(TRANSLUCENCY_BLENDS) / sizeof(TRANSLUCENCY_BLENDS[0]);
} // namespace

void Orvan_Render_States::SetTextureIndex(int iStage, int iSlot)
{
    const bool bCached = iStage >= 0 && iStage < NUM_STAGES;
    if (bCached && m_aiTextureIndex[iStage] == iSlot)
        return;
    if (bCached)
        m_aiTextureIndex[iStage] = iSlot;
    Orvan_GX_Texture_Management::SetTextureIndex(iStage, iSlot);
    // The alpha texture took the next map: it no longer holds a colour
    // texture of that stage. Stage 3's partner has no record to mark.
    if (Orvan_GX::s_cTexturesLoaded == 2 && iStage + 1 >= 0 && iStage + 1 < NUM_STAGES)
        m_aiTextureIndex[iStage + 1] = -iSlot;
}

void Orvan_Render_States::SetDitheringMode(bool bOn)
{
    m_bDithering = bOn;
    GX::SetDither(bOn);
}

void Orvan_Render_States::ApplyZBufferMode() const
{
    Orvan_GX::SetZBufferMode(m_bZBufferEnabled, m_eZBufferCompare, m_bZBufferWrite);
}

void Orvan_Render_States::SetZBufferEnabled(bool bOn)
{
    m_bZBufferEnabled = bOn;
    ApplyZBufferMode();
}

void Orvan_Render_States::SetZBufferCompareMode(ORVAN_ZBUFFERCMP_ID eCompare)
{
    m_eZBufferCompare = eCompare;
    ApplyZBufferMode();
}

void Orvan_Render_States::SetZBufferWriteEnabled(bool bOn)
{
    m_bZBufferWrite = bOn;
    ApplyZBufferMode();
}

void Orvan_Render_States::SetTranslucencyMode(ORVAN_TRANSLUCENCY_MODE eMode)
{
    m_eTranslucencyMode = eMode;
    if (eMode >= NUM_TRANSLUCENCY_BLENDS)
        return;
    m_bAlphaBlending = eMode != ORVAN_TRANSLUCENCY_NONE;
    const Blend& b = TRANSLUCENCY_BLENDS[eMode];
    GX::SetBlendMode(b.eType, b.eSource, b.eDestination, GX::LO_NOOP);
}

void Orvan_Render_States::SetAlphaTest(bool bOn)
{
    m_bAlphaTest = bOn;
    if (bOn)
    {
        // Depth after texturing, so that rejected pixels write no depth.
        GX::SetAlphaCompare(GX::CMP_GREATER, static_cast<u8>(m_uAlphaTestReference), GX::AOP_AND, GX::CMP_ALWAYS, 0);
        GX::SetZCompLoc(false);
    }
    else
    {
        GX::SetAlphaCompare(GX::CMP_ALWAYS, 0, GX::AOP_AND, GX::CMP_ALWAYS, 0);
        GX::SetZCompLoc(true);
    }
}

void Orvan_Render_States::SetCullMode(ORVAN_CULLMODE_ID eMode)
{
    // The engine numbers back faces 1 and front faces 2; the hardware the other way round.
    GX::CullMode eCull = GX::CULL_NONE;
    if (eMode == ORVAN_CULLMODE_BACK)
        eCull = GX::CULL_BACK;
    else if (eMode == ORVAN_CULLMODE_FRONT)
        eCull = GX::CULL_FRONT;
    GX::SetCullMode(eCull);
    m_eCullMode = eMode;
}

void Orvan_Render_States::RequestTextureIndex(int iStage, int iSlot)
{
    if (iSlot == STALE_TEXTURE)
    {
        if (iStage >= 0 && iStage < NUM_STAGES)
            m_aiTextureIndex[iStage] = STALE_TEXTURE;
        return;
    }
    // A stale stage differs from every slot, so the bind goes through.
    if (GetTextureIndex(iStage) != iSlot)
        SetTextureIndex(iStage, iSlot);
}

void Orvan_Render_States::RequestTranslucencyMode(ORVAN_TRANSLUCENCY_MODE eMode)
{
    if (eMode != m_eTranslucencyMode)
        SetTranslucencyMode(eMode);
}

void Orvan_Render_States::RequestZBufferWriteEnabled(bool bOn)
{
    if (bOn != m_bZBufferWrite)
        SetZBufferWriteEnabled(bOn);
}

void Orvan_Render_States::RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_ID eCompare)
{
    if (eCompare != m_eZBufferCompare)
        SetZBufferCompareMode(eCompare);
}

void Orvan_Render_States::RequestZBufferEnabled(bool bOn)
{
    if (bOn != m_bZBufferEnabled)
        SetZBufferEnabled(bOn);
}

void Orvan_Render_States::RequestCullMode(ORVAN_CULLMODE_ID eMode)
{
    if (eMode != m_eCullMode)
        SetCullMode(eMode);
}

void Orvan_Render_States::RequestAlphaTest(bool bOn, int iReference)
{
    if (bOn == m_bAlphaTest && static_cast<u32>(iReference) == m_uAlphaTestReference)
        return;
    m_uAlphaTestReference = static_cast<u32>(iReference);
    SetAlphaTest(bOn);
}

void Orvan_Render_States::Prime()
{
    for (int i = 0; i < NUM_STAGES; ++i)
        SetTextureIndex(i, -1);
    SetWireFrameMode(false);
    SetDitheringMode(true);
    SetZBufferEnabled(true);
    SetZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    SetZBufferWriteEnabled(true);
    SetAlphaBlending(false);
    SetTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    SetTextureOpMode(ORVAN_TEXTUREOP_MODULATE);
    SetAlphaTest(true);
    SetDynamicLights(false);
    SetCullMode(ORVAN_CULLMODE_NONE);
    m_uAlphaTestReference = 10;
}
