/*
 * Checks the wrapper that turns animation flags into controllers on a model. A flag word yields
 * both controller flags and a blend object; primary starts then create a leaf and remember its id,
 * while one-shots are added beside the primary without replacing its id. Primary ids come from a
 * static counter shared by wrappers of different models. The fixture's animation lasts two
 * seconds, and the timer values in the window test rest on that.
 */
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "tests/engine/animation/AnimationTestSupport.h"

#include <memory>

namespace
{
using namespace HierarchyWriter;
using Wrapper = Orvan_Animation_PrimaryWrapper;
using Leaf = Orvan_AnimationController_Animation;
using Controller = Orvan_AnimationController;

class PrimaryWrapper : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Skin k;
        k.xName = "body";
        k.xParents = {0};
        k.xFrames = {{}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        Anim a;
        a.xName = "run";
        a.fDuration = 2.0f;
        a.xTracks = {{{{{0, 0, 0, 1}, 0.0f}}, true, {{0, 0, 0}}}};
        ASSERT_EQ(AddAnimChunk(a), 1);
        m_uRun = Orvan_GetHashID("run");
    }
    u32 m_uRun = 0;
};
} // namespace

TEST_F(PrimaryWrapper, AnimationFlagsBecomeControllerFlagsAndBlends)
{
    // Bit 0x1 is set in every result. 0x40 gives both bits that 0x800 and 0x1000 give singly, so
    // adding 0x800 to it changes nothing.
    const struct
    {
        int iAnim;
        u32 uController;
    } axFlags[] = {
        {0, 0x1},
        {0x1, 0x10001},
        {0x4, 0x20001},
        {0x400, 0x40001},
        {0x8, 0x3},
        {0x200, 0x1C00001},
        {0x40, 0x300001},
        {0x800, 0x100001},
        {0x1000, 0x200001},
        {0x40 | 0x800, 0x300001},
        {0x2 | 0x10 | 0x20 | 0x80 | 0x100, 0x1}, // blend choices add no controller flag
    };
    for (const auto& c : axFlags)
        EXPECT_EQ(Wrapper::ConvertAnimFlagsToControllerFlags(c.iAnim), c.uController) << c.iAnim;

    // 0x2 wins over 0x10: 0x12 gives a tween that does not follow. With no blend flag there is
    // still a tween, but its time is 0 although 0.5 is passed in.
    const struct
    {
        int iAnim;
        int iKind; // 0 tween, 1 tween-out, 2 animated tween
        bool bFollow;
        float fTime;
    } axBlends[] = {
        {0x2, 0, false, 0.5f},  {0x12, 0, false, 0.5f}, {0x10, 0, true, 0.5f}, {0x20, 1, false, 0.5f},
        {0x80, 2, false, 0.5f}, {0x100, 2, true, 0.5f}, {0, 0, false, 0.0f},   {0x1, 0, false, 0.0f},
    };
    for (const auto& c : axBlends)
    {
        // The returned blend belongs to the caller, so it is held in a unique_ptr.
        std::unique_ptr<Orvan_AnimationBlend> pxBlend(Wrapper::ConvertAnimFlagsToBlend(c.iAnim, 0.5f));
        ASSERT_NE(pxBlend, nullptr);
        EXPECT_EQ(pxBlend->IsFollowing(), c.bFollow) << c.iAnim;
        // A tween-out begins at full weight where the tweens begin at 0, so it has its own checks
        // and skips the ones below.
        if (c.iKind == 1)
        {
            auto* pxOut = dynamic_cast<Orvan_AnimationBlend_TweenOut*>(pxBlend.get());
            ASSERT_NE(pxOut, nullptr) << c.iAnim;
            EXPECT_EQ(pxOut->m_fDuration, c.fTime);
            EXPECT_EQ(pxOut->GetWeight(), 1.0f);
            EXPECT_EQ(pxOut->m_fStartWeight, -1.0f);
            continue;
        }
        auto* pxTween = dynamic_cast<Orvan_AnimationBlend_Tween*>(pxBlend.get());
        ASSERT_NE(pxTween, nullptr) << c.iAnim;
        // An animated tween also passes the cast to the plain tween above; this second cast tells
        // the two kinds apart.
        EXPECT_EQ(dynamic_cast<Orvan_AnimationBlend_AnimatedTween*>(pxTween) != nullptr, c.iKind == 2) << c.iAnim;
        EXPECT_EQ(pxTween->m_fTweenIn, c.fTime) << c.iAnim;
        EXPECT_EQ(pxTween->GetWeight(), 0.0f);
    }
}

