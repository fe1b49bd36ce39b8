// Textures on real pixels: every format point-sampled, palettes, the cache's
// invalidation, frame-buffer copies on both paths and the indirect lookup.
#include "console/gx/Console_GX.h"
#include "console/tpl/Console_TPL.h"
#include "tests/console/gx/GXTestScene.h"
#include "tools/TPLWriter.h"

#include <cmath>
#include <string>
#include <gtest/gtest.h>

using namespace Console::GX;

namespace
{
constexpr int kSize = 64;
uint8_t s_auXfb[16];

bool StartGL(bool bCopiesThroughMemory)
{
    Config xConfig;
    xConfig.eBackend = BACKEND_GL;
    xConfig.bCopiesThroughMemory = bCopiesThroughMemory;
    return Init(xConfig);
}

// Draws map 0 (and map 1 through coordinate 1 when given) over the area with
// texture coordinates 0..1; the colour is the texture's, or its alpha.
void TexturedSetUp(bool bAlpha)
{
    GXTest::FlatColourSetUp(kSize);
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_DIRECT);
    SetVtxDesc(VA_TEX0, ATTR_DIRECT);
    SetVtxAttrFmt(1, VA_POS, POS_XYZ, TYPE_F32, 0);
    SetVtxAttrFmt(1, VA_TEX0, TEX_ST, TYPE_F32, 0);
    SetNumChans(0);
    SetNumTexGens(2);
    SetTexCoordGen(0, TG_MTX2x4, TG_TEX0, IDENTITY);
    SetTexCoordGen(1, TG_MTX2x4, TG_TEX0, IDENTITY);
    SetNumTevStages(1);
    SetTevOrder(0, 0, 0, CH_COLOR_NULL);
    SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, bAlpha ? CC_TEXA : CC_TEXC);
    SetTevAlphaIn(0, CA_ZERO, CA_ZERO, CA_ZERO, CA_TEXA);
    SetTevSwapMode(0, 0, 0);
}

// Texture coordinates s0..s1 across, 0..1 down.
void TexturedQuad(float x0, float y0, float x1, float y1, float s0 = 0.0f, float s1 = 1.0f)
{
    Begin(PRIM_QUADS, 1, 4);
    Position3f32(x0, y0, -0.5f);
    TexCoord2f32(s0, 0);
    Position3f32(x1, y0, -0.5f);
    TexCoord2f32(s1, 0);
    Position3f32(x1, y1, -0.5f);
    TexCoord2f32(s1, 1);
    Position3f32(x0, y1, -0.5f);
    TexCoord2f32(s0, 1);
    End();
}

void PointSampled(TexObj& rxObj)
{
    InitTexObjLOD(rxObj, NEAR, NEAR, 0, 0, 0, false, false, 0);
}

u64 Noise(u32 x, u32 y, void* pSeed)
{
    uint64_t v = (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(y) * 0xC2B2AE3D27D4EB4Full) ^ *static_cast<uint64_t*>(pSeed);
    v ^= v >> 29;
    v *= 0xBF58476D1CE4E5B9ull;
    return v ^ (v >> 32);
}
} // namespace

