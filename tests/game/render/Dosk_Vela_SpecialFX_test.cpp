// The outline pass on real pixels (headless GL): the frame cleared to the
// background tag, tags coloured through the palette, black lines on the
// left and lower side of every tag boundary; and its fixed tables.
#include "game/render/Dosk_Vela_SpecialFX.h"

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace GX = Console::GX;

// Tests the outline pass's fixed tables by calling them directly, and the pass itself by reading
// back pixels drawn through real GL. The pixel test clears the frame to the background tag, draws
// flat rectangles whose colours are tags, and only then runs the pass, which turns the tags in the
// frame into palette colours and black lines. A tag's red byte is the palette index, green the tag
// id and blue the flags. Pixel and Expected bring the frame and the palette to the same 8-bit form
// for comparison.
TEST(OutlineTables, DepthFadeAndPaletteEntries)
{
    // The fade is far from linear: still 0 at 37687 and just 5 at 60000, it climbs from 51 to 255
    // between 65000 and 65434, then stays full.
    const struct
    {
        u32 uDepth;
        u8 uFade;
    } axDepths[] = {{0, 0}, {37687, 0}, {60000, 5}, {65000, 51}, {65400, 194}, {65434, 255}, {65535, 255}};
    for (const auto& c : axDepths)
        EXPECT_EQ(Dosk_Vela_SpecialFX::DepthFade(c.uDepth), c.uFade) << c.uDepth;
    u8 uLast = 0;
    // Steps of 7 cover the whole 16-bit range up to 65534. Equal neighbours pass, since the curve
    // has flat stretches at both ends.
    for (u32 i = 0; i < 65536; i += 7)
    {
        ASSERT_GE(Dosk_Vela_SpecialFX::DepthFade(i), uLast) << "rises monotonically at " << i;
        uLast = Dosk_Vela_SpecialFX::DepthFade(i);
    }
    const struct
    {
        u32 uIndex, uARGB;
        // The 16-bit form cuts the low bits: 0x181A1D keeps red 3, green 6 and blue 3, which is
        // 0x18C3. Rounding would make the blue 4.
        u16 u565;
    } axEntries[] = {{0, 0xFF000000, 0x0000},   {1, 0xFF181A1D, 0x18C3},  {10, 0xFFE1E1E5, 0xE71C},
                     {11, 0xFFFFFFFF, 0xFFFF},  {16, 0xFF033D77, 0x01EE}, {28, 0xFF425375, 0x428E},
                     {29, 0xFFFFFFFF, 0xFFFF},  {248, 0xFFFFFFFF, 0xFFFF}, {255, 0xFFFFFFFF, 0xFFFF}};
    for (const auto& c : axEntries)
    {
        EXPECT_EQ(Dosk_Vela_SpecialFX::s_auPalette[c.uIndex], c.uARGB) << c.uIndex;
        EXPECT_EQ(Dosk_Vela_SpecialFX::PaletteEntry565(c.uIndex), c.u565) << c.uIndex;
    }
}

