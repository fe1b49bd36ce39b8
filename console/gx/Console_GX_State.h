#pragma once
// The graphics state that the commands set, as the backends see it while they
// execute the command list, and the vertices that draws decode to.
#include <cstdint>
#include <vector>

#include "console/gx/Console_GX.h"

namespace Console::GX
{
struct VtxAttrFmt
{
    uint8_t uCount = 0;
    uint8_t uType = 0;
    uint8_t uFrac = 0;
};

struct ArrayDesc
{
    const uint8_t* pData = nullptr;
    uint32_t uSize = 0;
    uint32_t uStride = 0;
    uint8_t eOrder = ORDER_BIG_ENDIAN;
};

struct TexGen
{
    uint8_t eType = TG_MTX2x4;
    uint8_t eSrc = TG_TEX0;
    uint32_t uMtx = IDENTITY;
    bool bNormalise = false;
    uint32_t uPostMtx = PTIDENTITY;
    bool bManualScale = false;
    uint16_t uScaleS = 1;
    uint16_t uScaleT = 1;
    bool bBiasS = false;
    bool bBiasT = false;
};

struct ChanCtrl
{
    bool bEnable = false;
    uint8_t eAmbSrc = SRC_REG;
    uint8_t eMatSrc = SRC_VTX;
    uint32_t uLightMask = 0;
    uint8_t eDiffuse = DF_NONE;
    uint8_t eAttn = AF_NONE;
};

struct TevStage
{
    uint8_t uCoord = kTexCoordNull;
    uint8_t uMap = kTexMapNull;
    uint8_t eChannel = CH_COLOR0A0;
    uint8_t aeColorIn[4] = {CC_ZERO, CC_ZERO, CC_ZERO, CC_RASC};
    uint8_t aeAlphaIn[4] = {CA_ZERO, CA_ZERO, CA_ZERO, CA_RASA};
    uint8_t eColorOp = TEV_ADD, eColorBias = TB_ZERO, eColorScale = CS_SCALE_1, eColorOut = TEVPREV;
    uint8_t eAlphaOp = TEV_ADD, eAlphaBias = TB_ZERO, eAlphaScale = CS_SCALE_1, eAlphaOut = TEVPREV;
    bool bColorClamp = true;
    bool bAlphaClamp = true;
    uint8_t eKColorSel = KCSEL_1;
    uint8_t eKAlphaSel = KASEL_1;
    uint8_t uRasSwap = 0;
    uint8_t uTexSwap = 0;
    // Indirect texturing of this stage.
    uint8_t uIndStage = 0;
    uint8_t eIndFormat = ITF_8;
    uint8_t eIndBias = ITB_NONE;
    uint8_t eIndMtx = ITM_OFF;
    uint8_t eIndWrapS = ITW_OFF;
    uint8_t eIndWrapT = ITW_OFF;
    bool bIndAddPrev = false;
    bool bIndUtcLod = false;
    uint8_t eIndAlpha = ITBA_OFF;
};

struct IndStage
{
    uint8_t uCoord = 0;
    uint8_t uMap = 0;
    uint8_t eScaleS = ITS_1;
    uint8_t eScaleT = ITS_1;
};

struct IndMtx
{
    float afM[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
    int8_t iScaleExp = 1;
};

// A palette captured when it was loaded.
struct TlutState
{
    uint8_t eFormat = TL_RGB565;
    std::vector<uint16_t> auEntries; // host values
    uint64_t uHash = 0;
};

struct State
{
    // Pixel pipeline.
    float afViewport[6] = {0, 0, 640, 480, 0, 1}; // left, top, width, height, near, far
    uint32_t uJitterField = 0xFFFFFFFF;           // no jitter
    uint32_t auScissor[4] = {0, 0, 640, 480};
    bool bZCompare = true;
    uint8_t eZFunc = CMP_LEQUAL;
    bool bZUpdate = true;
    bool bZCompBeforeTex = true;
    float fZScale = 1.0f;
    float fZOffset = 0.0f;
    uint8_t eBlendType = BM_NONE;
    uint8_t eBlendSrc = BL_ONE;
    uint8_t eBlendDst = BL_ZERO;
    uint8_t eLogicOp = LO_COPY;
    uint8_t eAlphaComp0 = CMP_ALWAYS, uAlphaRef0 = 0, eAlphaOp = AOP_AND, eAlphaComp1 = CMP_ALWAYS, uAlphaRef1 = 0;
    uint8_t eCull = CULL_BACK;
    bool bColorUpdate = true;
    bool bAlphaUpdate = true;
    bool bDither = true;