TEST(GXTexture, PointSampledDrawsReproduceEveryTexelOfEachFormat)
{
    ASSERT_TRUE(StartGL(false)) << "no OpenGL 3.3 context through EGL: " << GetInitError();
    // A palette of 300 entries for the colour-index formats, RGB565 here.
    std::vector<uint8_t> xPalette(600);
    for (size_t i = 0; i < xPalette.size(); ++i)
    {
        xPalette[i] = uint8_t(i * 29 + 3);
    }
    TlutObj xTlut;
    InitTlutObj(xTlut, xPalette.data(), TL_RGB565, 300);
    LoadTlut(xTlut, TLUT0);
    Console::TPL::Tlut xCpuTlut;
    xCpuTlut.data = xPalette.data();
    xCpuTlut.entries = 300;
    xCpuTlut.format = Console::TPL::PaletteFormat_RGB565;
    const uint32_t aeFormats[] = {TF_I4, TF_I8, TF_IA4, TF_IA8, TF_RGB565, TF_RGB5A3, TF_RGBA8,
                                  TF_C4, TF_C8, TF_C14X2, TF_CMPR};
    for (uint32_t eFormat : aeFormats)
    {
        uint64_t uSeed = eFormat + 1;
        std::vector<uint8_t> xTexels = TPLWriter_Tile(eFormat, kSize, kSize, &Noise, &uSeed);
        std::vector<uint8_t> xExpected(kSize * kSize * 4);
        ASSERT_TRUE(Console::TPL::Decode(eFormat, xTexels.data(), xTexels.size(), kSize, kSize, xCpuTlut,
                                         xExpected.data()));
        TexObj xObj;
        if (Console::TPL::IsColourIndexFormat(eFormat))
        {
            InitTexObjCI(xObj, xTexels.data(), kSize, kSize, eFormat, CLAMP, CLAMP, false, TLUT0);
        }
        else
        {
            InitTexObj(xObj, xTexels.data(), kSize, kSize, eFormat, CLAMP, CLAMP, false);
        }
        PointSampled(xObj);
        LoadTexObj(xObj, 0);
        for (bool bAlpha : {false, true})
        {
            TexturedSetUp(bAlpha);
            TexturedQuad(0, 0, kSize, kSize);
            const std::vector<uint8_t> xPixels = ReadEfbColour(0, 0, kSize, kSize);
            int iWrong = 0;
            for (int i = 0; i < kSize * kSize; ++i)
            {
                for (int c = 0; c < 3; ++c)
                {
                    const uint8_t uWant = bAlpha ? xExpected[4 * i + 3] : xExpected[4 * i + c];
                    iWrong += xPixels[4 * i + c] != uWant;
                }
            }
            EXPECT_EQ(iWrong, 0) << "format " << eFormat << (bAlpha ? " alpha" : " colour");
        }
        DrawDone(); // the texels are read before they go
    }
    Shutdown();
}

TEST(GXTexture, InvalidationShowsChangedMemoryAndOnlyThen)
{
    ASSERT_TRUE(StartGL(false)) << "no OpenGL 3.3 context through EGL: " << GetInitError();
    std::vector<uint8_t> xTexels(Console::TPL::ImageByteSize(TF_I8, 8, 4), 0x40);
    TexObj xObj;
    InitTexObj(xObj, xTexels.data(), 8, 4, TF_I8, CLAMP, CLAMP, false);
    PointSampled(xObj);
    TexturedSetUp(false);
    LoadTexObj(xObj, 0);
    TexturedQuad(0, 0, 8, 8);
    DrawDone();
    std::fill(xTexels.begin(), xTexels.end(), 0x80);
    TexturedQuad(8, 0, 16, 8); // cached: the old texels
    InvalidateTexAll();
    TexturedQuad(16, 0, 24, 8); // the new texels
    const std::vector<uint8_t> xPixels = ReadEfbColour(0, 0, kSize, kSize);
    EXPECT_EQ(xPixels[4 * 2], 0x40);
    EXPECT_EQ(xPixels[4 * 10], 0x40);
    EXPECT_EQ(xPixels[4 * 18], 0x80);
    Shutdown();
}

