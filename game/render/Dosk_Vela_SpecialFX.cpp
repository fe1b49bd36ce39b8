// The console half of the outline pass: buffers, palette, depth table,
// descriptors and the full-screen passes.
#include "game/render/Dosk_Vela_SpecialFX.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "game/render/Dosk_SortedRender.h"
#include "game/render/Dosk_SpecialFX.h"
#include "game/render/Dosk_TevDescriptor.h"

#include <algorithm>
#include <array>
#include <vector>

// Defined ahead of this file's other objects, so it is constructed before those below that need
// construction at run time.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;

namespace
{
// One colour family of the palette: a ramp from dark to light over its
// first entries, the rest of its row white.
struct PaletteRow
{
    // Both colours are 0xRRGGBB. The count is the length of the ramp, at most 16 so that it stays
    // in its row.
    u32 uDark, uLight, uCount;
};

// Interpolates each channel with rounding and sets the top byte to 255. Step 0 gives the first
// colour and the last step the second. In the first ramp red goes from 3 to 66 in 13 steps, so
// step 6 gives (3 * 6 + 66 * 6 + 6) / 12 = 35.
constexpr u32 Mix(u32 uFrom, u32 uTo, u32 uStep, u32 uSteps)
{
    u32 uOut = 0xFF000000u;
    for (u32 uShift = 0; uShift < 24; uShift += 8)
    {
        const u32 a = (uFrom >> uShift) & 0xFF, b = (uTo >> uShift) & 0xFF;
        // A ramp of one step keeps the dark colour, which also avoids dividing by zero.
        const u32 c = uSteps > 1 ? (a * (uSteps - 1 - uStep) + b * uStep + (uSteps - 1) / 2) / (uSteps - 1) : a;
        uOut |= c << uShift;
    }
    return uOut;
}

// Builds 16 rows of 16 colours at compile time. The array starts out white, so entries beyond a
// row's ramp need no further work.
constexpr std::array<u32, 256> MakePalette()
{
    std::array<u32, 256> a{};
    for (u32& u : a)
        u = 0xFFFFFFFFu;
    const u32 auGreys[11] = {0x000000, 0x181A1D, 0x43464C, 0x494E54, 0x65696F, 0x8A9197,
                             0x969DA3, 0xB6BBC2, 0xD2D2D6, 0xDBDCDD, 0xE1E1E5};
    // Eleven greys fill entries 0 to 10; 11 to 15 stay white.
    for (u32 i = 0; i < 11; ++i)
        a[i] = 0xFF000000u | auGreys[i];
    // Rows 1 to 15: blues, violets, teals, dark greens and olives, greens,
    // yellows, browns, skin tones, ochres, oranges, corals, reds, reds to
    // pinks, purples and lilacs (the last row ends in eight whites).
    const PaletteRow axRows[15] = {
        {0x033D77, 0x425375, 13}, {0x2A1446, 0xC7B2E8, 14}, {0x06343A, 0x9FE3DE, 14}, {0x1E2A10, 0xA9B27A, 14},
        {0x0B3A0E, 0xA6E39A, 14}, {0x5C4A00, 0xFFF3A0, 14}, {0x2E1A0C, 0xC9A27E, 14}, {0x5A3424, 0xFFE0C8, 14},
        {0x4A3206, 0xE8C46A, 14}, {0x5A2200, 0xFFC58A, 14}, {0x5C1A12, 0xFFB8A4, 14}, {0x3A0006, 0xFF7A7A, 14},
        {0x4A0022, 0xFFB0D8, 14}, {0x2C0A3A, 0xE6B0F0, 14}, {0x3A2A5A, 0xDCD0F4, 8}};
    // Row r of the list lands at palette row r + 1, after the greys: the first ramp starts at
    // entry 16 and the last one ends at 247.
    for (u32 r = 0; r < 15; ++r)
        for (u32 e = 0; e < axRows[r].uCount; ++e)
            a[16 * (r + 1) + e] = Mix(axRows[r].uDark, axRows[r].uLight, e, axRows[r].uCount);
    return a;
}

constexpr std::array<u32, 256> s_axPaletteTable = MakePalette();

// The console variables of the pass.
bool dbg_bRenderFrameCopy = false;
bool dbg_bDisabledFilteredTextures = false;
bool dbg_bDisableSecondPass = false;
bool dbg_bDepthFadeLines = true;
bool dbg_bMaskLines = true;
bool dbg_bShowOutlineMask = false;
// Kept as an unsigned int for the console, which limits it to 0 to 255; RenderLinePass then
// narrows it to a byte.
unsigned int dbg_ucMaskThreshold = 128;
bool dbg_bForceFadingOutFlag = true;
// The blur step in pixels of a 640-wide screen. InitialiseOutlinePass turns it into matrices once,
// so a new value counts from the next initialisation.
float dbg_fBlurWidth = 2.0f;
// The total weight of the seven blur samples, read afresh for each glow pass by SetIntensityKonst.
float dbg_fGlowIntensity = 2.0f;
bool dbg_bDisplayGlowMask = false;
bool dbg_bDisableTranslucentObjects = false;
bool dbg_bRenderGlowPass = true;

// Guards the pass's entry points: while it is false the buffers are empty and the descriptors have
// no stages.
bool s_bInitialised = false;
// The file the texture table reads the gradient from.
constexpr const char* GRADIENT_FILE = "graphics/gradientgb.tpl";
// The disc has no gradient: its content is drawn in true colours.
bool s_bTrueColourContent = false;
// The texture and palette objects keep raw addresses into these vectors, so none may be resized
// between InitialiseOutlinePass and ShutdownOutlinePass.
std::vector<u8> g_pcRBuffer, g_puRGBABuffer, g_pusZBuffer, g_pucZMappingBuffer, g_pucGlowBuffer,
    g_pusDoskinsPaletteBuffer;
GX::TexObj g_xRTexObj, g_xRGBATexObj, g_xZTexObj, g_xZMappingTexObj, g_xGlowTexObj;
// The blur array holds six horizontal offsets and then six vertical ones. Descriptors point at
// these matrices, hence their static lifetime.
float g_xMtxUnit[3][4], g_xTexMtx1[3][4], g_xTexMtx2[3][4], g_xTexBlurs[12][3][4];
TevDescriptor s_TevDesc_ClearScreen, s_TevDesc_ColouriseScreen, s_TevDesc_CreateGlowTex, s_TevDesc_RenderGlow,
    s_TevDesc_DebugRenderLines, s_TevDesc_DebugGlowTex;

// The indirect matrix that turns a depth texel into table coordinates.
const float s_aafDepthLookup[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};

// Rounds up to a multiple of 32: 448 stays 448, while 240 becomes 256.
u32 RoundUp32(u32 u) { return (u + 31u) & ~31u; }

// Writes an identity matrix with an offset in its last column, so a coordinate (s, t) comes out as
// (s + fS, t + fT).
void Translate(float (*pMtx)[4], float fS, float fT)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pMtx[r][c] = r == c ? 1.0f : 0.0f;
    pMtx[0][3] = fS;
    pMtx[1][3] = fT;
}

