// A small scene against its golden image: blending, a fan, a strip with
// interpolated colours, a bilinear texture and culling, through the display
// copy. Tolerance: 2 per channel on at most 0.1 % of the pixels.
#include "console/gx/Console_GX.h"
#include "console/tpl/Console_TPL.h"
#include "tests/console/gx/GXGolden.h"
#include "tests/console/gx/GXTestScene.h"
#include "tools/TPLWriter.h"

#include <cmath>

using namespace Console::GX;

TEST(GXGolden, SmallSceneMatchesItsGoldenImage)
{
    Config xConfig;
    xConfig.eBackend = BACKEND_GL;
    ASSERT_TRUE(Init(xConfig)) << "no OpenGL 3.3 context through EGL: " << GetInitError();
    constexpr int kSize = 96;
    static uint8_t s_auXfb[16];
    GXTest::FlatColourSetUp(kSize);
    GXTest::Clear(kSize, Color{24, 32, 64, 0}, 0xFFFFFF, s_auXfb);
    // A fan: a disc with a bright centre.
    Begin(PRIM_TRIANGLEFAN, 0, 18);
    Position3f32(30, 30, -0.5f);
    Color1u32(0xFFE080FF);
    for (int i = 0; i <= 16; ++i)
    {
        const float a = float(i) * 6.2831853f / 16.0f;
        Position3f32(30 + 22 * std::cos(a), 30 - 22 * std::sin(a), -0.5f);
        Color1u32(0xC0401000);
    }
    End();
    // A strip of interpolated colours, half transparent over the disc.
    SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_CLEAR);
    Begin(PRIM_TRIANGLESTRIP, 0, 6);
    const uint32_t auColours[6] = {0xFF000080, 0x00FF0080, 0x0000FF80, 0xFF00FF80, 0xFFFFFF80, 0x00FFFF80};
    for (int i = 0; i < 6; ++i)
    {
        Position3f32(float(10 + 15 * (i / 2)), float(i % 2 ? 60 : 40), -0.5f);
        Color1u32(auColours[i]);
    }
    End();
    SetBlendMode(BM_NONE, BL_ONE, BL_ZERO, LO_CLEAR);
    // A bilinear 4x4 RGB565 texture stretched over a square.
    std::vector<uint8_t> xTexels = TPLWriter_Tile(
        TF_RGB565, 4, 4, [](u32 x, u32 y, void*) -> u64 { return (x + y) & 1 ? 0xF800 : 0x07FF; }, nullptr);
    TexObj xObj;
    InitTexObj(xObj, xTexels.data(), 4, 4, TF_RGB565, CLAMP, CLAMP, false);
    LoadTexObj(xObj, 0);
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_DIRECT);
    SetVtxDesc(VA_TEX0, ATTR_DIRECT);
    SetVtxAttrFmt(1, VA_TEX0, TEX_ST, TYPE_F32, 0);
    SetNumChans(0);
    SetNumTexGens(1);
    SetTexCoordGen(0, TG_MTX2x4, TG_TEX0, IDENTITY);
    SetTevOrder(0, 0, 0, CH_COLOR_NULL);
    SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXC);
    Begin(PRIM_QUADS, 1, 4);
    const float afCorners[4][2] = {{60, 8}, {90, 8}, {90, 38}, {60, 38}};
    for (int i = 0; i < 4; ++i)
    {
        Position3f32(afCorners[i][0], afCorners[i][1], -0.5f);
        TexCoord2f32(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
    }
    End();
    // Culling: of two triangles only the clockwise one stays.
    GXTest::FlatColourSetUp(kSize);
    SetCullMode(CULL_BACK);
    const float afClockwise[3][2] = {{60, 60}, {90, 60}, {60, 90}};
    const float afAnticlockwise[3][2] = {{90, 62}, {62, 92}, {90, 92}};
    GXTest::Triangle(afClockwise, 0x80FF80FF);
    GXTest::Triangle(afAnticlockwise, 0xFF8080FF);
    SetDispCopySrc(0, 0, kSize, kSize);
    SetDispCopyDst(kSize, kSize);
    CopyDisp(s_auXfb, false);
    std::vector<uint8_t> xFrame;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(ReadXfb(s_auXfb, xFrame, iWidth, iHeight));
    EXPECT_TRUE(GXTest::MatchesGolden("small-scene", xFrame, iWidth, iHeight, 2, 0.001));
    Shutdown();
}
