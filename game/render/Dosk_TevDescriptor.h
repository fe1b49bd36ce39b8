#pragma once
// Texture-environment set-ups of the outline, glow and tagged passes, built
// once at start-up and sent to the graphics layer in one call. What a
// descriptor does not mark (konstant colours, swap tables, null texture,
// palette and matrix slots) keeps whatever an earlier dispatch left; several
// of the pass's set-ups rely on that.
#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_Types.h"

// One stage's colour combiner.
struct TevColourStage
{
    Console::GX::TevColorArg eA = Console::GX::CC_ZERO;
    Console::GX::TevColorArg eB = Console::GX::CC_ZERO;
    Console::GX::TevColorArg eC = Console::GX::CC_ZERO;
    Console::GX::TevColorArg eD = Console::GX::CC_CPREV;
    Console::GX::TevReg eOut = Console::GX::TEVPREV;
    Console::GX::TevOp eOp = Console::GX::TEV_ADD;
    Console::GX::TevBias eBias = Console::GX::TB_ZERO;
    Console::GX::TevScale eScale = Console::GX::CS_SCALE_1;
    u8 ucClamp = 0;
    u8 eKSel = Console::GX::KCSEL_K0;

    TevColourStage() = default;
    TevColourStage(Console::GX::TevColorArg a, Console::GX::TevColorArg b, Console::GX::TevColorArg c,
                   Console::GX::TevColorArg d, Console::GX::TevReg eOutReg, Console::GX::TevOp eOperation,
                   Console::GX::TevBias eBiasValue, Console::GX::TevScale eScaleValue, u8 ucClampValue,
                   u8 eKonstSel)
        : eA(a), eB(b), eC(c), eD(d), eOut(eOutReg), eOp(eOperation), eBias(eBiasValue), eScale(eScaleValue),
          ucClamp(ucClampValue), eKSel(eKonstSel)
    {
    }
    void SetColourSel(u8 eSel) { eKSel = eSel; }
    bool UsesKonst() const;
};

// One stage's alpha combiner (the output register is given before the
// operation, as for colour, but kept after the clamp).
struct TevAlphaStage
{
    Console::GX::TevAlphaArg eA = Console::GX::CA_ZERO;
    Console::GX::TevAlphaArg eB = Console::GX::CA_ZERO;
    Console::GX::TevAlphaArg eC = Console::GX::CA_ZERO;
    Console::GX::TevAlphaArg eD = Console::GX::CA_APREV;
    Console::GX::TevOp eOp = Console::GX::TEV_ADD;
    Console::GX::TevBias eBias = Console::GX::TB_ZERO;
    Console::GX::TevScale eScale = Console::GX::CS_SCALE_1;
    u8 ucClamp = 0;
    Console::GX::TevReg eOut = Console::GX::TEVPREV;
    u8 eKSel = Console::GX::KASEL_K0_A;

    TevAlphaStage() = default;
    TevAlphaStage(Console::GX::TevAlphaArg a, Console::GX::TevAlphaArg b, Console::GX::TevAlphaArg c,
                  Console::GX::TevAlphaArg d, Console::GX::TevReg eOutReg, Console::GX::TevOp eOperation,
                  Console::GX::TevBias eBiasValue, Console::GX::TevScale eScaleValue, u8 ucClampValue, u8 eKonstSel)
        : eA(a), eB(b), eC(c), eD(d), eOp(eOperation), eBias(eBiasValue), eScale(eScaleValue), ucClamp(ucClampValue),
          eOut(eOutReg), eKSel(eKonstSel)
    {
    }
    void SetAlphaSel(u8 eSel) { eKSel = eSel; }
    bool UsesKonst() const;
};

// Indirect texturing of one stage.
struct TevStageIndirection
{
    u8 ucEnabled = 0;
    u8 uIndStage = 0;
    Console::GX::IndTexFormat eFormat = Console::GX::ITF_8;
    Console::GX::IndTexBias eBias = Console::GX::ITB_NONE;
    Console::GX::IndTexMtx eMtx = Console::GX::ITM_OFF;
    Console::GX::IndTexWrap eWrapS = Console::GX::ITW_OFF;
    Console::GX::IndTexWrap eWrapT = Console::GX::ITW_OFF;
    u8 ucAddPrev = 0;
    u8 ucUtcLod = 0;
    Console::GX::IndTexAlphaSel eAlpha = Console::GX::ITBA_OFF;

