// The recorder, the state model and the vertex loader, through the capture
// backend (no GL).
#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "tests/console/gx/GXTestScene.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace Console::GX;

namespace
{
// Brackets each test with Init and Shutdown. The ASSERT in SetUp keeps the test body from running
// when Init fails.
class GXCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config xConfig;
        xConfig.eBackend = BACKEND_CAPTURE;
        ASSERT_TRUE(Init(xConfig));
    }
    void TearDown() override { Shutdown(); }
};

// At file scope because the callback receives only the token and has nowhere else to put it; the
// test that uses it clears it first.
std::vector<uint16_t> s_auTokens;
void CollectToken(uint16_t uToken) { s_auTokens.push_back(uToken); }
} // namespace

TEST_F(GXCapture, SetterSequencesGiveTheirSnapshots)
{
    // Each case pairs a run of setters with a check on the state snapshot that was stored with the
    // draw made after them.
    const struct
    {
        const char* szName;
        std::function<void()> pfnCalls;
        std::function<void(const State&)> pfnCheck;
    } cases[] = {
        {"pixel pipeline",
         [] {
             SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_SET);
             SetZMode(true, CMP_EQUAL, false);
             SetAlphaCompare(CMP_GREATER, 10, AOP_AND, CMP_ALWAYS, 0);
             SetCullMode(CULL_FRONT);
             SetZScaleOffset(1.0f, -0.5f);
             SetScissor(320, 0, 320, 480);
         },
         [](const State& s) {
             EXPECT_EQ(s.eBlendType, BM_BLEND);
             EXPECT_EQ(s.eBlendSrc, BL_SRCALPHA);
             EXPECT_EQ(s.eBlendDst, BL_INVSRCALPHA);
             EXPECT_EQ(s.eLogicOp, LO_SET);
             EXPECT_TRUE(s.bZCompare);
             EXPECT_EQ(s.eZFunc, CMP_EQUAL);
             EXPECT_FALSE(s.bZUpdate);
             EXPECT_EQ(s.eAlphaComp0, CMP_GREATER);
             EXPECT_EQ(s.uAlphaRef0, 10);
             EXPECT_EQ(s.eCull, CULL_FRONT);
             EXPECT_EQ(s.fZOffset, -0.5f);
             EXPECT_EQ(s.auScissor[0], 320u);
         }},
        {"tev stage and konstants",
         [] {
             SetNumTevStages(2);
             SetTevOrder(1, 0, 3, CH_COLOR1A1);
             SetTevColorIn(1, CC_ZERO, CC_TEXC, CC_KONST, CC_CPREV);
             SetTevAlphaOp(1, TEV_COMP_A8_GT, TB_ZERO, CS_SCALE_1, true, TEVREG1);
             SetTevKColor(3, Color{1, 2, 3, 4});
             SetTevKColorSel(1, KCSEL_K0_R + 3);
             SetTevSwapModeTable(1, CHAN_ALPHA, CHAN_GREEN, CHAN_BLUE, CHAN_RED);
             // Stage 1 takes table 0 for its rasterised colour and table 1, reversed just above,
             // for its texture colour.
             SetTevSwapMode(1, 0, 1);
         },
         [](const State& s) {
             EXPECT_EQ(s.uNumTevStages, 2);
             EXPECT_EQ(s.axStages[1].uMap, 3);
             EXPECT_EQ(s.axStages[1].eChannel, CH_COLOR1A1);
             EXPECT_EQ(s.axStages[1].aeColorIn[2], CC_KONST);
             EXPECT_EQ(s.axStages[1].eAlphaOp, TEV_COMP_A8_GT);
             EXPECT_EQ(s.axStages[1].eAlphaOut, TEVREG1);
             EXPECT_EQ(s.axKColors[3].a, 4);
             EXPECT_EQ(s.axStages[1].eKColorSel, KCSEL_K0_R + 3);
             EXPECT_EQ(s.aaeSwapTables[1][0], CHAN_ALPHA);
             EXPECT_EQ(s.axStages[1].uTexSwap, 1);
         }},
        {"channels: a pair sets both halves, a half only its own",
         [] {
             SetChanCtrl(CH_COLOR0A0, true, SRC_VTX, SRC_REG, 0x1E, DF_CLAMP, AF_SPOT);
             // Overrides only the alpha half of the pair set above: colour stays enabled with mask
             // 0x1E while alpha is switched off.
             SetChanCtrl(CH_ALPHA0, false, SRC_REG, SRC_VTX, 0, DF_NONE, AF_NONE);
             SetChanAmbColor(CH_COLOR0A0, Color{128, 128, 128, 255});
             // Only the alpha of this colour may land: 77 is stored, while the 9s are ignored and
             // red keeps its earlier 255.
             SetChanMatColor(CH_ALPHA0, Color{9, 9, 9, 77});
         },
         [](const State& s) {
             EXPECT_TRUE(s.axChans[CH_COLOR0].bEnable);
             EXPECT_EQ(s.axChans[CH_COLOR0].uLightMask, 0x1Eu);
             EXPECT_FALSE(s.axChans[CH_ALPHA0].bEnable);
             EXPECT_EQ(s.axAmbColor[0].r, 128);
             EXPECT_EQ(s.axMatColor[0].r, 255);
             EXPECT_EQ(s.axMatColor[0].a, 77);
         }},
        {"matrices and texture coordinates",
         [] {
             const float afM[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
             LoadPosMtxImm(afM, PNMTX1);
             LoadNrmMtxImm(afM, PNMTX1);
             SetCurrentMtx(PNMTX1);
             LoadTexMtxImm(afM, TEXMTX1, MTX_2x4);
             SetNumTexGens(2);
             SetTexCoordGen(1, TG_MTX2x4, TG_POS, TEXMTX1);
             SetTexCoordScaleManually(1, true, 1, 1);
         },
         [](const State& s) {
             EXPECT_EQ(s.aafPosMtx[1][2][3], 12.0f);
             // A normal matrix is the 3x3 part of what is passed in, so the last element to check
             // is row 2, column 2, which is 11.
             EXPECT_EQ(s.aafNrmMtx[1][2][2], 11.0f);
             EXPECT_EQ(s.uCurrentMtx, PNMTX1);
             EXPECT_EQ(s.aafTexMtx[1][1][0], 5.0f);
             EXPECT_EQ(s.aafTexMtx[1][2][2], 1.0f); // a 2x4 matrix keeps q = 1
             EXPECT_EQ(s.axTexGens[1].eSrc, TG_POS);
             EXPECT_EQ(s.axTexGens[1].uMtx, TEXMTX1);
             EXPECT_TRUE(s.axTexGens[1].bManualScale);
         }},
    };
    for (const auto& c : cases)
    {
        Capture::Clear();
        // The common set-up comes before the case's own calls, so that where both set the same
        // state the case wins.
        GXTest::FlatColourSetUp(64);
        c.pfnCalls();
        GXTest::Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
        // Fatal on a wrong count, because the check below indexes the first draw.
        ASSERT_EQ(Capture::Draws().size(), 1u) << c.szName;
        SCOPED_TRACE(c.szName);
        c.pfnCheck(Capture::Draws()[0].xState);
    }
}