// Uses one filter for both shrinking and enlarging. Index, tag and depth textures pass NEAR, since
// a mix of two values would name something else; the glow texture passes LINEAR to soften it.
void InitNearest(GX::TexObj& rxObj, GX::TexFilter eFilter)
{
    GX::InitTexObjLOD(rxObj, eFilter, eFilter, 0.0f, 0.0f, 0.0f, false, false, 0);
}

// Exchanges red and alpha in what a stage samples, so that an alpha combiner can read a texture's
// red channel and the colour side its alpha.
const TevSwap SWAP_ALPHA_RED(GX::CHAN_ALPHA, GX::CHAN_GREEN, GX::CHAN_BLUE, GX::CHAN_RED);

TevStage ColourStage(const TevColourStage& rxColour, u8 uCoord, u32 uMap, u8 uTexSwap)
{
    return TevStage(rxColour, uCoord, uMap, GX::CH_COLOR_NULL, 0, uTexSwap);
}

// Fixes what the stages here share: no bias, scale 1 and clamping on. The result is d plus the
// blend of a and b by c, unless the operation is a comparison.
TevColourStage Colour(GX::TevColorArg a, GX::TevColorArg b, GX::TevColorArg c, GX::TevColorArg d,
                      GX::TevReg eOut = GX::TEVPREV, GX::TevOp eOp = GX::TEV_ADD, u8 eKSel = GX::KCSEL_K0)
{
    return TevColourStage(a, b, c, d, eOut, eOp, GX::TB_ZERO, GX::CS_SCALE_1, 1, eKSel);
}

TevAlphaStage Alpha(GX::TevAlphaArg a, GX::TevAlphaArg b, GX::TevAlphaArg c, GX::TevAlphaArg d,
                    GX::TevReg eOut = GX::TEVPREV, GX::TevOp eOp = GX::TEV_ADD, u8 eKSel = GX::KASEL_K0_A)
{
    return TevAlphaStage(a, b, c, d, eOut, eOp, GX::TB_ZERO, GX::CS_SCALE_1, 1, eKSel);
}

// Texture coordinate 0 as it is, then through TEXMTX0 to TEXMTX5.
void AddBlurTexgens(TevDescriptor& rxDesc, u32 uFirstBlur)
{
    // Coordinates are numbered in the order they are added, so the descriptor must have no
    // generators yet: 0 becomes the unshifted centre and 1 to 6 the blur offsets. That takes seven
    // of the eight generators.
    rxDesc.AddTexgen(TexGen(GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY));
    for (u32 k = 0; k < 6; ++k)
    {
        rxDesc.AddTexgen(TexGen(GX::TG_MTX2x4, GX::TG_TEX0, GX::TEXMTX0 + 3 * k));
        rxDesc.Matrix(GX::TEXMTX0 + 3 * k) = g_xTexBlurs[uFirstBlur + k];
    }
}

