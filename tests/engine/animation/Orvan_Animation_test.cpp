/*
 * Checks the animated model as a whole: its tree of controllers, skins and copies, attachments,
 * timers, and the cached answers for ground and visible modules. The tests call the model and then
 * read its public stamps, flags and frame numbers, which show whether work was done again or an
 * earlier answer was kept. The model reads static state such as the frame number, the physics zone
 * and the current environment. Tests that fill the zone or the environment reset them at the end,
 * so that later tests do not meet a leftover floor or a pointer to a dead local.
 */
#include "engine/animation/Orvan_Animation.h"

#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_GI_Solution.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "tools/PhysicsEnvironmentWriter.h"
#include "engine/render/Orvan_Camera.h"
#include "tests/engine/animation/AnimationTestSupport.h"

#include <vector>

namespace
{
using Model = AnimationTest;

const Orvan_Matrix_3x3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

// An attachment that counts what its parent asks of it.
class ProbeAttachment : public Orvan_AnimationAttachment
{
public:
    // The deletion count lives outside the probe, because it is read after the probe itself has
    // been freed.
    explicit ProbeAttachment(int* piDeleted = nullptr) : m_piDeleted(piDeleted) {}
    ~ProbeAttachment() override
    {
        if (m_piDeleted)
            ++*m_piDeleted;
    }
    void Update(float, bool) override { ++m_iUpdates; }
    bool NeedsDeleting() const override { return m_bNeedsDeleting; }
    void OnParentDeletion() override { ++m_iParentDeletions; }
    void SetAlpha(float fAlpha, bool) override { m_fAlpha = fAlpha; }
    Orvan_Animation* GetAttachedAnimation() const override { return m_pxChild; }

    int* m_piDeleted;
    int m_iUpdates = 0;
    int m_iParentDeletions = 0;
    bool m_bNeedsDeleting = false;
    float m_fAlpha = 0.0f;
    // Borrowed: the probe reports this model as the one it carries but does not delete it.
    Orvan_Animation* m_pxChild = nullptr;
};

// Lists the ids of the direct children in sibling order. Leaves and groups both appear, but groups
// are not entered.
std::vector<u32> Children(const Orvan_AnimationController_Group& rxGroup)
{
    std::vector<u32> xIDs;
    for (const Orvan_AnimationController* p = rxGroup.GetFirstChild(); p != nullptr; p = p->GetNextController())
        xIDs.push_back(p->GetID());
    return xIDs;
}
} // namespace

TEST_F(Model, ANewModelWithoutALoadedSkin)
{
    Orvan_Animation xModel("missing");
    EXPECT_EQ(xModel.GetSkin(), nullptr);
    // The radius stays negative until UpdateBoundingBox has worked one out from the pose.
    EXPECT_EQ(xModel.m_fBoundingSphereRadius, -1.0f);
    EXPECT_EQ(xModel.m_uEntityGUID, 999u);
    EXPECT_EQ(xModel.m_uBoneDataStamp, 0xFFFFFFFFu);
    // The root group's id is the hash of the word "root", as the next check shows.
    EXPECT_EQ(xModel.GetRootGroup().GetID(), 0x3580E2u);
    EXPECT_EQ(Orvan_GetHashID("root"), 0x3580E2u);
    EXPECT_TRUE(xModel.GetRootGroup().IsActive());
    EXPECT_FALSE(xModel.UpdateBoneData(0, 10));
    EXPECT_FALSE(xModel.IsInModuleVisibleToCurCam({0, 0, 0}, IDENTITY));
}

TEST_F(Model, FlagFourTakesTheFirstFreeIdAtOrAboveTheOneGiven)
{
    Orvan_Animation xModel(0u);
    ASSERT_NE(xModel.CreateControllerAnimation(5, 1, 0, 0, nullptr, nullptr), nullptr);
    // The blend keeps leaf 5 in place; without one, this leaf would replace it and id 5 would be
    // free again.
    ASSERT_NE(xModel.CreateControllerAnimation(6, 1, 0, 0, new Orvan_AnimationBlend(1.0f), nullptr), nullptr);
    struct Case
    {
        u32 uAsked, uFlags, uExpected; // 0: refused
    };
    // Ids 5 and 6 are taken, so asking for 5 with flag 4 gives 7. The search from 0 starts at 1,
    // as id 0 is not handed out. Without flag 4 a taken id is refused, and 9 with flags 5 has the
    // bit set and so moves on to 10.
    const Case axCases[] = {{5, 4, 7}, {0, 4, 1}, {0, 4, 2}, {6, 0, 0}, {9, 0, 9}, {9, 5, 10}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uAsked);
        // On success the blend passes to the new controller, so the test frees it just in the
        // refused case.
        Orvan_AnimationBlend* pxBlend = new Orvan_AnimationBlend(1.0f);
        Orvan_AnimationController_Animation* pxLeaf = xModel.CreateControllerAnimation(c.uAsked, c.uFlags, 0, 0, pxBlend, nullptr);
        if (c.uExpected == 0)
        {
            EXPECT_EQ(pxLeaf, nullptr);
            delete pxBlend; // a refused creation leaves the blend with the caller
            continue;
        }
        ASSERT_NE(pxLeaf, nullptr);
        EXPECT_EQ(pxLeaf->GetID(), c.uExpected);
        EXPECT_EQ(pxLeaf->m_uFlags, c.uFlags);
        EXPECT_EQ(xModel.GetControllerAnimationFromHash(c.uExpected), pxLeaf);
    }
    // The same id once as a group and once as a leaf.
    EXPECT_NE(xModel.CreateControllerGroup(5, 1, 0, new Orvan_AnimationBlend(1.0f), nullptr), nullptr);
    // A second group with id 5 is refused even though the leaf with that id did not stand in the
    // way of the first. No blend is passed, so there is nothing to free.
    EXPECT_EQ(xModel.CreateControllerGroup(5, 1, 0, nullptr, nullptr), nullptr);
}