TEST_F(GXCapture, StateNotSetAgainPersistsIntoTheNextSequence)
{
    GXTest::FlatColourSetUp(64);
    // A first descriptor-like sequence sets a stage completely...
    SetTevKColorSel(0, KCSEL_K1);
    SetTevColorOp(0, TEV_ADD, TB_ADDHALF, CS_SCALE_2, true, TEVREG0);
    GXTest::Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    // ...a second one sets only the colour operation.
    SetTevColorOp(0, TEV_SUB, TB_ZERO, CS_SCALE_1, false, TEVPREV);
    GXTest::Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    // Each draw carries its own copy of the state, so the first one still shows the half bias
    // after the second sequence has replaced it.
    const std::vector<Capture::Draw>& draws = Capture::Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].xState.axStages[0].eColorBias, TB_ADDHALF);
    EXPECT_EQ(draws[1].xState.axStages[0].eColorOp, TEV_SUB);
    EXPECT_EQ(draws[1].xState.axStages[0].eColorBias, TB_ZERO);
    EXPECT_EQ(draws[1].xState.axStages[0].eKColorSel, KCSEL_K1); // unmarked, kept
}

TEST_F(GXCapture, PendingBytesGrowUntilExecutedAndBreakpointsHoldThemBack)
{
    // Runs whatever is already recorded, so the byte counts below start from zero.
    DrawDone();
    EXPECT_EQ(PendingBytes(), 0u);
    const uint64_t uStart = WritePosition();
    SetCullMode(CULL_BACK);
    // The size of one cull command is measured, not assumed; a second one of the same kind must
    // then double the pending bytes.
    const uint64_t uOne = PendingBytes();
    EXPECT_GT(uOne, 0u);
    SetCullMode(CULL_FRONT);
    EXPECT_EQ(PendingBytes(), 2 * uOne);
    EXPECT_EQ(WritePosition(), uStart + 2 * uOne);

    // Nothing at or after the breakpoint executes until it moves.
    EnableBreakPt(uStart + uOne);
    // The breakpoint sits just after the first cull command. That one executes and leaves
    // CULL_BACK current, while the second stays pending with its uOne bytes.
    Flush();
    EXPECT_EQ(PendingBytes(), uOne);
    EXPECT_EQ(Capture::Current().eCull, CULL_BACK);
    DisableBreakPt();
    // With the breakpoint gone, the held command runs too and the culling becomes CULL_FRONT.
    DrawDone();
    EXPECT_EQ(PendingBytes(), 0u);
    EXPECT_EQ(Capture::Current().eCull, CULL_FRONT);
}

TEST_F(GXCapture, TokensArriveInOrderUnderTheInterruptLock)
{
    s_auTokens.clear();
    SetDrawSyncCallback(&CollectToken);
    for (uint16_t u : {1, 2, 4, 0x4444})
    {
        SetDrawSync(u);
        // Puts a state command between the tokens, so their order has to hold across a mixed
        // stream.
        SetCullMode(CULL_NONE);
    }
    EXPECT_TRUE(s_auTokens.empty()); // not executed yet
    DrawDone();
    EXPECT_EQ(s_auTokens, (std::vector<uint16_t>{1, 2, 4, 0x4444}));
    // Reading the token back gives the last one executed, not a queue of them.
    EXPECT_EQ(ReadDrawSync(), 0x4444);
    SetDrawSyncCallback(nullptr);
}