namespace
{
// Tag colours drawn into the frame, copied as GB8 and read back as RGB5A3
// with the swap (A, G, B, R): per cell, the colour and the alpha seen.
struct CopyScene
{
    std::vector<uint8_t> xColours;
    std::vector<uint8_t> xAlphas;
    std::vector<uint8_t> xRed;
    std::vector<uint8_t> xRepeated, xMirrored;
    std::vector<uint8_t> xDepths;
    std::vector<uint8_t> xDepthsWithoutCoordinate;
    std::vector<uint8_t> xFiltered; // the tag copy bilinearly filtered
    std::vector<uint8_t> xOffset;   // a copy of a rectangle away from the corner
};

// The depth table: distance of z = i / 65535 (near 0.25, far 2000) over
// 150 m as a byte, indexed 256 high + low.
std::vector<uint8_t> DepthTable()
{
    std::vector<uint8_t> xTable(65536);
    for (int i = 0; i < 65536; ++i)
    {
        const double z = i / 65535.0;
        const double d = 0.25 * 2000.0 / (2000.0 - z * (2000.0 - 0.25));
        xTable[size_t(i)] = uint8_t(std::min(255.0, std::floor(d / 150.0 * 255.0)));
    }
    return xTable;
}

// The table as a 256 x 256 I8 image: texel (x = low byte, y = high byte).
std::vector<uint8_t> DepthTableTexels()
{
    static const std::vector<uint8_t> s_xTable = DepthTable();
    return TPLWriter_Tile(
        TF_I8, 256, 256, [](u32 x, u32 y, void*) -> u64 { return s_xTable[y * 256 + x]; }, nullptr);
}

// Map 0 holds depths as IA8; the one stage reads the table on map 1 at the
// offset the indirect stage takes from map 0.
void DepthLookUpSetUp(TexObj& rxDepths, const std::vector<uint8_t>& xTableTexels)
{
    static TexObj s_xTable;
    InitTexObj(s_xTable, xTableTexels.data(), 256, 256, TF_I8, CLAMP, CLAMP, false);
    PointSampled(s_xTable);
    PointSampled(rxDepths);
    TexturedSetUp(false);
    LoadTexObj(rxDepths, 0);
    LoadTexObj(s_xTable, 1);
    SetNumIndStages(1);
    SetIndTexOrder(0, 0, 0);
    const float afHalf[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
    SetIndTexMtx(ITM_0, afHalf, 1);
    SetTevOrder(0, 1, 1, CH_COLOR_NULL);
    SetTevIndirect(0, 0, ITF_8, ITB_NONE, ITM_0, ITW_0, ITW_0, false, false, ITBA_OFF);
}

CopyScene RunCopyScene(bool bThroughMemory)
{
    CopyScene x;
    if (!StartGL(bThroughMemory))
    {
        ADD_FAILURE() << "no OpenGL 3.3 context through EGL: " << GetInitError();
        return x;
    }
    GXTest::FlatColourSetUp(kSize);
    GXTest::Clear(kSize, Color{0, 254, 0x74, 0}, 0xFFFFFF, s_auXfb);
    // Tags (R, G = id, B = flags): flags below and above 0x80.
    SetZMode(true, CMP_ALWAYS, true);
    GXTest::Quad(0, 0, 8, 8, 0.3f, 0x11230FFF);
    GXTest::Quad(8, 0, 16, 8, 0.6f, 0x22239400);
    GXTest::Quad(16, 0, 24, 8, 0.9f, 0x33FF40FF);
    std::vector<uint8_t> xTag(GetTexBufferSize(32, 8, CTF_GB8, false, 0));
    std::vector<uint8_t> xRed(GetTexBufferSize(32, 8, CTF_R8, false, 0));
    std::vector<uint8_t> xDepth(GetTexBufferSize(32, 8, TF_Z16, false, 0));
    SetTexCopySrc(0, 0, 32, 8);
    SetTexCopyDst(32, 8, CTF_GB8, false);
    CopyTex(xTag.data(), false);
    SetTexCopyDst(32, 8, CTF_R8, false);
    CopyTex(xRed.data(), false);
    SetTexCopyDst(32, 8, TF_Z16, false);
    CopyTex(xDepth.data(), false);
    // The red of a 16x8 rectangle at (5, 3), read as I8.
    std::vector<uint8_t> xPart(GetTexBufferSize(16, 8, CTF_R8, false, 0));
    SetTexCopySrc(5, 3, 16, 8);
    SetTexCopyDst(16, 8, CTF_R8, false);
    CopyTex(xPart.data(), false);
    PixModeSync();
    InvalidateTexAll();
    // Drawn over after the copies: they keep what the frame held when made.
    GXTest::FlatColourSetUp(kSize);
    SetZMode(true, CMP_ALWAYS, true);
    GXTest::Quad(0, 0, 32, 12, 0.05f, 0xFFFFFFFF);

    // The tag copy read as RGB5A3 through swap table 1 = (A, G, B, R).
    TexObj xObj;
    InitTexObj(xObj, xTag.data(), 32, 8, TF_RGB5A3, CLAMP, CLAMP, false);
    PointSampled(xObj);
    for (bool bAlpha : {false, true})
    {
        TexturedSetUp(bAlpha);
        SetTevSwapModeTable(1, CHAN_ALPHA, CHAN_GREEN, CHAN_BLUE, CHAN_RED);
        SetTevSwapMode(0, 0, 1);
        LoadTexObj(xObj, 0);
        TexturedQuad(0, float(16 + (bAlpha ? 8 : 0)), 32, float(24 + (bAlpha ? 8 : 0)));
    }
    // The red copy read as C8 through an RGB565 palette: index i -> (i, 0, 0).
    std::vector<uint8_t> xPalette(512);
    for (int i = 0; i < 256; ++i)
    {
        const uint16_t u = uint16_t((i >> 3) << 11);
        xPalette[size_t(2 * i)] = uint8_t(u >> 8);
        xPalette[size_t(2 * i + 1)] = uint8_t(u);
    }
    TlutObj xTlut;
    InitTlutObj(xTlut, xPalette.data(), TL_RGB565, 256);
    LoadTlut(xTlut, TLUT0);
    InitTexObjCI(xObj, xRed.data(), 32, 8, TF_C8, CLAMP, CLAMP, false, TLUT0);
    PointSampled(xObj);
    TexturedSetUp(false);
    LoadTexObj(xObj, 0);
    TexturedQuad(0, 32, 32, 40);
    // The same copy repeated and mirrored, from s = -1.25 to 1.75.
    for (TexWrap eWrap : {REPEAT, MIRROR})
    {
        InitTexObjCI(xObj, xRed.data(), 32, 8, TF_C8, eWrap, CLAMP, false, TLUT0);
        PointSampled(xObj);
        LoadTexObj(xObj, 0);
        TexturedQuad(32, eWrap == REPEAT ? 32 : 40, 64, eWrap == REPEAT ? 40 : 48, -1.25f, 1.75f);
    }
    // The depth copy read as IA8 indexes the depth table through the indirect stage.
    const std::vector<uint8_t> xTableTexels = DepthTableTexels();
    InitTexObj(xObj, xDepth.data(), 32, 8, TF_IA8, CLAMP, CLAMP, false);
    DepthLookUpSetUp(xObj, xTableTexels);
    TexturedQuad(0, 48, 32, 56);
    // A stage without a coordinate of its own reads the table at the
    // indirect offset alone.
    SetTevOrder(0, kTexCoordNull, 1, CH_COLOR_NULL);
    TexturedQuad(0, 56, 32, 64);
    SetNumIndStages(0);
    SetTevDirect(0);
    // The tag copy filtered, twice its size: its texels are first encoded.
    InitTexObj(xObj, xTag.data(), 32, 8, TF_RGB5A3, CLAMP, CLAMP, false);
    InitTexObjLOD(xObj, LINEAR, LINEAR, 0, 0, 0, false, false, 0);
    TexturedSetUp(false);
    LoadTexObj(xObj, 0);
    TexturedQuad(32, 16, 64, 24, 0.0f, 0.5f);
    InitTexObj(xObj, xPart.data(), 16, 8, TF_I8, CLAMP, CLAMP, false);
    PointSampled(xObj);
    LoadTexObj(xObj, 0);
    TexturedQuad(32, 48, 48, 56);
    const std::vector<uint8_t> xPixels = ReadEfbColour(0, 0, kSize, kSize);
    auto row = [&](int y, std::vector<uint8_t>& rxOut) {
        rxOut.assign(xPixels.begin() + 4 * y * kSize, xPixels.begin() + 4 * (y * kSize + 32));
    };
    row(20, x.xColours);
    row(28, x.xAlphas);
    row(36, x.xRed);
    x.xRepeated.assign(xPixels.begin() + 4 * (36 * kSize + 32), xPixels.begin() + 4 * (37 * kSize));
    x.xMirrored.assign(xPixels.begin() + 4 * (44 * kSize + 32), xPixels.begin() + 4 * (45 * kSize));
    row(52, x.xDepths);
    row(60, x.xDepthsWithoutCoordinate);
    x.xFiltered.assign(xPixels.begin() + 4 * (20 * kSize + 32), xPixels.begin() + 4 * (21 * kSize));
    for (int y = 48; y < 56; ++y)
    {
        x.xOffset.insert(x.xOffset.end(), xPixels.begin() + 4 * (y * kSize + 32), xPixels.begin() + 4 * (y * kSize + 48));
    }
    Shutdown();
    return x;
}
} // namespace

TEST(GXTexture, CopiesOnTheGPUAndThroughMemoryGiveTheSamePixels)
{
    const CopyScene xMemory = RunCopyScene(true);
    const CopyScene xGPU = RunCopyScene(false);
    ASSERT_FALSE(xMemory.xColours.empty());
    ASSERT_FALSE(xGPU.xColours.empty());
    EXPECT_EQ(xMemory.xColours, xGPU.xColours);
    EXPECT_EQ(xMemory.xAlphas, xGPU.xAlphas);
    EXPECT_EQ(xMemory.xRed, xGPU.xRed);
    EXPECT_EQ(xMemory.xRepeated, xGPU.xRepeated);
    EXPECT_EQ(xMemory.xMirrored, xGPU.xMirrored);
    EXPECT_NE(xGPU.xRepeated, xGPU.xMirrored);
    EXPECT_EQ(xMemory.xDepths, xGPU.xDepths);
    EXPECT_EQ(xGPU.xDepthsWithoutCoordinate, xGPU.xDepths);
    EXPECT_EQ(xMemory.xFiltered, xGPU.xFiltered);
    EXPECT_EQ(xMemory.xOffset, xGPU.xOffset);
    // The rectangle's rows 0 to 7 are the frame's 3 to 10: the first two
    // cells' red (0x11, 0x22) from pixel 5 across, down to their foot at
    // row 8, then the clear's (0).
    EXPECT_EQ(xGPU.xOffset[0], 0x11);
    EXPECT_EQ(xGPU.xOffset[4 * (4 * 16 + 2)], 0x11);
    EXPECT_EQ(xGPU.xOffset[4 * (4 * 16 + 3)], 0x22);
    EXPECT_EQ(xGPU.xOffset[4 * (5 * 16 + 3)], 0);

    // Tag (0x11, 0x23, 0x0F): texel 0x0F23, RGB5A3 with a 3-bit alpha of 0:
    // (R 255, G 34, B 51, A 0), swapped to (0, 34, 51) with alpha 255 (0xF x 17).
    const auto rgb = [](const std::vector<uint8_t>& x, int i) {
        return (uint32_t(x[size_t(4 * i)]) << 16) | (uint32_t(x[size_t(4 * i + 1)]) << 8) | x[size_t(4 * i + 2)];
    };
    EXPECT_EQ(rgb(xGPU.xColours, 4), 0x002233u);
    EXPECT_EQ(xGPU.xAlphas[4 * 4], 255);
    // Tag (0x22, 0x23, 0x94): texel 0x9423 is RGB555 (41, 8, 24), alpha 255: swapped (255, 8, 24), alpha 41.
    EXPECT_EQ(rgb(xGPU.xColours, 12), 0xFF0818u);
    EXPECT_EQ(xGPU.xAlphas[4 * 12], 41);
    // Flags 0x40: low nibble 0 -> alpha 0.
    EXPECT_EQ(xGPU.xAlphas[4 * 20], 0);
    // The red copy through the palette: 0x11 -> 0x10 | 0x10 >> 5, by bit replication.
    EXPECT_EQ(xGPU.xRed[4 * 4], 0x10);
    EXPECT_EQ(xGPU.xRed[4 * 12], 0x21);
    // The depth lookup returns table[z16] for each cell's depth.
    const std::vector<uint8_t> xTable = DepthTable();
    for (const auto& xCell : {std::pair<int, double>{4, 0.3}, {12, 0.6}, {20, 0.9}})
    {
        const int iZ16 = int(std::lround(xCell.second * 16777215.0)) >> 8;
        const uint8_t uGot = xGPU.xDepths[size_t(4 * xCell.first)];
        EXPECT_TRUE(uGot == xTable[size_t(iZ16)] || uGot == xTable[size_t(iZ16 - 1)] ||
                    uGot == xTable[size_t(iZ16 + 1)])
            << "depth " << xCell.second << ": " << int(uGot);
    }
}

// A copy made again each frame into the same memory shows that frame's
// pixels, from the textures the first frame made, bound where they were.
TEST(GXTexture, ACopyMadeEachFrameShowsThatFrameWithoutNewTextures)
{
    ASSERT_TRUE(StartGL(false)) << "no OpenGL 3.3 context through EGL: " << GetInitError();
    std::vector<uint8_t> xRed(GetTexBufferSize(16, 8, CTF_R8, false, 0));
    uint64_t uTexturesAfterFirst = 0;
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        GXTest::FlatColourSetUp(kSize);
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
        const uint8_t uRed = uint8_t(0x30 + 0x40 * iFrame);
        GXTest::Quad(0, 0, 16, 8, 0.5f, (uint32_t(uRed) << 24) | 0xFF);
        SetTexCopySrc(0, 0, 16, 8);
        SetTexCopyDst(16, 8, CTF_R8, false);
        CopyTex(xRed.data(), false);
        PixModeSync();
        InvalidateTexAll();
        TexObj xObj;
        InitTexObj(xObj, xRed.data(), 16, 8, TF_I8, CLAMP, CLAMP, false);
        PointSampled(xObj);
        TexturedSetUp(false);
        LoadTexObj(xObj, 0);
        TexturedQuad(0, 16, 16, 24);
        const std::vector<uint8_t> xPixels = ReadEfbColour(4, 20, 1, 1);
        ASSERT_EQ(xPixels.size(), 4u);
        EXPECT_EQ(xPixels[0], uRed) << "frame " << iFrame;
        EXPECT_EQ(xPixels[1], uRed) << "frame " << iFrame;
        // Textures made, bound, and programs' samplers pointed at them.
        uint64_t uTextures = 0;
        for (const GLCallCount& x : GLCalls())
            for (const char* szName : {"glTexImage2D", "glGenTextures", "glBindTexture", "glBindSampler", "glUniform1i"})
                if (std::string(x.szName) == szName)
                    uTextures += x.uCalls;
        if (iFrame == 0)
            uTexturesAfterFirst = uTextures;
        else
            EXPECT_EQ(uTextures, uTexturesAfterFirst) << "frame " << iFrame;
    }
    Shutdown();
}