// Appends to the descriptors, so they must be empty when it runs. ShutdownOutlinePass puts them
// back to their defaults; without that a second initialisation would add the same stages twice.
void BuildDescriptors()
{
    const u8 NO_COORD = GX::kTexCoordNull;
    const u32 NO_MAP = GX::kTexMapNull;

    TevDescriptor& rxClear = s_TevDesc_ClearScreen;
    rxClear.AddTexgen(TexGen(0));
    // This set-up samples no texture, so it loads no swap table and leaves the four as they are.
    rxClear.SetPresentSwaps(0);
    // The output is konstant 0 alone, which ClearToBackgroundTag sets before it dispatches.
    rxClear.AddStage(ColourStage(Colour(GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_KONST), NO_COORD, NO_MAP, 0));

    TevDescriptor& rxColourise = s_TevDesc_ColouriseScreen;
    rxColourise.AddTexgen(TexGen(0));
    rxColourise.Texture(0) = &g_xRTexObj;
    rxColourise.Tlut(GX::TLUT0) = &Dosk_Vela_SpecialFX::g_xDoskinsPaletteTlutObj;
    // The copied red channel is an index texture, so the lookup in palette TLUT0 happens during
    // sampling and the stage just passes the colour on.
    rxColourise.AddStage(ColourStage(Colour(GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_TEXC), 0, 0, 0));

    TevDescriptor& rxDebugLines = s_TevDesc_DebugRenderLines;
    rxDebugLines.AddTexgen(TexGen(0));
    rxDebugLines.Texture(0) = &g_xRGBATexObj;
    rxDebugLines.Swap(1) = SWAP_ALPHA_RED;
    rxDebugLines.AddStage(ColourStage(Colour(GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_TEXC), 0, 0, 1));

    TevDescriptor& rxDebugGlow = s_TevDesc_DebugGlowTex;
    rxDebugGlow.AddTexgen(TexGen(0));
    rxDebugGlow.Texture(0) = &g_xGlowTexObj;
    rxDebugGlow.Swap(1) = SWAP_ALPHA_RED;
    rxDebugGlow.Konst(0) = {255, 255, 0, 255};
    // Multiplies the texel by yellow, which shows the two stored channels in red and green and
    // leaves blue at zero.
    rxDebugGlow.AddStage(ColourStage(Colour(GX::CC_ZERO, GX::CC_TEXC, GX::CC_KONST, GX::CC_ZERO), 0, 0, 1));

    TevDescriptor& rxCreate = s_TevDesc_CreateGlowTex;
    rxCreate.Texture(0) = &g_xRGBATexObj;
    rxCreate.Texture(1) = &g_xZTexObj;
    rxCreate.Texture(2) = &g_xZMappingTexObj;
    rxCreate.Swap(1) = SWAP_ALPHA_RED;
    AddBlurTexgens(rxCreate, 0);
    // Indirect stage 0 samples the depth copy on map 1 at the pixel's own coordinate; stage 1 uses
    // the result to look up the fade table.
    rxCreate.AddIndirection(TevIndirection(0, 1));
    rxCreate.Konst(1) = {255, 0, 0, 255};
    rxCreate.Konst(2) = {0, 255, 0, 255};
    {
        // Red 255 where the pixel's mask value is 0: a glowing surface.
        TevStage x(Colour(GX::CC_TEXA, GX::CC_ZERO, GX::CC_KONST, GX::CC_ZERO, GX::TEVPREV, GX::TEV_COMP_R8_EQ,
                          GX::KCSEL_K1),
                   TevAlphaStage(GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::TEVPREV, GX::TEV_ADD,
                                 GX::TB_ADDHALF, GX::CS_SCALE_2, 1, GX::KASEL_K0_A),
                   0, 0, GX::CH_COLOR_NULL, 0, 1);
        // The alpha of 1.0 made here is what the next stage subtracts the table value from.
        rxCreate.AddStage(x);
        // REG0 alpha: nearness, 1 - table(depth).
        rxCreate.AddStage(TevStage(Alpha(GX::CA_TEXA, GX::CA_ZERO, GX::CA_ZERO, GX::CA_APREV, GX::TEVREG0, GX::TEV_SUB),
                                   TevStageIndirection(0, GX::ITM_0), NO_COORD, 2, GX::CH_COLOR_NULL, 0, 0));
        // Colour: REG0 becomes (0, nearness, 0), because konstant 2 is pure green. Alpha: starts
        // the blur sum with the centre's weight if its mask value is 0, or with nothing. The red
        // mask stays untouched in the previous-colour register.
        rxCreate.AddStage(TevStage(Colour(GX::CC_ZERO, GX::CC_A0, GX::CC_KONST, GX::CC_ZERO, GX::TEVREG0, GX::TEV_ADD,
                                          GX::KCSEL_K2),
                                   Alpha(GX::CA_TEXA, GX::CA_ZERO, GX::CA_KONST, GX::CA_ZERO, GX::TEVPREV,
                                         GX::TEV_COMP_A8_EQ, GX::KASEL_K0_R),
                                   0, 0, GX::CH_COLOR_NULL, 0, 1));
        // Colour: squares REG0 and adds the red mask, giving (mask, nearness squared, 0), so a
        // nearness of 0.5 counts as 0.25. Alpha: adds the weight of the first shifted sample.
        rxCreate.AddStage(TevStage(Colour(GX::CC_ZERO, GX::CC_C0, GX::CC_C0, GX::CC_CPREV, GX::TEVREG0),
                                   Alpha(GX::CA_TEXA, GX::CA_ZERO, GX::CA_KONST, GX::CA_APREV, GX::TEVPREV,
                                         GX::TEV_COMP_A8_EQ, GX::KASEL_K0_G),
                                   1, 0, GX::CH_COLOR_NULL, 0, 1));
        // Five more samples, each adding its weight where the mask value is 0. The default colour
        // combiner hands the red mask on through these stages.
        for (u8 c = 2; c <= 6; ++c)
            rxCreate.AddStage(TevStage(Alpha(GX::CA_TEXA, GX::CA_ZERO, GX::CA_KONST, GX::CA_APREV, GX::TEVPREV,
                                             GX::TEV_COMP_A8_EQ, c == 2 ? GX::KASEL_K0_G : GX::KASEL_K0_B),
                                       c, 0, GX::CH_COLOR_NULL, 0, 1));
        // Final colour: the mask plus blur sum times REG0. Red stays the mask, as clamping absorbs
        // the surplus, and green becomes the blur sum times nearness squared. This is the tenth
        // stage.
        rxCreate.AddStage(ColourStage(Colour(GX::CC_ZERO, GX::CC_APREV, GX::CC_C0, GX::CC_CPREV), NO_COORD, NO_MAP, 0));
    }

    TevDescriptor& rxGlow = s_TevDesc_RenderGlow;
    rxGlow.Texture(0) = &g_xGlowTexObj;
    rxGlow.Swap(1) = SWAP_ALPHA_RED;
    AddBlurTexgens(rxGlow, 6);
    for (u8 c = 0; c <= 6; ++c)
    {
        const u8 eSel = c == 0 ? GX::KASEL_K0_R : c <= 2 ? GX::KASEL_K0_G : GX::KASEL_K0_B;
        // Sums seven weighted samples in alpha; the centre starts from zero and each later stage
        // adds to the previous sum.
        rxGlow.AddStage(TevStage(Alpha(GX::CA_ZERO, GX::CA_TEXA, GX::CA_KONST, c == 0 ? GX::CA_ZERO : GX::CA_APREV,
                                       GX::TEVPREV, GX::TEV_ADD, eSel),
                                 c, 0, GX::CH_COLOR_NULL, 0, 0));
    }
    // Takes away the channel that table 1 moves into alpha, sampled at the unshifted pixel.
    // Clamping stops the result at zero.
    rxGlow.AddStage(
        TevStage(Alpha(GX::CA_TEXA, GX::CA_ZERO, GX::CA_ZERO, GX::CA_APREV, GX::TEVPREV, GX::TEV_SUB), 0, 0,
                 GX::CH_COLOR_NULL, 0, 1));
    // The colour is konstant 1 as it stands; alpha is that konstant's alpha times the remaining
    // sum, ready for the alpha blend in RenderOutlinePass.
    rxGlow.AddStage(TevStage(Colour(GX::CC_KONST, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::TEVPREV, GX::TEV_ADD,
                                    GX::KCSEL_K1),
                             Alpha(GX::CA_ZERO, GX::CA_KONST, GX::CA_APREV, GX::CA_ZERO, GX::TEVPREV, GX::TEV_ADD,
                                   GX::KASEL_K1_A),
                             NO_COORD, NO_MAP, GX::CH_COLOR_NULL, 0, 0));
}

