/*
 * Keeps a texture-environment set-up as plain data and replays it to the graphics layer on demand.
 * Callers fill a TevDescriptor with stages, generators, textures and konstants, and Dispatch then
 * sends the shared resources first and the stages in the order they were added. A descriptor holds
 * pointers to textures, palettes and matrices, so those must outlive it. The free functions supply
 * what the passes need around a dispatch: vertex formats, a full-screen quad and a copy into tiled
 * texture memory.
 */
#include "game/render/Dosk_TevDescriptor.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/platform/Orvan_GX.h"

#include <algorithm>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

// True when one of the four inputs reads the konstant; Dispatch sends the konstant selection only
// then.
bool TevColourStage::UsesKonst() const
{
    return eA == GX::CC_KONST || eB == GX::CC_KONST || eC == GX::CC_KONST || eD == GX::CC_KONST;
}

bool TevAlphaStage::UsesKonst() const
{
    return eA == GX::CA_KONST || eB == GX::CA_KONST || eC == GX::CA_KONST || eD == GX::CA_KONST;
}

// The order of the calls decides the hardware stage: the first one added becomes stage 0.
void TevDescriptor::AddStage(const TevStage& rxStage)
{
    if (m_uNumStages < MAX_STAGES)
        m_axStages[m_uNumStages++] = rxStage;
}

void TevDescriptor::AddTexgen(const TexGen& rxGen)
{
    if (m_uNumTexGens < MAX_TEXGENS)
        m_axTexGens[m_uNumTexGens++] = rxGen;
}

void TevDescriptor::AddIndirection(const TevIndirection& rxIndirection)
{
    if (m_uNumIndStages < MAX_INDIRECTIONS)
        m_axIndirections[m_uNumIndStages++] = rxIndirection;
}

// Matrix ids step by 3 because each matrix takes three rows, so TEXMTX0 + 6 gives slot 2. The slot
// stores a pointer, not the numbers.
TevDescriptor::Matrix34& TevDescriptor::Matrix(u32 uMtx)
{
    const u32 uFirst = GX::TEXMTX0;
    if (uMtx >= uFirst && uMtx <= GX::TEXMTX9 && (uMtx - uFirst) % 3 == 0)
        return m_apxMatrices[(uMtx - uFirst) / 3];
    return m_apxMatrices[0];
}

// Taking the reference already marks the colour, even if the caller writes nothing. The index
// wraps at 4, so 5 means konstant 1.
GX::Color& TevDescriptor::Konst(u32 uKonst)
{
    uKonst &= 3;
    m_uKonstMask |= 1u << uKonst;
    return m_axKonsts[uKonst];
}

// For example 0.5 becomes 127.5 and is stored as 127, while 1.5 is clamped to 255.
void TevDescriptor::SetKonst(u32 uKonst, float fR, float fG, float fB, float fA)
{
    // Truncated towards zero, clamped so that out-of-range values stay bytes.
    auto Byte = [](float f) { return static_cast<u8>(std::clamp(f * 255.0f, 0.0f, 255.0f)); };
    GX::Color& rxKonst = Konst(uKonst);
    rxKonst = {Byte(fR), Byte(fG), Byte(fB), Byte(fA)};
}

void TevDescriptor::Dispatch() const
{
    GX::SetNumChans(static_cast<u8>(m_uNumColours));
    for (u32 k = 0; k < 4; ++k)
    {
        if (m_uKonstMask & (1u << k))
            GX::SetTevKColor(static_cast<u8>(k), m_axKonsts[k]);
    }
    for (u32 t = 0; t < MAX_TLUTS; ++t)
    {
        if (m_apxTluts[t])
            GX::LoadTlut(*m_apxTluts[t], t);
    }
    for (u32 m = 0; m < MAX_TEXTURES; ++m)
    {
        if (m_apxTextures[m])
            GX::LoadTexObj(*m_apxTextures[m], m);
    }
    for (u32 m = 0; m < MAX_MATRICES; ++m)
    {
        // The inverse of the slot calculation in Matrix: slot 2 goes back to TEXMTX0 + 6.
        if (m_apxMatrices[m])
            GX::LoadTexMtxImm(m_apxMatrices[m], GX::TEXMTX0 + 3 * m, GX::MTX_3x4);
    }
    for (u32 k = 0; k < 4; ++k)
    {
        // The mask starts at 15, so the four tables are loaded unless SetPresentSwaps says
        // otherwise.
        if (m_uSwapMask & (1u << k))
        {
            const TevSwap& s = m_axSwaps[k];
            GX::SetTevSwapModeTable(static_cast<u8>(k), s.eRed, s.eGreen, s.eBlue, s.eAlpha);
        }
    }
    // Limited again here because SetNumTexGens accepts a count larger than the array; the stage
    // count below is limited for the same reason.
    const u32 uTexGens = std::min(m_uNumTexGens, MAX_TEXGENS);
    GX::SetNumTexGens(static_cast<u8>(uTexGens));
    for (u32 k = 0; k < uTexGens; ++k)
    {
        const TexGen& g = m_axTexGens[k];
        GX::SetTexCoordGen2(static_cast<u8>(k), g.eType, g.eSource, g.uMtx, false, GX::PTIDENTITY);
    }
    const u32 uIndStages = std::min(m_uNumIndStages, MAX_INDIRECTIONS);
    GX::SetNumIndStages(static_cast<u8>(uIndStages));
    for (u32 k = 0; k < uIndStages; ++k)
        GX::SetIndTexOrder(static_cast<u8>(k), m_axIndirections[k].uTexCoord, m_axIndirections[k].uTexMap);
    const u32 uStages = std::min(m_uNumStages, MAX_STAGES);
    GX::SetNumTevStages(static_cast<u8>(uStages));
    for (u32 i = 0; i < uStages; ++i)
    {
        const u8 s = static_cast<u8>(i);
        const TevStage& x = m_axStages[i];
        GX::SetTevSwapMode(s, x.uRasSwap, x.uTexSwap);
        GX::SetTevOrder(s, x.uTexCoord, x.uTexMap, x.eChannel);
        const TevStageIndirection& n = x.xIndirection;
        // A stage keeps its indirect state between dispatches, so a stage without indirection has
        // to be switched to direct explicitly.
        if (n.ucEnabled)
            GX::SetTevIndirect(s, n.uIndStage, n.eFormat, n.eBias, n.eMtx, n.eWrapS, n.eWrapT, n.ucAddPrev != 0,
                               n.ucUtcLod != 0, n.eAlpha);
        else
            GX::SetTevDirect(s);
        const TevColourStage& c = x.xColour;
        if (c.UsesKonst())
            GX::SetTevKColorSel(s, c.eKSel);
        GX::SetTevColorIn(s, c.eA, c.eB, c.eC, c.eD);
        GX::SetTevColorOp(s, c.eOp, c.eBias, c.eScale, c.ucClamp != 0, c.eOut);
        const TevAlphaStage& a = x.xAlpha;
        if (a.UsesKonst())
            GX::SetTevKAlphaSel(s, a.eKSel);
        GX::SetTevAlphaIn(s, a.eA, a.eB, a.eC, a.eD);
        GX::SetTevAlphaOp(s, a.eOp, a.eBias, a.eScale, a.ucClamp != 0, a.eOut);
    }
}