TEST_F(Model, ControllersJoinByBlendAndReplaceWithout)
{
    Orvan_Animation xModel(0u);
    Orvan_AnimationController_Group& rxRoot = xModel.GetRootGroup();
    xModel.CreateControllerAnimation(1, 1, 0x10, 0, nullptr, nullptr);
    // The keys arrive as 0x10, 0x30, 0x20, 0x20, so this leaf has to move ahead of the first, and
    // the next two have to be put in between.
    xModel.CreateControllerAnimation(2, 1, 0x30, 0, new Orvan_AnimationBlend(1.0f), nullptr);
    xModel.CreateControllerAnimation(3, 1, 0x20, 0, new Orvan_AnimationBlend(1.0f), nullptr);
    xModel.CreateControllerAnimation(4, 1, 0x20, 0, new Orvan_AnimationBlend(1.0f), nullptr);
    // Non-increasing order keys, equal keys in the order they came.
    EXPECT_EQ(Children(rxRoot), (std::vector<u32>{2, 3, 4, 1}));
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(1)->GetParentID(), 0x3580E2u);
    // Without a blend the new controller replaces every child.
    xModel.CreateControllerAnimation(5, 1, 0, 0, nullptr, nullptr);
    EXPECT_EQ(Children(rxRoot), (std::vector<u32>{5}));
    for (u32 uGone : {1u, 2u, 3u, 4u})
        EXPECT_EQ(xModel.GetControllerAnimationFromHash(uGone), nullptr);
    // Replaced leaves must leave the id table too, not just the child list; otherwise a lookup
    // would return a freed controller.
    EXPECT_EQ(xModel.m_xAnimationControllers.GetCount(), 1u);
}

TEST_F(Model, DestroyingAGroupFreesItsWholeSubtreeAndItsIds)
{
    Orvan_Animation xModel(0u);
    // Builds group 10 holding group 11 and leaf 10, with leaf 12 inside group 11. Passing no
    // parent puts a controller under the root group.
    Orvan_AnimationController_Group* pxGroup = xModel.CreateControllerGroup(10, 1, 0, nullptr, nullptr);
    Orvan_AnimationController_Group* pxInner = xModel.CreateControllerGroup(11, 1, 0, nullptr, pxGroup);
    xModel.CreateControllerAnimation(12, 1, 0, 0, nullptr, pxInner);
    // Leaf 10 may share its id with group 10, since leaves and groups are kept in separate tables.
    xModel.CreateControllerAnimation(10, 1, 0, 0, new Orvan_AnimationBlend(1.0f), pxGroup);
    EXPECT_EQ(xModel.DestroyController(99), 0);
    // A group id is found before the leaf with the same id.
    EXPECT_EQ(xModel.DestroyController(10), 1);
    EXPECT_EQ(xModel.m_xGroupControllers.GetCount(), 0u);
    EXPECT_EQ(xModel.m_xAnimationControllers.GetCount(), 0u);
    EXPECT_EQ(Children(xModel.GetRootGroup()), std::vector<u32>{});
    // Creating the ids again succeeds only if the tables let go of them. The blends keep each new
    // controller beside the earlier ones, so group 11 is still there for the last step.
    for (u32 uID : {10u, 11u})
        EXPECT_NE(xModel.CreateControllerGroup(uID, 1, 0, new Orvan_AnimationBlend(1.0f), nullptr), nullptr);
    EXPECT_NE(xModel.CreateControllerAnimation(12, 1, 0, 0, new Orvan_AnimationBlend(1.0f), nullptr), nullptr);
    // A leaf under a nested group is destroyed through that group.
    Orvan_AnimationController_Group* pxNested = *xModel.m_xGroupControllers.GetDataByHash(11, false);
    xModel.CreateControllerAnimation(20, 1, 0, 0, nullptr, pxNested);
    EXPECT_EQ(xModel.DestroyController(20), 1);
    EXPECT_EQ(Children(*pxNested), std::vector<u32>{});
}

