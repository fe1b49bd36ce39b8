// Corona drawing on the capture backend: which coronas draw for which
// cameras (placing, hiding, range, view), the flare's brightness as it turns
// to the camera, and the square it sends; the store's handles.
#include "engine/effects/Orvan_Corona_System.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "tests/support/RenderFrameFixture.h"

#include <gtest/gtest.h>

namespace GX = Console::GX;

TEST(CoronaHandles, ComeInBlocksOfSixteenAndAreTakenAgain)
{
    Orvan_Corona_Handler xStore;
    std::vector<int> aiHandles;
    for (int i = 0; i < 3; ++i)
        aiHandles.push_back(xStore.CreateCorona());
    EXPECT_EQ(aiHandles, (std::vector<int>{0, 1, 2}));
    // A released place is the next one taken; its old handle stays stale
    // until then, and the new corona has the default settings.
    xStore.GetCorona(1)->m_fSize = 5.0f;
    // DestroyCorona takes the handle by reference and sets it to -1, so it needs a variable rather
    // than a literal.
    int iGone = 1;
    xStore.DestroyCorona(iGone);
    EXPECT_EQ(iGone, -1);
    EXPECT_EQ(xStore.GetCorona(1), nullptr);
    EXPECT_EQ(xStore.CreateCorona(), 1);
    EXPECT_EQ(xStore.GetCorona(1)->m_fSize, 1.0f);
    // The 17th makes a second block, whose free places come first.
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(xStore.CreateCorona(), i);
    EXPECT_EQ(xStore.CreateCorona(), 16);
    for (int i = 0; i < 16; ++i)
    {
        // A copy, because the call overwrites its argument with -1 and would otherwise reset the
        // loop counter.
        int iHandle = i;
        xStore.DestroyCorona(iHandle);
    }
    // Handle 16 is still held, so the second block's first free place is 17, and it wins over the
    // sixteen free places of the first block.
    EXPECT_EQ(xStore.CreateCorona(), 17);
    // A long run of coronas made and destroyed stays in the two blocks.
    for (int i = 0; i < 10000; ++i)
    {
        // 16 and 17 stay alive here, which leaves 30 of the 32 places free; a handle of 32 or more
        // would mean a needless third block.
        int iHandle = xStore.CreateCorona();
        EXPECT_LT(iHandle, 32);
        xStore.DestroyCorona(iHandle);
    }
    // A copy takes the settings, not the module test's cache.
    Orvan_Corona* pxSource = xStore.GetCorona(16);
    pxSource->m_fSize = 3.0f;
    pxSource->m_afColour[2] = 0.25f;
    pxSource->m_iVisibleModule = 7;
    const int iCopy = xStore.CopyCorona(16);
    ASSERT_NE(xStore.GetCorona(iCopy), nullptr);
    EXPECT_EQ(xStore.GetCorona(iCopy)->m_fSize, 3.0f);
    EXPECT_EQ(xStore.GetCorona(iCopy)->m_afColour[2], 0.25f);
    EXPECT_EQ(xStore.GetCorona(iCopy)->m_iVisibleModule, -1);
    EXPECT_EQ(xStore.CopyCorona(5), -1) << "no corona to copy";
    int iNone = -1;
    xStore.DestroyCorona(iNone);
    EXPECT_EQ(iNone, -1);
}

// Each channel is its colour times a level of 64 + 191 x d, where d is the cosine between the
// corona's direction and the line to the camera. At d = 0 or below the level is 64, so the side-on
// and away rows share it. The low byte, alpha, stays 0xFF.
TEST(CoronaColour, BrightensAsItTurnsToTheCamera)
{
    const struct
    {
        Orvan_Vector_3 xDirection;
        float afColour[3];
        u32 uExpected;
    } axCases[] = {
        {{0, 0, -1}, {1, 1, 1}, 0xFFFFFFFFu},    // straight at the camera: 255
        {{0, 0, 1}, {1, 1, 1}, 0x404040FFu},     // away: 64
        {{1, 0, 0}, {1, 0.5f, 0}, 0x402000FFu},  // side-on: 64
        {{0, 0.6f, -0.8f}, {1, 1, 1}, 0xD9D9D9FFu}, // 64 + 191 x 0.8 = 216.8, rounded to 217
    };
    for (const auto& c : axCases)
    {
        Orvan_Corona x;
        // With the camera at the origin, the line from the corona to it is (0, 0, -1), so d is
        // minus the z of xDirection: 0.8 in the last row.
        x.m_xPosition = Orvan_Vector_3(0, 0, 10);
        x.m_xDirection = c.xDirection;
        std::copy(std::begin(c.afColour), std::end(c.afColour), x.m_afColour);
        EXPECT_EQ(Orvan_Corona_System::ColourWord(x, Orvan_Vector_3(0, 0, 0)), c.uExpected) << std::hex << c.uExpected;
    }
}