TEST_F(GXCapture, ImmediateDrawsMustWriteTheirVertexCount)
{
    GXTest::Reports reports;
    GXTest::FlatColourSetUp(64);
    // A vertex here is three floats and a four-byte colour, 12 + 4 = 16 bytes. Three need 48, and
    // the two written make 32.
    Begin(PRIM_TRIANGLES, 0, 3);
    Position3f32(0, 0, 0);
    Color1u32(0xFF0000FF);
    Position3f32(1, 0, 0);
    Color1u32(0xFF0000FF); // one vertex short
    End();
    Begin(PRIM_TRIANGLES, 0, 1);
    // Writes the 12 position bytes of a 16-byte vertex, so the count of vertices is right but the
    // vertex itself is incomplete.
    Position3f32(0, 0, 0); // no colour
    End();
    EXPECT_TRUE(Capture::Draws().empty());
    EXPECT_TRUE(reports.Saw("draw of 3 vertices wrote 32 bytes where its format needs 48"));
    EXPECT_TRUE(reports.Saw("draw of 1 vertices wrote 12 bytes where its format needs 16"));
    // The recorded calls: the failed draws left nothing behind.
    for (const std::string& s : Capture::Calls())
    {
        EXPECT_NE(s, "Draw");
    }
}

namespace
{
// A one-vertex list: command, BE count, then the vertex bytes.
std::vector<uint8_t> OneVertexList(uint8_t uCommand, const std::vector<uint8_t>& xVertex)
{
    std::vector<uint8_t> xList = {uCommand, 0x00, 0x01};
    xList.insert(xList.end(), xVertex.begin(), xVertex.end());
    return xList;
}
} // namespace

