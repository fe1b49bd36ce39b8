// The GL backend on real pixels: a headless EGL context (Mesa's software
// rasteriser here and in CI), small draws, pixels and depths read back.
// Without a context these tests fail; they never pass by skipping.
#include "console/gx/Console_GX.h"
#include "tests/console/gx/GXTestScene.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>

using namespace Console::GX;

namespace
{
constexpr int kSize = 32;
uint8_t s_auXfb[16];

class GXGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config xConfig;
        xConfig.eBackend = BACKEND_GL;
        xConfig.bHeadless = true;
        ASSERT_TRUE(Init(xConfig)) << "no OpenGL 3.3 context through EGL: " << GetInitError();
        GXTest::FlatColourSetUp(kSize);
        GXTest::Clear(kSize, Color{64, 128, 192, 0}, 0xFFFFFF, s_auXfb);
    }
    void TearDown() override { Shutdown(); }

    // RGBA of pixel (x, y), row 0 at the top.
    static uint32_t Pixel(const std::vector<uint8_t>& xPixels, int x, int y)
    {
        const uint8_t* p = &xPixels.at(size_t(4 * (y * kSize + x)));
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    static std::vector<uint8_t> Read() { return ReadEfbColour(0, 0, kSize, kSize); }
};

// The GL calls made since it was made or last asked, by function (after
// everything recorded: a read waits for it).
class GLCallsSince
{
public:
    GLCallsSince() { Take(); }
    std::map<std::string, uint64_t> Take()
    {
        ReadEfbColour(0, 0, 1, 1);
        std::map<std::string, uint64_t> xSince;
        for (const GLCallCount& x : GLCalls())
        {
            if (x.uCalls != m_xLast[x.szName])
            {
                xSince[x.szName] = x.uCalls - m_xLast[x.szName];
            }
            m_xLast[x.szName] = x.uCalls;
        }
        return xSince;
    }

private:
    std::map<std::string, uint64_t> m_xLast;
};