void SetupVtxFormat()
{
    GX::SetVtxAttrFmt(0, GX::VA_POS, GX::POS_XYZ, GX::TYPE_F32, 0);
    if (Orvan_GX_Environment::s_uExportFlags & Orvan_GX_Environment::EXPORT_NORMALS)
        GX::SetVtxAttrFmt(0, GX::VA_NRM, GX::NRM_XYZ, GX::TYPE_F32, 0);
    GX::SetVtxAttrFmt(0, GX::VA_CLR0, GX::CLR_RGB, GX::CLR_RGB565, 0);
    // Ten fraction bits: a stored 1024 is 1.0, which leaves room for coordinates from -32 to just
    // under 32.
    GX::SetVtxAttrFmt(0, GX::VA_TEX0, GX::TEX_ST, GX::TYPE_S16, 10);
    // No fraction bits, so a byte of 200 arrives as 200.0; RenderTaggedModule relies on that to
    // address gradient texels.
    GX::SetVtxAttrFmt(0, static_cast<GX::Attr>(GX::VA_TEX0 + 1), GX::TEX_ST, GX::TYPE_U8, 0);
    GX::SetVtxAttrFmt(4, GX::VA_POS, GX::POS_XYZ, GX::TYPE_F32, 0);
    GX::SetVtxAttrFmt(4, GX::VA_NRM, GX::NRM_XYZ, GX::TYPE_F32, 0);
    GX::SetVtxAttrFmt(4, GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0);
    GX::SetVtxAttrFmt(4, GX::VA_CLR1, GX::CLR_RGBA, GX::CLR_RGBA8, 0);
    GX::SetVtxAttrFmt(4, GX::VA_TEX0, GX::TEX_ST, GX::TYPE_S16, 10);
}

// Replaces the current vertex layout, so whoever draws next must set their own. Each vertex is
// sent as position, then coordinate, to match that layout.
void RenderFullScreenQuad()
{
    const float fHeight = static_cast<float>(Orvan_GX::GetScreenHeight());
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    GX::Begin(GX::PRIM_QUADS, 2, 4);
    GX::Position2f32(0.0f, 0.0f);
    GX::TexCoord2f32(0.0f, 0.0f);
    GX::Position2f32(640.0f, 0.0f);
    GX::TexCoord2f32(1.0f, 0.0f);
    GX::Position2f32(640.0f, fHeight);
    GX::TexCoord2f32(1.0f, 1.0f);
    GX::Position2f32(0.0f, fHeight);
    GX::TexCoord2f32(0.0f, 1.0f);
    GX::End();
}

void TCPackTile_I8(const u8* pucSource, u32 x, u32 y, u8* pucDest)
{
    constexpr u32 WIDTH = 256;
    if (!pucSource || !pucDest || x >= WIDTH || y >= WIDTH)
        return;
    // Near the edge fewer texels remain: at x = 252 four columns are copied and the other four
    // bytes of each tile row keep their contents.
    const u32 uColumns = std::min(8u, WIDTH - x);
    const u32 uRows = std::min(4u, WIDTH - y);
    for (u32 r = 0; r < uRows; ++r)
        for (u32 c = 0; c < uColumns; ++c)
            pucDest[8 * r + c] = pucSource[WIDTH * (y + r) + x + c];
}