TEST_F(Model, SettingASkinMarksTheBlendedDataStaleAndKeepsMarkersByName)
{
    // The numbers are the marker hashes of the skin. An attachment stores an index into this list,
    // so the index has to be translated when another skin orders the markers differently.
    MakeSkin("first", {0xA, 0xB, 0xC});
    MakeSkin("second", {0xC, 0xA});
    Orvan_Animation xModel("first");
    ProbeAttachment* pxOnB = new ProbeAttachment;
    ProbeAttachment* pxOnC = new ProbeAttachment;
    ProbeAttachment* pxNone = new ProbeAttachment;
    pxOnB->LinkToList(&xModel, 1, true);
    pxOnC->LinkToList(&xModel, 2, true);
    // Index -1 means attached to no marker, and a change of skin must leave it alone. The last
    // argument gives the attachment to the model, so the test does not delete these three.
    pxNone->LinkToList(&xModel, -1, true);

    xModel.m_uBoneDataStamp = xModel.m_uBoundingBoxStamp = 3;
    xModel.SetSkin(0u);
    EXPECT_EQ(xModel.GetSkin(), nullptr);
    // Taking the skin away does not touch the stamps; setting one does, even if it is the skin the
    // model had before.
    EXPECT_EQ(xModel.m_uBoneDataStamp, 3u);
    xModel.SetSkin("first");
    EXPECT_EQ(xModel.m_uBoneDataStamp, 0xFFFFFFFFu);
    xModel.m_uBoneDataStamp = xModel.m_uBoundingBoxStamp = 3;
    xModel.SetSkin("second");
    EXPECT_EQ(xModel.m_uBoneDataStamp, 0xFFFFFFFFu);
    EXPECT_EQ(xModel.m_uBoundingBoxStamp, 0xFFFFFFFFu);
    // Marker C was entry 2 in the first skin and is entry 0 in the second, so the attachment
    // follows the hash and not the position.
    EXPECT_EQ(pxOnC->m_iMarkerIndex, 0);
    EXPECT_EQ(pxOnB->m_iMarkerIndex, 1); // B is gone: the index stays
    EXPECT_EQ(pxNone->m_iMarkerIndex, -1);
    // A skin that is not loaded leaves the model without one, stamps stale.
    xModel.m_uBoneDataStamp = 3;
    xModel.SetSkin("unknown");
    EXPECT_EQ(xModel.GetSkin(), nullptr);
    EXPECT_EQ(xModel.m_uBoneDataStamp, 0xFFFFFFFFu);
}