// The 2D full-screen state of the pass.
void OutLineSetup()
{
    const u32 uHeight = Orvan_GX::GetScreenHeight();
    Orvan_GX::Set3DProjection(false, false);
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestAlphaTest(false, 10);
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    rxStates.RequestZBufferEnabled(false);
    rxStates.RequestZBufferWriteEnabled(false);
    Orvan_GX::SetZBufferMode(false, 1, false);
    // Source times one plus destination times zero: a quad replaces what it covers until a caller
    // chooses another mode.
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_ONE, GX::BL_ZERO, GX::LO_SET);
    GX::SetViewport(0.0f, 0.0f, 640.0f, static_cast<float>(uHeight), 0.0f, 1.0f);
    GX::SetScissor(0, 0, 640, uHeight);
}

// Back to 3D drawing after a full-screen pass.
void Restore3DState()
{
    GX::SetNumTexGens(0);
    // Lets pixels through whatever their alpha.
    GX::SetAlphaCompare(GX::CMP_ALWAYS, 0, GX::AOP_OR, GX::CMP_ALWAYS, 0);
    Orvan_GX::Set3DProjection(true, false);
    Orvan_GX::SetZBufferMode(true, 0, true);
    // The descriptors read textures through table 1 on some stages, so these two return to table 0
    // before ordinary drawing.
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevSwapMode(1, 0, 0);
}

// The debug copy passes false and leaves blending alone; the complete pass passes true to reset
// that too.
void RestoreAfterPass(bool bStates)
{
    Restore3DState();
    Orvan_Render::CurrentStates.RequestTextureIndex(0, -1);
    if (!bStates)
        return;
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_ONE, GX::BL_ZERO, GX::LO_NOOP);
    Orvan_Render::CurrentStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
}

// The source is the full 640-wide screen whatever the destination size; bMipmap makes the copy
// halve both dimensions. The frame buffer is not cleared, so later steps can still use its colour
// and depth.
void CopyFrame(void* pDest, u32 eFormat, u16 uWidth, u16 uHeight, bool bMipmap)
{
    GX::SetTexCopySrc(0, 0, 640, static_cast<u16>(Orvan_GX::GetScreenHeight()));
    GX::SetTexCopyDst(uWidth, uHeight, eFormat, bMipmap);
    GX::CopyTex(pDest, false);
}

// Shares the intensity between seven samples. An intensity of 2 gives 2 / 7, stored as 72, so
// three matching samples sum to 216 and four already reach the limit of 255.
void SetIntensityKonst(TevDescriptor& rxDesc)
{
    const float f = dbg_fGlowIntensity / 7.0f;
    rxDesc.SetKonst(0, f, f, f, f);
}

