#include "game/frontend/Dosk_ThoughtBubble.h"

#include <gtest/gtest.h>

#include <cmath>

using TB = Dosk_ThoughtBubble;

namespace
{
constexpr unsigned int P1 = 1000, P2 = 1001;
constexpr float DT = 0.1f;

f32 Distance(const Orvan_Vector_2& a, const Orvan_Vector_2& b) { return std::hypot(a.x - b.x, a.y - b.y); }
} // namespace

TEST(ThoughtBubble, GrowsShowsClosesOneByOne)
{
    TB xBubble;
    EXPECT_EQ(xBubble.GetBubble(1).fRestDistance, std::hypot(5.0f, 15.0f));
    // Hiding while off, showing while growing: nothing changes.
    xBubble.SetRender(false, P1);
    EXPECT_EQ(xBubble.GetState(), TB::STATE_OFF);
    xBubble.SetRender(true, P1);
    xBubble.Update({100.0f, 200.0f}, P1, DT);
    xBubble.SetRender(true, P1);
    xBubble.Update({100.0f, 200.0f}, P1, DT);
    EXPECT_EQ(xBubble.GetState(), TB::STATE_GROWING);
    EXPECT_FLOAT_EQ(xBubble.GetBubble(2).xSize.x, 40.0f);
    for (int i = 0; i < 4; ++i)
        xBubble.Update({100.0f, 200.0f}, P1, DT);
    EXPECT_EQ(xBubble.GetState(), TB::STATE_SHOWN);
    TB::s_iBubbleTextureIndices[0] = 3;
    xBubble.Render(P1);
    EXPECT_EQ(TB::s_iBubbleCount[0], 3);
    // While the pause menu is up the page sees no bubble.
    TB::s_bHidden = true;
    xBubble.Render(P1);
    EXPECT_EQ(TB::s_iBubbleCount[0], 0);
    TB::s_bHidden = false;

    xBubble.SetRender(false, P1);
    // Showing again while closing changes nothing.
    xBubble.SetRender(true, P1);
    EXPECT_EQ(xBubble.GetState(), TB::STATE_CLOSING);
    // The bubbles vanish at 0.2, 0.4 and 0.6 s, the smallest first.
    const int aiVisible[] = {3, 2, 2, 1, 1, 0};
    for (int iVisible : aiVisible)
    {
        xBubble.Update({100.0f, 200.0f}, P1, 0.11f);
        xBubble.Render(P1);
        EXPECT_EQ(TB::s_iBubbleCount[0], iVisible);
    }
    EXPECT_EQ(xBubble.GetState(), TB::STATE_OFF);
    // The second player's slot is its own.
    xBubble.SetState(TB::STATE_GROWING, P2);
    xBubble.Update({0.0f, 0.0f}, P2, DT);
    xBubble.Render(P2);
    EXPECT_EQ(TB::s_iBubbleCount[1], 3);
    EXPECT_EQ(TB::s_iBubbleCount[0], 0);
}

TEST(ThoughtBubble, TheChainTrailsTheCharacter)
{
    TB xBubble;
    xBubble.SetState(TB::STATE_SHOWN, P1);
    // Settled at rest over a still source.
    for (int i = 0; i < 400; ++i)
        xBubble.Update({100.0f, 200.0f}, P1, 0.05f);
    const Orvan_Vector_2 xRest1 = {105.0f, 185.0f};
    EXPECT_LE(Distance(xBubble.GetBubble(1).xPosition, xRest1), 1.0f);
    // A jump of the source drags bubble 1 to within its rest distance at
    // once (and a step), never below the top of bubble 0.
    xBubble.Update({100.0f, 600.0f}, P1, 0.05f);
    const Dosk_Bubble& b0 = xBubble.GetBubble(0);
    const Dosk_Bubble& b1 = xBubble.GetBubble(1);
    EXPECT_LE(Distance(b1.xPosition, b0.xPosition), b1.fRestDistance + 1.0f);
    EXPECT_LE(b1.xPosition.y, b0.xPosition.y - b0.xFullSize.y);
    // Then it drifts back one unit per step.
    const f32 fBefore = Distance(b1.xPosition, {105.0f, 585.0f});
    xBubble.Update({100.0f, 600.0f}, P1, 0.05f);
    EXPECT_NEAR(fBefore - Distance(b1.xPosition, {105.0f, 585.0f}), 1.0f, 1.0e-3f);
}

TEST(ThoughtBubble, PicturesAreFittedIntoTheLargestBubble)
{
    struct Case
    {
        Orvan_Vector_2 xPicture;
        Orvan_Vector_2 xSize;
    };
    const Case axCases[] = {
        {{50.0f, 40.0f}, {40.0f, 32.0f}},   // fits: only shrunk
        {{200.0f, 100.0f}, {80.0f, 40.0f}}, // by width
        {{50.0f, 200.0f}, {20.0f, 80.0f}},  // narrower but taller: by height
        {{400.0f, 800.0f}, {40.0f, 80.0f}}, // by width, then by height
        {{0.0f, 0.0f}, {0.0f, 0.0f}},       // no picture element
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xPicture.x * 1000 + c.xPicture.y);
        Orvan_Vector_2 xSize, xPosition;
        TB::FitPicture(c.xPicture, {100.0f, 100.0f}, {10.0f, 300.0f}, xSize, xPosition);
        EXPECT_FLOAT_EQ(xSize.x, c.xSize.x);
        EXPECT_FLOAT_EQ(xSize.y, c.xSize.y);
        // Centred in the bubble, whose lower edge is at y.
        EXPECT_FLOAT_EQ(xPosition.x + 0.5f * xSize.x, 60.0f);
        EXPECT_FLOAT_EQ(xPosition.y + 0.5f * xSize.y, 250.0f);
    }
}