TEST_F(Model, ACopyPlaysTheSamePoseAtOnceWithOwnedAttachments)
{
    MakeSkin("body");
    Orvan_Animation xSource("body");
    Orvan_AnimationController_Group* pxGroup = xSource.CreateControllerGroup(40, 1, 7, nullptr, nullptr);
    xSource.CreateControllerAnimation(41, 1, 0, 0x1234, nullptr, pxGroup);
    xSource.CreateControllerAnimation(42, 1, 0, 0x5678, new Orvan_AnimationBlend(1.0f), pxGroup);
    Orvan_Hierarchy_Tween& rxPose = xSource.GetTweenStore();
    ASSERT_TRUE(rxPose.SetNumberOfBones(2));
    // The position is written by hand, so finding it in the copy shows that the pose itself was
    // copied and not blended afresh.
    rxPose.GetBoneData(1)->m_xPosition = {1, 2, 3};
    rxPose.SetPositionDataValid(true);
    xSource.m_uUpdateTimerFrameStamp = 9;
    xSource.m_uBoneDataStamp = 9;
    ProbeAttachment* pxAttachment = new ProbeAttachment;
    pxAttachment->SetID(77);
    // Linked as not owned: the source will not delete it, so the test has to at the end.
    pxAttachment->LinkToList(&xSource, 0, false);
    pxAttachment->m_uFlags |= Orvan_AnimationAttachment::FLAG_RAY_TESTED;

    Orvan_Animation xCopy(&xSource);
    EXPECT_EQ(xCopy.GetSkin(), xSource.GetSkin());
    EXPECT_EQ(xCopy.m_uBoneDataStamp, 9u);
    ASSERT_EQ(xCopy.GetTweenStore().GetNumberOfBones(), 2u);
    EXPECT_TRUE(xCopy.GetTweenStore().IsPositionDataValid());
    EXPECT_EQ(xCopy.GetTweenStore().GetBoneData(1)->m_xPosition, Orvan_Vector_3(1, 2, 3));
    // The copied controllers hang below a copy of the source's root group.
    ASSERT_EQ(Children(xCopy.GetRootGroup()), std::vector<u32>{0x3580E2u});
    Orvan_AnimationController_Group* pxRootCopy = *xCopy.m_xGroupControllers.GetDataByHash(0x3580E2u, false);
    EXPECT_EQ(Children(*pxRootCopy), std::vector<u32>{40});
    Orvan_AnimationController_Group* pxGroupCopy = *xCopy.m_xGroupControllers.GetDataByHash(40, false);
    EXPECT_EQ(pxGroupCopy->m_uOrderKey, 7u);
    EXPECT_EQ(Children(*pxGroupCopy), (std::vector<u32>{41, 42}));
    EXPECT_EQ(xCopy.GetControllerAnimationFromHash(42)->GetAnimationHash(), 0x5678u);
    // Attachments become the copy's own, payload included.
    ASSERT_NE(xCopy.GetFirstAttachment(), nullptr);
    EXPECT_EQ(xCopy.GetFirstAttachment()->GetID(), 77);
    EXPECT_EQ(xCopy.GetFirstAttachment()->m_pxParent, &xCopy);
    // Two flags are expected: the ray-tested one brought over from the source, and the mark of
    // ownership, which the source's attachment was linked without.
    EXPECT_EQ(xCopy.GetFirstAttachment()->m_uFlags, 0xC0000000u);
    EXPECT_EQ(xSource.m_uEntityGUID, xCopy.m_uEntityGUID);
    // The copied root names itself as its parent, so its id cannot destroy
    // it; destroying the copy's controllers leaves the source's alone.
    EXPECT_EQ(xCopy.DestroyController(0x3580E2u), 0);
    EXPECT_EQ(xCopy.DestroyController(41), 1);
    // This also removes the copied root group, which could not be destroyed by its id.
    xCopy.DestroyAllControllers();
    EXPECT_EQ(xCopy.m_xAnimationControllers.GetCount(), 0u);
    EXPECT_EQ(xCopy.m_xGroupControllers.GetCount(), 0u);
    EXPECT_EQ(xSource.m_xAnimationControllers.GetCount(), 2u);
    // True deletes the attachment while unlinking it. It has to happen before the source goes out
    // of scope, as the source does not own it.
    pxAttachment->UnlinkAttachment(true);
}

TEST_F(Model, DeletingAModelTellsItsAttachmentsAndUnlinksItFromItsParent)
{
    int iDeleted = 0;
    Orvan_Animation* pxParent = new Orvan_Animation(0u);
    Orvan_Animation* pxChild = new Orvan_Animation(0u);
    ProbeAttachment* pxCarrier = new ProbeAttachment(&iDeleted);
    // The link runs both ways: the carrier in the parent's list points to the child, and the child
    // points to its parent. The child needs the second pointer to find and remove the carrier when
    // it is deleted.
    pxCarrier->m_pxChild = pxChild;
    pxCarrier->LinkToList(pxParent, -1, true);
    pxChild->m_pxParent = pxParent;
    // This one lives on the stack, so it is linked as not owned; the model must tell it about the
    // deletion and never delete it.
    ProbeAttachment xKept;
    xKept.LinkToList(pxChild, -1, false);
    ProbeAttachment* pxOwned = new ProbeAttachment(&iDeleted);
    pxOwned->LinkToList(pxChild, -1, true);

    bool bReleased = false;
    // The release hook is a plain function pointer, so the lambda cannot capture the local flag
    // and reaches it through a static pointer.
    static bool* s_pbReleased;
    s_pbReleased = &bReleased;
    pxChild->m_uProjectData = 5;
    pxChild->m_pfnProjectRelease = [](u32* puData) { *s_pbReleased = *puData == 5; };

    delete pxChild;
    EXPECT_TRUE(bReleased);
    EXPECT_EQ(iDeleted, 2); // its owned attachment, and the parent's carrier of it
    EXPECT_EQ(xKept.m_iParentDeletions, 1);
    // The pointer is cleared so that the surviving attachment does not refer to the freed model.
    EXPECT_EQ(xKept.m_pxParent, nullptr);
    EXPECT_EQ(pxParent->GetFirstAttachment(), nullptr);
    delete pxParent;
}

