// The 2D phase: the full-screen fade (one white-textured quad
// over the screen in its colour, alpha blended), then the widescreen bars and
// the subtitles on top.
#include "engine/effects/Orvan_FullScreenSFX_System.h"

#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "tests/support/RenderFrameFixture.h"

namespace GX = Console::GX;

namespace
{
// Holds the state that these cases change and must hand back: a running fade and the game time
// step are static, so either one left over would reach the next case.
class FadeDrawing : public RenderFrameFixture
{
protected:
    // gtest runs this even when an ASSERT has left the body early, so the fade and the step are
    // put back on that path too.
    void TearDown() override
    {
        Orvan_FullScreenSFX_System::CancelFade();
        Orvan_Timers::s_fGameTime = m_fSavedStep;
        RenderFrameFixture::TearDown();
    }
    // Initialised when the fixture is built, before the body sets the step to 0.5.
    float m_fSavedStep = Orvan_Timers::s_fGameTime;
};
} // namespace

TEST_F(FadeDrawing, TheFadeCoversTheScreenInItsColour)
{
    StartFrame(false);
    Orvan_FullScreenSFX_System::BeginFade(Orvan_FullScreenSFX_System::FADE_FROM_COLOUR, 2.0f, 0xFF204060u);
    Orvan_Timers::s_fGameTime = 0.5f;
    // One update of 0.5 s takes a quarter off the 2 s fade, so 0.75 of the colour's alpha is left
    // for the draw.
    Orvan_FullScreenSFX_System::Update();
    GX::DrawDone();
    // Draws finished up to here leave the record, so the count below belongs to Render2DEffects
    // alone.
    GX::Capture::Clear();
    Orvan_SpecialFX_System::Render2DEffects();
    GX::DrawDone();
    ASSERT_EQ(GX::Capture::Draws().size(), 1u);
    const GX::Capture::Draw& d = GX::Capture::Draws()[0];
    ASSERT_FALSE(d.axVertices.empty());
    const u8* c = d.axVertices[0].aauColor[0];
    // 0xFF204060 holds alpha first, then red, green and blue; the alpha is 255 x 0.75 = 191.25,
    // cut to 191.
    EXPECT_EQ((std::vector<u8>{c[0], c[1], c[2], c[3]}), (std::vector<u8>{0x20, 0x40, 0x60, 191}));
    // The extremes start outside the screen, and the check needs no particular vertex order or
    // count.
    float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
    for (const GX::Vertex& v : d.axVertices)
    {
        fMinX = std::min(fMinX, v.afPos[0]), fMaxX = std::max(fMaxX, v.afPos[0]);
        fMinY = std::min(fMinY, v.afPos[1]), fMaxY = std::max(fMaxY, v.afPos[1]);
    }
    EXPECT_EQ(fMinX, 0.0f);
    EXPECT_EQ(fMaxX, 640.0f);
    EXPECT_EQ(fMinY, 0.0f);
    EXPECT_EQ(fMaxY, 480.0f);

    // The same call with the fade gone must give no draw at all, not a quad of zero alpha.
    Orvan_FullScreenSFX_System::CancelFade();
    GX::Capture::Clear();
    Orvan_SpecialFX_System::Render2DEffects();
    GX::DrawDone();
    EXPECT_TRUE(GX::Capture::Draws().empty()) << "no fade, nothing drawn";
}

namespace
{
// A current cutscene that asks for bars, without actors or tracks.
class BarredCutscene : public Orvan_Cutscene
{
public:
    BarredCutscene() : Orvan_Cutscene(Orvan_String("barred")) {}
    bool ShouldRenderWidescreenBars() const override { return true; }
};

// One entry per subtitle call, so the vector tells how often it was called as well as how many
// draws came before.
std::vector<size_t> s_auDrawsBeforeSubtitle;
std::u16string s_xSubtitleShown;
void RecordSubtitle(const Orvan_WChar* pszText)
{
    // Finishes the queued draws first; otherwise the count could miss some that were issued before
    // the subtitle.
    GX::DrawDone();
    s_auDrawsBeforeSubtitle.push_back(GX::Capture::Draws().size());
    s_xSubtitleShown = pszText;
}
} // namespace

TEST_F(FadeDrawing, FadeThenBarsThenTheDialogueSubtitle)
{
    StartFrame(false);
    BarredCutscene xCutscene;
    *Orvan_Cutscene_System::s_xHandler.m_xCurrent.Insert(xCutscene.GetNameHash()) = &xCutscene;
    const bool bSavedControl = Orvan_Render::s_bCutsceneHasCameraControl;
    const u32 uSavedColour = Orvan_Cutscene_System::s_uWidescreenBarColour;
    Orvan_Cutscene_System::s_uWidescreenBarColour = 0xFF000000u;
    Orvan_Dialogue_Line xLine(1);
    for (char16_t c : std::u16string(u"Over here"))
        xLine.m_axSubtitle.push_back(c);
    // The text is pushed character by character, so its end must be pushed too: RecordSubtitle
    // reads up to the zero.
    xLine.m_axSubtitle.push_back(0);
    Orvan_Dialogue_System::SetCurrentDialogueLine(&xLine, 999, 3.0f);
    Orvan_Dialogue_System::s_pfnProjectRenderSubtitles = RecordSubtitle;
    Orvan_FullScreenSFX_System::BeginFade(Orvan_FullScreenSFX_System::FADE_FROM_COLOUR, 2.0f, 0xFF204060u);
    Orvan_Timers::s_fGameTime = 0.5f;
    // The only update: both passes below draw the same stage of the fade.
    Orvan_FullScreenSFX_System::Update();

    struct Case
    {
        bool bCameraControl;
        size_t uDraws; // the fade, then two bars when a cutscene holds the camera
    };
    for (const Case& c : {Case{true, 3}, Case{false, 1}})
    {
        Orvan_Render::s_bCutsceneHasCameraControl = c.bCameraControl;
        s_auDrawsBeforeSubtitle.clear();
        GX::DrawDone();
        GX::Capture::Clear();
        Orvan_SpecialFX_System::Render2DEffects();
        GX::DrawDone();
        ASSERT_EQ(GX::Capture::Draws().size(), c.uDraws);
        // A single entry equal to the final count means one call with no draw after it.
        EXPECT_EQ(s_auDrawsBeforeSubtitle, std::vector<size_t>{c.uDraws}) << "the subtitle comes last";
        EXPECT_EQ(s_xSubtitleShown, u"Over here");
        if (c.bCameraControl)
        {
            // Draw 0 is the fade, so draw 1 is the first bar.
            const u8* pucBar = GX::Capture::Draws()[1].axVertices[0].aauColor[0];
            EXPECT_EQ((std::vector<u8>{pucBar[0], pucBar[1], pucBar[2], pucBar[3]}), (std::vector<u8>{0, 0, 0, 255}));
        }
    }

    Orvan_Dialogue_System::s_pfnProjectRenderSubtitles = nullptr;
    Orvan_Dialogue_System::RemoveCurrentDialogueLine(&xLine);
    // The table holds the address of a local, so the entry goes before the cutscene does.
    Orvan_Cutscene_System::s_xHandler.m_xCurrent.Remove(xCutscene.GetNameHash());
    Orvan_Render::s_bCutsceneHasCameraControl = bSavedControl;
    Orvan_Cutscene_System::s_uWidescreenBarColour = uSavedColour;
}
