#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"

#include <gtest/gtest.h>

#include "console/hbm/Console_HBM.h"
#include "tests/support/RenderFrameFixture.h"

namespace
{
typedef Orvan_Vela_HomeButtonMenu HBM;

// The menu and its icon drawn headless over a cleared frame, read back as pixels.
class HomeButtonMenuDrawing : public RenderFrameFixture
{
protected:
    void Draw(void (*pfnDraw)())
    {
        // An opaque red icon.
        m_xDisc.Write("HomeButton/homeBtnIcon.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(16, 16, 0xFC00)}));
        StartFrame(true); // the graphics layer starts the menu, which reads its icon
        pfnDraw();
        // Shutting the graphics down also frees the icon, after its draw.
        ASSERT_TRUE(FinishFrame(m_xPixels, m_iWidth, m_iHeight));
    }
    u32 Pixel(int x, int y) const
    {
        const uint8_t* p = &m_xPixels[(size_t(y) * size_t(m_iWidth) + size_t(x)) * 4];
        return u32(p[0]) << 16 | u32(p[1]) << 8 | u32(p[2]);
    }

    std::vector<uint8_t> m_xPixels;
    int m_iWidth = 0;
    int m_iHeight = 0;
};
} // namespace

TEST_F(HomeButtonMenuDrawing, IconShowsAtItsAlphaInTheMiddle)
{
    Draw([] { HBM::DrawBanIcon(255); });
    ASSERT_EQ(m_iWidth, 640);
    EXPECT_EQ(Pixel(320, 240), 0xFF0000u);
    EXPECT_EQ(Pixel(300, 225), 0xFF0000u);
    EXPECT_NE(Pixel(320, 200), 0xFF0000u) << "the icon is 56 pixels tall";

    Draw([] { HBM::DrawBanIcon(0); });
    EXPECT_NE(Pixel(320, 240), 0xFF0000u) << "a faded-out icon leaves the frame";
}

TEST_F(HomeButtonMenuDrawing, OpenMenuCoversTheScreenWithItsButtons)
{
    Draw([] {
        Console::HBM::Init();
        HBM::RenderMenu();
    });
    ASSERT_EQ(m_iWidth, 640);
    EXPECT_EQ(Pixel(100, 240), 0xD8DEE8u) << "the system-menu button left of the middle";
    EXPECT_EQ(Pixel(540, 240), 0xD8DEE8u) << "the restart button right of it";
    EXPECT_EQ(Pixel(320, 240), 0x101828u) << "the backdrop between them";
    EXPECT_EQ(Pixel(320, 20), 0x2C4A80u) << "the top bar";
    EXPECT_EQ(Pixel(320, 460), 0x2C4A80u) << "the bottom bar";
    // Where the pointer at (0.79, -0.86) clicks the close box.
    EXPECT_EQ(Pixel(573, 34), 0xD8DEE8u) << "the close box in the top bar, on the right";
}