TEST_F(PrimaryWrapper, PrimaryStartsShareOneCounter)
{
    Orvan_Animation xModelA("body"), xModelB("body");
    Wrapper xA(&xModelA), xB(&xModelB);
    // The counter is static and keeps its value between tests, so it is set here to make the ids
    // predictable.
    Wrapper::s_uUniqueAnimationHash = 1;
    EXPECT_EQ(xA.StartAnim2(m_uRun, 0x1, 0.2f, 0.5f), 1u);
    EXPECT_EQ(xB.StartAnim2(m_uRun, 0, 0.2f, 0.0f), 2u);
    // Flag 0x2 brings a tween, so id 1 stays in the model next to id 3 and can still be queried
    // below.
    EXPECT_EQ(xA.StartAnim2(m_uRun, 0x2, 0.2f, 0.0f), 3u);
    EXPECT_EQ(Wrapper::s_uUniqueAnimationHash, 4u);
    Leaf* pxFirst = xModelA.GetControllerAnimationFromHash(1);
    ASSERT_NE(pxFirst, nullptr);
    // 0x10001 is what flag 0x1 converts to; the primary start adds 0x8, which the one-shots
    // further down do not have.
    EXPECT_EQ(pxFirst->GetFlags(), 0x10009u);
    // Children are sorted by non-increasing order key, so a primary at 0x8000 stands before
    // one-shots, whose key is 0.
    EXPECT_EQ(pxFirst->GetOrderKey(), 0x8000u);
    EXPECT_EQ(pxFirst->m_fDelay, 0.5f);
    EXPECT_EQ(pxFirst->GetPendingState(), Leaf::STATE_PLAYING);
    EXPECT_EQ(xA.GetPrimaryAnimHashID(), m_uRun);
    EXPECT_TRUE(xA.GetLooped(1));
    EXPECT_FALSE(xA.GetLooped(0)); // the primary is now id 3
    // Id 0 means the current primary, so the value set here is read back through id 3.
    xA.SetEndTime(0.5f, 0);
    EXPECT_EQ(xA.GetEndTime(3), 0.5f);
    xA.SetAnimDurationBySpeed(4.0f, 0); // no movement speed in the asset: unchanged
    EXPECT_EQ(xModelA.GetControllerAnimationFromHash(3)->GetDuration(), 2.0f);

    // Id 0 keeps naming the primary after it is gone; lookups then answer defaults.
    xModelA.DestroyController(3);
    EXPECT_EQ(xA.GetPrimaryID(), 3u);
    EXPECT_EQ(xA.GetPrimaryAnimHashID(), 0u);
    EXPECT_FALSE(xA.GetLooped(0));
    EXPECT_EQ(xA.GetTimer(0), 0.0f);
    EXPECT_EQ(xA.GetEndTime(0), 0.0f);
    // There is no result to compare: the call must simply return when the leaf is gone.
    xA.SetTimeDelay(1.0f, 0);
}

TEST_F(PrimaryWrapper, AWindowPlaysFromItsStartToItsEnd)
{
    Orvan_Animation xModel("body");
    Wrapper xWrapper(&xModel);
    // The start, 0.75, lies after the end, 0.25, so the leaf runs backwards. Its timer still
    // counts up: it starts at 1 - 0.75 = 0.25 and its target is 1 - 0.25 = 0.75, while GetPlayed
    // reports 1 minus the timer.
    const u32 uID = xWrapper.PlayAnimToPos(m_uRun, 0.75f, 0.25f, 0, 0.1f);
    Leaf* pxLeaf = xModel.GetControllerAnimationFromHash(uID);
    ASSERT_NE(pxLeaf, nullptr);
    EXPECT_EQ(pxLeaf->GetFlags(), 0x30009u);
    EXPECT_EQ(pxLeaf->GetTimer(), 0.25f);
    EXPECT_EQ(pxLeaf->m_fTarget, 0.75f);
    EXPECT_EQ(pxLeaf->GetPlayed(), 0.75f);
    // Half a second of a two-second animation: 0.75 back to 0.5.
    Orvan_Timers::s_uFrameNumber++;
    xModel.UpdateTimers(0.5f, false);
    EXPECT_FLOAT_EQ(pxLeaf->GetPlayed(), 0.5f);
    // The frame number must move on before each update, as the timers advance once per frame. Two
    // more steps of 0.25 would take the timer to 1.0, but it stops at its target of 0.75.
    for (int i = 0; i < 2; ++i)
    {
        Orvan_Timers::s_uFrameNumber++;
        xModel.UpdateTimers(0.5f, false);
    }
    EXPECT_FLOAT_EQ(pxLeaf->GetPlayed(), 0.25f);
    EXPECT_TRUE(pxLeaf->IsFinished());

    // Looping: the start but no target.
    Leaf* pxLoop = xModel.GetControllerAnimationFromHash(xWrapper.PlayAnimToPos(m_uRun, 0.25f, 0.75f, 0x1, 0.0f));
    ASSERT_NE(pxLoop, nullptr);
    EXPECT_EQ(pxLoop->GetFlags(), 0x10009u);
    EXPECT_EQ(pxLoop->GetTimer(), 0.25f);
    EXPECT_FALSE(pxLoop->m_bTargetSet);
}

