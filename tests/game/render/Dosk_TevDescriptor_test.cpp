// Texture-environment descriptors on the capture backend: what a dispatch
// sends and in which order, what it leaves to earlier dispatches, konstant
// rounding, matrix slots, the full-screen quad and the I8 tile packing.
#include "game/render/Dosk_TevDescriptor.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GX = Console::GX;

namespace
{
// Runs texture-environment descriptors on a backend that records calls, then compares the recorded
// call names, the state they leave and the vertices drawn with fixed expectations. The fixture
// starts and shuts down the graphics layer around each of its tests. Dispatched returns the names
// of one dispatch's calls, and the tests read the values behind those names from the current state
// afterwards. State set before a dispatch survives it unless the descriptor sends something over
// it, and several checks rest on that. The tile packing works on plain memory, so its test goes
// without the fixture.
class TevDescriptors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX::Config xConfig;
        xConfig.eBackend = GX::BACKEND_CAPTURE;
        ASSERT_TRUE(GX::Init(xConfig));
    }
    void TearDown() override { GX::Shutdown(); }
    static std::vector<std::string> Dispatched(const TevDescriptor& rxDesc)
    {
        // Finishing and clearing first keeps the test's own setup calls out of the list. The state
        // they set stays in force, which is how a test sees what a dispatch left alone.
        GX::DrawDone();
        GX::Capture::Clear();
        rxDesc.Dispatch();
        GX::DrawDone();
        return GX::Capture::Calls();
    }
};
} // namespace

TEST_F(TevDescriptors, ADefaultDescriptorLoadsOnlyTheIdentitySwapTables)
{
    // Table 2 starts wrong on purpose: without this, the identity check below could pass on tables
    // nobody loaded.
    GX::SetTevSwapModeTable(2, GX::CHAN_ALPHA, GX::CHAN_ALPHA, GX::CHAN_ALPHA, GX::CHAN_ALPHA);
    GX::SetTevKColor(1, {9, 8, 7, 6});
    const TevDescriptor xDefault;
    const std::vector<std::string> axExpected = {"SetNumChans",         "SetTevSwapModeTable", "SetTevSwapModeTable",
                                                 "SetTevSwapModeTable", "SetTevSwapModeTable", "SetNumTexGens",
                                                 "SetNumIndStages",     "SetNumTevStages"};
    EXPECT_EQ(Dispatched(xDefault), axExpected);
    const GX::State& s = GX::Capture::Current();
    // Identity means output channel c reads input channel c, so the check relies on the channel
    // values counting 0 to 3.
    for (u8 t = 0; t < 4; ++t)
        for (u8 c = 0; c < 4; ++c)
            EXPECT_EQ(s.aaeSwapTables[t][c], c) << "table " << int(t);
    EXPECT_EQ(s.axKColors[1].r, 9) << "an unmarked konstant keeps its value";
}