namespace
{
class OutlinePass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::GetHostSettings().bHeadless = true;
        // This static is switched on by the model tests' fixture; here the pixels have to be real.
        Orvan_Vela_Video::s_bCaptureCommands = false;
        // Headless graphics draw for real only when a screenshot is asked
        // for; no frame ends here, so none is written.
        Orvan_Vela_Video::s_szScreenshotPath = testing::TempDir() + "outline-pass-unused.png";
        Orvan_Core::PlatformInitialise();
        Orvan_GX::Initialise();
        // A fatal failure in SetUp skips the test body, so pixels are never compared on a backend
        // that draws none.
        ASSERT_EQ(GX::GetBackend(), GX::BACKEND_GL) << GX::GetInitError();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Render::CurrentStates.Prime();
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        // As a frame leaves it: the 3D projection loaded.
        Orvan_GX::Set3DProjection(true, true);
        Dosk_Vela_SpecialFX::InitialiseOutlinePass();
    }
    void TearDown() override
    {
        Dosk_Vela_SpecialFX::ShutdownOutlinePass();
        Orvan_CommandConsole::Shutdown();
        Orvan_GX::Shutdown();
        Orvan_Core::PlatformShutdown();
        std::remove(Orvan_Vela_Video::s_szScreenshotPath.c_str());
        // Emptied as well, so that a later start is not asked for a screenshot.
        Orvan_Vela_Video::s_szScreenshotPath.clear();
    }

    // A screen rectangle in one flat tag colour.
    static void DrawTag(float x0, float y0, float x1, float y1, u32 uRGBA)
    {
        GX::SetNumChans(1);
        GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
        GX::SetNumTexGens(0);
        GX::SetNumIndStages(0);
        GX::SetNumTevStages(1);
        GX::SetTevDirect(0);
        GX::SetTevSwapMode(0, 0, 0);
        GX::SetTevOrder(0, GX::kTexCoordNull, GX::kTexMapNull, GX::CH_COLOR0A0);
        // With the other three inputs zero, the stage passes the vertex colour through unchanged.
        // Lighting, textures and blending are off for the same reason: the bytes are ids, and any
        // shading would turn them into other tags.
        GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_RASC);
        GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
        GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_RASA);
        GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
        // Without depth test or depth writes, rectangles cover each other in call order, so the
        // inner surface must be drawn after the one around it.
        GX::SetZMode(false, GX::CMP_ALWAYS, false);
        GX::SetBlendMode(GX::BM_NONE, GX::BL_ONE, GX::BL_ZERO, GX::LO_SET);
        // The flat projection lets the corners be given in screen pixels.
        Orvan_GX::Set3DProjection(false, true);
        GX::SetVtxAttrFmt(5, GX::VA_POS, GX::POS_XY, GX::TYPE_F32, 0);
        GX::SetVtxAttrFmt(5, GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0);
        GX::ClearVtxDesc();
        GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
        GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
        GX::Begin(GX::PRIM_QUADS, 5, 4);
        const float afCorners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& p : afCorners)
        {
            // Position goes before colour in each vertex, the order in which the hardware reads
            // directly sent attributes.
            GX::Position2f32(p[0], p[1]);
            GX::Color1u32(uRGBA);
        }
        GX::End();
    }
    static std::array<u8, 3> Pixel(int x, int y)
    {
        const std::vector<u8> xPixel = GX::ReadEfbColour(x, y, 1, 1);
        if (xPixel.size() < 3)
            return {0, 0, 0};
        return {xPixel[0], xPixel[1], xPixel[2]};
    }
    // Widens a 16-bit palette entry by repeating each channel's top bits at the bottom, so full
    // stays 255. Index 16, 0x01EE, has red 0, green 15 and blue 14, which become 0, 60 and 115.
    static std::array<u8, 3> Expected(u32 uIndex)
    {
        const u16 u = Dosk_Vela_SpecialFX::PaletteEntry565(uIndex);
        const u32 r = u >> 11, g = (u >> 5) & 0x3F, b = u & 0x1F;
        return {static_cast<u8>(r << 3 | r >> 2), static_cast<u8>(g << 2 | g >> 4), static_cast<u8>(b << 3 | b >> 2)};
    }
};
} // namespace

TEST_F(OutlinePass, TagsBecomePaletteColoursWithLinesBetweenThem)
{
    Dosk_Vela_SpecialFX::ClearToBackgroundTag();
    EXPECT_EQ(Pixel(320, 240), (std::array<u8, 3>{0, 254, 0x74})) << "the background tag";
    // Two outlined surfaces side by side, and one without lines inside the
    // right one.
    DrawTag(100, 100, 300, 300, 0x13050400u);
    // Index 0x40, id 9, flags 4. The left surface has id 5, so a line falls between them at x 300;
    // the inner one has id 9 again.
    DrawTag(300, 100, 500, 300, 0x40090400u);
    DrawTag(400, 150, 450, 200, 0x22090F00u);
    // Depth fading is turned off so that the lines come out plain black, whatever the depth buffer
    // holds.
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"Rendering.DepthFadeLines 0", nullptr, nullptr));
    Dosk_Vela_SpecialFX::RenderOutlinePass();
    const std::array<u8, 3> xBlack{0, 0, 0};
    EXPECT_EQ(Pixel(200, 200), Expected(0x13));
    EXPECT_EQ(Pixel(350, 200), Expected(0x40));
    // The line checks fit one rule: a pixel turns black when its right or upper neighbour has
    // another tag. So 299 is black and 300 is not, and along the top edge row 100 is black while
    // row 99 keeps the background colour.
    EXPECT_EQ(Pixel(299, 200), xBlack) << "the left side of a boundary";
    EXPECT_EQ(Pixel(300, 200), Expected(0x40)) << "the right side keeps its colour";
    EXPECT_EQ(Pixel(200, 100), xBlack) << "the upper edge of a surface below the background";
    EXPECT_EQ(Pixel(99, 200), xBlack) << "the background left of a surface";
    EXPECT_EQ(Pixel(10, 10), Expected(0)) << "the background is colour 0";
    EXPECT_EQ(Pixel(300, 99), Expected(0)) << "the background above a surface: the line is on the lower side";
    // The inner tag differs in colour index only: same tag id and flags
    // bits, so no line; its no-lines mask keeps the inside clear.
    EXPECT_EQ(Pixel(425, 175), Expected(0x22));
    EXPECT_EQ(Pixel(399, 175), Expected(0x40)) << "same id: no line";
    // Writes the finished frame to a file for viewing when the variable is set; no check depends
    // on it.
    if (const char* psz = std::getenv("DOSK_OUTLINE_PNG"))
        GX::WritePNG(psz, GX::ReadEfbColour(0, 0, 640, 480).data(), 640, 480);
    // Console switches outlive the pass, so fading is turned on again for later tests.
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"Rendering.DepthFadeLines 1", nullptr, nullptr));
}