TEST_F(PrimaryWrapper, OneShotsAndRefusedStarts)
{
    Orvan_Animation xModel("body");
    Wrapper xWrapper(&xModel);
    const u32 uPrimary = xWrapper.StartAnim2(m_uRun, 0, 0.0f, 0.0f);
    const int iShot = xWrapper.AddOneShotAnim2(m_uRun, 0.4f, 0x8, 0.25f);
    // The id comes back as a signed int because -1 reports a refused start.
    ASSERT_GE(iShot, 0);
    Leaf* pxShot = xModel.GetControllerAnimationFromHash(static_cast<u32>(iShot));
    EXPECT_EQ(pxShot->GetFlags(), 0x3u);
    EXPECT_EQ(pxShot->GetOrderKey(), 0u);
    EXPECT_EQ(pxShot->GetBlendToPreviousController()->GetWeight(), 0.4f);
    EXPECT_FALSE(pxShot->GetBlendToPreviousController()->IsTween());
    EXPECT_EQ(xWrapper.GetPrimaryID(), uPrimary);
    // Start 0.6 is after end 0.2, so this window is reversed as well: the timer starts at 0.4 and
    // the target is 0.8.
    const int iWindow = xWrapper.PlayOneShotAnimToPos(m_uRun, 1.0f, 0.6f, 0.2f, 0);
    Leaf* pxWindow = xModel.GetControllerAnimationFromHash(static_cast<u32>(iWindow));
    ASSERT_NE(pxWindow, nullptr);
    EXPECT_EQ(pxWindow->GetFlags(), 0x20001u);
    EXPECT_FLOAT_EQ(pxWindow->GetTimer(), 0.4f);
    EXPECT_FLOAT_EQ(pxWindow->m_fTarget, 0.8f);
    xWrapper.RemoveOneShotAnim(iShot);
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(static_cast<u32>(iShot)), nullptr);

    // While the model's leaves are walked every start is refused, and the
    // blends made for them are freed.
    static Wrapper* s_pxWrapper;
    s_pxWrapper = &xWrapper;
    xModel.m_xAnimationControllers.Traverse(
        [](unsigned int, Leaf**, void*) {
            // A refused primary start answers with the id of the current primary, so the return
            // value alone does not show that nothing was started. The one-shots answer -1 instead.
            EXPECT_EQ(s_pxWrapper->StartAnim2(1, 0x2, 0.5f, 0.0f), s_pxWrapper->GetPrimaryID());
            EXPECT_EQ(s_pxWrapper->PlayAnimToPos(1, 0.0f, 1.0f, 0x20, 0.5f), s_pxWrapper->GetPrimaryID());
            EXPECT_EQ(s_pxWrapper->AddOneShotAnim2(1, 0.5f, 0, 0.0f), -1);
            EXPECT_EQ(s_pxWrapper->PlayOneShotAnimToPos(1, 0.5f, 0.0f, 1.0f, 0), -1);
            return false;
        },
        nullptr);
    EXPECT_EQ(xWrapper.GetPrimaryID(), uPrimary);
    // The primary and the window one-shot remain; the first one-shot was removed and the refused
    // starts added nothing.
    EXPECT_EQ(xModel.GetRootGroup().GetNumberOfChildren(), 2u);
}