    TevStageIndirection() = default;
    TevStageIndirection(u8 uIndirectStage, Console::GX::IndTexMtx eMatrix)
        : ucEnabled(1), uIndStage(uIndirectStage), eMtx(eMatrix), eWrapS(Console::GX::ITW_0),
          eWrapT(Console::GX::ITW_0)
    {
    }
};

// One complete stage. The default passes the previous colour and alpha on.
struct TevStage
{
    TevColourStage xColour;
    TevAlphaStage xAlpha;
    u8 uTexCoord = Console::GX::kTexCoordNull;
    u32 uTexMap = Console::GX::kTexMapNull;
    Console::GX::ChannelId eChannel = Console::GX::CH_COLOR_NULL;
    u8 uRasSwap = 0;
    u8 uTexSwap = 0;
    TevStageIndirection xIndirection;

    TevStage() = default;
    TevStage(const TevColourStage& rxColour, const TevAlphaStage& rxAlpha, u8 uCoord, u32 uMap,
             Console::GX::ChannelId eChan, u8 uRas, u8 uTex)
        : xColour(rxColour), xAlpha(rxAlpha), uTexCoord(uCoord), uTexMap(uMap), eChannel(eChan), uRasSwap(uRas),
          uTexSwap(uTex)
    {
    }
    TevStage(const TevAlphaStage& rxAlpha, const TevStageIndirection& rxIndirection, u8 uCoord, u32 uMap,
             Console::GX::ChannelId eChan, u8 uRas, u8 uTex)
        : xAlpha(rxAlpha), uTexCoord(uCoord), uTexMap(uMap), eChannel(eChan), uRasSwap(uRas), uTexSwap(uTex),
          xIndirection(rxIndirection)
    {
    }
    TevStage(const TevAlphaStage& rxAlpha, u8 uCoord, u32 uMap, Console::GX::ChannelId eChan, u8 uRas, u8 uTex)
        : xAlpha(rxAlpha), uTexCoord(uCoord), uTexMap(uMap), eChannel(eChan), uRasSwap(uRas), uTexSwap(uTex)
    {
    }
    TevStage(const TevColourStage& rxColour, u8 uCoord, u32 uMap, Console::GX::ChannelId eChan, u8 uRas, u8 uTex)
        : xColour(rxColour), uTexCoord(uCoord), uTexMap(uMap), eChannel(eChan), uRasSwap(uRas), uTexSwap(uTex)
    {
    }
    TevColourStage& Colour() { return xColour; }
    TevAlphaStage& Alpha() { return xAlpha; }
    void SetTexSwap(u8 uTable) { uTexSwap = uTable; }
};

struct TexGen
{
    Console::GX::TexGenType eType = Console::GX::TG_MTX2x4;
    Console::GX::TexGenSrc eSource = Console::GX::TG_TEX0;
    u32 uMtx = Console::GX::IDENTITY;

    TexGen() = default;
    // Texture coordinate n through no matrix.
    explicit TexGen(u8 uCoord)
        : eSource(static_cast<Console::GX::TexGenSrc>(Console::GX::TG_TEX0 + uCoord))
    {
    }
    TexGen(Console::GX::TexGenType eGenType, Console::GX::TexGenSrc eSrc, u32 uMatrix)
        : eType(eGenType), eSource(eSrc), uMtx(uMatrix)
    {
    }
    void SetMtx(u32 uMatrix) { uMtx = uMatrix; }
};

struct TevSwap
{
    Console::GX::TevColorChan eRed = Console::GX::CHAN_RED;
    Console::GX::TevColorChan eGreen = Console::GX::CHAN_GREEN;
    Console::GX::TevColorChan eBlue = Console::GX::CHAN_BLUE;
    Console::GX::TevColorChan eAlpha = Console::GX::CHAN_ALPHA;

    TevSwap() = default;
    TevSwap(Console::GX::TevColorChan eR, Console::GX::TevColorChan eG, Console::GX::TevColorChan eB,
            Console::GX::TevColorChan eA)
        : eRed(eR), eGreen(eG), eBlue(eB), eAlpha(eA)
    {
    }
};