TEST(GXTexture, TheDepthTableHoldsItsPinnedValues)
{
    const std::vector<uint8_t> xTable = DepthTable();
    EXPECT_EQ(xTable[37687], 0);
    EXPECT_EQ(xTable[60000], 5);
    EXPECT_EQ(xTable[65000], 51);
    EXPECT_EQ(xTable[65400], 194);
    EXPECT_EQ(xTable[65434], 255);
}

TEST(GXTexture, TheIndirectLookupReadsTheDepthTableAtEachDepth)
{
    ASSERT_TRUE(StartGL(false)) << "no OpenGL 3.3 context through EGL: " << GetInitError();
    // Depths as a Z16 copy lays them out, read as IA8: alpha the high byte, intensity the low.
    static const uint16_t s_auDepths[5] = {37687, 60000, 65000, 65400, 65434};
    const std::vector<uint8_t> xDepths = TPLWriter_Tile(
        TF_IA8, 8, 4, [](u32 x, u32, void*) -> u64 { return x < 5 ? s_auDepths[x] : 0; }, nullptr);
    const std::vector<uint8_t> xTableTexels = DepthTableTexels();
    TexObj xDepthObj;
    InitTexObj(xDepthObj, xDepths.data(), 8, 4, TF_IA8, CLAMP, CLAMP, false);
    DepthLookUpSetUp(xDepthObj, xTableTexels);
    TexturedQuad(0, 0, 8, 4);
    const std::vector<uint8_t> xPixels = ReadEfbColour(0, 0, 8, 1);
    const uint8_t auExpected[5] = {0, 5, 51, 194, 255};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(xPixels[size_t(4 * i)], auExpected[i]) << "depth " << s_auDepths[i];
    }
    Shutdown();
}