namespace
{
// Two cameras stand at the origin back to back, so a corona well away from them shows to one at
// most. The coronas live in a static store and the tests count captured draws, so both must be
// emptied between cases.
class CoronaDrawing : public RenderFrameFixture
{
protected:
    void SetUp() override
    {
        Orvan_Camera::SetNumberOfCameras(2);
        // Camera 1 goes first so that camera 0 is the current one when the loop ends.
        for (unsigned int c : {1u, 0u})
        {
            Orvan_Camera::SetCameraIndex(c);
            Orvan_Camera::SetToDefaults();
            Orvan_Camera::SetPosition(Orvan_Vector_3(0, 0, 0));
            // Camera 1 looks the other way.
            Orvan_Camera::SetOrientation(Orvan_Euler_3(0.0f, c == 0 ? 0.0f : 3.14159265f, 0.0f));
        }
        Orvan_Timers::s_uFrameNumber = 100;
        StartFrame(false);
        m_iFlare = Orvan_GX::s_iWhiteTextureIndex;
    }
    // The camera and corona state is static and outlives the test, so it is put back here. Camera
    // 0 becomes current before the count drops to one, which keeps the current index inside the
    // count.
    void TearDown() override
    {
        Orvan_Corona_System::s_xHandler.DestroyAllCoronas();
        // Camera 1 faces forward again for whoever uses it next.
        Orvan_Camera::SetCameraIndex(1);
        Orvan_Camera::SetOrientation(Orvan_Euler_3(0.0f, 0.0f, 0.0f));
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetNumberOfCameras(1);
        RenderFrameFixture::TearDown();
    }
    // The store owns the corona, so the pointer is good only until DestroyAllCoronas. The
    // direction faces the cameras for a corona on the +z side, and a texture is set because a
    // corona with index -1 draws nothing.
    Orvan_Corona* Make(const Orvan_Vector_3& xPosition, u32 uFlags = 0)
    {
        const int iHandle = Orvan_Corona_System::s_xHandler.CreateCorona();
        Orvan_Corona* p = Orvan_Corona_System::s_xHandler.GetCorona(iHandle);
        p->m_xPosition = xPosition;
        p->m_xDirection = Orvan_Vector_3(0, 0, -1);
        p->m_uFlags = uFlags;
        p->m_fSize = 0.5f;
        p->m_iTexture = m_iFlare;
        return p;
    }
    // DrawDone comes first so that what was sent has reached the capture. The result refers to the
    // capture's own list, which the next Frame clears.
    static const std::vector<GX::Capture::Draw>& Drawn()
    {
        GX::DrawDone();
        return GX::Capture::Draws();
    }
    static void Frame()
    {
        GX::DrawDone();
        GX::Capture::Clear();
        Orvan_Corona_System::Render();
    }
    int m_iFlare = -1;
};
} // namespace