// Compares each pixel's tag with those of two neighbours and multiplies the frame by the result:
// white leaves a pixel alone and black draws a line. Alpha carries the amount by which a line is
// lightened. It needs the copies made by RenderOutlinePass and the 2D state from OutLineSetup.
void RenderLinePass()
{
    const GX::Color xWhite{255, 255, 255, 255};
    GX::LoadTexObj(g_xZTexObj, 0);
    GX::LoadTexObj(g_xRGBATexObj, 1);
    GX::LoadTexObj(g_xRTexObj, 2);
    GX::LoadTexObj(g_xZMappingTexObj, 3);
    GX::LoadTlut(Dosk_Vela_SpecialFX::g_xDoskinsPaletteTlutObj, GX::TLUT0);
    GX::SetNumChans(0);
    GX::LoadTexMtxImm(g_xMtxUnit, GX::TEXMTX0, GX::MTX_3x4);
    GX::LoadTexMtxImm(g_xTexMtx1, GX::TEXMTX1, GX::MTX_3x4);
    GX::LoadTexMtxImm(g_xTexMtx2, GX::TEXMTX2, GX::MTX_3x4);
    GX::SetNumTexGens(3);
    // Coordinate 0 is the pixel itself, 1 the neighbour one pixel along and 2 the neighbour one
    // line away.
    GX::SetTexCoordGen2(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::TEXMTX0, false, GX::PTIDENTITY);
    GX::SetTexCoordGen2(1, GX::TG_MTX2x4, GX::TG_TEX0, GX::TEXMTX1, false, GX::PTIDENTITY);
    GX::SetTexCoordGen2(2, GX::TG_MTX2x4, GX::TG_TEX0, GX::TEXMTX2, false, GX::PTIDENTITY);
    GX::SetNumTevStages(6);
    GX::SetTevSwapModeTable(0, GX::CHAN_RED, GX::CHAN_GREEN, GX::CHAN_BLUE, GX::CHAN_ALPHA);
    GX::SetTevSwapModeTable(1, GX::CHAN_ALPHA, GX::CHAN_GREEN, GX::CHAN_BLUE, GX::CHAN_RED);
    // Stages 0 to 3 read the tag texture with red and alpha exchanged; the table lookup and the
    // final stage read straight.
    for (u8 s = 0; s < 6; ++s)
        GX::SetTevSwapMode(s, 0, s <= 3 ? 1 : 0);
    GX::SetTevKColor(2, xWhite);
    // Konstant 1's alpha is the threshold for the three mask comparisons below.
    GX::SetTevKColor(1, {255, 255, 255, static_cast<u8>(dbg_ucMaskThreshold)});

    // Stage 0: the pixel's tag into REG1, alpha 1.
    GX::SetTevOrder(0, 0, 1, GX::CH_COLOR_NULL);
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_TEXC);
    // The tag goes to REG1 because the comparisons below overwrite the previous-colour register.
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVREG1);
    GX::SetTevKAlphaSel(0, GX::KASEL_K2_A);
    GX::SetTevAlphaIn(0, GX::CA_KONST, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    // Stages 1 to 3: half for each neighbour with the same tag (white when
    // both match); alpha kept while every mask value is above the threshold.
    const struct
    {
        u8 uCoord;
        GX::TevColorArg eA, eB, eC, eD;
    } axCompare[3] = {{1, GX::CC_C1, GX::CC_TEXC, GX::CC_HALF, GX::CC_ZERO},
                      {2, GX::CC_C1, GX::CC_TEXC, GX::CC_HALF, GX::CC_CPREV},
                      {0, GX::CC_ONE, GX::CC_CPREV, GX::CC_ONE, GX::CC_ZERO}};
    // Stages 1 and 2 each add a half for an equal tag, and stage 3 compares the sum with full
    // white. If just one neighbour matches, the half left over fails that test and the pixel turns
    // black.
    for (u8 i = 0; i < 3; ++i)
    {
        const u8 s = static_cast<u8>(i + 1);
        GX::SetTevOrder(s, axCompare[i].uCoord, 1, GX::CH_COLOR_NULL);
        GX::SetTevColorIn(s, axCompare[i].eA, axCompare[i].eB, axCompare[i].eC, axCompare[i].eD);
        GX::SetTevColorOp(s, GX::TEV_COMP_BGR24_EQ, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
        GX::SetTevKAlphaSel(s, GX::KASEL_K1_A);
        // Keeps the alpha so far if the sample exceeds the threshold and gives 0 otherwise, so one
        // low sample settles it. With a threshold of 128, values of 200, 90 and 200 end in 0, and
        // the line is drawn.
        GX::SetTevAlphaIn(s, GX::CA_TEXA, GX::CA_KONST, GX::CA_APREV, GX::CA_ZERO);
        GX::SetTevAlphaOp(s, GX::TEV_COMP_A8_GT, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    }
    // Stage 4: the colour passes; with depth fading the depth texel looks up
    // the fade table and adds 159/255 of it.
    GX::SetNumIndStages(1);
    // Compares with white once more, which leaves stage 3's black or white unchanged.
    GX::SetTevColorIn(4, GX::CC_ONE, GX::CC_CPREV, GX::CC_ONE, GX::CC_ZERO);
    GX::SetTevColorOp(4, GX::TEV_COMP_BGR24_EQ, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    if (dbg_bDepthFadeLines)
    {
        GX::SetTevKColor(0, {127, 127, 127, 159});
        GX::SetIndTexOrder(0, 0, 0);
        // Wrap 0 drops the regular coordinate, so the position in the table comes from the depth
        // texel alone.
        GX::SetTevIndirect(4, 0, GX::ITF_8, GX::ITB_NONE, GX::ITM_0, GX::ITW_0, GX::ITW_0, false, false,
                           GX::ITBA_OFF);
        // The exponent of 1 doubles the matrix's 0.5 to 1, so a depth byte of 200 moves the lookup
        // by 200 texels.
        GX::SetIndTexMtx(GX::ITM_0, s_aafDepthLookup, 1);
        GX::SetTevOrder(4, GX::kTexCoordNull, 3, GX::CH_COLOR_NULL);
        GX::SetTevKAlphaSel(4, GX::KASEL_K0_A);
        GX::SetTevAlphaIn(4, GX::CA_ZERO, GX::CA_TEXA, GX::CA_KONST, GX::CA_APREV);
    }
    else
    {
        GX::SetTevOrder(4, GX::kTexCoordNull, GX::kTexMapNull, GX::CH_COLOR_NULL);
        GX::SetTevAlphaIn(4, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_APREV);
    }
    GX::SetTevAlphaOp(4, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    // Stage 5: the line colour, masked.
    GX::SetTevOrder(5, GX::kTexCoordNull, GX::kTexMapNull, GX::CH_COLOR_NULL);
    // Shows the inverse of the alpha: white where a line would be at full strength, black where it
    // is suppressed.
    if (dbg_bShowOutlineMask)
        GX::SetTevColorIn(5, GX::CC_ONE, GX::CC_ZERO, GX::CC_APREV, GX::CC_ZERO);
    else if (dbg_bMaskLines)
        GX::SetTevColorIn(5, GX::CC_CPREV, GX::CC_ONE, GX::CC_APREV, GX::CC_ZERO);
    else
        GX::SetTevColorIn(5, GX::CC_CPREV, GX::CC_ONE, GX::CC_ZERO, GX::CC_ZERO);
    GX::SetTevColorOp(5, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(5, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_APREV);
    GX::SetTevAlphaOp(5, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, false, GX::TEVPREV);
    for (u8 s = 0; s < 4; ++s)
        GX::SetTevDirect(s);
    // With depth fading on, stage 4 needs its indirect lookup and must not be reset before the
    // quad is drawn.
    if (!dbg_bDepthFadeLines)
        GX::SetTevDirect(4);
    GX::SetTevDirect(5);

    // Multiplies the frame by the source colour instead of replacing it.
    GX::SetBlendMode(GX::BM_BLEND, GX::BL_ZERO, GX::BL_SRCCLR, GX::LO_SET);
    RenderFullScreenQuad();
    // Switches the lookup off after the quad, so that later drawing on stage 4 does not shift its
    // coordinates by depth.
    GX::SetTevDirect(4);
}
} // namespace

// Spells the compile-time table out row by row, because a plain array cannot be initialised from a
// std::array.
const u32 Dosk_Vela_SpecialFX::s_auPalette[PALETTE_SIZE] = {
#define DOSK_ROW(r)                                                                                                    \
    s_axPaletteTable[16 * r + 0], s_axPaletteTable[16 * r + 1], s_axPaletteTable[16 * r + 2],                          \
        s_axPaletteTable[16 * r + 3], s_axPaletteTable[16 * r + 4], s_axPaletteTable[16 * r + 5],                      \
        s_axPaletteTable[16 * r + 6], s_axPaletteTable[16 * r + 7], s_axPaletteTable[16 * r + 8],                      \
        s_axPaletteTable[16 * r + 9], s_axPaletteTable[16 * r + 10], s_axPaletteTable[16 * r + 11],                    \
        s_axPaletteTable[16 * r + 12], s_axPaletteTable[16 * r + 13], s_axPaletteTable[16 * r + 14],                   \
        s_axPaletteTable[16 * r + 15]
    DOSK_ROW(0),  DOSK_ROW(1),  DOSK_ROW(2),  DOSK_ROW(3),  DOSK_ROW(4),  DOSK_ROW(5),  DOSK_ROW(6),  DOSK_ROW(7),
    DOSK_ROW(8),  DOSK_ROW(9),  DOSK_ROW(10), DOSK_ROW(11), DOSK_ROW(12), DOSK_ROW(13), DOSK_ROW(14), DOSK_ROW(15),
#undef DOSK_ROW
};

GX::TlutObj Dosk_Vela_SpecialFX::g_xDoskinsPaletteTlutObj;
// ClearToBackgroundTag lowers it and RenderOutlinePass reads it, so it has to be raised between
// the two for a frame to get its glow.
bool Dosk_Vela_SpecialFX::g_bRequireGlowPass = false;
// True just while RenderOutlinePass draws the translucent entities, so that code called from there
// can tell.
bool Dosk_Vela_SpecialFX::s_bEarlyTranslucentObjectRender = false;

// Drops the low bits of each channel. Entry 5, 0x8A9197, gives 17, 36 and 18, packed as 0x8C92.
// The index wraps at 256.
u16 Dosk_Vela_SpecialFX::PaletteEntry565(u32 uIndex)
{
    const u32 u = s_auPalette[uIndex & 0xFF];
    return static_cast<u16>((((u >> 16) & 0xFF) >> 3) << 11 | (((u >> 8) & 0xFF) >> 2) << 5 | ((u & 0xFF) >> 3));
}

// Maps a 16-bit depth to a fade amount, 0 for near and 255 for far. Depth 0 gives 0, 64535 gives
// 27, and from 65434 upwards the value stays at 255. The constant 0.25 keeps the divisor above
// zero at the far end.
u8 Dosk_Vela_SpecialFX::DepthFade(u32 uDepth16)
{
    const float k = 1.0f / 65535.0f;
    const u32 i = std::min(uDepth16, 65535u);
    const float d = 500.0f / (0.25f + 1999.75f * (k * static_cast<float>(65535u - i))) / 150.0f;
    return static_cast<u8>(255.0f * std::clamp(d, 0.0f, 1.0f));
}

bool Dosk_Vela_SpecialFX::IsInitialised() { return s_bInitialised; }
bool Dosk_Vela_SpecialFX::AreTranslucentObjectsDisabled() { return dbg_bDisableTranslucentObjects; }
bool Dosk_Vela_SpecialFX::IsFadeOutForced() { return dbg_bForceFadingOutFlag; }

// Allocates the buffers, wraps them in texture objects, fills the tables and matrices, and then
// builds the descriptors. A second call does nothing until ShutdownOutlinePass has run.
void Dosk_Vela_SpecialFX::InitialiseOutlinePass()
{
    if (s_bInitialised)
        return;
    const u32 uHeight = Orvan_GX::GetScreenHeight();
    const u32 uHp = RoundUp32(uHeight);
    const u32 uHh = RoundUp32(uHeight / 2);
    g_pcRBuffer.assign(GX::GetTexBufferSize(640, static_cast<u16>(uHp), GX::TF_C8, false, 0), 0);
    g_puRGBABuffer.assign(GX::GetTexBufferSize(640, static_cast<u16>(uHp), GX::TF_RGB5A3, false, 0), 0);
    // Two bytes per pixel of a 640-wide row. The glow buffer below likewise has 320 * 2 = 640
    // bytes a row, at half height: 480 lines give 240, padded to 256.
    g_pusZBuffer.assign(uHp * 1280u, 0);
    g_pucZMappingBuffer.assign(DEPTH_TABLE_SIZE, 0);
    g_pucGlowBuffer.assign(uHh * 640u, 0);
    g_pusDoskinsPaletteBuffer.assign(2 * PALETTE_SIZE, 0);

    const u16 uH = static_cast<u16>(uHeight);
    // Bound to TLUT0, the slot into which the colourise set-up loads the palette.
    GX::InitTexObjCI(g_xRTexObj, g_pcRBuffer.data(), 640, uH, GX::TF_C8, GX::CLAMP, GX::CLAMP, false, GX::TLUT0);
    InitNearest(g_xRTexObj, GX::NEAR);
    // The palette in the console's byte order.
    for (u32 i = 0; i < PALETTE_SIZE; ++i)
    {
        const u16 u = PaletteEntry565(i);
        // High byte first, so the stored bytes do not depend on how the processor orders a u16.
        g_pusDoskinsPaletteBuffer[2 * i] = static_cast<u8>(u >> 8);
        g_pusDoskinsPaletteBuffer[2 * i + 1] = static_cast<u8>(u);
    }
    GX::InitTlutObj(g_xDoskinsPaletteTlutObj, g_pusDoskinsPaletteBuffer.data(), GX::TL_RGB565, PALETTE_SIZE);
    GX::InitTexObj(g_xRGBATexObj, g_puRGBABuffer.data(), 640, uH, GX::TF_RGB5A3, GX::CLAMP, GX::CLAMP, false);
    InitNearest(g_xRGBATexObj, GX::NEAR);
    GX::InitTexObj(g_xZTexObj, g_pusZBuffer.data(), 640, uH, GX::TF_IA8, GX::CLAMP, GX::CLAMP, false);
    InitNearest(g_xZTexObj, GX::NEAR);
    GX::InitTexObj(g_xZMappingTexObj, g_pucZMappingBuffer.data(), 256, 256, GX::TF_I8, GX::CLAMP, GX::CLAMP, false);
    InitNearest(g_xZMappingTexObj, GX::NEAR);
    GX::InitTexObj(g_xGlowTexObj, g_pucGlowBuffer.data(), 320, static_cast<u16>(uHeight / 2), GX::TF_IA8, GX::CLAMP,
                   GX::CLAMP, false);
    InitNearest(g_xGlowTexObj, GX::LINEAR);

    // The depth fade table, packed tile by tile into the I8 layout.
    std::vector<u8> xTable(DEPTH_TABLE_SIZE);
    // The index is the depth itself, so in the 256-wide image the high byte is the row and the low
    // byte the column: depth 0x1234 sits at row 0x12, column 0x34.
    for (u32 i = 0; i < DEPTH_TABLE_SIZE; ++i)
        xTable[i] = DepthFade(i);
    u8* pucTile = g_pucZMappingBuffer.data();
    // 64 rows of 32 tiles at 32 bytes each fill 65536 bytes, written in the order the tiled layout
    // stores them.
    for (u32 tr = 0; tr < 64; ++tr)
        for (u32 tc = 0; tc < 32; ++tc, pucTile += 32)
            TCPackTile_I8(xTable.data(), 8 * tc, 4 * tr, pucTile);

    Translate(g_xMtxUnit, 0.0f, 0.0f);
    // 0.0015625 is 1 / 640, one pixel across. The next matrix moves by one line, with a lower
    // limit of 1 that keeps a zero height from dividing.
    Translate(g_xTexMtx1, 0.0015625f, 0.0f);
    Translate(g_xTexMtx2, 0.0f, -1.0f / static_cast<float>(std::max(uHeight, 1u)));
    const float w = dbg_fBlurWidth / 640.0f;
    for (int k = 0; k < 6; ++k)
    {
        // Gives +w, -w, +2w, -2w, +3w and -3w for k from 0 to 5. The vertical set uses the same
        // fractions of the texture's height.
        const float fStep = static_cast<float>(k / 2 + 1) * (k % 2 ? -w : w);
        Translate(g_xTexBlurs[k], fStep, 0.0f);
        Translate(g_xTexBlurs[6 + k], 0.0f, fStep);
    }
    BuildDescriptors();
    Initialize();

    // The callback is installed first so that the call after it can set up the formats of this
    // pass.
    Orvan_GX::s_pfnVertexFormatSetupCB = &SetupVtxFormat;
    Orvan_GX::InitVertexFormats();

    typedef Orvan_CommandConsole CC;
    CC::AddVar(u"Rendering.DebugRenderLines", &dbg_bRenderFrameCopy, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.DisableFilteredTextures", &dbg_bDisabledFilteredTextures, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.DisableSecondPass", &dbg_bDisableSecondPass, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.DepthFadeLines", &dbg_bDepthFadeLines, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.MaskLines", &dbg_bMaskLines, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.ShowOutlineMask", &dbg_bShowOutlineMask, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.MaskThreshold", &dbg_ucMaskThreshold, 0u, 255u, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.ForceFadeOutFlag", &dbg_bForceFadingOutFlag, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.GlowBlurAmount", &dbg_fBlurWidth, 1.0f, 500.0f, CC::REMOVE_AT_SHUTDOWN, 0);
    // At the upper limit of 5 each sample weighs 5 / 7, so the konstant still fits its 0.0 to 1.0
    // range.
    CC::AddVar(u"Rendering.GlowIntensity", &dbg_fGlowIntensity, 0.0f, 5.0f, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.ShowGlowMask", &dbg_bDisplayGlowMask, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.DisableTranslucentObjects", &dbg_bDisableTranslucentObjects, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"Rendering.EnableGlowPass", &dbg_bRenderGlowPass, CC::REMOVE_AT_SHUTDOWN, 0);
    s_bInitialised = true;
}

// Releases the buffers and empties the descriptors, so that InitialiseOutlinePass can run again
// from the start.
void Dosk_Vela_SpecialFX::ShutdownOutlinePass()
{
    // The glow buffer stays, as the texture objects over it do.
    for (std::vector<u8>* p : {&g_pcRBuffer, &g_puRGBABuffer, &g_pusZBuffer, &g_pucZMappingBuffer,
                               &g_pusDoskinsPaletteBuffer})
        std::vector<u8>().swap(*p);
    s_TevDesc_ClearScreen = TevDescriptor();
    s_TevDesc_ColouriseScreen = TevDescriptor();
    s_TevDesc_CreateGlowTex = TevDescriptor();
    s_TevDesc_RenderGlow = TevDescriptor();
    s_TevDesc_DebugRenderLines = TevDescriptor();
    s_TevDesc_DebugGlowTex = TevDescriptor();
    s_bInitialised = false;
}

// Starts a frame by painting the background's tag with a quad. Red is 0, so the colourise step
// later gives untouched pixels palette entry 0, which is black.
void Dosk_Vela_SpecialFX::ClearToBackgroundTag()
{
    if (!s_bInitialised)
        return;
    g_bRequireGlowPass = false;
    OutLineSetup();
    s_TevDesc_ClearScreen.SetKonst(0, 0.0f, BACKGROUND_G / 255.0f, BACKGROUND_B / 255.0f, 0.0f);
    s_TevDesc_ClearScreen.Dispatch();
    RenderFullScreenQuad();
    // The tagged geometry comes next and needs the 3D projection and depth buffer again.
    Restore3DState();
}

// Turns the tagged frame into the picture. It copies index, tag and depth out of the frame buffer,
// optionally builds the glow texture, repaints the screen through the palette, draws skybox and
// translucent objects on top, and finishes with lines and glow.
void Dosk_Vela_SpecialFX::RenderOutlinePass()
{
    if (!s_bInitialised)
        return;
    const u16 uHeight = static_cast<u16>(Orvan_GX::GetScreenHeight());
    const Orvan_GX_RenderModeObj* pxMode = Orvan_GX::GetRenderModeObject();
    OutLineSetup();
    // The vertical filter would blend neighbouring lines and corrupt indices and tags, so it is
    // off for the three copies and comes back on after them.
    GX::SetCopyFilter(false, pxMode->aauSamplePattern, false, pxMode->auVFilter);
    CopyFrame(g_pcRBuffer.data(), GX::CTF_R8, 640, uHeight, false);
    CopyFrame(g_puRGBABuffer.data(), GX::CTF_GB8, 640, uHeight, false);
    CopyFrame(g_pusZBuffer.data(), GX::TF_Z16, 640, uHeight, false);
    GX::SetCopyFilter(false, pxMode->aauSamplePattern, true, pxMode->auVFilter);
    // The copies must be complete and old texels dropped from the texture cache before anything
    // samples these buffers.
    GX::PixModeSync();
    GX::InvalidateTexAll();

    const bool bGlow = dbg_bRenderGlowPass && g_bRequireGlowPass;
    if (bGlow)
    {
        // Uses the frame buffer as scratch space. The tags are already copied out, and the
        // colourise step repaints the screen afterwards.
        GX::SetBlendMode(GX::BM_BLEND, GX::BL_ONE, GX::BL_ZERO, GX::LO_SET);
        SetIntensityKonst(s_TevDesc_CreateGlowTex);
        // The depth lookup's indirect matrix, also on frames where the line
        // pass has not loaded it.
        GX::SetIndTexMtx(GX::ITM_0, s_aafDepthLookup, 1);
        s_TevDesc_CreateGlowTex.Dispatch();
        RenderFullScreenQuad();
        // Stage 1 did the depth lookup; later drawing that uses it must start without indirection.
        GX::SetTevDirect(1);
        GX::SetTevSwapMode(0, 0, 0);
        // Halves the screen into the glow buffer, so that the second blur works on a smaller,
        // smoothed image.
        CopyFrame(g_pucGlowBuffer.data(), GX::CTF_RG8, 320, static_cast<u16>(uHeight / 2), true);
        GX::PixModeSync();
        GX::InvalidateTexAll();
    }
    // The debug view ends the pass here with the raw copy on screen, but still restores the 3D
    // state.
    if (dbg_bRenderFrameCopy)
    {
        s_TevDesc_DebugRenderLines.Dispatch();
        RenderFullScreenQuad();
        RestoreAfterPass(false);
        return;
    }
    s_TevDesc_ColouriseScreen.Dispatch();
    RenderFullScreenQuad();
    GX::SetNumTexGens(0);
    Orvan_GX::Set3DProjection(true, false);
    // Depth testing works again because the copies did not clear the depth buffer and the quads
    // were drawn with depth writes off, so what follows is still hidden by the scene.
    Orvan_GX::SetZBufferMode(true, 0, true);
    if (!dbg_bDisabledFilteredTextures)
        RenderFilteredEnvironment();
    GX::SetNumTexGens(2);
    GX::SetTexCoordGen2(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY, false, GX::PTIDENTITY);
    GX::SetTexCoordGen2(1, GX::TG_MTX2x4, static_cast<GX::TexGenSrc>(GX::TG_TEX0 + 1), GX::IDENTITY, false,
                        GX::PTIDENTITY);
    Orvan_Skybox::Render();
    Orvan_SpecialFX_System::RenderSkyboxEffects();
    s_bEarlyTranslucentObjectRender = true;
    Dosk_SortedRender::RenderTranslucentEntitiesLate();
    s_bEarlyTranslucentObjectRender = false;
    // The 3D drawing above changed projection, depth and blend state, so the 2D state is set
    // again.
    OutLineSetup();
    if (!dbg_bDisableSecondPass)
        RenderLinePass();
    if (bGlow)
    {
        SetIntensityKonst(s_TevDesc_RenderGlow);
        const Orvan_RGBA& c = Dosk_SpecialFX::s_xGlowColour;
        // Konstant 1 is set each time, so a changed glow colour shows in the next pass; its alpha
        // scales the whole glow.
        s_TevDesc_RenderGlow.SetKonst(1, c.r, c.g, c.b, c.a);
        s_TevDesc_RenderGlow.Dispatch();
        // Blends the glow over the finished picture by the alpha the set-up computed.
        GX::SetBlendMode(GX::BM_BLEND, GX::BL_SRCALPHA, GX::BL_INVSRCALPHA, GX::LO_SET);
        RenderFullScreenQuad();
    }
    if (dbg_bDisplayGlowMask)
    {
        s_TevDesc_DebugGlowTex.Dispatch();
        // Replaces the final picture with the glow texture for inspection, after lines and glow
        // are drawn.
        GX::SetBlendMode(GX::BM_BLEND, GX::BL_ONE, GX::BL_ZERO, GX::LO_SET);
        RenderFullScreenQuad();
    }
    RestoreAfterPass(true);
}

// Sets up the outline pass, loads the gradient and decides whether tags can be used at all.
// Without the gradient the pass stays initialised but IsOutlinePassActive answers false.
void Dosk_SpecialFX::Platform_Initialise()
{
    Dosk_Vela_SpecialFX::InitialiseOutlinePass();
    // A permanent texture: loaded with the permanent group, at once.
    g_iGradientGBTexture = Orvan_Texture_Management::AddTextureWithResetGroup(
        "gradientgb.tpl", Orvan_Texture_Management::PERMANENT_RESET_GROUP, nullptr);
    // The range checks come first, so the storage array is never read with a bad index.
    s_bTrueColourContent = g_iGradientGBTexture < 0 ||
                           g_iGradientGBTexture >= Orvan_GX_Texture_Management::MAX_TEXTURES ||
                           Orvan_GX_Texture_Management::s_apxTextureStorage[g_iGradientGBTexture] == nullptr;
    // The line names the file unless the texture's own line has.
    if (s_bTrueColourContent &&
        !Orvan_FileProblem::Report(GRADIENT_FILE, "Without their gradient picture %s, the world and models are drawn in "
                                                  "true colours",
                                   GRADIENT_FILE))
        Orvan_CommandConsole::Printf("Without their gradient picture, the world and models are drawn in true colours");
    Orvan_GX_Env_Tristrip::s_pfnRenderStripCB = &RenderTaggedStrip;
}

// Undoes Platform_Initialise, including the strip callback, so strips no longer reach
// RenderTaggedStrip.
void Dosk_SpecialFX::Platform_Shutdown()
{
    Dosk_Vela_SpecialFX::ShutdownOutlinePass();
    Orvan_GX_Env_Tristrip::s_pfnRenderStripCB = nullptr;
    g_iGradientGBTexture = -1;
    s_bTrueColourContent = false;
}

// Both hooks below ask this, so a frame that was not cleared to the background tag is not run
// through the outline pass either.
bool Dosk_SpecialFX::IsOutlinePassActive() { return s_bInitialised && !s_bTrueColourContent; }

void Dosk_SpecialFX::Platform_BeginGeometryLineRendering()
{
    if (IsOutlinePassActive())
        Dosk_Vela_SpecialFX::ClearToBackgroundTag();
}

// Must follow the tagged geometry of the same frame, whose red, tag and depth it reads back.
void Dosk_SpecialFX::Platform_RenderLines()
{
    if (IsOutlinePassActive())
        Dosk_Vela_SpecialFX::RenderOutlinePass();
}