TEST_F(GXCapture, FixedPointAttributesDecodeExactly)
{
    // A raw integer is divided by 2 to the power of its fraction bits. For example 0xC0 as s8 is
    // -64, and with 6 bits gives -64 / 64 = -1; 0xFFF8 as s16 is -8, and with 4 bits gives -8 / 16
    // = -0.5. Normals ignore the bits passed in: the s16 row asks for 3, yet 0x4000 gives 16384 /
    // 16384 = 1.
    const struct
    {
        Attr eAttr;
        uint32_t eCount, eType;
        uint8_t uFrac;
        std::vector<uint8_t> xBytes;
        float afExpected[3];
    } cases[] = {
        {VA_POS, POS_XYZ, TYPE_U8, 0, {200, 0, 1}, {200.0f, 0.0f, 1.0f}},
        {VA_POS, POS_XYZ, TYPE_S8, 6, {0xC0, 0x20, 0x7F}, {-1.0f, 0.5f, 127.0f / 64.0f}},
        {VA_POS, POS_XYZ, TYPE_U16, 8, {0x01, 0x80, 0xFF, 0xFF, 0, 1}, {1.5f, 65535.0f / 256.0f, 1.0f / 256.0f}},
        {VA_POS, POS_XYZ, TYPE_S16, 4, {0xFF, 0xF8, 0x7F, 0xFF, 0x80, 0x00}, {-0.5f, 32767.0f / 16.0f, -2048.0f}},
        {VA_POS, POS_XY, TYPE_S16, 0, {0x00, 0x05, 0xFF, 0xFF}, {5.0f, -1.0f, 0.0f}},
        {VA_POS, POS_XYZ, TYPE_F32, 0, {0x3F, 0xC0, 0, 0, 0xC2, 0x28, 0, 0, 0, 0, 0, 0}, {1.5f, -42.0f, 0.0f}},
        {VA_NRM, NRM_XYZ, TYPE_S8, 0, {0x40, 0xC0, 0x20}, {1.0f, -1.0f, 0.5f}},     // 6 fraction bits, fixed
        {VA_NRM, NRM_XYZ, TYPE_S16, 3, {0x40, 0x00, 0xE0, 0x00, 0, 0}, {1.0f, -0.5f, 0.0f}}, // 14 bits, fixed
        {VA_TEX0, TEX_ST, TYPE_S16, 4, {0x00, 0x18, 0xFF, 0xF0}, {1.5f, -1.0f, 0.0f}},
        {VA_TEX0, TEX_S, TYPE_U8, 1, {0x03}, {1.5f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        Capture::Clear();
        ClearVtxDesc();
        SetVtxDesc(VA_POS, ATTR_DIRECT);
        // Gives the position three plain bytes, to go with the zeros put in front of another
        // attribute. When the position itself is under test, the call further down replaces this
        // format.
        SetVtxAttrFmt(2, VA_POS, POS_XYZ, TYPE_U8, 0);
        std::vector<uint8_t> xVertex;
        if (c.eAttr != VA_POS)
        {
            SetVtxDesc(c.eAttr, ATTR_DIRECT);
            xVertex = {0, 0, 0}; // the position comes first
        }
        SetVtxAttrFmt(2, c.eAttr, c.eCount, c.eType, c.uFrac);
        xVertex.insert(xVertex.end(), c.xBytes.begin(), c.xBytes.end());
        // The low three bits of a draw command choose the vertex format, so 0x90 | 2 reads with
        // format 2, the one set above.
        const std::vector<uint8_t> xList = OneVertexList(0x90 | 2, xVertex);
        CallDisplayList(xList.data(), static_cast<uint32_t>(xList.size()));
        ASSERT_EQ(Capture::Draws().size(), 1u) << "attribute " << c.eAttr << " type " << c.eType;
        const Vertex& v = Capture::Draws()[0].axVertices.at(0);
        const float* af = c.eAttr == VA_POS ? v.afPos : c.eAttr == VA_NRM ? v.afNrm : v.aafTex[0];
        // Texture coordinates have two components, so the third expected value in their rows is
        // not compared.
        for (int i = 0; i < (c.eAttr >= VA_TEX0 ? 2 : 3); ++i)
        {
            // Compared exactly: these small integers over powers of two have exact float values,
            // so no tolerance is needed.
            EXPECT_EQ(af[i], c.afExpected[i]) << "attribute " << c.eAttr << " type " << c.eType << " component " << i;
        }
    }
}

TEST_F(GXCapture, ColourPackingsWidenByBitReplication)
{
    // Widening repeats a channel's top bits below it. In 0x0841 red is 1 of 5 bits, giving 1 << 3
    // = 8, and green is 2 of 6 bits, giving 2 << 2 = 8. In 0xFC0FC1 the last six bits are 1, so
    // alpha becomes 1 << 2 = 4. Formats without alpha give 255, and the fourth byte of RGBX8, here
    // 9, is skipped.
    const struct
    {
        uint32_t eType;
        std::vector<uint8_t> xBytes;
        uint8_t auExpected[4];
    } cases[] = {
        {CLR_RGB565, {0xF8, 0x1F}, {255, 0, 255, 255}},
        {CLR_RGB565, {0x08, 0x41}, {8, 8, 8, 255}},
        {CLR_RGB8, {1, 2, 3}, {1, 2, 3, 255}},
        {CLR_RGBX8, {1, 2, 3, 9}, {1, 2, 3, 255}},
        {CLR_RGBA4, {0x12, 0x3F}, {0x11, 0x22, 0x33, 0xFF}},
        {CLR_RGBA6, {0xFC, 0x0F, 0xC1}, {0xFF, 0x00, 0xFF, 0x04}},
        {CLR_RGBA8, {9, 8, 7, 6}, {9, 8, 7, 6}},
    };
    for (const auto& c : cases)
    {
        Capture::Clear();
        ClearVtxDesc();
        SetVtxDesc(VA_POS, ATTR_DIRECT);
        SetVtxDesc(VA_CLR0, ATTR_DIRECT);
        SetVtxAttrFmt(1, VA_POS, POS_XY, TYPE_U8, 0);
        // The component count stays at RGBA even for types without alpha, so the type alone has to
        // decide how many bytes are read and whether alpha becomes 255.
        SetVtxAttrFmt(1, VA_CLR0, CLR_RGBA, c.eType, 0);
        std::vector<uint8_t> xVertex = {0, 0};
        xVertex.insert(xVertex.end(), c.xBytes.begin(), c.xBytes.end());
        const std::vector<uint8_t> xList = OneVertexList(0xB8 | 1, xVertex);
        CallDisplayList(xList.data(), static_cast<uint32_t>(xList.size()));
        ASSERT_EQ(Capture::Draws().size(), 1u) << c.eType;
        EXPECT_EQ(0, std::memcmp(Capture::Draws()[0].axVertices[0].aauColor[0], c.auExpected, 4)) << "type " << c.eType;
    }
}

TEST_F(GXCapture, BigEndianListAndHostOrderArrayDrawTheSameVertices)
{
    // Positions as s16 with 4 fraction bits, indexed by 16-bit indices.
    const int16_t aiPositions[3][3] = {{16, -32, 8}, {160, 48, -16}, {-8, 4, 0}};
    std::vector<uint8_t> xBigEndian;
    std::vector<int16_t> xHost;
    for (const auto& p : aiPositions)
    {
        for (int16_t i : p)
        {
            // High byte first whatever the host is: 16 becomes 0x00, 0x10. The same value goes
            // into xHost as the host stores it.
            xBigEndian.push_back(static_cast<uint8_t>(uint16_t(i) >> 8));
            xBigEndian.push_back(static_cast<uint8_t>(i));
            xHost.push_back(i);
        }
    }
    const uint8_t auList[] = {0x9C, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}; // strip, format 4: 2, 0, 1
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_INDEX16);
    SetVtxAttrFmt(4, VA_POS, POS_XYZ, TYPE_S16, 4);
    // The stride of 6 is three 16-bit components. The order argument tells the loader how to read
    // each of them, and it is the only thing besides the data that differs between the two draws.
    SetArray(VA_POS, xBigEndian.data(), static_cast<uint32_t>(xBigEndian.size()), 6, ORDER_BIG_ENDIAN);
    CallDisplayList(auList, sizeof(auList));
    // The size is in bytes, hence two for each element. The display list is the same as before,
    // because its own indices stay big-endian whatever order the array has.
    SetArray(VA_POS, xHost.data(), static_cast<uint32_t>(xHost.size() * 2), 6, ORDER_HOST);
    CallDisplayList(auList, sizeof(auList));
    const std::vector<Capture::Draw>& draws = Capture::Draws();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[0].axVertices.size(), 3u);
    EXPECT_EQ(draws[0].ePrimitive, PRIM_TRIANGLESTRIP);
    EXPECT_TRUE(draws[0].bFromList);
    for (int i = 0; i < 3; ++i)
    {
        // Twelve bytes are the three floats of a position, so the two draws must agree bit for
        // bit.
        EXPECT_EQ(0, std::memcmp(draws[0].axVertices[i].afPos, draws[1].axVertices[i].afPos, 12)) << i;
    }
    EXPECT_EQ(draws[0].axVertices[0].afPos[0], -0.5f); // vertex 2: -8 / 16
    EXPECT_EQ(draws[0].axVertices[1].afPos[1], -2.0f); // vertex 0: -32 / 16
}