// The cameras share a position, so range treats them alike and only direction tells them apart.
// The corona 0.4 behind camera 0 has size 0.5, so its edge still reaches into that view and both
// cameras draw it. The one at (50, 0, 1) is about 50 away, inside the 75 range, so it is the view
// test that drops it.
TEST_F(CoronaDrawing, EachCoronaDrawsForTheCamerasThatSeeIt)
{
    const Orvan_Vector_3 xAhead(0, 0, 10);
    const struct
    {
        const char* szCase;
        Orvan_Vector_3 xPosition;
        u32 uFlags;
        size_t uDraws;
    } axCases[] = {
        {"ahead of camera 0", xAhead, 0, 1},
        {"behind camera 0, ahead of camera 1", Orvan_Vector_3(0, 0, -10), 0, 1},
        {"hidden", xAhead, Orvan_Corona::FLAG_HIDDEN, 0},
        {"not placed since the last draw", xAhead, Orvan_Corona::FLAG_NEEDS_PLACING, 0},
        {"placed", xAhead, Orvan_Corona::FLAG_NEEDS_PLACING | Orvan_Corona::FLAG_PLACED, 1},
        {"just inside the range", Orvan_Vector_3(0, 0, 74.9f), 0, 1},
        {"at the range", Orvan_Vector_3(0, 0, 75.0f), 0, 0},
        {"beyond the range without its limit", Orvan_Vector_3(0, 0, 75.0f), Orvan_Corona::FLAG_NO_RANGE_LIMIT, 1},
        {"far to the side", Orvan_Vector_3(50, 0, 1), 0, 0},
        {"its edge inside the view", Orvan_Vector_3(0, 0, -0.4f), 0, 2},
    };
    for (const auto& c : axCases)
    {
        Orvan_Corona* p = Make(c.xPosition, c.uFlags);
        Frame();
        EXPECT_EQ(Drawn().size(), c.uDraws) << c.szCase;
        EXPECT_EQ(p->m_uFlags & Orvan_Corona::FLAG_PLACED, 0u) << c.szCase << ": every draw clears the placed bit";
        Orvan_Corona_System::s_xHandler.DestroyAllCoronas();
    }
}

TEST_F(CoronaDrawing, TheFlareIsACameraFacingSquareAddedToTheFrame)
{
    Orvan_Corona* p = Make(Orvan_Vector_3(1, 2, 10));
    p->m_afColour[1] = 0.5f;
    const int iTriangles = Orvan_Render::s_aiNumberOfTrianglesRendered[10];
    Frame();
    ASSERT_EQ(Drawn().size(), 1u);
    const GX::Capture::Draw& d = Drawn()[0];
    EXPECT_EQ(d.ePrimitive, GX::PRIM_TRIANGLEFAN);
    EXPECT_EQ(d.uFormat, 3);
    ASSERT_EQ(d.axVertices.size(), 4u);
    const Orvan_Matrix_3x3& m = Orvan_Camera::GetOrientation();
    // The size is the distance from centre to edge: 0.5 gives a square one unit wide along the
    // camera's right and up. The corners run from top left round by the right, the order the fan
    // needs.
    const Orvan_Vector_3 R = m.GetRight() * 0.5f, U = m.GetUp() * 0.5f;
    const Orvan_Vector_3 axCorners[4] = {p->m_xPosition - R + U, p->m_xPosition + R + U, p->m_xPosition + R - U,
                                         p->m_xPosition - R - U};
    const float afS[4] = {0, 1, 1, 0}, afT[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(d.axVertices[i].afPos[0], axCorners[i].x, 1e-5f) << i;
        EXPECT_NEAR(d.axVertices[i].afPos[1], axCorners[i].y, 1e-5f) << i;
        EXPECT_NEAR(d.axVertices[i].afPos[2], axCorners[i].z, 1e-5f) << i;
        EXPECT_EQ(d.axVertices[i].aafTex[0][0], afS[i]) << i;
        EXPECT_EQ(d.axVertices[i].aafTex[0][1], afT[i]) << i;
    }
    EXPECT_EQ(d.axVertices[0].aauColor[0][3], 255);
    EXPECT_EQ(d.xState.bZCompare, true);
    EXPECT_EQ(d.xState.bZUpdate, false) << "depth writes off while coronas draw";
    EXPECT_EQ(Orvan_Render::s_aiNumberOfTrianglesRendered[10], iTriangles + 2);

    // Without a texture nothing is drawn; with the switch off nothing at all.
    p->m_iTexture = -1;
    Frame();
    EXPECT_TRUE(Drawn().empty());
    // The texture is put back first so that the switch alone accounts for the empty capture.
    p->m_iTexture = m_iFlare;
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_CORONAS] = false;
    Frame();
    EXPECT_TRUE(Drawn().empty());
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_CORONAS] = true;
}