::testing::AssertionResult Near(uint32_t uActual, uint32_t uExpected, int iTolerance)
{
    for (int shift = 8; shift < 32; shift += 8)
    {
        const int a = int((uActual >> shift) & 255), e = int((uExpected >> shift) & 255);
        if (std::abs(a - e) > iTolerance)
        {
            char ac[64];
            std::snprintf(ac, sizeof(ac), "0x%08X, expected 0x%08X", uActual, uExpected);
            return ::testing::AssertionFailure() << ac;
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(GXGL, ClearedFrameReadsTheCopyClearColourWithOpaqueAlpha)
{
    const std::vector<uint8_t> xPixels = Read();
    ASSERT_EQ(xPixels.size(), size_t(kSize * kSize * 4));
    EXPECT_EQ(Pixel(xPixels, 0, 0), 0x4080C0FFu);
    EXPECT_EQ(Pixel(xPixels, kSize - 1, kSize - 1), 0x4080C0FFu);
    EXPECT_EQ(ReadEfbDepth(0, 0, 1, 1).at(0), 0xFFFFFFu);
}

TEST_F(GXGL, BlendModesOverAKnownBackground)
{
    // Source (200, 100, 50) with alpha 128 over the background (64, 128, 192).
    const struct
    {
        BlendMode eType;
        BlendFactor eSrc, eDst;
        uint32_t uExpected;
    } cases[] = {
        {BM_NONE, BL_ZERO, BL_ZERO, 0xC86432FF},
        {BM_BLEND, BL_ONE, BL_ZERO, 0xC86432FF},
        {BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, 0x847279FF}, // half of each
        {BM_BLEND, BL_ONE, BL_ONE, 0xFFE4F2FF},
        {BM_BLEND, BL_ZERO, BL_SRCCLR, 0x323226FF},   // destination times source
        {BM_BLEND, BL_DSTCLR, BL_ZERO, 0x323226FF},   // source times destination
        {BM_BLEND, BL_DSTALPHA, BL_ZERO, 0xC86432FF}, // the frame's alpha reads 1.0
        {BM_BLEND, BL_INVDSTALPHA, BL_ONE, 0x4080C0FF},
        {BM_BLEND, BL_ZERO, BL_INVSRCALPHA, 0x204060FF},
        {BM_SUBTRACT, BL_ONE, BL_ONE, 0x001C8EFF}, // destination minus source
    };
    int x = 0;
    for (const auto& c : cases)
    {
        SetBlendMode(c.eType, c.eSrc, c.eDst, LO_CLEAR);
        GXTest::Quad(float(x), 0, float(x + 2), 2, 0.5f, 0xC8643280);
        x += 3;
    }
    const std::vector<uint8_t> xPixels = Read();
    x = 0;
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Near(Pixel(xPixels, x, 1), c.uExpected, 1)) << "blend " << int(c.eType) << " " << int(c.eSrc)
                                                                << " " << int(c.eDst);
        x += 3;
    }
    // Colour updates off leave the frame as it was.
    SetBlendMode(BM_NONE, BL_ONE, BL_ZERO, LO_CLEAR);
    SetColorUpdate(false);
    GXTest::Quad(0, 10, 4, 14, 0.5f, 0xFF0000FF);
    EXPECT_EQ(Pixel(Read(), 1, 11), 0x4080C0FFu);
}

// A blend of the source times one and the destination times zero leaves
// the bytes of the GL's own blend that keeps the source alone (one and one
// minus the source's alpha, at alpha 255), for every 8-bit value.
TEST_F(GXGL, ABlendThatKeepsTheSourceLeavesItsBytes)
{
    GXTest::Clear(kSize, Color{0x5A, 0xA5, 0x3C, 0}, 0xFFFFFF, s_auXfb);
    for (int v = 0; v < 256; ++v)
    {
        const uint32_t uColour = uint32_t(v) << 24 | uint32_t(255 - v) << 16 | uint32_t(v * 7 & 255) << 8 | 0xFF;
        const float x = float(v % 16), y = float(v / 16);
        SetBlendMode(BM_BLEND, BL_ONE, BL_ZERO, LO_CLEAR);
        GXTest::Quad(x, y, x + 1, y + 1, 0.5f, uColour);
        SetBlendMode(BM_BLEND, BL_ONE, BL_INVSRCALPHA, LO_CLEAR);
        GXTest::Quad(x + 16, y, x + 17, y + 1, 0.5f, uColour);
    }
    const std::vector<uint8_t> xPixels = Read();
    for (int v = 0; v < 256; ++v)
    {
        ASSERT_EQ(Pixel(xPixels, v % 16, v / 16), Pixel(xPixels, v % 16 + 16, v / 16)) << v;
    }
}

TEST_F(GXGL, DepthCompareAndWriteTable)
{
    // A first quad at depth 0.5 (compare always, write), then a second with
    // the case's mode; the colour shows whether it passed, the depth buffer
    // whether it wrote.
    const struct
    {
        bool bCompare;
        CompareFunc eFunc;
        bool bUpdate;
        float fDepth;
        bool bPasses;
        float fDepthAfter;
    } cases[] = {
        {true, CMP_LEQUAL, true, 0.25f, true, 0.25f},  {true, CMP_LEQUAL, true, 0.75f, false, 0.5f},
        {true, CMP_LEQUAL, false, 0.25f, true, 0.5f},  {true, CMP_ALWAYS, true, 0.75f, true, 0.75f},
        {true, CMP_ALWAYS, false, 0.75f, true, 0.5f},  {true, CMP_EQUAL, true, 0.5f, true, 0.5f},
        {true, CMP_EQUAL, true, 0.25f, false, 0.5f},   {false, CMP_LEQUAL, true, 0.75f, true, 0.5f},
    };
    int x = 0;
    for (const auto& c : cases)
    {
        SetZMode(true, CMP_ALWAYS, true);
        GXTest::Quad(float(x), 0, float(x + 2), 2, 0.5f, 0xFF0000FF);
        SetZMode(c.bCompare, c.eFunc, c.bUpdate);
        GXTest::Quad(float(x), 0, float(x + 2), 2, c.fDepth, 0x00FF00FF);
        x += 3;
    }
    const std::vector<uint8_t> xPixels = Read();
    const std::vector<uint32_t> xDepths = ReadEfbDepth(0, 0, kSize, kSize);
    x = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "func " << int(c.eFunc) << " compare " << c.bCompare << " update "
                                        << c.bUpdate << " depth " << c.fDepth);
        EXPECT_EQ(Pixel(xPixels, x, 1), c.bPasses ? 0x00FF00FFu : 0xFF0000FFu);
        EXPECT_NEAR(double(xDepths.at(size_t(kSize + x))), c.fDepthAfter * double(0xFFFFFF), 4.0);
        x += 3;
    }
}