TEST_F(Model, TwoUpdatesInOneFrameAdvanceAndSoundOnce)
{
    Orvan_Animation xModel(0u);
    xModel.m_xTextureAnimationController.m_fSpeed = 2.0f;
    // A negative time step asks for the frame's own step, here 1/60 second. At speed 2 the texture
    // time becomes 2/60.
    xModel.Update({0, 0, 0}, IDENTITY, -1.0f, 0);
    EXPECT_EQ(xModel.m_uUpdateTimerFrameStamp, 1u);
    EXPECT_EQ(xModel.m_uUpdateTimersFrame, 100u);
    EXPECT_EQ(xModel.m_uSoundsFrame, 100u);
    EXPECT_FLOAT_EQ(xModel.m_xTextureAnimationController.m_fTime, 2.0f / 60.0f);
    // The frame number is still 100, so the step of 0.5 is ignored and neither the stamp nor the
    // texture time moves.
    xModel.Update({0, 0, 0}, IDENTITY, 0.5f, 0);
    EXPECT_EQ(xModel.m_uUpdateTimerFrameStamp, 1u);
    EXPECT_FLOAT_EQ(xModel.m_xTextureAnimationController.m_fTime, 2.0f / 60.0f);
    // True forces the timers on although they have already run in this frame, so the stamp rises
    // to 2.
    xModel.UpdateTimers(0.5f, true);
    EXPECT_EQ(xModel.m_uUpdateTimerFrameStamp, 2u);
    // Sounds held back this frame stay held back in a later update of it.
    Orvan_Timers::s_uFrameNumber = 101;
    xModel.Update({0, 0, 0}, IDENTITY, 0.5f, Orvan_Animation::RENDER_NO_SOUNDS);
    // The frame is recorded as done even though no sounds were played; this is what stops a later
    // update of the same frame from playing them.
    EXPECT_EQ(xModel.m_uSoundsFrame, 101u);
    EXPECT_EQ(xModel.m_uUpdateTimerFrameStamp, 3u);
    // An inactive root group does not move the pose on.
    xModel.GetRootGroup().Deactivate();
    // The frame number moves on, so that the inactive root, and not the once-per-frame rule, is
    // what holds the stamp at 3.
    Orvan_Timers::s_uFrameNumber = 102;
    xModel.Update({0, 0, 0}, IDENTITY, 0.5f, 0);
    EXPECT_EQ(xModel.m_uUpdateTimerFrameStamp, 3u);
    EXPECT_EQ(xModel.GetFlagsForAllAnimsLastFrame(), 0u);
}

TEST_F(Model, AnAttachmentThatNeedsDeletingGoesAtTheNextTimerUpdate)
{
    int iDeleted = 0;
    Orvan_Animation xModel(0u);
    ProbeAttachment* pxLeaving = new ProbeAttachment(&iDeleted);
    ProbeAttachment* pxStaying = new ProbeAttachment(&iDeleted);
    pxLeaving->LinkToList(&xModel, -1, false);
    pxStaying->LinkToList(&xModel, -1, true);
    xModel.UpdateTimers(0.1f, false);
    EXPECT_EQ(pxStaying->m_iUpdates, 1);
    pxStaying->m_bNeedsDeleting = true;
    // The timers do not advance again this frame; the attachments still update.
    xModel.UpdateTimers(0.1f, false);
    EXPECT_EQ(xModel.m_uUpdateTimerFrameStamp, 1u);
    // The flagged attachment, pxStaying, is the one freed. pxLeaving was not flagged, so it
    // remains and now heads the list.
    EXPECT_EQ(iDeleted, 1);
    EXPECT_EQ(xModel.GetFirstAttachment(), pxLeaving);
    EXPECT_EQ(pxLeaving->m_iUpdates, 2);
    // True passes the alpha on to the attachments as well.
    xModel.SetAlpha(0.25f, true);
    EXPECT_EQ(pxLeaving->m_fAlpha, 0.25f);
    // With true, an attachment linked as not owned is deleted too, which brings the count to 2.
    xModel.UnlinkAllAnimations(true);
    EXPECT_EQ(iDeleted, 2);
}