    // Copies.
    Color xCopyClear = {0, 0, 0, 0};
    uint32_t uCopyClearZ = 0xFFFFFF;
    bool bCopyAA = false;
    bool bCopyVFilter = false;
    uint8_t auCopyVFilter[7] = {0, 0, 21, 22, 21, 0, 0};
    uint16_t auDispCopySrc[4] = {0, 0, 640, 480};
    uint16_t auDispCopyDst[2] = {640, 480};
    float fDispCopyYScale = 1.0f;
    uint8_t eDispCopyGamma = 0;
    uint16_t auTexCopySrc[4] = {0, 0, 0, 0};
    uint16_t auTexCopyDst[2] = {0, 0};
    uint32_t eTexCopyFormat = TF_RGBA8;
    bool bTexCopyMipmap = false;

    // Vertices.
    VtxAttrFmt aaxVat[kVertexFormats][VA_MAX_ATTR];
    uint8_t aeVcd[VA_MAX_ATTR] = {};
    ArrayDesc axArrays[VA_MAX_ATTR];

    // Matrices (rows of four; normal matrices use three columns).
    float afProjection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    uint8_t eProjectionType = PROJECTION_ORTHOGRAPHIC;
    float aafPosMtx[kMatrixSlots][3][4] = {};
    float aafNrmMtx[kMatrixSlots][3][3] = {};
    float aafTexMtx[kMatrixSlots][3][4] = {};
    uint8_t aeTexMtxType[kMatrixSlots] = {};
    uint32_t uCurrentMtx = PNMTX0;
    uint8_t uNumTexGens = 1;
    TexGen axTexGens[kTexCoords];

    // Colour channels and lights.
    uint8_t uNumChans = 0;
    ChanCtrl axChans[4]; // COLOR0, COLOR1, ALPHA0, ALPHA1
    Color axAmbColor[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    Color axMatColor[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    LightObj axLights[8];

    // Texture environment.
    uint8_t uNumTevStages = 1;
    TevStage axStages[kTevStages];
    ColorS10 axTevRegs[4] = {}; // PREV, REG0, REG1, REG2
    Color axKColors[4] = {};
    uint8_t aaeSwapTables[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};
    uint8_t uNumIndStages = 0;
    IndStage axIndStages[4];
    IndMtx axIndMtx[3];

    // Textures.
    TexObj axTexMaps[kTexMaps];
    bool abTexMapLoaded[kTexMaps] = {};
    uint32_t uTexInvalidations = 0;

    State();
};

// One decoded vertex: positions, normals and texture coordinates as floats
// (fixed-point values scaled by their fraction bits), colours as bytes.
struct Vertex
{
    float afPos[3] = {0, 0, 0};
    float afNrm[3] = {0, 0, 0};
    uint8_t aauColor[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    float aafTex[kTexCoords][2] = {};
    uint8_t uPosMtx = 0;              // matrix index (0, 3, ..., 27)
    uint8_t auTexMtx[kTexCoords] = {}; // per-vertex texture matrix ids
};

// The byte size of one vertex of `uFormat` under the state's description, 0
// when no position is described.
uint32_t VertexSize(const State& rxState, uint32_t uFormat);
} // namespace Console::GX