TEST_F(TevDescriptors, DispatchSendsWhatIsMarkedInItsOrder)
{
    static const float afMatrix[3][4] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.25f}, {0, 0, 1, 0}};
    GX::TexObj xTexture;
    GX::TlutObj xTlut;
    TevDescriptor x;
    x.SetNumColours(1);
    // Components are scaled by 255 and cut: 0.75 gives 191.25 and so 191, 0.2857 gives 72.85 and
    // so 72, where rounding would give 73.
    x.SetKonst(2, 0.75f, 0.2857f, 1.0f, 0.0f);
    // Palette, texture and matrix are handed over by address, so they must live until the
    // dispatch. One filled slot of each kind accounts for the single LoadTlut, LoadTexObj and
    // LoadTexMtxImm expected below.
    x.Tlut(GX::TLUT0) = &xTlut;
    x.Texture(1) = &xTexture;
    x.Matrix(GX::TEXMTX1) = afMatrix;
    // A default descriptor sends all four swap tables. With none marked, the blue table set just
    // before the dispatch has to survive it.
    x.SetPresentSwaps(0);
    x.AddTexgen(TexGen(GX::TG_MTX2x4, GX::TG_POS, GX::TEXMTX1));
    x.AddIndirection(TevIndirection(0, 1));
    // Stage 0: konstant colour times texture; stage 1: no konstant,
    // indirect, alpha from konstant.
    x.AddStage(TevStage(TevColourStage(GX::CC_ZERO, GX::CC_TEXC, GX::CC_KONST, GX::CC_ZERO, GX::TEVPREV, GX::TEV_ADD,
                                       GX::TB_ZERO, GX::CS_SCALE_1, 1, GX::KCSEL_K2),
                        0, 1, GX::CH_COLOR_NULL, 0, 1));
    // Given an alpha half alone, the stage keeps the default colour half, which the CC_CPREV check
    // below reads.
    x.AddStage(TevStage(TevAlphaStage(GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_KONST, GX::TEVREG0, GX::TEV_ADD,
                                      GX::TB_ZERO, GX::CS_SCALE_1, 1, GX::KASEL_K2_A),
                        TevStageIndirection(0, GX::ITM_0), 0, 1, GX::CH_COLOR_NULL, 0, 0));
    // A selection that must not be overwritten: stage 1's colour reads no konstant, so its part of
    // the list has SetTevKAlphaSel but no SetTevKColorSel. Stage 0 is the reverse.
    GX::SetTevKColorSel(1, GX::KCSEL_1_4);
    GX::SetTevSwapModeTable(1, GX::CHAN_BLUE, GX::CHAN_BLUE, GX::CHAN_BLUE, GX::CHAN_ALPHA);
    const std::vector<std::string> axExpected = {
        "SetNumChans", "SetTevKColor", "LoadTlut", "LoadTexObj", "LoadTexMtxImm", "SetNumTexGens", "SetTexCoordGen",
        "SetNumIndStages", "SetIndTexOrder", "SetNumTevStages",
        // stage 0
        // (the graphics layer records a direct stage as an indirect one turned off)
        "SetTevSwapMode", "SetTevOrder", "SetTevIndirect", "SetTevKColorSel", "SetTevColorIn", "SetTevColorOp",
        "SetTevAlphaIn", "SetTevAlphaOp",
        // stage 1
        "SetTevSwapMode", "SetTevOrder", "SetTevIndirect", "SetTevColorIn", "SetTevColorOp", "SetTevKAlphaSel",
        "SetTevAlphaIn", "SetTevAlphaOp"};
    EXPECT_EQ(Dispatched(x), axExpected);
    const GX::State& s = GX::Capture::Current();
    EXPECT_EQ(s.axKColors[2].r, 191);
    EXPECT_EQ(s.axKColors[2].g, 72) << "truncated, not rounded";
    EXPECT_EQ(s.axKColors[2].b, 255);
    EXPECT_EQ(s.axKColors[2].a, 0);
    EXPECT_EQ(s.aaeSwapTables[1][0], GX::CHAN_BLUE) << "swap tables left as they were";
    EXPECT_EQ(s.axStages[1].eKColorSel, GX::KCSEL_1_4) << "no konstant input: selection untouched";
    EXPECT_EQ(s.axStages[1].eKAlphaSel, GX::KASEL_K2_A);
    EXPECT_EQ(s.axStages[1].eAlphaOut, GX::TEVREG0) << "the alpha output register given before the operation";
    EXPECT_EQ(s.axStages[1].eIndMtx, GX::ITM_0);
    EXPECT_EQ(s.axStages[0].uTexSwap, 1);
    EXPECT_EQ(s.axStages[1].aeColorIn[3], GX::CC_CPREV) << "the default colour passes the previous on";
    EXPECT_EQ(s.uNumTevStages, 2);

    // A lowered stage count keeps the later stage for when it is raised.
    x.SetNumStages(1);
    x.Dispatch();
    GX::DrawDone();
    EXPECT_EQ(GX::Capture::Current().uNumTevStages, 1);
    x.SetNumStages(2);
    EXPECT_EQ(x.Stage(1).Alpha().eD, GX::CA_KONST);
}