TEST_F(Model, TheGroundCacheLivesUntilTheModelMovesAHundredth)
{
    Orvan_Animation xModel(0u);
    xModel.Update({1, 2, 3}, IDENTITY, 0.0f, 0);
    // The ray counter is static and keeps counting, so the checks compare with its value at this
    // point. An unchanged count means that the cache answered.
    const u32 uTests = Orvan_LOS::s_uLOSTestCount;
    float fOffset = 0.0f;
    // No ground below: the probe runs its full length below the model.
    EXPECT_FLOAT_EQ(xModel.GetGroundYPosition(&fOffset, 0.0f), 2.0f + 10000.0f);
    EXPECT_FLOAT_EQ(fOffset, 10000.0f);
    EXPECT_EQ(xModel.GetGroundMaterialID(), -1);
    EXPECT_EQ(Orvan_LOS::s_uLOSTestCount, uTests + 1);
    // Another probe length gets the cached answer.
    EXPECT_FLOAT_EQ(xModel.GetGroundYPosition(nullptr, 5.0f), 10002.0f);
    // A move of 0.005 is below the limit of 0.01, so the cached ground stays and no ray is cast.
    xModel.Update({1.005f, 2, 3}, IDENTITY, 0.0f, 0);
    xModel.GetGroundYPosition(nullptr, 5.0f);
    EXPECT_EQ(Orvan_LOS::s_uLOSTestCount, uTests + 1);
    xModel.Update({1.025f, 2, 3}, IDENTITY, 0.0f, 0);
    // Update itself drops the cached ground after the larger move; the new ray is cast when the
    // ground is next asked for.
    EXPECT_EQ(xModel.m_uFlags & Orvan_Animation::FLAG_GROUND_VALID, 0);
    // The cache is gone, so the probe length now counts: a length of 5 from y 2 ends at 7, where
    // length 0 stood for 10000 before.
    EXPECT_FLOAT_EQ(xModel.GetGroundYPosition(&fOffset, 5.0f), 2.0f + 5.0f);
    EXPECT_EQ(Orvan_LOS::s_uLOSTestCount, uTests + 2);

    // An attached model stands on its topmost parent's ground.
    Orvan_Animation xChild(0u);
    xChild.m_pxParent = &xModel;
    xChild.Update({50, 50, 50}, IDENTITY, 0.0f, 0);
    // The child is at y 50, so 7 can come only from the parent, whose cache still holds and needs
    // no further ray.
    EXPECT_FLOAT_EQ(xChild.GetGroundYPosition(nullptr, 0.0f), 7.0f);
    EXPECT_EQ(Orvan_LOS::s_uLOSTestCount, uTests + 2);
    // No attachment of the parent carries this child; the pointer was set by hand and is cleared
    // by hand before either model is destroyed.
    xChild.m_pxParent = nullptr;
}

TEST_F(Model, BoundsLightAndCompassComeFromTheBlendedPose)
{
    MakeSkin("body");
    Orvan_Animation xModel("body");
    Orvan_Hierarchy_Tween& rxPose = xModel.GetTweenStore();
    // The box is given as minimum and maximum for x, y and z. Its sides are 2, 4 and 4, so the
    // radius is half of the square root of 36, which is 3.
    rxPose.m_xBoundingBox = {-1, 1, -2, 2, 0, 4};
    const Orvan_Matrix_3x3 xQuarterTurn{0, 0, 1, 0, 1, 0, -1, 0, 0};
    xModel.UpdateBoundingBox({10, 0, 0}, xQuarterTurn);
    EXPECT_FLOAT_EQ(xModel.m_fBoundingSphereRadius, 0.5f * std::sqrt(4.0f + 16.0f + 16.0f));
    // The local centre is (0, 0, 2). The quarter turn carries z onto x, giving (2, 0, 0), and the
    // model's position adds 10.
    EXPECT_EQ(xModel.m_xBoundingSphereCentre, Orvan_Vector_3(12, 0, 0));

    Orvan_Vector_3 xOffset{9, 9, 9};
    // Without bone positions the call returns 0. One bone and the valid flag are enough for it to
    // succeed below.
    EXPECT_EQ(xModel.GetOffsetFromCompassPoint(xOffset), 0);
    ASSERT_TRUE(rxPose.SetNumberOfBones(1));
    rxPose.GetBoneData(0)->m_xPosition = {0, -1, 0};
    rxPose.SetPositionDataValid(true);
    EXPECT_EQ(xModel.GetOffsetFromCompassPoint(xOffset), 1);
    EXPECT_EQ(xOffset, Orvan_Vector_3(0, -1, 0));

    xModel.SetRGB(0.5f, 0.25f, 0.125f, false);
    xModel.UpdateLighting(Orvan_Animation::RENDER_FLAT_TINT);
    // A flat tint fills just the first coefficient of each colour channel with the model's colour;
    // the one after it is 0, so the light has no direction.
    EXPECT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][0], 0.5f);
    EXPECT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[1][0], 0.25f);
    EXPECT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[2][0], 0.125f);
    EXPECT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][1], 0.0f);
    EXPECT_EQ(xModel.m_pxLightingSolution, nullptr);
}