TEST_F(GXCapture, BadListsAreReportedAndStopWithoutReadingPastTheirEnd)
{
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_INDEX8);
    SetVtxAttrFmt(0, VA_POS, POS_XYZ, TYPE_U8, 0);
    const uint8_t auArray[6] = {1, 2, 3, 4, 5, 6};
    // Six bytes at a stride of 3 hold two positions, so 0 and 1 are the only valid indices.
    SetArray(VA_POS, auArray, sizeof(auArray), 3, ORDER_BIG_ENDIAN);
    // In the first case the draw takes bytes 0 to 3 and the unknown command sits at byte 4; the
    // valid draw behind it must not run, so one draw remains. In the second, byte 1 starts a draw
    // with half a count. In the fourth, index 1 is good and index 2 is not, and the whole draw is
    // lost. A draw of zero vertices still counts as a draw.
    const struct
    {
        const char* szName;
        std::vector<uint8_t> xList;
        size_t uDraws;
        const char* szReport;
    } cases[] = {
        {"unknown command after a draw", {0x98, 0x00, 0x01, 0x00, 0x61, 0x98, 0x00, 0x01, 0x01}, 1,
         "command 0x61 at byte 4 is not known"},
        {"count cut", {0x00, 0x98, 0x00}, 0, "ends inside a draw command at byte 1"},
        {"vertices cut", {0x98, 0x00, 0x03, 0x00, 0x01}, 0, "cut short"},
        {"index past the array", {0x98, 0x00, 0x02, 0x01, 0x02}, 0, "index 2 of attribute 9 lies past its array"},
        {"no-ops and an empty draw", {0x00, 0x48, 0x98, 0x00, 0x00}, 1, nullptr},
    };
    for (const auto& c : cases)
    {
        GXTest::Reports reports;
        Capture::Clear();
        // The list lives at the end of its own allocation, so a read past it trips the sanitiser.
        std::vector<uint8_t> xExact(c.xList);
        CallDisplayList(xExact.data(), static_cast<uint32_t>(xExact.size()));
        EXPECT_EQ(Capture::Draws().size(), c.uDraws) << c.szName;
        // A case without a report text is a valid list, so only its draw count is checked.
        if (c.szReport != nullptr)
        {
            EXPECT_TRUE(reports.Saw(c.szReport)) << c.szName;
        }
    }
}

// Every index is held to the bounds its array was given, whatever reads the
// draws: a draw with an index outside is dropped whole, the list goes on
// past it, and the first such draw after Init is reported in one line, not
// every one after it. The null backend draws nothing but checks alike.
TEST(GXBackends, ADrawThatWouldReadPastItsArrayIsDroppedWithOneLine)
{
    // Two whole positions of three bytes and one cut short, at the end of
    // their allocation, so that a read past them trips the sanitiser.
    const std::vector<uint8_t> xPositions = {1, 2, 3, 4, 5, 6, 7, 8};
    // One frame of good and bad draws. Index 1 covers bytes 3 to 5 of the 8, while index 2 would
    // need bytes 6 to 8 and so overruns by one. Four draws are bad: two in the list, the point at
    // index 3 and the point on the null array.
    const auto DrawAll = [&] {
        ClearVtxDesc();
        SetVtxDesc(VA_POS, ATTR_INDEX16);
        SetVtxAttrFmt(0, VA_POS, POS_XYZ, TYPE_U8, 0);
        SetArray(VA_POS, xPositions.data(), static_cast<uint32_t>(xPositions.size()), 3);
        // Good (0, 1), then 2 (whose value runs past the end), then far past
        // it; then the good draw again, so the list went on.
        static const uint8_t auList[] = {0x98, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x98, 0x00, 0x02, 0x00, 0x01,
                                         0x00, 0x02, 0x98, 0x00, 0x01, 0xFF, 0xFF, 0x98, 0x00, 0x02, 0x00, 0x01,
                                         0x00, 0x00};
        CallDisplayList(auList, sizeof(auList));
        for (uint16_t uIndex : {uint16_t(1), uint16_t(3)})
        {
            Begin(PRIM_POINTS, 0, 1);
            Position1x16(uIndex);
            End();
        }
        // An array at null holds nothing.
        SetArray(VA_POS, nullptr, 64, 3);
        Begin(PRIM_POINTS, 0, 1);
        Position1x16(0);
        End();
        // Executes what was recorded, so that this frame's dropped draws have been reported before
        // the lines are counted.
        DrawDone();
    };
    for (Backend eBackend : {BACKEND_CAPTURE, BACKEND_NULL})
    {
        SCOPED_TRACE(eBackend);
        Config xConfig;
        xConfig.eBackend = eBackend;
        // Each backend gets an Init of its own, which is what allows the one line to appear again
        // for the second backend.
        ASSERT_TRUE(Init(xConfig));
        GXTest::Reports xReports;
        // Three frames make 12 bad draws, yet a single line is expected from all of them.
        for (int iFrame = 0; iFrame < 3; ++iFrame)
            DrawAll();
        std::vector<std::string> asPast;
        for (const std::string& s : GXTest::Reports::Lines())
            if (s.find("lies past its array") != std::string::npos)
                asPast.push_back(s);
        ASSERT_EQ(asPast.size(), 1u);
        // The line names index 2, the first bad one met, and not the later 65535 or 3.
        EXPECT_NE(asPast[0].find("index 2 of attribute 9 lies past its array of 8 bytes: draw dropped"),
                  std::string::npos)
            << asPast[0];
        // Only the capture backend keeps its draws; for the null backend the report is all there
        // is to check.
        if (eBackend == BACKEND_CAPTURE)
        {
            const std::vector<Capture::Draw>& axDraws = Capture::Draws();
            ASSERT_EQ(axDraws.size(), 9u) << "the two good list draws and the good point, each frame";
            // The second good list draw uses indices 1, 0, so it starts with the position 4, 5, 6.
            // This shows that the list was still read in step after the two dropped draws.
            EXPECT_EQ(axDraws[1].axVertices[0].afPos[0], 4.0f);
            EXPECT_FALSE(axDraws[2].bFromList);
            EXPECT_EQ(axDraws[2].axVertices[0].afPos[2], 6.0f);
        }
        Shutdown();
    }
}

