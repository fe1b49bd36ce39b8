#pragma once
// Graphics commands: the host's stand-in for the console's graphics library.
//
// Every call appends one record to a single command list (under one lock, so
// calls from two threads interleave whole). A backend executes the records in
// order: the capture backend keeps them, with the state at every draw, for
// tests; the null backend drops them; the GL backend runs them on its own GPU
// worker thread with OpenGL 3.3 core, in an SDL2 window or headless through
// EGL. No call touches GL on the caller's thread. Enumerations keep the
// console's numeric values. Vertex data, display lists and texture memory are
// read when the backend executes the draw, as the console's GPU reads memory
// late: the caller keeps them unchanged until a draw-sync token or DrawDone
// says they were used. Multi-byte values in display lists and arrays are
// big-endian unless an array is flagged host-order.
//
// The calls, their status and their tests: Console_GX_Coverage.md beside this file.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Console::GX
{
// ---- values ----------------------------------------------------------------

struct Color
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct ColorS10 // signed 11-bit TEV register values
{
    int16_t r = 0, g = 0, b = 0, a = 0;
};

enum Primitive : uint8_t
{
    PRIM_QUADS = 0x80,
    PRIM_QUADS2 = 0x88,
    PRIM_TRIANGLES = 0x90,
    PRIM_TRIANGLESTRIP = 0x98,
    PRIM_TRIANGLEFAN = 0xA0,
    PRIM_LINES = 0xA8,
    PRIM_LINESTRIP = 0xB0,
    PRIM_POINTS = 0xB8,
};

enum Attr : uint32_t
{
    VA_PNMTXIDX = 0,
    VA_TEX0MTXIDX = 1, // to VA_TEX7MTXIDX = 8
    VA_POS = 9,
    VA_NRM = 10,
    VA_CLR0 = 11,
    VA_CLR1 = 12,
    VA_TEX0 = 13, // to VA_TEX7 = 20
    VA_MAX_ATTR = 21,
};

enum AttrType : uint32_t
{
    ATTR_NONE = 0,
    ATTR_DIRECT = 1,
    ATTR_INDEX8 = 2,
    ATTR_INDEX16 = 3,
};

// Component counts per attribute kind.
enum CompCount : uint32_t
{
    POS_XY = 0,
    POS_XYZ = 1,
    NRM_XYZ = 0,
    CLR_RGB = 0,
    CLR_RGBA = 1,
    TEX_S = 0,
    TEX_ST = 1,
};

// Component types: numbers for positions, normals and texture coordinates,
// packings for colours.
enum CompType : uint32_t
{
    TYPE_U8 = 0,
    TYPE_S8 = 1,
    TYPE_U16 = 2,
    TYPE_S16 = 3,
    TYPE_F32 = 4,
    CLR_RGB565 = 0,
    CLR_RGB8 = 1,
    CLR_RGBX8 = 2,
    CLR_RGBA4 = 3,
    CLR_RGBA6 = 4,
    CLR_RGBA8 = 5,
};

enum ByteOrder : uint8_t
{
    ORDER_BIG_ENDIAN = 0,
    ORDER_HOST = 1,
};

constexpr int kVertexFormats = 8;
constexpr int kTevStages = 16;
constexpr int kTexMaps = 8;
constexpr int kTexCoords = 8;
constexpr int kTluts = 20;
constexpr int kMatrixSlots = 10; // position/normal and texture matrix slots

enum CompareFunc : uint8_t
{
    CMP_NEVER = 0,
    CMP_LESS = 1,
    CMP_EQUAL = 2,
    CMP_LEQUAL = 3,
    CMP_GREATER = 4,
    CMP_NEQUAL = 5,
    CMP_GEQUAL = 6,
    CMP_ALWAYS = 7,
};

enum BlendMode : uint8_t
{
    BM_NONE = 0,
    BM_BLEND = 1,
    BM_LOGIC = 2,
    BM_SUBTRACT = 3,
};

enum BlendFactor : uint8_t
{
    BL_ZERO = 0,
    BL_ONE = 1,
    BL_SRCCLR = 2, // as the source factor: the destination colour
    BL_INVSRCCLR = 3,
    BL_SRCALPHA = 4,
    BL_INVSRCALPHA = 5,
    BL_DSTALPHA = 6,
    BL_INVDSTALPHA = 7,
    BL_DSTCLR = BL_SRCCLR,
    BL_INVDSTCLR = BL_INVSRCCLR,
};

enum LogicOp : uint8_t
{
    LO_CLEAR = 0,
    LO_COPY = 3,
    LO_NOOP = 5,
    LO_SET = 15,
};

enum AlphaOp : uint8_t
{
    AOP_AND = 0,
    AOP_OR = 1,
    AOP_XOR = 2,
    AOP_XNOR = 3,
};

enum CullMode : uint8_t
{
    CULL_NONE = 0,
    CULL_FRONT = 1,
    CULL_BACK = 2,
    CULL_ALL = 3,
};

enum ProjectionType : uint8_t
{
    PROJECTION_PERSPECTIVE = 0,
    PROJECTION_ORTHOGRAPHIC = 1,
};

// Matrix ids: position/normal slots are 0, 3, ..., 27; texture matrices
// 30, 33, ..., 57; 60 is the identity.
enum MatrixId : uint32_t
{
    PNMTX0 = 0,
    PNMTX1 = 3,
    PNMTX2 = 6,
    TEXMTX0 = 30,
    TEXMTX1 = 33,
    TEXMTX2 = 36,
    TEXMTX9 = 57,
    IDENTITY = 60,
    PTTEXMTX0 = 64,
    PTIDENTITY = 125,
};

enum TexMtxType : uint8_t
{
    MTX_3x4 = 0,
    MTX_2x4 = 1,
};

enum TexGenType : uint8_t
{
    TG_MTX3x4 = 0,
    TG_MTX2x4 = 1,
};

enum TexGenSrc : uint8_t
{
    TG_POS = 0,
    TG_NRM = 1,
    TG_TEX0 = 4, // to TG_TEX7 = 11
    TG_COLOR0 = 19,
    TG_COLOR1 = 20,
};

enum ChannelId : uint8_t
{
    CH_COLOR0 = 0,
    CH_COLOR1 = 1,
    CH_ALPHA0 = 2,
    CH_ALPHA1 = 3,
    CH_COLOR0A0 = 4,
    CH_COLOR1A1 = 5,
    CH_COLOR_ZERO = 6,
    CH_COLOR_NULL = 0xFF,
};

enum ColorSrc : uint8_t
{
    SRC_REG = 0,
    SRC_VTX = 1,
};

enum DiffuseFn : uint8_t
{
    DF_NONE = 0,
    DF_SIGN = 1,
    DF_CLAMP = 2,
};

enum AttnFn : uint8_t
{
    AF_SPEC = 0,
    AF_SPOT = 1,
    AF_NONE = 2,
};

enum SpotFn : uint8_t
{
    SP_OFF = 0,
    SP_FLAT = 1,
    SP_COS = 2,
    SP_COS2 = 3,
    SP_SHARP = 4,
    SP_RING1 = 5,
    SP_RING2 = 6,
};

enum DistAttnFn : uint8_t
{
    DA_OFF = 0,
    DA_GENTLE = 1,
    DA_MEDIUM = 2,
    DA_STEEP = 3,
};

constexpr uint8_t kTexCoordNull = 0xFF;
constexpr uint8_t kTexMapNull = 0xFF;

enum TevColorArg : uint8_t
{
    CC_CPREV = 0,
    CC_APREV = 1,
    CC_C0 = 2,
    CC_A0 = 3,
    CC_C1 = 4,
    CC_A1 = 5,
    CC_C2 = 6,
    CC_A2 = 7,
    CC_TEXC = 8,
    CC_TEXA = 9,
    CC_RASC = 10,
    CC_RASA = 11,
    CC_ONE = 12,
    CC_HALF = 13,
    CC_KONST = 14,
    CC_ZERO = 15,
};

enum TevAlphaArg : uint8_t
{
    CA_APREV = 0,
    CA_A0 = 1,
    CA_A1 = 2,
    CA_A2 = 3,
    CA_TEXA = 4,
    CA_RASA = 5,
    CA_KONST = 6,
    CA_ZERO = 7,
};

enum TevOp : uint8_t
{
    TEV_ADD = 0,
    TEV_SUB = 1,
    TEV_COMP_R8_GT = 8,
    TEV_COMP_R8_EQ = 9,
    TEV_COMP_GR16_GT = 10,
    TEV_COMP_GR16_EQ = 11,
    TEV_COMP_BGR24_GT = 12,
    TEV_COMP_BGR24_EQ = 13,
    TEV_COMP_RGB8_GT = 14,
    TEV_COMP_RGB8_EQ = 15,
    TEV_COMP_A8_GT = 14,
    TEV_COMP_A8_EQ = 15,
};

enum TevBias : uint8_t
{
    TB_ZERO = 0,
    TB_ADDHALF = 1,
    TB_SUBHALF = 2,
};

enum TevScale : uint8_t
{
    CS_SCALE_1 = 0,
    CS_SCALE_2 = 1,
    CS_SCALE_4 = 2,
    CS_DIVIDE_2 = 3,
};

enum TevReg : uint8_t
{
    TEVPREV = 0,
    TEVREG0 = 1,
    TEVREG1 = 2,
    TEVREG2 = 3,
};

enum TevKColorSel : uint8_t
{
    KCSEL_1 = 0x00,
    KCSEL_7_8 = 0x01,
    KCSEL_3_4 = 0x02,
    KCSEL_5_8 = 0x03,
    KCSEL_1_2 = 0x04,
    KCSEL_3_8 = 0x05,
    KCSEL_1_4 = 0x06,
    KCSEL_1_8 = 0x07,
    KCSEL_K0 = 0x0C,
    KCSEL_K1 = 0x0D,
    KCSEL_K2 = 0x0E,
    KCSEL_K3 = 0x0F,
    KCSEL_K0_R = 0x10, // K1_R .. K3_R follow
    KCSEL_K0_G = 0x14,
    KCSEL_K0_B = 0x18,
    KCSEL_K0_A = 0x1C,
};

enum TevKAlphaSel : uint8_t
{
    KASEL_1 = 0x00,
    KASEL_1_2 = 0x04,
    KASEL_K0_R = 0x10,
    KASEL_K0_G = 0x14,
    KASEL_K0_B = 0x18,
    KASEL_K0_A = 0x1C,
    KASEL_K1_A = 0x1D,
    KASEL_K2_A = 0x1E,
    KASEL_K3_A = 0x1F,
};

enum TevColorChan : uint8_t
{
    CHAN_RED = 0,
    CHAN_GREEN = 1,
    CHAN_BLUE = 2,
    CHAN_ALPHA = 3,
};

enum IndTexFormat : uint8_t
{
    ITF_8 = 0,
    ITF_5 = 1,
    ITF_4 = 2,
    ITF_3 = 3,
};

enum IndTexBias : uint8_t
{
    ITB_NONE = 0,
    ITB_S = 1,
    ITB_T = 2,
    ITB_ST = 3,
    ITB_U = 4,
    ITB_SU = 5,
    ITB_TU = 6,
    ITB_STU = 7,
};

enum IndTexMtx : uint8_t
{
    ITM_OFF = 0,
    ITM_0 = 1,
    ITM_1 = 2,
    ITM_2 = 3,
};

enum IndTexWrap : uint8_t
{
    ITW_OFF = 0,
    ITW_256 = 1,
    ITW_128 = 2,
    ITW_64 = 3,
    ITW_32 = 4,
    ITW_16 = 5,
    ITW_0 = 6,
};

enum IndTexAlphaSel : uint8_t
{
    ITBA_OFF = 0,
    ITBA_S = 1,
    ITBA_T = 2,
    ITBA_U = 3,
};

enum IndTexScale : uint8_t
{
    ITS_1 = 0,
    ITS_2 = 1,
    ITS_4 = 2,
    ITS_8 = 3,
};

// Texture formats are the TPL file's (Console::TPL::Format); copies also take
// these copy formats.
enum TexFormat : uint32_t
{
    TF_I4 = 0,
    TF_I8 = 1,
    TF_IA4 = 2,
    TF_IA8 = 3,
    TF_RGB565 = 4,
    TF_RGB5A3 = 5,
    TF_RGBA8 = 6,
    TF_C4 = 8,
    TF_C8 = 9,
    TF_C14X2 = 10,
    TF_CMPR = 14,
    TF_Z16 = 0x13,
    CTF_R8 = 0x28,
    CTF_RG8 = 0x2B,
    CTF_GB8 = 0x2C,
};

enum TexWrap : uint8_t
{
    CLAMP = 0,
    REPEAT = 1,
    MIRROR = 2,
};

enum TexFilter : uint8_t
{
    NEAR = 0,
    LINEAR = 1,
    NEAR_MIP_NEAR = 2,
    LIN_MIP_NEAR = 3,
    NEAR_MIP_LIN = 4,
    LIN_MIP_LIN = 5,
};

enum TlutFormat : uint8_t
{
    TL_IA8 = 0,
    TL_RGB565 = 1,
    TL_RGB5A3 = 2,
};

enum TlutName : uint32_t
{
    TLUT0 = 0, // to TLUT15 = 15
    BIGTLUT0 = 16,
};

// A texture: where its texels are and how to sample them.
struct TexObj
{
    const void* pData = nullptr;
    uint16_t uWidth = 0;
    uint16_t uHeight = 0;
    uint32_t eFormat = TF_I8;
    uint8_t eWrapS = REPEAT;
    uint8_t eWrapT = REPEAT;
    bool bMipmap = false;
    uint8_t eMinFilter = LINEAR;
    uint8_t eMagFilter = LINEAR;
    float fMinLod = 0.0f;
    float fMaxLod = 0.0f;
    float fLodBias = 0.0f;
    bool bBiasClamp = false;
    bool bEdgeLod = false;
    uint8_t uMaxAniso = 0;
    bool bColourIndex = false;
    uint32_t uTlut = TLUT0;
};

// A palette in memory: entries BE unless built in the host's order.
struct TlutObj
{
    const void* pData = nullptr;
    uint8_t eFormat = TL_RGB565;
    uint16_t uEntries = 0;
    ByteOrder eOrder = ORDER_BIG_ENDIAN;
};

struct LightObj
{
    Color xColor;
    float afPos[3] = {0, 0, 0};
    float afDir[3] = {0, 0, -1};
    float afAngle[3] = {1, 0, 0};    // a0, a1, a2
    float afDistance[3] = {1, 0, 0}; // k0, k1, k2
};

// ---- start-up ----------------------------------------------------------------

enum Backend : uint8_t
{
    BACKEND_NULL = 0,
    BACKEND_CAPTURE = 1,
    BACKEND_GL = 2,
};

struct Config
{
    Backend eBackend = BACKEND_NULL;
    // GL: headless renders through EGL without a surface; otherwise an SDL2
    // window of the given size shows the frame buffer that VI points at.
    bool bHeadless = true;
    int iWindowWidth = 640;
    int iWindowHeight = 480;
    // The window stands for a wide TV: the frame, drawn squeezed across for
    // it, is shown at 16:9 instead of 4:3.
    bool bWideScreen = false;
    const char* szTitle = "Dosk";
    // Copies to textures write texel memory through a pixel read-back and
    // the CPU encoders (the reference path) instead of staying on the GPU.
    bool bCopiesThroughMemory = false;
};

// The frame buffer's size (the largest the console's has).
constexpr int kEfbWidth = 640;
constexpr int kEfbHeight = 528;

// Starts the backend with the console's default state; a GL backend that
// cannot get a context reports why and returns false (nothing is started).
// A second Init replaces the first.
bool Init(const Config& xConfig);
void Shutdown();
bool IsInitialised();
Backend GetBackend();
// Why the last Init failed.
const char* GetInitError();
// True when the host can open a window: a display that answers (asked
// first in a process of its own, within a few seconds) and SDL2's video,
// initialised on the display's own thread, which from then on owns all that
// talks to the display. From then on the display's loss ends the run as a
// stop does (one line), never the process. WhyNoDisplay says why not, for
// the line that says the run goes on headless (null: a line was said, or a
// stop is ending the run).
bool HostDisplayAvailable();
const char* WhyNoDisplay();
// True when the display's thread was left where the display's loss met it
// (or where the display stopped answering), perhaps holding locks of the
// window system's libraries: the program ends without running their ends
// (_exit).
bool IsAThreadHeld();

// ---- frame and synchronisation ------------------------------------------------

void Flush();
// Waits until the backend has executed everything recorded.
void DrawDone();
void PixModeSync();
typedef void (*DrawSyncCallback)(uint16_t uToken);
// The callback runs under the interrupt lock when the backend reaches a token.
DrawSyncCallback SetDrawSyncCallback(DrawSyncCallback pfnCallback);
void SetDrawSync(uint16_t uToken);
// The last token the backend reached.
uint16_t ReadDrawSync();
// The command list's write position, for breakpoints; it only grows.
uint64_t WritePosition();
// The backend executes nothing recorded at or after this position until the
// breakpoint is moved or disabled.
void EnableBreakPt(uint64_t uPosition);
void DisableBreakPt();
// Bytes recorded that the backend has not executed yet.
uint64_t PendingBytes();
// Marks the calling thread as the one that issues graphics (diagnostic).
void SetCurrentThread();
bool IsCurrentThread();
void InvalidateVtxCache();
void InvalidateTexAll();

// ---- frame-buffer copies --------------------------------------------------------

void SetCopyClear(Color xColor, uint32_t uZ24);
// aa and the sample pattern are kept but have no effect; the vertical filter
// is not applied to copies.
void SetCopyFilter(bool bAA, const uint8_t (*paSamplePattern)[2], bool bVFilter, const uint8_t* pVFilter);
void SetDispCopySrc(uint16_t uLeft, uint16_t uTop, uint16_t uWidth, uint16_t uHeight);
void SetDispCopyDst(uint16_t uWidth, uint16_t uHeight);
// Returns the number of lines the copy writes.
uint32_t SetDispCopyYScale(float fScale);
float GetYScaleFactor(uint16_t uEfbHeight, uint16_t uXfbHeight);
void SetDispCopyGamma(uint8_t eGamma);
// Copies the source rectangle to the frame buffer `pXfb` (any address that
// names it; VI shows it by the same address), then clears colour and depth
// to the copy clear values when `bClear`.
void CopyDisp(void* pXfb, bool bClear);
void SetTexCopySrc(uint16_t uLeft, uint16_t uTop, uint16_t uWidth, uint16_t uHeight);
void SetTexCopyDst(uint16_t uWidth, uint16_t uHeight, uint32_t eFormat, bool bMipmap);
// Copies the source rectangle to texel memory at pDest in the copy format's
// tiled layout (the caller gives GetTexBufferSize bytes).
void CopyTex(void* pDest, bool bClear);
uint32_t GetTexBufferSize(uint16_t uWidth, uint16_t uHeight, uint32_t eFormat, bool bMipmap, uint8_t uMaxLod);

// ---- pixel pipeline ---------------------------------------------------------------

void SetViewport(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar);
void SetViewportJitter(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar,
                       uint32_t uField);
void SetScissor(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight);
void SetZMode(bool bCompare, CompareFunc eFunc, bool bUpdate);
void SetZCompLoc(bool bBeforeTexturing);
// Window depth = clamp(depth * scale + offset, 0, 1), applied after clipping.
void SetZScaleOffset(float fScale, float fOffset);
void SetBlendMode(BlendMode eType, BlendFactor eSrc, BlendFactor eDst, LogicOp eOp);
void SetAlphaCompare(CompareFunc eComp0, uint8_t uRef0, AlphaOp eOp, CompareFunc eComp1, uint8_t uRef1);
void SetCullMode(CullMode eMode);
void SetColorUpdate(bool bUpdate);
void SetAlphaUpdate(bool bUpdate);
void SetDither(bool bDither);

// ---- vertices -------------------------------------------------------------------------

void SetVtxAttrFmt(uint32_t uFormat, Attr eAttr, uint32_t eCount, uint32_t eType, uint8_t uFrac);
void ClearVtxDesc();
void SetVtxDesc(Attr eAttr, AttrType eType);
// An indexed attribute's array: uSize bytes at pData (indices past it draw
// nothing), uStride bytes apart (the low 8 bits count, as on the console).
void SetArray(Attr eAttr, const void* pData, uint32_t uSize, uint32_t uStride, ByteOrder eOrder = ORDER_BIG_ENDIAN);
// Immediate mode: Begin, exactly uCount vertices of the current description
// and format written through the calls below, End. A draw whose data does not
// match is reported and dropped.
void Begin(Primitive ePrimitive, uint32_t uFormat, uint16_t uCount);
void Position3f32(float fX, float fY, float fZ);
void Position2f32(float fX, float fY);
void Position3s16(int16_t iX, int16_t iY, int16_t iZ);
void Position2s16(int16_t iX, int16_t iY);
void Position1x8(uint8_t uIndex);
void Position1x16(uint16_t uIndex);
void Normal3f32(float fX, float fY, float fZ);
void Normal1x8(uint8_t uIndex);
void Normal1x16(uint16_t uIndex);
void Color1u32(uint32_t uRGBA);
void Color4u8(uint8_t uR, uint8_t uG, uint8_t uB, uint8_t uA);
void Color3u8(uint8_t uR, uint8_t uG, uint8_t uB);
void Color1u16(uint16_t uPacked);
void Color1x8(uint8_t uIndex);
void Color1x16(uint16_t uIndex);
void TexCoord2f32(float fS, float fT);
void TexCoord2s16(int16_t iS, int16_t iT);
void TexCoord2u8(uint8_t uS, uint8_t uT);
void TexCoord1x8(uint8_t uIndex);
void TexCoord1x16(uint16_t uIndex);
void MatrixIndex1x8(uint8_t uIndex);
void End();
// Runs a display list (draw commands 0x80-0xBF, 0x00 no-op, 0x48 vertex-cache
// invalidation). An unknown command or one cut by the list's end is reported
// and ends the list there.
void CallDisplayList(const void* pList, uint32_t uSize);

// ---- matrices and texture coordinates --------------------------------------------------

void SetProjection(const float (*pMtx)[4], ProjectionType eType);
void LoadPosMtxImm(const float (*pMtx)[4], uint32_t uId);
// The upper-left 3x3 of a 3x4 matrix.
void LoadNrmMtxImm(const float (*pMtx)[4], uint32_t uId);
void LoadNrmMtxImm3x3(const float (*pMtx)[3], uint32_t uId);
void SetCurrentMtx(uint32_t uId);
// A 2x4 or 3x4 matrix (rows of four).
void LoadTexMtxImm(const float (*pMtx)[4], uint32_t uId, TexMtxType eType);
void SetNumTexGens(uint8_t uCount);
void SetTexCoordGen2(uint8_t uCoord, TexGenType eType, TexGenSrc eSrc, uint32_t uMtx, bool bNormalise,
                     uint32_t uPostMtx);
void SetTexCoordGen(uint8_t uCoord, TexGenType eType, TexGenSrc eSrc, uint32_t uMtx);
// Texture coordinates in texels: divided by the bound texture's size.
void SetTexCoordScaleManually(uint8_t uCoord, bool bEnable, uint16_t uScaleS, uint16_t uScaleT);
void SetTexCoordBias(uint8_t uCoord, bool bBiasS, bool bBiasT);

// ---- lighting ------------------------------------------------------------------------------

void InitLightColor(LightObj& rxLight, Color xColor);
void InitLightPos(LightObj& rxLight, float fX, float fY, float fZ);
void InitLightDir(LightObj& rxLight, float fX, float fY, float fZ);
void InitLightAttn(LightObj& rxLight, float fA0, float fA1, float fA2, float fK0, float fK1, float fK2);
void InitLightSpot(LightObj& rxLight, float fCutoffDegrees, SpotFn eFn);
void InitLightDistAttn(LightObj& rxLight, float fRefDistance, float fRefBrightness, DistAttnFn eFn);
void InitSpecularDir(LightObj& rxLight, float fX, float fY, float fZ);
// uLight is the light's mask bit (1 << n).
void LoadLightObjImm(const LightObj& rxLight, uint32_t uLight);
void SetNumChans(uint8_t uCount);
void SetChanCtrl(ChannelId eChan, bool bEnable, ColorSrc eAmbSrc, ColorSrc eMatSrc, uint32_t uLightMask,
                 DiffuseFn eDiffuse, AttnFn eAttn);
void SetChanAmbColor(ChannelId eChan, Color xColor);
void SetChanMatColor(ChannelId eChan, Color xColor);

// ---- texture environment --------------------------------------------------------------------

void SetNumTevStages(uint8_t uCount);
void SetTevOrder(uint8_t uStage, uint8_t uCoord, uint32_t uMap, ChannelId eColor);
void SetTevColorIn(uint8_t uStage, TevColorArg eA, TevColorArg eB, TevColorArg eC, TevColorArg eD);
void SetTevAlphaIn(uint8_t uStage, TevAlphaArg eA, TevAlphaArg eB, TevAlphaArg eC, TevAlphaArg eD);
void SetTevColorOp(uint8_t uStage, TevOp eOp, TevBias eBias, TevScale eScale, bool bClamp, TevReg eOut);
void SetTevAlphaOp(uint8_t uStage, TevOp eOp, TevBias eBias, TevScale eScale, bool bClamp, TevReg eOut);
void SetTevColor(TevReg eReg, Color xColor);
void SetTevColorS10(TevReg eReg, ColorS10 xColor);
void SetTevKColor(uint8_t uId, Color xColor);
void SetTevKColorSel(uint8_t uStage, uint8_t eSel);
void SetTevKAlphaSel(uint8_t uStage, uint8_t eSel);
void SetTevSwapMode(uint8_t uStage, uint8_t uRasTable, uint8_t uTexTable);
void SetTevSwapModeTable(uint8_t uTable, TevColorChan eR, TevColorChan eG, TevColorChan eB, TevColorChan eA);
void SetTevDirect(uint8_t uStage);
void SetTevIndirect(uint8_t uStage, uint8_t uIndStage, IndTexFormat eFormat, IndTexBias eBias, IndTexMtx eMtx,
                    IndTexWrap eWrapS, IndTexWrap eWrapT, bool bAddPrev, bool bUtcLod, IndTexAlphaSel eAlpha);
void SetNumIndStages(uint8_t uCount);
void SetIndTexOrder(uint8_t uIndStage, uint8_t uCoord, uint32_t uMap);
void SetIndTexCoordScale(uint8_t uIndStage, IndTexScale eScaleS, IndTexScale eScaleT);
// A 2x3 matrix times 2^iScaleExp.
void SetIndTexMtx(uint8_t uMtx, const float (*pMtx)[3], int8_t iScaleExp);

// ---- textures ------------------------------------------------------------------------------------

void InitTexObj(TexObj& rxObj, const void* pData, uint16_t uWidth, uint16_t uHeight, uint32_t eFormat,
                TexWrap eWrapS, TexWrap eWrapT, bool bMipmap);
void InitTexObjCI(TexObj& rxObj, const void* pData, uint16_t uWidth, uint16_t uHeight, uint32_t eFormat,
                  TexWrap eWrapS, TexWrap eWrapT, bool bMipmap, uint32_t uTlut);
void InitTexObjLOD(TexObj& rxObj, TexFilter eMin, TexFilter eMag, float fMinLod, float fMaxLod, float fLodBias,
                   bool bBiasClamp, bool bEdgeLod, uint8_t uMaxAniso);
void LoadTexObj(const TexObj& rxObj, uint32_t uMap);
void InitTlutObj(TlutObj& rxObj, const void* pData, TlutFormat eFormat, uint16_t uEntries,
                 ByteOrder eOrder = ORDER_BIG_ENDIAN);
// The palette's entries are captured now: later changes to its memory need
// another LoadTlut.
void LoadTlut(const TlutObj& rxObj, uint32_t uTlut);

// ---- host additions: reading what was drawn ------------------------------------------------------

// The frame buffer's pixels (RGBA8, rows top first; alpha reads 255) and
// depths (24-bit), after everything recorded so far. Empty without the GL
// backend.
std::vector<uint8_t> ReadEfbColour(int iLeft, int iTop, int iWidth, int iHeight);
std::vector<uint32_t> ReadEfbDepth(int iLeft, int iTop, int iWidth, int iHeight);
// A display copy's pixels (RGBA8, rows top first), with its size; false
// when nothing was copied to that address.
bool ReadXfb(const void* pXfb, std::vector<uint8_t>& rxRGBA, int& riWidth, int& riHeight);
// Headless runs that look at a few frames only: from here on the backend
// drops draws and copies (state, textures and draw-sync tokens still go
// through) until SkipDraws(false).
void SkipDraws(bool bSkip);
// The next frame buffer presented (a retrace that shows a new one) is
// written as PNG to szPath by the executing thread, in order with what was
// recorded; a black screen writes black. Requests queue.
void WriteNextPresented(const char* szPath);
uint32_t PresentedWritesPending();
// Frames presented whose file could not be written (each reported), since
// the last Init.
uint32_t PresentedWritesFailed();
// Shows the frame buffer at pXfb in the window (VI calls this on retrace).
void PresentXfb(const void* pXfb);
// True while the last frame buffer handed to PresentXfb has not been shown.
bool PresentPending();
// Programs the GL backend has made so far (each state seen once), compiled
// or taken from the program cache of earlier runs ($XDG_CACHE_HOME/dosk,
// else ~/.cache/dosk), and those of them taken from the cache.
uint64_t ProgramsCompiled();
uint64_t ProgramsFromCache();
// The GL calls the GL backend has made in this process, by function, for
// every function it calls (draws are the glDraw* calls but glDrawBuffers).
struct GLCallCount
{
    const char* szName;
    uint64_t uCalls;
};
std::vector<GLCallCount> GLCalls();

// RGBA8 images (rows top first) to and from PNG files; false, with a report,
// when the file cannot be written or read as an 8-bit RGB or RGBA image.
bool WritePNG(const char* szPath, const uint8_t* pRGBA, int iWidth, int iHeight);
bool ReadPNG(const char* szPath, std::vector<uint8_t>& rxRGBA, int& riWidth, int& riHeight);
} // namespace Console::GX