TEST_F(GXGL, DepthScaleAndOffsetTable)
{
    // Over a quad at depth 0.5, a second at 0.75 with the case's scale and
    // offset, compared less-or-equal and written. Offsets that put every
    // fragment beyond an end (the sky's 1, 1) give that end exactly.
    const struct
    {
        float fScale, fOffset;
        bool bPasses;
        uint32_t uDepthAfter;
    } cases[] = {
        {1.0f, 1.0f, false, 0x7FFFFF},  {1.0f, 0.25f, false, 0x7FFFFF}, {2.0f, 3.0f, false, 0x7FFFFF},
        {1.0f, -1.0f, true, 0},         {1.0f, -2.5f, true, 0},         {1.0f, -0.5f, true, 0x3FFFFF},
        {0.5f, 0.0f, true, 0x5FFFFF},   {1.0f, 0.0f, false, 0x7FFFFF},
    };
    int x = 0;
    for (const auto& c : cases)
    {
        SetZMode(true, CMP_ALWAYS, true);
        GXTest::Quad(float(x), 0, float(x + 2), 2, 0.5f, 0xFF0000FF);
        SetZMode(true, CMP_LEQUAL, true);
        SetZScaleOffset(c.fScale, c.fOffset);
        GXTest::Quad(float(x), 0, float(x + 2), 2, 0.75f, 0x00FF00FF);
        SetZScaleOffset(1.0f, 0.0f);
        x += 3;
    }
    // The sky, compared always: the far end everywhere it draws.
    SetZMode(true, CMP_ALWAYS, true);
    SetZScaleOffset(1.0f, 1.0f);
    GXTest::Quad(float(x), 0, float(x + 2), 2, 0.25f, 0x0000FFFF);
    SetZScaleOffset(1.0f, 0.0f);
    const std::vector<uint8_t> xPixels = Read();
    const std::vector<uint32_t> xDepths = ReadEfbDepth(0, 0, kSize, kSize);
    x = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.fScale << " offset " << c.fOffset);
        EXPECT_EQ(Pixel(xPixels, x, 1), c.bPasses ? 0x00FF00FFu : 0xFF0000FFu);
        EXPECT_NEAR(double(xDepths.at(size_t(kSize + x))), double(c.uDepthAfter), 4.0);
        if (c.uDepthAfter == 0)
        {
            EXPECT_EQ(xDepths.at(size_t(kSize + x)), 0u);
        }
        x += 3;
    }
    EXPECT_EQ(Pixel(xPixels, x, 1), 0x0000FFFFu);
    EXPECT_EQ(xDepths.at(size_t(kSize + x)), 0xFFFFFFu);
}

TEST_F(GXGL, CullingKeepsClockwiseTrianglesAsFrontFaces)
{
    // On screen (y down), a clockwise and an anticlockwise triangle.
    const float afClockwise[3][2] = {{1, 1}, {9, 1}, {1, 9}};
    const float afAnticlockwise[3][2] = {{12, 1}, {12, 9}, {20, 1}};
    const struct
    {
        CullMode eMode;
        bool bClockwiseDrawn, bAnticlockwiseDrawn;
    } cases[] = {
        {CULL_NONE, true, true},
        {CULL_BACK, true, false},
        {CULL_FRONT, false, true},
        {CULL_ALL, false, false},
    };
    for (const auto& c : cases)
    {
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
        SetCullMode(c.eMode);
        GXTest::Triangle(afClockwise, 0xFFFFFFFF);
        GXTest::Triangle(afAnticlockwise, 0xFFFFFFFF);
        const std::vector<uint8_t> xPixels = Read();
        EXPECT_EQ(Pixel(xPixels, 2, 2) == 0xFFFFFFFFu, c.bClockwiseDrawn) << "cull " << int(c.eMode);
        EXPECT_EQ(Pixel(xPixels, 13, 2) == 0xFFFFFFFFu, c.bAnticlockwiseDrawn) << "cull " << int(c.eMode);
    }
}

