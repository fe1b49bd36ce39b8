/*
 * Checks the overlay quad drawer on two levels. The corner test reads the quad's own arrays
 * without a frame. The other tests start one through the fixture and either read the captured draw
 * calls and GX state, or finish the frame and compare pixels. The fixture must be started before
 * the shared overlay quad is used, because starting it loads the checked texture. Setters only
 * fill in the quad, and Render turns its current values into a draw, so one quad can be reused for
 * several draws.
 */
#include "engine/render/Orvan_Overlay_Quad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tests/console/gx/GXGolden.h"
#include "tests/support/RenderFrameFixture.h"
#include "tools/TPLWriter.h"

namespace GX = Console::GX;

namespace
{
// The frame cycle with a disc holding the white texture and a checked one.
class Overlay : public RenderFrameFixture
{
protected:
    void Start(bool bPixels)
    {
        TPLWriterImage xChecks{8, 8, GX::TF_RGBA8};
        // Each check is 4 texels wide: texel (0,0) gives 0 and is clear, (4,0) gives 1 and is
        // yellow, (4,4) gives 2, whose low bit is 0, so it is clear again.
        xChecks.texels = TPLWriter_Tile(GX::TF_RGBA8, 8, 8, [](u32 x, u32 y, void*) -> u64 {
            return ((x / 4 + y / 4) & 1) ? 0xFFFFD000u : 0x00000000u; // opaque yellow, clear black
        }, nullptr);
        xChecks.minFilter = 0; // nearest
        m_xDisc.Write("graphics/checks.tpl", TPLWriter_Write({xChecks}));
        // The disc file has to be written before this call, which loads it by its name without
        // folder or extension and stores its index.
        StartFrame(bPixels, {"checks"}, &m_iChecks);
    }

    // Holds -1 until Start has run, and -1 is also the value that selects the white texture.
    int m_iChecks = -1;
};

// Compares the distinct values in a with b, ignoring order and repeats. A rectangle's four corners
// share two x values, so b lists just left and right, and it must be in ascending order.
// Duplicates are removed by exact equality; the 1e-4 tolerance applies only to the comparison with
// b.
bool Near(const std::vector<float>& a, std::initializer_list<float> b)
{
    std::vector<float> xSorted(a);
    std::sort(xSorted.begin(), xSorted.end());
    xSorted.erase(std::unique(xSorted.begin(), xSorted.end()), xSorted.end());
    // Equal sizes also keep the index below within xSorted.
    if (xSorted.size() != b.size())
        return false;
    size_t i = 0;
    for (float f : b)
        if (std::fabs(xSorted[i++] - f) > 1e-4f)
            return false;
    return true;
}
} // namespace

TEST(OverlayCorners, RectanglesAndTurnedRectangles)
{
    Orvan_Overlay_Quad q;
    q.SetRectXY(10, 20, 100, 50);
    // Corners run around the rectangle: (10,20), (110,20), (110,70), (10,70). The texture
    // coordinates follow the same order, so each corner keeps its own texel.
    EXPECT_EQ(std::vector<float>(q.m_afX, q.m_afX + 4), (std::vector<float>{10, 110, 110, 10}));
    EXPECT_EQ(std::vector<float>(q.m_afY, q.m_afY + 4), (std::vector<float>{20, 20, 70, 70}));
    q.SetRectUV(0.25f, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ(std::vector<float>(q.m_afU, q.m_afU + 4), (std::vector<float>{0.25f, 0.75f, 0.75f, 0.25f}));
    EXPECT_EQ(std::vector<float>(q.m_afV, q.m_afV + 4), (std::vector<float>{0.5f, 0.5f, 0.75f, 0.75f}));

    Orvan_Overlay_Quad r;
    // The rotated form takes a centre and a size, so at angle zero its left edge is 100 - 20/2 =
    // 90 and its top 100 - 10/2 = 95.
    r.SetRotatedRectXY(100, 100, 20, 10, 0.0f);
    q.SetRectXY(90, 95, 20, 10);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(r.m_afX[i], q.m_afX[i]);
        EXPECT_FLOAT_EQ(r.m_afY[i], q.m_afY[i]);
    }
    // The angle is in radians. A quarter turn takes corner 0 from offset (-10,-5) to (5,-10) from
    // the centre, giving (105,90).
    r.SetRotatedRectXY(100, 100, 20, 10, 1.5707964f);
    EXPECT_NEAR(r.m_afX[0], 105.0f, 1e-4f);
    EXPECT_NEAR(r.m_afY[0], 90.0f, 1e-4f);
}