TEST_F(GXCapture, EveryImmediateWriterLandsInItsAttribute)
{
    const uint8_t auColours[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t auPositions[12] = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}; // two s16 XYZ positions
    // The writers in the loop must follow the fixed attribute order: matrix indices, position,
    // normal, colours, then texture coordinates. They append raw bytes, so a swapped pair would be
    // decoded as the wrong attribute.
    ClearVtxDesc();
    SetVtxDesc(VA_PNMTXIDX, ATTR_DIRECT);
    SetVtxDesc(Attr(VA_TEX0MTXIDX + 1), ATTR_DIRECT);
    SetVtxDesc(VA_POS, ATTR_INDEX16);
    SetVtxDesc(VA_NRM, ATTR_DIRECT);
    SetVtxDesc(VA_CLR0, ATTR_DIRECT);
    SetVtxDesc(VA_CLR1, ATTR_INDEX8);
    SetVtxDesc(VA_TEX0, ATTR_DIRECT);
    SetVtxDesc(Attr(VA_TEX0 + 1), ATTR_DIRECT);
    SetVtxDesc(Attr(VA_TEX0 + 2), ATTR_DIRECT);
    SetVtxAttrFmt(3, VA_POS, POS_XYZ, TYPE_S16, 0);
    SetVtxAttrFmt(3, VA_NRM, NRM_XYZ, TYPE_F32, 0);
    SetVtxAttrFmt(3, VA_CLR0, CLR_RGB, CLR_RGB565, 0);
    SetVtxAttrFmt(3, VA_CLR1, CLR_RGBA, CLR_RGBA8, 0);
    SetVtxAttrFmt(3, VA_TEX0, TEX_ST, TYPE_S16, 2);
    SetVtxAttrFmt(3, Attr(VA_TEX0 + 1), TEX_ST, TYPE_U8, 1);
    SetVtxAttrFmt(3, Attr(VA_TEX0 + 2), TEX_ST, TYPE_F32, 0);
    // No byte order is passed, and the array is then read as big-endian: the last two bytes, 0 and
    // 6, give the 6 expected below.
    SetArray(VA_POS, auPositions, sizeof(auPositions), 6);
    // At a stride of 4, index 1 picks 5, 6, 7, 8, which is why the second vertex has an alpha of
    // 8.
    SetArray(VA_CLR1, auColours, sizeof(auColours), 4);
    Begin(PRIM_LINES, 3, 2);
    for (int i = 0; i < 2; ++i)
    {
        MatrixIndex1x8(uint8_t(3 * i));
        MatrixIndex1x8(33);
        Position1x16(uint16_t(i));
        Normal3f32(0.5f, -1, 2);
        // Red is all ones in 5 bits, which widens to 255.
        Color1u16(0xF800);
        Color1x8(uint8_t(i));
        // Format 3 gives this coordinate 2 fraction bits, so 6 and -2 become 1.5 and -0.5.
        TexCoord2s16(6, -2);
        // One fraction bit here: 3 becomes 1.5.
        TexCoord2u8(3, 1);
        TexCoord2f32(0.25f, 4);
    }
    End();
    ASSERT_EQ(Capture::Draws().size(), 1u);
    const std::vector<Vertex>& v = Capture::Draws()[0].axVertices;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].uPosMtx, 3);
    EXPECT_EQ(v[1].auTexMtx[1], 33);
    EXPECT_EQ(v[1].afPos[2], 6.0f);
    EXPECT_EQ(v[0].afNrm[2], 2.0f);
    EXPECT_EQ(v[0].aauColor[0][0], 255);
    EXPECT_EQ(v[1].aauColor[1][3], 8);
    EXPECT_EQ(v[0].aafTex[0][0], 1.5f);
    EXPECT_EQ(v[0].aafTex[0][1], -0.5f);
    EXPECT_EQ(v[0].aafTex[1][0], 1.5f);
    EXPECT_EQ(v[0].aafTex[2][1], 4.0f);
    // The other position, normal, colour and coordinate forms.
    Capture::Clear();
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_DIRECT);
    SetVtxDesc(VA_NRM, ATTR_INDEX8);
    SetVtxDesc(VA_CLR0, ATTR_INDEX16);
    SetVtxDesc(VA_TEX0, ATTR_INDEX16);
    SetVtxAttrFmt(5, VA_POS, POS_XY, TYPE_F32, 0);
    SetVtxAttrFmt(5, VA_NRM, NRM_XYZ, TYPE_S8, 0);
    SetVtxAttrFmt(5, VA_CLR0, CLR_RGB, CLR_RGB8, 0);
    SetVtxAttrFmt(5, VA_TEX0, TEX_ST, TYPE_U8, 0);
    // The same eight bytes serve as three arrays with different strides. Normal 1 starts at byte
    // 3, so its x is 4 / 64; colour 1 is 4, 5, 6; texture coordinate 3 starts at byte 6 and is 7,
    // 8.
    SetArray(VA_NRM, auColours, sizeof(auColours), 3);
    SetArray(VA_CLR0, auColours, sizeof(auColours), 3);
    SetArray(VA_TEX0, auColours, sizeof(auColours), 2);
    Begin(PRIM_POINTS, 5, 1);
    Position2f32(7, 8);
    Normal1x8(1);
    Color1x16(1);
    TexCoord1x16(3);
    End();
    // Clears the descriptors but not the arrays: the next draw still reads its texture coordinate
    // from the array set above, where index 2 at a stride of 2 gives 5, 6.
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_DIRECT);
    SetVtxDesc(VA_CLR0, ATTR_DIRECT);
    SetVtxDesc(VA_CLR1, ATTR_DIRECT);
    SetVtxDesc(VA_TEX0, ATTR_INDEX8);
    SetVtxAttrFmt(6, VA_POS, POS_XY, TYPE_S16, 0);
    SetVtxAttrFmt(6, VA_CLR0, CLR_RGB, CLR_RGB8, 0);
    SetVtxAttrFmt(6, VA_CLR1, CLR_RGBA, CLR_RGBA8, 0);
    SetVtxAttrFmt(6, VA_TEX0, TEX_ST, TYPE_U8, 0);
    Begin(PRIM_POINTS, 6, 1);
    Position2s16(-3, 4);
    Color3u8(9, 8, 7);
    Color4u8(1, 2, 3, 4);
    TexCoord1x8(2);
    End();
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_INDEX8);
    SetVtxDesc(VA_NRM, ATTR_INDEX16);
    SetVtxAttrFmt(7, VA_POS, POS_XYZ, TYPE_S16, 0);
    SetVtxAttrFmt(7, VA_NRM, NRM_XYZ, TYPE_S8, 0);
    SetArray(VA_POS, auPositions, sizeof(auPositions), 6);
    Begin(PRIM_POINTS, 7, 1);
    Position1x8(1);
    // Uses the normal array from two draws earlier, still at a stride of 3: index 0 is 1, 2, 3, so
    // y is 2 / 64.
    Normal1x16(0);
    End();
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_DIRECT);
    SetVtxAttrFmt(0, VA_POS, POS_XYZ, TYPE_S16, 0);
    Begin(PRIM_POINTS, 0, 1);
    Position3s16(1, -2, 3);
    End();
    const std::vector<Capture::Draw>& draws = Capture::Draws();
    // Counts only the draws made since the Clear in the middle of the test.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].axVertices[0].afPos[1], 8.0f);
    EXPECT_EQ(draws[0].axVertices[0].afNrm[0], 4.0f / 64.0f);
    EXPECT_EQ(draws[0].axVertices[0].aauColor[0][2], 6);
    EXPECT_EQ(draws[0].axVertices[0].aafTex[0][1], 8.0f);
    EXPECT_EQ(draws[1].axVertices[0].afPos[0], -3.0f);
    EXPECT_EQ(draws[1].axVertices[0].aauColor[0][0], 9);
    EXPECT_EQ(draws[1].axVertices[0].aauColor[1][3], 4);
    EXPECT_EQ(draws[1].axVertices[0].aafTex[0][0], 5.0f);
    EXPECT_EQ(draws[2].axVertices[0].afPos[0], 4.0f);
    EXPECT_EQ(draws[2].axVertices[0].afNrm[1], 2.0f / 64.0f);
    EXPECT_EQ(draws[3].axVertices[0].afPos[1], -2.0f);
}