TEST_F(GXGL, ViewportAndScissorCountRowsFromTheTop)
{
    // The scissor keeps a band near the top; the viewport squeezes the area
    // into its top-left quarter.
    SetScissor(8, 4, 16, 8);
    GXTest::Quad(0, 0, kSize, kSize, 0.5f, 0x00FF00FF);
    SetScissor(0, 0, kSize, kSize);
    SetViewport(0, 16, kSize / 2, kSize / 2, 0, 1);
    GXTest::Quad(0, 0, kSize, kSize, 0.5f, 0xFF0000FF);
    const std::vector<uint8_t> xPixels = Read();
    EXPECT_EQ(Pixel(xPixels, 8, 4), 0x00FF00FFu);
    EXPECT_EQ(Pixel(xPixels, 23, 11), 0x00FF00FFu);
    EXPECT_EQ(Pixel(xPixels, 23, 12), 0x4080C0FFu);
    EXPECT_EQ(Pixel(xPixels, 7, 4), 0x4080C0FFu);
    EXPECT_EQ(Pixel(xPixels, 0, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(xPixels, 15, 31), 0xFF0000FFu);
    EXPECT_EQ(Pixel(xPixels, 16, 31), 0x4080C0FFu);
    EXPECT_EQ(Pixel(xPixels, 0, 15), 0x4080C0FFu);
}

TEST_F(GXGL, AlphaCompareDiscardsOnTheEightBitAlpha)
{
    // (alpha > 10) AND always, as the game's alpha test.
    SetAlphaCompare(CMP_GREATER, 10, AOP_AND, CMP_ALWAYS, 0);
    GXTest::Quad(0, 0, 2, 2, 0.5f, 0xFF00000A);
    GXTest::Quad(4, 0, 6, 2, 0.5f, 0xFF00000B);
    SetAlphaCompare(CMP_LESS, 5, AOP_OR, CMP_EQUAL, 200);
    GXTest::Quad(8, 0, 10, 2, 0.5f, 0xFF0000C8);
    GXTest::Quad(12, 0, 14, 2, 0.5f, 0xFF0000C9);
    const std::vector<uint8_t> xPixels = Read();
    EXPECT_EQ(Pixel(xPixels, 1, 1), 0x4080C0FFu);
    EXPECT_EQ(Pixel(xPixels, 5, 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel(xPixels, 9, 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel(xPixels, 13, 1), 0x4080C0FFu);
}

TEST_F(GXGL, DisplayCopyFillsTheFrameBufferAndClears)
{
    uint8_t auOther[16];
    GXTest::Quad(0, 0, 4, 4, 0.5f, 0x11223344);
    SetCopyClear(Color{9, 8, 7, 0}, 0x123456);
    SetDispCopySrc(0, 0, kSize, kSize);
    SetDispCopyDst(kSize, kSize);
    CopyDisp(auOther, true);
    std::vector<uint8_t> xXfb;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(ReadXfb(auOther, xXfb, iWidth, iHeight));
    ASSERT_EQ(iWidth, kSize);
    ASSERT_EQ(iHeight, kSize);
    EXPECT_EQ(Pixel(xXfb, 1, 1), 0x112233FFu);
    EXPECT_EQ(Pixel(xXfb, 5, 5), 0x4080C0FFu);
    // The frame buffer now holds the clear colour and depth.
    EXPECT_EQ(Pixel(Read(), 1, 1), 0x090807FFu);
    EXPECT_EQ(ReadEfbDepth(1, 1, 1, 1).at(0), 0x123456u);
    EXPECT_FALSE(ReadXfb(&iWidth, xXfb, iWidth, iHeight));
    // A copy of a rectangle away from the corner clears that rectangle alone,
    // to the depth's every bit.
    SetCopyClear(Color{1, 2, 3, 0}, 0xFEDCBA);
    SetDispCopySrc(4, 2, 8, 6);
    SetDispCopyDst(8, 6);
    CopyDisp(auOther, true);
    const std::vector<uint8_t> xPixels = Read();
    for (const auto& [x, y, bInside] : {std::tuple{4, 2, true}, {11, 7, true}, {3, 2, false}, {12, 7, false},
                                         {4, 1, false}, {11, 8, false}})
    {
        EXPECT_EQ(Pixel(xPixels, x, y), bInside ? 0x010203FFu : 0x090807FFu) << x << "," << y;
        EXPECT_EQ(ReadEfbDepth(x, y, 1, 1).at(0), bInside ? 0xFEDCBAu : 0x123456u) << x << "," << y;
    }
}

TEST_F(GXGL, TokensAndPendingBytesFollowTheWorker)
{
    static std::vector<uint16_t> s_auTokens;
    s_auTokens.clear();
    SetDrawSyncCallback([](uint16_t u) { s_auTokens.push_back(u); });
    DrawDone();
    EnableBreakPt(WritePosition());
    SetDrawSync(1);
    GXTest::Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
    SetDrawSync(2);
    Flush();
    EXPECT_GT(PendingBytes(), 0u); // held at the breakpoint
    EXPECT_TRUE(s_auTokens.empty());
    DisableBreakPt();
    DrawDone();
    EXPECT_EQ(PendingBytes(), 0u);
    EXPECT_EQ(s_auTokens, (std::vector<uint16_t>{1, 2}));
    SetDrawSyncCallback(nullptr);
}

// Draws of one state go out as one GL draw, in their order: each quad
// covers half of the one before. Another state starts another draw.
TEST_F(GXGL, DrawsOfOneStateGoOutAsOneInTheirOrder)
{
    GLCallsSince xCalls;
    const float afTriangle[3][2] = {{0, 10}, {8, 10}, {0, 18}};
    for (int i = 0; i < 8; ++i)
    {
        GXTest::Quad(float(2 * i), 0, float(2 * i + 4), 4, 0.5f, 0x10203FFFu + 0x10000000u * uint32_t(i));
    }
    GXTest::Triangle(afTriangle, 0xABCDEFFF);
    EXPECT_EQ(xCalls.Take()["glDrawElementsBaseVertex"], 1u);
    SetBlendMode(BM_BLEND, BL_ONE, BL_ONE, LO_CLEAR);
    GXTest::Quad(0, 20, 4, 24, 0.5f, 0x01010100);
    GXTest::Quad(8, 20, 12, 24, 0.5f, 0x01010100);
    EXPECT_EQ(xCalls.Take()["glDrawElementsBaseVertex"], 1u);
    const std::vector<uint8_t> xPixels = Read();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Pixel(xPixels, 2 * i + 1, 1), 0x10203FFFu + 0x10000000u * uint32_t(i)) << "quad " << i;
    }
    EXPECT_EQ(Pixel(xPixels, 1, 11), 0xABCDEFFFu);
    EXPECT_EQ(Pixel(xPixels, 1, 21), 0x4181C1FFu);
    EXPECT_EQ(Pixel(xPixels, 9, 21), 0x4181C1FFu);
}

// A quad whose index lies past its array is dropped whole and reported
// once, however often it is drawn; the quad beside it is drawn.
TEST_F(GXGL, AQuadThatWouldReadPastItsArrayIsDroppedWithOneLine)
{
    GXTest::Reports xReports;
    // Four corners of a quad on the left, one of the right's past the end.
    const std::vector<uint8_t> xCorners = {0, 0, 0, 8, 0, 0, 8, 8, 0, 0, 8, 0, 16, 0, 0, 24, 0, 0, 24, 8, 0};
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_INDEX8);
    SetVtxDesc(VA_CLR0, ATTR_DIRECT);
    SetVtxAttrFmt(1, VA_POS, POS_XYZ, TYPE_U8, 0);
    SetVtxAttrFmt(1, VA_CLR0, CLR_RGBA, CLR_RGBA8, 0);
    SetArray(VA_POS, xCorners.data(), static_cast<uint32_t>(xCorners.size()), 3);
    std::vector<uint8_t> xList;
    for (uint8_t uFirst : {uint8_t(0), uint8_t(4)})
    {
        xList.insert(xList.end(), {uint8_t(PRIM_QUADS | 1), 0, 4});
        for (uint8_t i = 0; i < 4; ++i)
            xList.insert(xList.end(), {uint8_t(uFirst + i), 0xFF, 0x00, 0x00, 0xFF});
    }
    for (int iFrame = 0; iFrame < 3; ++iFrame)
        CallDisplayList(xList.data(), static_cast<uint32_t>(xList.size()));
    const std::vector<uint8_t> xPixels = Read();
    EXPECT_EQ(Pixel(xPixels, 4, 4), 0xFF0000FFu);
    EXPECT_EQ(Pixel(xPixels, 20, 4), 0x4080C0FFu) << "the quad past the array is not drawn";
    int iLines = 0;
    for (const std::string& s : GXTest::Reports::Lines())
        iLines += s.find("index 7 of attribute 9 lies past its array of 21 bytes: draw dropped") != std::string::npos;
    EXPECT_EQ(iLines, 1);
}