TEST_F(Overlay, WidescreenSqueezesAndPushesEdgesButNotTheFullWidth)
{
    Start(false);
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetTexture(-1);
    q.SetColour(0xFFFFFFFF);
    q.SetTranslucencyMode(0);
    struct Case
    {
        bool bWide, bOffset;
        float fX, fWidth;
        std::initializer_list<float> xDrawn;
    };
    // Widescreen scales x by 0.75 about the centre, 320: 0 becomes 80 and 100 becomes 155. With
    // the offset on, a quad at the left edge then moves 80 left (0 to 75) and one at the right
    // edge 80 right (485 to 565). The centred quad is squeezed but not moved, and the full-width
    // one is left alone. Without widescreen the offset flag has no effect.
    for (const Case& c : {Case{false, true, 0, 100, {0, 100}}, Case{true, false, 0, 100, {80, 155}},
                          Case{true, true, 0, 100, {0, 75}}, Case{true, true, 540, 100, {565, 640}},
                          Case{true, true, 0, 640, {0, 640}}, Case{true, true, 270, 100, {282.5f, 357.5f}}})
    {
        SCOPED_TRACE(testing::Message() << c.bWide << c.bOffset << " " << c.fX);
        Orvan_Render::s_bRenderForWidescreen = c.bWide;
        Orvan_Render::s_bOffsetForWidescreen = c.bOffset;
        q.SetRectXY(c.fX, 0, c.fWidth, 10);
        q.Render(true);
        EXPECT_TRUE(Near(DrawnX(), c.xDrawn));
    }
}

TEST_F(Overlay, TheWhiteTextureStandsInAndDepthIsRestored)
{
    Start(false);
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetRectXY(0, 0, 10, 10);
    q.SetColour(0x80102030);
    q.SetTexture(-1);
    q.SetTranslucencyMode(1);
    // Draws are counted relative to this point, so anything captured earlier does not matter.
    const size_t uDraws = GX::Capture::Draws().size();
    q.Render(true);
    ASSERT_EQ(GX::Capture::Draws().size(), uDraws + 1);
    const GX::Capture::Draw& d = GX::Capture::Draws().back();
    EXPECT_EQ(Orvan_Render::CurrentStates.GetTextureIndex(0), Orvan_GX::s_iWhiteTextureIndex);
    // The quad's colour is packed as AARRGGBB, while the vertex carries its alpha last.
    const u8 aucColour[4] = {0x10, 0x20, 0x30, 0x80};
    EXPECT_TRUE(std::equal(aucColour, aucColour + 4, d.axVertices[0].aauColor[0])) << "as RRGGBBAA";
    EXPECT_FALSE(d.xState.bZCompare) << "drawn with depth off";
    EXPECT_EQ(d.xState.eAlphaComp0, GX::CMP_GREATER) << "alpha blending tests alpha";
    // The draw holds the state it was drawn with; this is the state left behind after Render.
    const GX::State& s = GX::Capture::Current();
    EXPECT_TRUE(s.bZCompare);
    EXPECT_TRUE(s.bZUpdate);

    // While the warning screen holds the hardware nothing is drawn.
    Orvan_Render::EndFrame();
    // The flag is shared by the whole program, so its value is kept and put back before a frame is
    // opened again.
    const bool bDone = Orvan_GX::s_bCompletelyDoneStrap;
    Orvan_GX::s_bCompletelyDoneStrap = false;
    q.Render(true);
    EXPECT_EQ(GX::Capture::Draws().size(), uDraws + 1);
    Orvan_GX::s_bCompletelyDoneStrap = bDone;
    Orvan_Render::BeginFrame();
}

