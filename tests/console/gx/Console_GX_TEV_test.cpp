// The texture environment in 8-bit integer arithmetic, on real pixels.
#include "console/gx/Console_GX.h"
#include "tests/console/gx/GXTestScene.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Console::GX;

namespace
{
// Draws small quads through texture environment stages on an OpenGL context and compares the bytes
// read back from the frame buffer with exact values. Stage 0 runs the operation under test and
// stage 1 copies its colour or alpha to the visible colour. Register and stage settings outlive a
// draw, so the table test restores a common baseline before each case and lets the case override
// it. Two further tests check that constant vertex colours survive interpolation and that
// repeating a scene compiles no further programs.
constexpr int kSize = 32;
uint8_t s_auXfb[16];

// Gives each test its own Init and Shutdown, so no test depends on state left by another.
class GXTev : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config xConfig;
        xConfig.eBackend = BACKEND_GL;
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs, so
        // Shutdown is also called after a failed Init.
        ASSERT_TRUE(Init(xConfig)) << "no OpenGL 3.3 context through EGL: " << GetInitError();
        GXTest::FlatColourSetUp(kSize);
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
    }
    void TearDown() override { Shutdown(); }
};

// Registers and konstants every case starts from.
void Registers()
{
    SetTevColor(TEVREG0, Color{100, 0, 200, 50});
    SetTevColor(TEVREG1, Color{200, 100, 0, 60});
    SetTevColor(TEVREG2, Color{0, 0, 0, 0});
    SetTevKColor(0, Color{10, 20, 70, 30});
    SetTevKColor(1, Color{5, 6, 7, 40});
    SetTevKColor(2, Color{100, 5, 200, 0});
    SetNumTevStages(2);
    // Stage 1 shows stage 0's colour, or its alpha in all three channels.
    SetTevOrder(1, kTexCoordNull, kTexMapNull, CH_COLOR_NULL);
    SetTevAlphaIn(1, CA_ZERO, CA_ZERO, CA_ZERO, CA_APREV);
    SetTevAlphaOp(1, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    // Puts stage 0 back on swap table 0. The raster swap case rewrites table 1, which has no
    // effect on later cases once it is deselected.
    SetTevSwapMode(0, 0, 0);
    SetTevKColorSel(0, KCSEL_1);
    SetTevKAlphaSel(0, KASEL_1);
    SetTevColorOp(0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetTevAlphaOp(0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetTevAlphaIn(0, CA_ZERO, CA_ZERO, CA_ZERO, CA_RASA);
}

// Only colour bytes are compared, so an alpha result has to be spread over red, green and blue to
// be seen. With the first three inputs zero, the stage outputs its fourth input unchanged.
void ShowColour(bool bAlpha)
{
    SetTevColorIn(1, CC_ZERO, CC_ZERO, CC_ZERO, bAlpha ? CC_APREV : CC_CPREV);
    SetTevColorOp(1, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
}
} // namespace

// Draws one quad per case, reads the frame back once, then walks the table again in the same order
// to match pixels to cases.
TEST_F(GXTev, CombinerTableIsExact)
{
    // The raster colour is (23, 200, 7, 99). Registers: C0 (100, 0, 200, 50),
    // C1 (200, 100, 0, 60); konstants K0 (10, 20, 70, 30), K1 (5, 6, 7, 40),
    // K2 (100, 5, 200, 0).
    const struct
    {
        const char* szName;
        std::function<void()> pfnStage;
        bool bAlpha;
        uint32_t uExpected; // 0xRRGGBB (alpha cases: the byte in all three)
    } cases[] = {
        {"x255 konst passes bytes", [] { SetTevColorIn(0, CC_ZERO, CC_RASC, CC_KONST, CC_ZERO); }, false, 0x17C807},
        {"x0 gives d", [] { SetTevColorIn(0, CC_RASC, CC_RASC, CC_ZERO, CC_ZERO); }, false, 0x17C807},
        {"half plus half saturates", [] { SetTevColorIn(0, CC_ZERO, CC_HALF, CC_ONE, CC_HALF); }, false, 0xFFFFFF},
        {"add-half times two on zero",
         [] {
             SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO);
             SetTevColorOp(0, TEV_ADD, TB_ADDHALF, CS_SCALE_2, true, TEVPREV);
         },
         false, 0xFFFFFF},
        {"lerp by half", [] { SetTevColorIn(0, CC_C0, CC_C1, CC_HALF, CC_ZERO); }, false, 0x963263},
        {"subtract clamps at zero",
         [] {
             SetTevColorIn(0, CC_ZERO, CC_RASC, CC_ONE, CC_C0);
             // Subtracts from the fourth input: 100 - 23 = 77, 0 - 200 clamps to 0, and 200 - 7 =
             // 193.
             SetTevColorOp(0, TEV_SUB, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         },
         false, 0x4D00C1},
        {"divide by two",
         [] {
             SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_C0);
             SetTevColorOp(0, TEV_ADD, TB_ZERO, CS_DIVIDE_2, true, TEVPREV);
         },
         false, 0x320064},
        {"subtract half",
         [] {
             SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_C0);
             SetTevColorOp(0, TEV_ADD, TB_SUBHALF, CS_SCALE_1, true, TEVPREV);
         },
         false, 0x000048},
        {"konst K0 times four",
         [] {
             SetTevKColorSel(0, KCSEL_K0);
             SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_KONST);
             // 10 and 20 become 40 and 80, while 70 * 4 = 280 saturates at 255.
             SetTevColorOp(0, TEV_ADD, TB_ZERO, CS_SCALE_4, true, TEVPREV);
         },
         false, 0x2850FF},
        {"konst channel K0 green", [] {
             SetTevKColorSel(0, KCSEL_K0_G);
             SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_KONST);
         }, false, 0x141414},
        {"konst three quarters", [] {
             SetTevKColorSel(0, KCSEL_3_4);
             SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_KONST);
         }, false, 0xBFBFBF},
        {"R8 greater: C1 > C0", [] {
             SetTevColorIn(0, CC_C1, CC_C0, CC_RASC, CC_ZERO);
             SetTevColorOp(0, TEV_COMP_R8_GT, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, false, 0x17C807},
        {"R8 greater: C0 > C1", [] {
             SetTevColorIn(0, CC_C0, CC_C1, CC_RASC, CC_ZERO);
             SetTevColorOp(0, TEV_COMP_R8_GT, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, false, 0x000000},
        {"GR16 greater: C0 > C1 on green then red", [] {
             SetTevColorIn(0, CC_C0, CC_C1, CC_RASC, CC_ZERO);
             // Green is the high byte and red the low: 100 for C0 against 100 * 256 + 200 = 25800
             // for C1. The test fails although C0 has the larger blue, which takes no part.
             SetTevColorOp(0, TEV_COMP_GR16_GT, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, false, 0x000000},
        {"BGR24 equal", [] {
             SetTevColorIn(0, CC_C0, CC_C0, CC_RASC, CC_KONST);
             SetTevKColorSel(0, KCSEL_K1);
             // When the comparison holds, the third input is added to the fourth: (23 + 5, 200 +
             // 6, 7 + 7) = (28, 206, 14).
             SetTevColorOp(0, TEV_COMP_BGR24_EQ, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, false, 0x1CCE0E},
        {"RGB8 greater per channel", [] {
             SetTevColorIn(0, CC_C0, CC_C1, CC_RASC, CC_ZERO);
             SetTevColorOp(0, TEV_COMP_RGB8_GT, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, false, 0x000007},
        {"RGB8 equal per channel", [] {
             SetTevKColorSel(0, KCSEL_K2);
             SetTevColorIn(0, CC_C0, CC_KONST, CC_RASC, CC_ZERO);
             // Red and blue match K2 but green is 0 against 5, so only green drops out.
             SetTevColorOp(0, TEV_COMP_RGB8_EQ, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, false, 0x170007},
        {"raster swap (A, G, B, R)", [] {
             SetTevSwapModeTable(1, CHAN_ALPHA, CHAN_GREEN, CHAN_BLUE, CHAN_RED);
             SetTevSwapMode(0, 1, 0);
             SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_RASC);
         }, false, 0x63C807},
        {"an unclamped register keeps its sign into the next stage", [] {
             SetTevColorIn(0, CC_ZERO, CC_C0, CC_ONE, CC_ZERO);
             // With clamping off, C2 holds (-100, 0, -200). Stage 1 adds 128 to get (28, 128,
             // -72), and its own clamp turns the last into 0. A clamp in stage 0 would have given
             // 0x808080 instead.
             SetTevColorOp(0, TEV_SUB, TB_ZERO, CS_SCALE_1, false, TEVREG2);
             SetTevColorIn(1, CC_ZERO, CC_ZERO, CC_ZERO, CC_C2);
             SetTevColorOp(1, TEV_ADD, TB_ADDHALF, CS_SCALE_1, true, TEVPREV);
         }, false, 0x1C8000},
        {"alpha add", [] { SetTevAlphaIn(0, CA_ZERO, CA_A0, CA_KONST, CA_RASA); }, true, 0x959595},
        {"alpha A8 greater", [] {
             SetTevKAlphaSel(0, KASEL_K1_A);
             SetTevAlphaIn(0, CA_A0, CA_KONST, CA_RASA, CA_ZERO);
             SetTevAlphaOp(0, TEV_COMP_A8_GT, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, true, 0x636363},
        {"alpha A8 equal", [] {
             SetTevKAlphaSel(0, KASEL_K1_A);
             SetTevAlphaIn(0, CA_A0, CA_KONST, CA_RASA, CA_ZERO);
             SetTevAlphaOp(0, TEV_COMP_A8_EQ, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, true, 0x000000},
        {"alpha compare on the colour operands (R8)", [] {
             SetTevColorIn(0, CC_C1, CC_C0, CC_ZERO, CC_ZERO);
             SetTevAlphaIn(0, CA_ZERO, CA_ZERO, CA_RASA, CA_ZERO);
             // The comparison reads the colour inputs, C1's red 200 against C0's 100, while the
             // value passed on is the alpha input, 99. Both alpha operands are zero and could not
             // pass a greater-than test themselves.
             SetTevAlphaOp(0, TEV_COMP_R8_GT, TB_ZERO, CS_SCALE_1, true, TEVPREV);
         }, true, 0x636363},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        Registers();
        ShowColour(c.bAlpha);
        // Has to come after ShowColour, since the unclamped register case replaces stage 1's
        // colour setup as well.
        c.pfnStage();
        // Cells lie 4 pixels apart, eight to a row, with 2 by 2 quads: case 10 starts at (8, 4).
        // The 32 pixel square has room for 64 cases.
        const float x = float(i % 8) * 4, y = float(i / 8) * 4;
        GXTest::Quad(x, y, x + 2, y + 2, 0.5f, 0x17C80763);
        ++i;
    }
    const std::vector<uint8_t> xPixels = ReadEfbColour(0, 0, kSize, kSize);
    i = 0;
    for (const auto& c : cases)
    {
        // Takes the top left pixel of the case's quad at four bytes per pixel; case 10 starts at
        // byte 4 * (4 * 32 + 8) = 544.
        const uint8_t* p = &xPixels[size_t(4 * ((i / 8) * 4 * kSize + (i % 8) * 4))];
        const uint32_t uActual = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        EXPECT_EQ(uActual, c.uExpected) << c.szName << ": 0x" << std::hex << uActual;
        ++i;
    }
}

TEST_F(GXTev, InterpolatedColoursRoundHalfUp)
{
    // A gradient whose ends carry the same byte must read that byte everywhere.
    Begin(PRIM_TRIANGLES, 0, 3);
    Position3f32(0, 0, -0.5f);
    Color1u32(0x17C807FF);
    Position3f32(kSize, 0, -0.5f);
    Color1u32(0x17C807FF);
    Position3f32(0, kSize, -0.5f);
    Color1u32(0x17C807FF);
    End();
    const std::vector<uint8_t> xPixels = ReadEfbColour(0, 0, kSize, kSize);
    for (int y = 0; y < kSize / 2; ++y)
    {
        // Stays in the corner where x + y < 16, well inside the triangle's long edge at x + y =
        // 32, so edge coverage cannot affect the result.
        for (int x = 0; x < kSize / 2 - y; ++x)
        {
            const uint8_t* p = &xPixels[size_t(4 * (y * kSize + x))];
            ASSERT_EQ(p[0], 0x17) << x << "," << y;
            ASSERT_EQ(p[1], 0xC8) << x << "," << y;
        }
    }
}

TEST_F(GXTev, ASecondFrameOfTheSameSceneCompilesNothing)
{
    // Goes through four combinations of blending, bias and alpha compare, setting all three on
    // each pass so that the second run repeats the first run's draws.
    auto scene = [] {
        GXTest::Clear(kSize, Color{0, 0, 0, 0}, 0xFFFFFF, s_auXfb);
        for (int i = 0; i < 4; ++i)
        {
            SetBlendMode(i & 1 ? BM_BLEND : BM_NONE, BL_SRCALPHA, BL_INVSRCALPHA, LO_CLEAR);
            SetTevColorOp(0, TEV_ADD, i & 2 ? TB_ADDHALF : TB_ZERO, CS_SCALE_1, true, TEVPREV);
            SetAlphaCompare(i == 3 ? CMP_GREATER : CMP_ALWAYS, 10, AOP_AND, CMP_ALWAYS, 0);
            GXTest::Quad(float(4 * i), 0, float(4 * i + 2), 2, 0.5f, 0xFFFFFFFF);
        }
        DrawDone();
    };
    scene();
    // Taken after a whole frame, so compiling during the first is allowed and only growth in the
    // second fails the test.
    const uint64_t uAfterFirst = ProgramsCompiled();
    scene();
    EXPECT_EQ(ProgramsCompiled(), uAfterFirst);
}