// The order of one indirect stage.
struct TevIndirection
{
    u8 uTexCoord = 0;
    u32 uTexMap = 0;

    TevIndirection() = default;
    TevIndirection(u8 uCoord, u32 uMap) : uTexCoord(uCoord), uTexMap(uMap) {}
};

class TevDescriptor
{
public:
    static constexpr u32 MAX_STAGES = 16;
    static constexpr u32 MAX_TEXGENS = 8;
    static constexpr u32 MAX_INDIRECTIONS = 4;
    static constexpr u32 MAX_TEXTURES = 8;
    static constexpr u32 MAX_TLUTS = 20;
    static constexpr u32 MAX_MATRICES = 10;
    // A 3 by 4 texture matrix.
    typedef const float (*Matrix34)[4];

    // Callers add at most 16 stages, 8 generators and 4 indirect stages;
    // further ones are dropped.
    void AddStage(const TevStage& rxStage);
    void AddTexgen(const TexGen& rxGen);
    void AddIndirection(const TevIndirection& rxIndirection);
    void SetNumStages(u32 uCount) { m_uNumStages = uCount; }
    void SetNumTexGens(u32 uCount) { m_uNumTexGens = uCount; }
    void SetNumColours(u32 uCount) { m_uNumColours = uCount; }
    void SetPresentSwaps(u32 uMask) { m_uSwapMask = uMask; }

    TevStage& Stage(u32 uStage) { return m_axStages[uStage < MAX_STAGES ? uStage : 0]; }
    TexGen& Texgen(u32 uCoord) { return m_axTexGens[uCoord < MAX_TEXGENS ? uCoord : 0]; }
    const Console::GX::TexObj*& Texture(u32 uMap) { return m_apxTextures[uMap < MAX_TEXTURES ? uMap : 0]; }
    const Console::GX::TlutObj*& Tlut(u32 uTlut) { return m_apxTluts[uTlut < MAX_TLUTS ? uTlut : 0]; }
    TevSwap& Swap(u32 uTable) { return m_axSwaps[uTable & 3]; }
    // The slot of TEXMTX0 to TEXMTX9; any other matrix id gives TEXMTX0's.
    Matrix34& Matrix(u32 uMtx);
    // Marks konstant colour k as loaded by Dispatch.
    Console::GX::Color& Konst(u32 uKonst);
    // Channels from 0.0 to 1.0, stored as 255 times the value truncated.
    void SetKonst(u32 uKonst, float fR, float fG, float fB, float fA);

    u32 GetNumStages() const { return m_uNumStages; }
    u32 GetKonstMask() const { return m_uKonstMask; }

    void Dispatch() const;

private:
    u32 m_uNumStages = 0;
    u32 m_uNumTexGens = 0;
    u32 m_uNumIndStages = 0;
    u32 m_uKonstMask = 0;
    u32 m_uNumColours = 0;
    u32 m_uSwapMask = 15;
    TevStage m_axStages[MAX_STAGES];
    TexGen m_axTexGens[MAX_TEXGENS];
    TevSwap m_axSwaps[4];
    TevIndirection m_axIndirections[MAX_INDIRECTIONS];
    const Console::GX::TexObj* m_apxTextures[MAX_TEXTURES] = {};
    const Console::GX::TlutObj* m_apxTluts[MAX_TLUTS] = {};
    Console::GX::Color m_axKonsts[4] = {};
    Matrix34 m_apxMatrices[MAX_MATRICES] = {};
};

// The renderer core's vertex-format callback for the outline pass: the
// world's format 0 (normals only when the world has them, texture
// coordinate 1 as bytes) and the models' format 4.
void SetupVtxFormat();
// One quad over the screen in format 2 with texture coordinates 0 to 1; the
// screen's 2D projection must be set.
void RenderFullScreenQuad();
// Copies the 8 by 4 tile at (x, y) of an 8-bit image 256 texels wide into 32
// bytes of the tiled I8 layout; at the image's right and lower edges only
// the texels inside it are copied.
void TCPackTile_I8(const u8* pucSource, u32 x, u32 y, u8* pucDest);