TEST_F(Overlay, AQuadTheAlphaTestRejectsWholeIsNotDrawnButSetsTheState)
{
    Start(false);
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetRectXY(0, 0, 640, 480);
    struct Case
    {
        u32 uColour;
        // The checked texture's index is known only at run time, so -2 marks it here and is
        // swapped for m_iChecks below.
        int iMode, iTexture; // -1 white, -2 the checked texture
        bool bDrawn;
    };
    // The alpha test keeps alpha above 10; a texture only lowers alpha.
    for (const Case& c : {Case{0x00000000, 1, -1, false}, Case{0x0AFFFFFF, 1, -1, false}, Case{0x0AFFFFFF, 1, -2, false},
                          Case{0x0BFFFFFF, 1, -1, true}, Case{0x0BFFFFFF, 1, -2, true}, Case{0x00000000, 0, -1, true},
                          Case{0x00FFFFFF, 5, -1, true}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.uColour << " mode " << c.iMode << " texture " << c.iTexture);
        q.SetColour(c.uColour);
        q.SetTranslucencyMode(c.iMode);
        q.SetTexture(c.iTexture == -2 ? m_iChecks : -1);
        const size_t uDraws = GX::Capture::Draws().size();
        q.Render(true);
        EXPECT_EQ(GX::Capture::Draws().size(), uDraws + (c.bDrawn ? 1 : 0));
        // Checked for skipped quads too: later drawing may rely on the mode having been set.
        EXPECT_EQ(static_cast<int>(Orvan_Render::CurrentStates.m_eTranslucencyMode), c.iMode);
        const GX::State& s = GX::Capture::Current();
        EXPECT_EQ(s.eAlphaComp0, c.iMode == 1 ? GX::CMP_GREATER : GX::CMP_ALWAYS);
        EXPECT_TRUE(s.bZCompare) << "depth restored";
    }
}

TEST_F(Overlay, LinesDrawInTheWorldWithAlphaBlending)
{
    Start(false);
    Orvan_Render::RenderLine({0, 0, 0}, {1, 2, 3}, 0xFF00FF00);
    ASSERT_FALSE(GX::Capture::Draws().empty());
    const GX::Capture::Draw& d = GX::Capture::Draws().back();
    EXPECT_EQ(d.ePrimitive, GX::PRIM_LINES);
    ASSERT_EQ(d.axVertices.size(), 2u);
    EXPECT_EQ(d.axVertices[1].afPos[2], 3.0f);
    // Component 1 is green, the only colour channel set in 0xFF00FF00.
    EXPECT_EQ(d.axVertices[0].aauColor[0][1], 0xFF);
    EXPECT_EQ(Orvan_Render::CurrentStates.m_eTranslucencyMode, ORVAN_TRANSLUCENCY_ALPHA);
    EXPECT_TRUE(Orvan_GX::s_bThreeD);
}

TEST_F(Overlay, AnUntexturedQuadShowsItsColourExactly)
{
    Start(true);
    // Reading pixels back needs the GL backend, so the test stops here with the init error without
    // it.
    ASSERT_EQ(GX::GetBackend(), GX::BACKEND_GL) << GX::GetInitError();
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetRectUV(0, 0, 1, 1);
    q.SetTexture(-1);
    q.SetTranslucencyMode(0);
    q.SetColour(0xFFC86432);
    q.SetRectXY(0, 0, 640, 480);
    q.Render(true);
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(FinishFrame(xPixels, iWidth, iHeight));
    ASSERT_GT(iWidth, 0);
    // The centre pixel, at four bytes per pixel. 0xC86432 is 200, 100, 50, and blending is off, so
    // the values must come through unchanged.
    const uint8_t* p = &xPixels[(static_cast<size_t>(iHeight / 2) * iWidth + iWidth / 2) * 4];
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{200, 100, 50}));
}

TEST_F(Overlay, AFrameOfQuadsMatchesItsGoldenImage)
{
    Start(true);
    ASSERT_EQ(GX::GetBackend(), GX::BACKEND_GL) << GX::GetInitError();
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    // A dark blue full-screen fill, an opaque red bar, a half-transparent
    // green square turned by 30 degrees over it, and the checked texture
    // (its clear texels alpha-tested away) stretched over the lower half.
    q.SetRectUV(0, 0, 1, 1);
    q.SetTexture(-1);
    q.SetTranslucencyMode(0);
    q.SetColour(0xFF101040);
    q.SetRectXY(0, 0, 640, 480);
    q.Render(true);
    q.SetColour(0xFFE02020);
    q.SetRectXY(40, 40, 560, 60);
    q.Render(true);
    q.SetColour(0x8020E020);
    q.SetTranslucencyMode(1);
    q.SetRotatedRectXY(320, 90, 120, 120, 0.5235988f);
    q.Render(true);
    q.SetColour(0xFFFFFFFF);
    // Translucency mode 1 is still set from the green square, and its alpha test is what drops the
    // clear texels.
    q.SetTexture(m_iChecks);
    q.SetRectXY(80, 240, 480, 200);
    q.Render(true);
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(FinishFrame(xPixels, iWidth, iHeight));
    EXPECT_TRUE(GXTest::MatchesGolden("overlay-quads", xPixels, iWidth, iHeight, 2, 0.001));
}