TEST_F(TevDescriptors, MatrixSlotsAndKonstantBytes)
{
    TevDescriptor x;
    // Matrix ids count rows, three to a matrix, so TEXMTX0 + 1 still falls in the first slot and
    // TEXMTX9 in the tenth. IDENTITY and PTTEXMTX0 are no ordinary texture matrices and share the
    // first slot.
    const struct
    {
        u32 uMtx;
        TevDescriptor::Matrix34* pxSlot;
    } axCases[] = {
        {GX::TEXMTX0, &x.Matrix(GX::TEXMTX0)}, {GX::IDENTITY, &x.Matrix(GX::TEXMTX0)},
        {GX::TEXMTX0 + 1, &x.Matrix(GX::TEXMTX0)}, {GX::PTTEXMTX0, &x.Matrix(GX::TEXMTX0)},
        {GX::TEXMTX9, &x.Matrix(GX::TEXMTX0) + 9}, {GX::TEXMTX2, &x.Matrix(GX::TEXMTX0) + 2},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(&x.Matrix(c.uMtx), c.pxSlot) << c.uMtx;

    // Cutting makes 254/255 the delicate case: a product a hair below 254 would come out as 253.
    // 0.5 gives 127.5 and so 127.
    x.SetKonst(3, 1.0f, 0.0f, 254.0f / 255.0f, 0.5f);
    const GX::Color& k = x.Konst(3);
    EXPECT_EQ(k.r, 255);
    EXPECT_EQ(k.g, 0);
    EXPECT_EQ(k.b, 254);
    EXPECT_EQ(k.a, 127);
    // The mask has one bit per konstant, so marking number 3 alone gives 1 << 3.
    EXPECT_EQ(x.GetKonstMask(), 8u);
}

TEST_F(TevDescriptors, TheFullScreenQuadCoversTheScreen)
{
    // The renderer core's format 2.
    GX::SetVtxAttrFmt(2, GX::VA_POS, GX::POS_XY, GX::TYPE_F32, 0);
    // The fixture starts the graphics layer alone, so the test has to describe the format before
    // the quad is drawn with it.
    GX::SetVtxAttrFmt(2, GX::VA_TEX0, GX::TEX_ST, GX::TYPE_F32, 0);
    GX::DrawDone();
    GX::Capture::Clear();
    RenderFullScreenQuad();
    GX::DrawDone();
    ASSERT_EQ(GX::Capture::Draws().size(), 1u);
    const GX::Capture::Draw& d = GX::Capture::Draws()[0];
    EXPECT_EQ(d.uFormat, 2);
    ASSERT_EQ(d.axVertices.size(), 4u);
    // Vertex 2 on the right and vertex 3 back on the left show the corners going round the screen.
    EXPECT_EQ(d.axVertices[2].afPos[0], 640.0f);
    EXPECT_EQ(d.axVertices[2].aafTex[0][0], 1.0f);
    EXPECT_EQ(d.axVertices[2].aafTex[0][1], 1.0f);
    EXPECT_EQ(d.axVertices[3].afPos[0], 0.0f);
}

TEST(TCPackTile, TilesCopyRowByRowAndStopAtTheImageEdges)
{
    std::vector<u8> aucImage(256 * 256);
    // The row number is added because 7 * 256 is a multiple of 256: without it all rows would hold
    // the same bytes, and a copy from the wrong row would pass.
    for (u32 i = 0; i < aucImage.size(); ++i)
        aucImage[i] = static_cast<u8>(i * 7 + i / 256);
    const struct
    {
        // The part of the 8 by 4 tile inside the image: from x 252 four columns are left, from y
        // 254 two rows, from x 256 nothing.
        u32 x, y, uColumns, uRows;
    } axCases[] = {{0, 0, 8, 4}, {16, 8, 8, 4}, {252, 0, 4, 4}, {8, 254, 8, 2}, {255, 255, 1, 1}, {256, 0, 0, 0}};
    for (const auto& c : axCases)
    {
        u8 aucTile[32];
        // A filler shows which bytes the packing leaves unwritten past the image's edge.
        std::fill(std::begin(aucTile), std::end(aucTile), 0xEE);
        TCPackTile_I8(aucImage.data(), c.x, c.y, aucTile);
        for (u32 r = 0; r < 4; ++r)
            for (u32 col = 0; col < 8; ++col)
            {
                const bool bInside = r < c.uRows && col < c.uColumns;
                // The image is indexed only when inside: for the tile at 255,255, row 1 would be
                // byte 65791 of 65536.
                const u8 uExpected = bInside ? aucImage[256 * (c.y + r) + c.x + col] : 0xEE;
                EXPECT_EQ(aucTile[8 * r + col], uExpected) << c.x << "," << c.y << " row " << r << " col " << col;
            }
    }
}
