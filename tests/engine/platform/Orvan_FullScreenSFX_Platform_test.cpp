// The full-screen fade as the 2D phase draws it: one white-textured quad
// over the screen in the fade's colour, alpha blended.
#include "engine/effects/Orvan_FullScreenSFX_System.h"

#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "tests/support/RenderFrameFixture.h"

namespace GX = Console::GX;

namespace
{
class FadeDrawing : public RenderFrameFixture
{
protected:
    void TearDown() override
    {
        Orvan_FullScreenSFX_System::CancelFade();
        Orvan_Timers::s_fGameTime = m_fSavedStep;
        RenderFrameFixture::TearDown();
    }
    float m_fSavedStep = Orvan_Timers::s_fGameTime;
};
} // namespace

TEST_F(FadeDrawing, TheFadeCoversTheScreenInItsColour)
{
    StartFrame(false);
    Orvan_FullScreenSFX_System::BeginFade(Orvan_FullScreenSFX_System::FADE_FROM_COLOUR, 2.0f, 0xFF204060u);
    Orvan_Timers::s_fGameTime = 0.5f;
    Orvan_FullScreenSFX_System::Update();
    GX::DrawDone();
    GX::Capture::Clear();
    Orvan_SpecialFX_System::Render2DEffects();
    GX::DrawDone();
    ASSERT_EQ(GX::Capture::Draws().size(), 1u);
    const GX::Capture::Draw& d = GX::Capture::Draws()[0];
    ASSERT_FALSE(d.axVertices.empty());
    const u8* c = d.axVertices[0].aauColor[0];
    EXPECT_EQ((std::vector<u8>{c[0], c[1], c[2], c[3]}), (std::vector<u8>{0x20, 0x40, 0x60, 191}));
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

    Orvan_FullScreenSFX_System::CancelFade();
    GX::Capture::Clear();
    Orvan_SpecialFX_System::Render2DEffects();
    GX::DrawDone();
    EXPECT_TRUE(GX::Capture::Draws().empty()) << "no fade, nothing drawn";
}