// State records between draws that leave the state as it was, or change
// only how vertices are described, keep the GL draw open; a value the
// draws read (a TEV register) ends it.
TEST_F(GXGL, StateRecordsThatChangeNothingKeepTheDrawOpen)
{
    SetTevColor(TEVREG2, Color{1, 2, 3, 4});
    GLCallsSince xCalls;
    GXTest::Quad(0, 0, 4, 4, 0.5f, 0x112233FFu);
    SetTevColor(TEVREG2, Color{1, 2, 3, 4});
    InvalidateVtxCache();
    SetNumChans(1);
    GXTest::Quad(4, 0, 8, 4, 0.5f, 0x445566FFu);
    EXPECT_EQ(xCalls.Take()["glDrawElementsBaseVertex"], 1u);
    GXTest::Quad(8, 0, 12, 4, 0.5f, 0x778899FFu);
    SetTevColor(TEVREG2, Color{5, 6, 7, 8});
    GXTest::Quad(12, 0, 16, 4, 0.5f, 0xAABBCCFFu);
    EXPECT_EQ(xCalls.Take()["glDrawElementsBaseVertex"], 2u);
    const std::vector<uint8_t> xPixels = Read();
    EXPECT_EQ(Pixel(xPixels, 1, 1), 0x112233FFu);
    EXPECT_EQ(Pixel(xPixels, 5, 1), 0x445566FFu);
    EXPECT_EQ(Pixel(xPixels, 9, 1), 0x778899FFu);
    EXPECT_EQ(Pixel(xPixels, 13, 1), 0xAABBCCFFu);
}