TEST_F(Model, SoundRecordsComeFromTheSkinThenAttachedModels)
{
    Orvan_Hierarchy_Skin* pxOwn = MakeSkin("own");
    Orvan_Hierarchy_Skin* pxHat = MakeSkin("hat");
    pxOwn->m_uNumSounds = 1;
    pxOwn->m_pxSounds = new Orvan_Hierarchy_Sound[1];
    pxOwn->m_pxSounds[0].m_iAnimSoundID = 3;
    pxHat->m_uNumSounds = 2;
    pxHat->m_pxSounds = new Orvan_Hierarchy_Sound[2];
    // The hat also has a record 3, which shows that the model's own skin is searched first.
    pxHat->m_pxSounds[0].m_iAnimSoundID = 3;
    pxHat->m_pxSounds[1].m_iAnimSoundID = 8;
    Orvan_Animation xModel("own");
    Orvan_Animation xHat("hat");
    Orvan_Animation xBare(0u);
    ProbeAttachment* pxBare = new ProbeAttachment;
    pxBare->m_pxChild = &xBare;
    ProbeAttachment* pxHatCarrier = new ProbeAttachment;
    pxHatCarrier->m_pxChild = &xHat;
    // A model without a skin is searched through: the hat hangs on it.
    pxHatCarrier->LinkToList(&xBare, -1, true);
    pxBare->LinkToList(&xModel, -1, true);
    EXPECT_EQ(xModel.GetSoundPropertiesFromAnimSoundID(3), &pxOwn->m_pxSounds[0]);
    EXPECT_EQ(xModel.GetSoundPropertiesFromAnimSoundID(8), &pxHat->m_pxSounds[1]);
    EXPECT_EQ(xModel.GetSoundPropertiesFromAnimSoundID(4), nullptr);
    // Frees the carriers while the models they point to still exist; xBare and xHat are destroyed
    // before xModel.
    xModel.UnlinkAllAnimations(true);
    xBare.UnlinkAllAnimations(true);
}

TEST_F(Model, TheModuleListIsKeptUntilTheModelMovesAndItsFrameComes)
{
    // Three modules side by side; the camera sees only module 1. No level
    // loaded before is left.
    Orvan_Module_System::Reset();
    Orvan_Environment_System::Reset();
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Environment xEnvironment;
    xEnvironment.m_uModuleCount = 3;
    xEnvironment.m_pxModules = new Orvan_Environment_Module[3];
    xEnvironment.m_bOwnsModules = true;
    for (u32 i = 0; i < 3; ++i)
        xEnvironment.m_pxModules[i] = {0, 0, Orvan_Environment_Module::FLAG_EXTERIOR};
    // The static pointer now refers to a local object, so the reset at the end of the test must
    // happen before this function returns.
    Orvan_Environment_System::s_pxCurrentEnvironment = &xEnvironment;
    Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    rxHandler.AllocateModuleStorage(xEnvironment);
    for (u32 i = 0; i < 3; ++i)
    {
        Orvan_Module& rxModule = rxHandler.GetModules()[i];
        // The modules sit at x 0, 10 and 20 with boxes reaching 5 to either side, so they touch:
        // module 0 covers -5 to 5, module 1 covers 5 to 15 and module 2 covers 15 to 25.
        rxModule.m_xOffset = {10.0f * i, 0, 0};
        rxModule.m_pxCollisionMesh = new Orvan_CollisionMesh;
        rxModule.m_pxCollisionMesh->m_xLocalBB = {-5, 5, -5, 5, -5, 5};
        rxModule.m_pxCollisionMesh->m_fBoundingRadius = 1.0f;
    }
    Orvan_LBAABB_Tree* pxTree = rxHandler.CreateLBAABBModuleTree();
    pxTree->m_uNodeCount = 2;
    pxTree->m_xRootBox = {-1000, 1000, -1000, 1000, -1000, 1000};
    pxTree->m_pxNodes = new Orvan_LBAABB_Tree_Double_Node[1]();
    // Maps the leaves of the tree to module indices; here leaf i is module i.
    u32* puLeaves = rxHandler.CreateModuleTreeLBAABBConversionArray(3);
    for (u32 i = 0; i < 3; ++i)
        puLeaves[i] = i;
    rxHandler.PreLoad();
    u8* pucVisible = const_cast<u8*>(rxHandler.GetVisibleFlags());
    ASSERT_NE(pucVisible, nullptr);
    // Sets the current camera's bit for module 1 by hand, in place of a visibility pass.
    pucVisible[1] = Orvan_Camera::s_ucCameraIndexBitFlag;

    MakeSkin("body");
    Orvan_Animation xModel("body");
    xModel.GetTweenStore().m_xBoundingBox = {-1, 1, -1, 1, -1, 1};
    EXPECT_FALSE(xModel.IsInModuleVisibleToCurCam({0, 0, 0}, IDENTITY));
    EXPECT_EQ(xModel.m_auVisibleModules[0], 0);
    // 0xFFFF ends the list, so the model is in module 0 alone, which the camera does not see.
    EXPECT_EQ(xModel.m_auVisibleModules[1], 0xFFFF);
    // The next test may come 8 frames later: 100 + 8 = 108, and after the test in frame 108 it is
    // 116.
    EXPECT_EQ(xModel.m_uModuleTestFrame, 108u);
    // Moved into module 1 before the test frame: the old list answers.
    EXPECT_FALSE(xModel.IsInModuleVisibleToCurCam({10, 0, 0}, IDENTITY));
    Orvan_Timers::s_uFrameNumber = 108;
    EXPECT_TRUE(xModel.IsInModuleVisibleToCurCam({10, 0, 0}, IDENTITY));
    EXPECT_EQ(xModel.m_auVisibleModules[0], 1);
    // Standing still keeps the list for good.
    pucVisible[1] = 0;
    // Frame 1000 is far past 116, yet the small move of 0.05 does not rebuild the list and the
    // test frame stays at 116. The answer still changes to false, because the visible flags are
    // read afresh and just the list of modules is cached.
    Orvan_Timers::s_uFrameNumber = 1000;
    EXPECT_FALSE(xModel.IsInModuleVisibleToCurCam({10.05f, 0, 0}, IDENTITY));
    EXPECT_EQ(xModel.m_uModuleTestFrame, 116u);
    // Scenery modules are not taken; a box over two modules lists both.
    xEnvironment.m_pxModules[2].m_uFlags |= Orvan_Environment_Module::FLAG_SCENERY;
    pucVisible[0] = Orvan_Camera::s_ucCameraIndexBitFlag;
    // At x 5 this box spans -3 to 13, which crosses the border between modules 0 and 1. The move
    // from x 10 and the late frame number let the list be rebuilt.
    xModel.GetTweenStore().m_xBoundingBox = {-8, 8, -1, 1, -1, 1};
    EXPECT_TRUE(xModel.IsInModuleVisibleToCurCam({5, 0, 0}, IDENTITY));
    // The two entries are 0 and 1 in either order, so the sum is checked and not the position.
    EXPECT_EQ(xModel.m_auVisibleModules[0] + xModel.m_auVisibleModules[1], 1);
    EXPECT_EQ(xModel.m_auVisibleModules[2], 0xFFFF);

    // Both systems let go of the local environment before its modules are freed below.
    Orvan_Module_System::Reset();
    Orvan_Environment_System::Reset();
    delete[] xEnvironment.m_pxModules;
    xEnvironment.m_pxModules = nullptr;
}