TEST_F(GXCapture, RemainingSettersReachTheState)
{
    const float afInd[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
    LightObj xLight;
    InitLightColor(xLight, Color{10, 20, 30, 40});
    InitLightPos(xLight, 1, 2, 3);
    InitLightDir(xLight, 0, 0, -1);
    InitLightAttn(xLight, 1, 0, 0, 1, 0.5f, 0);
    // Replaces the angle coefficients just given by InitLightAttn: the middle one was 0 and must
    // now be above 0.
    InitLightSpot(xLight, 30.0f, SP_COS);
    // Replaces the distance coefficients in the same way. With b = 0.5 and d = 10 the linear one
    // is 0.5 / (0.5 * 10) = 0.1, no longer the 0.5 set before.
    InitLightDistAttn(xLight, 10.0f, 0.5f, DA_GENTLE);
    // The light is chosen by a bit, not a number: 1 << 3 loads light 3.
    LoadLightObjImm(xLight, 1u << 3);
    LightObj xSpecular;
    InitSpecularDir(xSpecular, 0, 0, -1);
    LoadLightObjImm(xSpecular, 1u << 4);
    SetViewportJitter(0, 0, 640, 480, 0, 1, 1);
    SetZCompLoc(false);
    SetDither(false);
    SetAlphaUpdate(false);
    SetDispCopyGamma(1);
    const uint8_t auFilter[7] = {0, 0, 21, 22, 21, 0, 0};
    SetCopyFilter(false, nullptr, true, auFilter);
    SetDispCopySrc(0, 0, 640, 480);
    // The scale is 528 / 480 = 1.1, and setting it returns the number of lines the copy will have,
    // 528 again.
    EXPECT_EQ(SetDispCopyYScale(GetYScaleFactor(480, 528)), 528u);
    SetTexCopySrc(0, 0, 640, 480);
    SetTexCopyDst(320, 240, CTF_RG8, true);
    // The register array has the previous-stage register first, so TEVREG0 is found at index 1 and
    // TEVREG1 at index 2.
    SetTevColor(TEVREG0, Color{1, 2, 3, 4});
    // These components are signed and wider than a byte: green must come back as 300, neither
    // clamped to 255 nor wrapped.
    SetTevColorS10(TEVREG1, ColorS10{-5, 300, 0, 1023});
    SetTevKAlphaSel(2, KASEL_K3_A);
    SetNumIndStages(1);
    // Indirect stage 0 takes coordinate 2 and map 5.
    SetIndTexOrder(0, 2, 5);
    SetIndTexCoordScale(0, ITS_2, ITS_4);
    SetIndTexMtx(ITM_0, afInd, 1);
    SetTevIndirect(3, 0, ITF_8, ITB_NONE, ITM_0, ITW_OFF, ITW_OFF, false, false, ITBA_OFF);
    // Switches the indirect lookup off for stage 4 alone; stage 3, set just above, keeps its
    // matrix.
    SetTevDirect(4);
    SetTexCoordBias(2, true, false);
    SetTexCoordGen2(2, TG_MTX3x4, TG_NRM, TEXMTX2, true, PTIDENTITY);
    PixModeSync();
    InvalidateVtxCache();
    InvalidateTexAll();
    SetCurrentThread();
    EXPECT_TRUE(IsCurrentThread());
    // The current state is read without a draw, since these setters only have to reach the model.
    const State& s = Capture::Current();
    EXPECT_EQ(s.axLights[3].xColor.g, 20);
    EXPECT_EQ(s.axLights[3].afPos[2], 3.0f);
    EXPECT_NEAR(s.axLights[3].afDistance[1], 0.1f, 1e-6f); // gentle: (1 - b) / (b d)
    EXPECT_GT(s.axLights[3].afAngle[1], 0.0f);
    EXPECT_GT(s.axLights[4].afPos[2], 1e17f); // a specular light sits far behind its direction
    EXPECT_EQ(s.uJitterField, 1u);
    EXPECT_FALSE(s.bZCompBeforeTex);
    EXPECT_FALSE(s.bDither);
    EXPECT_FALSE(s.bAlphaUpdate);
    EXPECT_EQ(s.eDispCopyGamma, 1);
    EXPECT_TRUE(s.bCopyVFilter);
    EXPECT_EQ(s.fDispCopyYScale, 1.1f);
    EXPECT_EQ(s.auTexCopyDst[0], 320);
    EXPECT_EQ(s.eTexCopyFormat, CTF_RG8);
    EXPECT_TRUE(s.bTexCopyMipmap);
    EXPECT_EQ(s.axTevRegs[1].r, 1);
    EXPECT_EQ(s.axTevRegs[2].g, 300);
    EXPECT_EQ(s.axStages[2].eKAlphaSel, KASEL_K3_A);
    EXPECT_EQ(s.uNumIndStages, 1);
    EXPECT_EQ(s.axIndStages[0].uMap, 5);
    EXPECT_EQ(s.axIndStages[0].eScaleT, ITS_4);
    EXPECT_EQ(s.axIndMtx[0].iScaleExp, 1);
    EXPECT_EQ(s.axStages[3].eIndMtx, ITM_0);
    EXPECT_EQ(s.axStages[4].eIndMtx, ITM_OFF);
    EXPECT_TRUE(s.axTexGens[2].bBiasS);
    EXPECT_TRUE(s.axTexGens[2].bNormalise);
    EXPECT_EQ(s.axTexGens[2].eType, TG_MTX3x4);
    EXPECT_EQ(s.uTexInvalidations, 1u);
    const std::vector<std::string> calls = Capture::Calls();
    EXPECT_EQ(calls.back(), "InvalidateTexAll");
    // The last three recorded calls are PixModeSync, InvalidateVtxCache and InvalidateTexAll, so
    // setting and asking for the current thread adds nothing to the record.
    EXPECT_EQ(calls[calls.size() - 3], "PixModeSync");
    // Copy and buffer sizes: the copy formats' tiles, and mipmaps for texture formats.
    EXPECT_EQ(GetTexBufferSize(640, 480, CTF_R8, false, 0), 640u * 480u);
    // Two bytes for each 16-bit depth value.
    EXPECT_EQ(GetTexBufferSize(640, 480, TF_Z16, false, 0), 640u * 480u * 2u);
    // Two levels at four bytes a texel: 8 * 8 * 4 = 256 for the first and 4 * 4 * 4 = 64 for the
    // second.
    EXPECT_EQ(GetTexBufferSize(8, 8, TF_RGBA8, true, 2), 256u + 64u);
}