// Drawn again, a scene sends the GL nothing it already holds: no uniform,
// texture parameter or sampler, no allocation, no program looked into.
TEST_F(GXGL, ASecondFrameSendsOnlyWhatChanged)
{
    auto scene = [] {
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
        const float afIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            SetBlendMode(i & 1 ? BM_BLEND : BM_NONE, BL_SRCALPHA, BL_INVSRCALPHA, LO_CLEAR);
            SetTevColor(TEVREG0, Color{uint8_t(i), 0, 0, 0});
            SetAlphaCompare(i == 3 ? CMP_GREATER : CMP_ALWAYS, 10, AOP_AND, CMP_ALWAYS, 0);
            LoadPosMtxImm(afIdentity, PNMTX0);
            GXTest::Quad(float(4 * i), 0, float(4 * i + 2), 2, 0.5f, 0xFFFFFFFF);
        }
    };
    GLCallsSince xCalls;
    scene();
    const std::map<std::string, uint64_t> xFirst = xCalls.Take();
    EXPECT_GT(xFirst.count("glUniform4fv") + xFirst.count("glUniformMatrix4fv"), 0u);
    scene();
    std::map<std::string, uint64_t> xSecond = xCalls.Take();
    EXPECT_EQ(xSecond["glDrawElementsBaseVertex"], 4u);
    for (const auto& x : xSecond)
    {
        const std::string& s = x.first;
        EXPECT_TRUE(s.rfind("glUniform", 0) != 0 && s.rfind("glGen", 0) != 0 && s.rfind("glTex", 0) != 0 &&
                    s.rfind("glSampler", 0) != 0 && s != "glGetUniformLocation" && s != "glBufferData" &&
                    s != "glCompileShader")
            << s << " " << x.second;
    }
}