TEST_F(Model, TheGroundProbeFindsTheFloorOfTheStaticWorld)
{
    namespace PEW = PhysicsEnvironmentWriter;
    PEW::World xWorld;
    PEW::Sector xSector;
    PEW::Face xFloor = PEW::FloorQuad(xSector, {0, 0, 0}, 8.0f);
    xFloor.iMaterial = 0;
    xSector.xFaces = {xFloor};
    xWorld.xSectors = {xSector};
    const PEW::Layout xLayout = PEW::Build(xWorld);
    const std::vector<u8> xBody = PEW::Body(xLayout);
    // An ASSERT, because without a loaded floor the checks below would mean nothing.
    ASSERT_EQ(Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                         PEW::Header(xLayout, xBody.size())),
              1);
    // World y points down: the floor at y 0 lies 3 below a model at y -3.
    Orvan_Animation xModel(0u);
    xModel.Update({1, -3, 1}, IDENTITY, 0.0f, 0);
    float fOffset = 0.0f;
    EXPECT_NEAR(xModel.GetGroundYPosition(&fOffset, 0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(fOffset, 3.0f, 1e-4f);
    // Casts the same ray as the model does, to learn which material to expect: it starts 0.1 above
    // the model, points down and is 0.1 longer, so it ends at the same depth. 999 is the entity id
    // a new model carries.
    Orvan_LOS_InputData xIn({1, -3.1f, 1}, {0, 1, 0}, 999, 10000.1f);
    const i16 iMaterial = static_cast<i16>(Orvan_LOS::TestAgainstEnvironment(&xIn)->m_uMaterial);
    EXPECT_EQ(xModel.GetGroundMaterialID(), iMaterial);
    // A probe shorter than the drop finds nothing: the offset is its length.
    xModel.Update({1, -30, 1}, IDENTITY, 0.0f, 0);
    // The floor is 30 below, out of reach of a probe of 5, so the answer is -30 + 5 = -25.
    EXPECT_NEAR(xModel.GetGroundYPosition(&fOffset, 5.0f), -25.0f, 1e-4f);
    EXPECT_EQ(xModel.GetGroundMaterialID(), -1);
    // Off the floor's edge nothing is below.
    xModel.Update({20, -3, 0}, IDENTITY, 0.0f, 0);
    // The wider tolerance is needed because neighbouring floats near 10000 are already about 0.001
    // apart.
    EXPECT_NEAR(xModel.GetGroundYPosition(&fOffset, 0.0f), 10000.0f - 3.0f, 1e-2f);
    // The physics zone is static; a floor left in it would break the tests that expect no ground
    // below the model.
    Orvan_Physics_Environment::Reset();
}
