// Where subtitles land on the screen: a cutscene's line centred in the strip
// above the lower edge, a movie's text centred and set on the lower edge of
// the picture's area, both read back glyph by glyph from the captured draws.
#include "console/gx/Console_GX_Capture.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_FMVSubtitles.h"
#include "engine/render/Orvan_Font_System.h"
#include "tests/support/FixedFont.h"
#include "tests/support/RenderFrameFixture.h"

#include <algorithm>

namespace GX = Console::GX;

namespace
{
// The box round the glyphs drawn since a draw, of the draws whose vertex
// alpha is the text's own (outline shadows are fainter).
struct Box
{
    size_t uGlyphs = 0;
    float fLeft = 1e30f, fRight = -1e30f, fTop = 1e30f, fBottom = -1e30f;
};

Box Glyphs(size_t uFrom, u8 ucAlpha)
{
    Box b;
    const std::vector<GX::Capture::Draw>& xDraws = GX::Capture::Draws();
    for (size_t i = uFrom; i < xDraws.size(); ++i)
    {
        if (xDraws[i].axVertices.empty() || xDraws[i].axVertices[0].aauColor[0][3] != ucAlpha)
            continue;
        ++b.uGlyphs;
        for (const GX::Vertex& v : xDraws[i].axVertices)
        {
            b.fLeft = std::min(b.fLeft, v.afPos[0]);
            b.fRight = std::max(b.fRight, v.afPos[0]);
            b.fTop = std::min(b.fTop, v.afPos[1]);
            b.fBottom = std::max(b.fBottom, v.afPos[1]);
        }
    }
    return b;
}

class SubtitleDrawing : public RenderFrameFixture
{
protected:
    void SetUp() override
    {
        StartFrame(false);
        // A run of the whole game before leaves its own subtitle switch.
        Orvan_FMVSubtitles::Project_ShouldDisplaySubtitles = nullptr;
        // Glyphs 8 pixels wide and 16 high.
        ASSERT_TRUE(Orvan_Font_System::StoreFontDetails(FixedFont_Make()));
        Orvan_Font_System::SetFont(0);
    }
    void TearDown() override
    {
        Orvan_Font_System::Shutdown();
        Orvan_FMVSubtitles::Project_ShouldDisplaySubtitles = nullptr;
        RenderFrameFixture::TearDown();
    }
};
} // namespace

TEST_F(SubtitleDrawing, ACutsceneLineIsCentredInTheStripAboveTheLowerEdge)
{
    const float W = static_cast<float>(Orvan_Viewport::Width), H = static_cast<float>(Orvan_Viewport::Height);
    Orvan_Cutscene xCutscene(Orvan_String("talk"));
    const size_t uFrom = GX::Capture::Draws().size();
    xCutscene.RenderSubtitle(u"ABCDEFGHIJKLMNOPQRSTUVWX", 1.0f);
    const Box b = Glyphs(uFrom, 255);
    ASSERT_EQ(b.uGlyphs, 24u);
    // 24 glyphs at scale 0.9, centred between 6 % and 94 % of the width.
    const float fWidth = 24 * 8 * 0.9f;
    EXPECT_NEAR(b.fLeft, 0.5f * (W - fWidth), 0.01f);
    EXPECT_NEAR(b.fRight, 0.5f * (W + fWidth), 0.01f);
    // In the strip from the bar's top (no higher than 7/8 down) to the edge.
    const float fTop = std::max(0.875f, 1.0f - Orvan_Cutscene_System::GetWidescreenBarHeight()) * H;
    EXPECT_GE(b.fTop, fTop);
    EXPECT_LE(b.fBottom, H);
    EXPECT_NEAR(b.fBottom - b.fTop, 16 * 0.9f, 0.01f);
}

TEST_F(SubtitleDrawing, AMovieSubtitleSitsOnTheLowerEdgeOfThePicturesArea)
{
    const float W = static_cast<float>(Orvan_Viewport::Width), H = static_cast<float>(Orvan_Viewport::Height);
    const size_t uFrom = GX::Capture::Draws().size();
    Orvan_FMVSubtitles::RenderSubtitle(u"Hello there", 1.0f);
    const Box b = Glyphs(uFrom, 255);
    ASSERT_EQ(b.uGlyphs, 11u);
    // Scale 0.75, centred between 7.5 % and 91.4 % of the width, its line
    // ending at 90.5 % of the height.
    const float fWidth = 11 * 8 * 0.75f;
    EXPECT_NEAR(b.fLeft, 0.5f * (0.075f + 0.914f) * W - 0.5f * fWidth, 0.01f);
    EXPECT_NEAR(b.fRight, 0.5f * (0.075f + 0.914f) * W + 0.5f * fWidth, 0.01f);
    EXPECT_NEAR(b.fBottom, 0.905f * H, 0.01f);
    EXPECT_NEAR(b.fTop, 0.905f * H - 16 * 0.75f, 0.01f);

    // Two lines: the second ends on the edge, the first 0.8 of a line above.
    const size_t uTwo = GX::Capture::Draws().size();
    Orvan_FMVSubtitles::RenderSubtitle(u"Hello\nthere", 1.0f);
    const Box t = Glyphs(uTwo, 255);
    EXPECT_NEAR(t.fBottom, 0.905f * H, 0.01f);
    EXPECT_NEAR(t.fTop, 0.905f * H - 16 * 0.75f * 1.8f, 0.01f);

    // Subtitles switched off: only a text that begins with '}' shows.
    Orvan_FMVSubtitles::Project_ShouldDisplaySubtitles = [] { return false; };
    const size_t uOff = GX::Capture::Draws().size();
    Orvan_FMVSubtitles::RenderSubtitle(u"optional", 1.0f);
    EXPECT_EQ(Glyphs(uOff, 255).uGlyphs, 0u);
    Orvan_FMVSubtitles::RenderSubtitle(u"}always", 1.0f);
    EXPECT_EQ(Glyphs(uOff, 255).uGlyphs, 6u);
}