// One TEV stage putting konst colour 0 into PREV (a second stage passing
// PREV on when bTwoStages), on every pixel of a draw.
void KonstColourSetUp(Color xColour, bool bTwoStages)
{
    SetTevKColor(0, xColour);
    SetNumTevStages(bTwoStages ? 2 : 1);
    for (uint8_t s = 0; s < 2; ++s)
    {
        SetTevOrder(s, kTexCoordNull, kTexMapNull, CH_COLOR_NULL);
        SetTevKColorSel(s, KCSEL_K0);
        SetTevColorIn(s, CC_ZERO, CC_ZERO, CC_ZERO, s == 0 ? CC_KONST : CC_CPREV);
        SetTevColorOp(s, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
        SetTevAlphaIn(s, CA_ZERO, CA_ZERO, CA_ZERO, s == 0 ? CA_ZERO : CA_APREV);
        SetTevAlphaOp(s, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    }
    SetBlendMode(BM_BLEND, BL_ONE, BL_ZERO, LO_SET);
}

// A quad of one konst colour over the whole viewport and scissor goes out
// as a clear of that rectangle, leaving the bytes the shaded quad leaves,
// for every 8-bit value: a fill of the frame buffer's texture where nothing
// was drawn since the last, else a clear of the framebuffer.
TEST_F(GXGL, AKonstQuadOverTheWholeViewIsAClearOfTheSameBytes)
{
    for (int v = 0; v < 256; ++v)
    {
        const Color xColour{uint8_t(v), uint8_t(255 - v), uint8_t(v * 7), 0};
        const bool bDrawnBefore = v % 2 == 1;
        GXTest::Clear(kSize, Color{uint8_t(v ^ 0x80), 1, 2, 0}, 0xFFFFFF, s_auXfb);
        KonstColourSetUp(xColour, true);
        GXTest::Quad(0, 0, kSize, kSize, 0.5f, 0);
        const std::vector<uint8_t> xShaded = Read();
        GXTest::Clear(kSize, Color{uint8_t(v ^ 0x80), 1, 2, 0}, 0xFFFFFF, s_auXfb);
        if (bDrawnBefore)
        {
            KonstColourSetUp(Color{1, 2, 3, 0}, true);
            GXTest::Quad(0, 0, kSize, kSize, 0.5f, 0);
        }
        GLCallsSince xCalls;
        KonstColourSetUp(xColour, false);
        GXTest::Quad(0, 0, kSize, kSize, 0.5f, 0);
        std::map<std::string, uint64_t> xSent = xCalls.Take();
        ASSERT_EQ(xSent["glClear"] + xSent["glClearTexSubImage"], 1u) << v;
        if (bDrawnBefore)
        {
            ASSERT_EQ(xSent["glClear"], 1u) << v;
        }
        ASSERT_EQ(xSent["glDrawElementsBaseVertex"], 0u) << v;
        const std::vector<uint8_t> xCleared = Read();
        ASSERT_EQ(Pixel(xCleared, 3, 5), uint32_t(v) << 24 | uint32_t(255 - v) << 16 | uint32_t(v * 7 & 255) << 8 | 255)
            << v;
        ASSERT_EQ(xCleared, xShaded) << v;
    }
    // Larger than the view, corners the other way round: the view within
    // the scissor is cleared, nothing outside it.
    GXTest::Clear(kSize, Color{0x7F, 1, 2, 0}, 0xFFFFFF, s_auXfb);
    SetScissor(8, 4, 16, 8);
    GLCallsSince xCalls;
    Begin(PRIM_QUADS, 0, 4);
    for (const auto& af : {std::array<float, 2>{-8, -8}, {-8, 40}, {40, 40}, {40, -8}})
    {
        Position3f32(af[0], af[1], -0.5f);
        Color1u32(0);
    }
    End();
    std::map<std::string, uint64_t> xSent = xCalls.Take();
    EXPECT_EQ(xSent["glClear"] + xSent["glClearTexSubImage"], 1u);
    const uint32_t uColour = 0xFF00F9FF, uBackground = 0x7F0102FF;
    const std::vector<uint8_t> xPixels = Read();
    EXPECT_EQ(Pixel(xPixels, 8, 4), uColour);
    EXPECT_EQ(Pixel(xPixels, 23, 11), uColour);
    EXPECT_EQ(Pixel(xPixels, 7, 4), uBackground);
    EXPECT_EQ(Pixel(xPixels, 24, 11), uBackground);
    EXPECT_EQ(Pixel(xPixels, 8, 3), uBackground);
    EXPECT_EQ(Pixel(xPixels, 8, 12), uBackground);
}

// Draws that would leave other bytes than a clear go out as draws.
TEST_F(GXGL, KonstQuadsThatAreNoClear)
{
    const uint32_t uKonst = 0xC86432FF, uBackground = 0x4080C0FF;
    const struct
    {
        const char* szName;
        void (*pfnSetUp)();
        float fRight;
        uint32_t uLeft, uRight; // pixels (0, 0) and (kSize - 1, 0)
        bool bDepth = false;    // the draw writes depth
    } cases[] = {
        {"a column short", [] {}, kSize - 1, uKonst, uBackground},
        {"short of the last pixel centres", [] {}, kSize - 0.75f, uKonst, uBackground},
        {"blended", [] { SetBlendMode(BM_BLEND, BL_ONE, BL_ONE, LO_SET); }, kSize, 0xFFE4F2FF, 0xFFE4F2FF},
        {"alpha test rejecting", [] { SetAlphaCompare(CMP_GREATER, 10, AOP_AND, CMP_ALWAYS, 0); }, kSize,
         uBackground, uBackground},
        {"writing depth", [] { SetZMode(true, CMP_ALWAYS, true); }, kSize, uKonst, uKonst, true},
        {"of vertex colours", [] { SetTevOrder(0, kTexCoordNull, kTexMapNull, CH_COLOR0A0);
                                   SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_RASC); },
         kSize, 0x112233FF, 0x112233FF},
        {"culled", [] { SetCullMode(CULL_ALL); }, kSize, uBackground, uBackground},
    };
    for (const auto& c : cases)
    {
        GXTest::FlatColourSetUp(kSize);
        GXTest::Clear(kSize, Color{64, 128, 192, 0}, 0xFFFFFF, s_auXfb);
        KonstColourSetUp(Color{200, 100, 50, 0}, false);
        c.pfnSetUp();
        GLCallsSince xCalls;
        GXTest::Quad(0, 0, c.fRight, kSize, 0.5f, 0x11223344);
        std::map<std::string, uint64_t> xSent = xCalls.Take();
        EXPECT_EQ(xSent["glClear"] + xSent["glClearTexSubImage"], 0u) << c.szName;
        const std::vector<uint8_t> xPixels = Read();
        EXPECT_EQ(Pixel(xPixels, 0, 0), c.uLeft) << c.szName;
        EXPECT_EQ(Pixel(xPixels, kSize - 1, 0), c.uRight) << c.szName;
        EXPECT_EQ(ReadEfbDepth(0, 0, 1, 1).at(0) != 0xFFFFFFu, c.bDepth) << c.szName;
    }
}
