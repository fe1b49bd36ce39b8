/*
 * Runs a group of animation controllers as if it were one controller: the children are blended
 * into the group's own tween store, and that result is then mixed into the target passed in. The
 * children form a chain in which a controller owns the blend after it and that blend owns the next
 * controller, so a child must be cut out of the chain before it is deleted on its own. The chain
 * runs from the highest order key to the lowest. Each child after the first takes its weight from
 * the blend in front of it. The timer update also drops finished children and works out the
 * group's additive and subset flags from those that remain.
 */
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AnimationController_Group::Orvan_AnimationController_Group(unsigned int uID, unsigned int uFlags,
                                                                 unsigned int uOrderKey)
    : Orvan_AnimationController(uID, uFlags, uOrderKey)
{
}

Orvan_AnimationController_Group::~Orvan_AnimationController_Group()
{
    // The owner is told first, while the children and the store still exist.
    if (m_pxOwner != nullptr && !m_bModelRoot)
        m_pxOwner->ForgetController(this);
    DestroyAllChildControllers();
    m_xTweenStore.DeleteTweenStore();
}

// On a result of 1 the group has taken over both the controller and its blend. On 0 nothing has
// been linked or deleted, so both still belong to the caller.
int Orvan_AnimationController_Group::AddChildController(Orvan_AnimationController& rxController,
                                                        Orvan_AnimationBlend* pxBlend)
{
    // A controller in two chains would have two owners and be deleted twice.
    if (rxController.m_bInChain || &rxController == this)
        return 0;
    rxController.m_uParentID = m_uID;
    rxController.m_bInChain = true;
    if (pxBlend == nullptr)
    {
        // The new controller replaces every child.
        while (m_pxFirstChild != nullptr)
            DestroyChildController(m_pxFirstChild);
        m_pxFirstChild = m_pxLastChild = &rxController;
        AddToCount(1);
        return 1;
    }
    if (m_pxFirstChild == nullptr)
    {
        // A first child has no blend.
        delete pxBlend;
        m_pxFirstChild = m_pxLastChild = &rxController;
        AddToCount(1);
        return 1;
    }
    // After the last child whose key is not lower, so that equal keys keep
    // the order in which they came.
    Orvan_AnimationController* pxAfter = m_pxLastChild;
    // Walks back from the end. With keys 9, 5, 5, 2 a new 5 passes the 2 and stops at the second
    // 5, giving 9, 5, 5, 5, 2. A new 12 passes them all, leaves pxAfter null and goes to the
    // front.
    while (pxAfter != nullptr && rxController.m_uOrderKey > pxAfter->m_uOrderKey)
        pxAfter = pxAfter->GetPreviousController();
    if (pxAfter != nullptr)
    {
        // The new blend goes in front of the new controller, and the blend that was already there
        // moves behind it. Putting B with blend y into A-x-C gives A-y-B-x-C, so C keeps its
        // weight x.
        Orvan_AnimationBlend* pxFollowing = pxAfter->m_pxBlendToNext;
        pxAfter->m_pxBlendToNext = pxBlend;
        pxBlend->m_pxPreviousController = pxAfter;
        pxBlend->m_pxNextController = &rxController;
        rxController.m_pxBlendToPrevious = pxBlend;
        if (pxFollowing != nullptr)
        {
            pxFollowing->m_pxPreviousController = &rxController;
            rxController.m_pxBlendToNext = pxFollowing;
        }
        else
        {
            m_pxLastChild = &rxController;
        }
    }
    else
    {
        // First: the blend now mixes the old first child over the new one.
        Orvan_AnimationController* pxOldFirst = m_pxFirstChild;
        // BlendChildren gives the first child full weight, so the new controller now plays at 1.0
        // and the old first child drops from 1.0 to the weight of this blend.
        pxBlend->m_pxPreviousController = &rxController;
        pxBlend->m_pxNextController = pxOldFirst;
        pxOldFirst->m_pxBlendToPrevious = pxBlend;
        rxController.m_pxBlendToNext = pxBlend;
        m_pxFirstChild = &rxController;
    }
    AddToCount(1);
    return 1;
}

// The pointer is only compared until it is found in the chain, so null or another group's child
// gives 0 and changes nothing.
int Orvan_AnimationController_Group::DestroyChildController(Orvan_AnimationController* pxController)
{
    Orvan_AnimationController* pxChild = m_pxFirstChild;
    while (pxChild != nullptr && pxChild != pxController)
        pxChild = pxChild->GetNextController();
    if (pxChild == nullptr)
        return 0;
    AddToCount(-1);
    if (pxChild == m_pxFirstChild)
    {
        Orvan_AnimationController* pxNext = pxChild->GetNextController();
        if (pxNext != nullptr)
        {
            // The blend between them goes with the child; the next stays.
            pxChild->m_pxBlendToNext->m_pxNextController = nullptr;
            pxNext->m_pxBlendToPrevious = nullptr;
        }
        // The next child is now first and has no blend in front, so it plays at full weight from
        // here on.
        m_pxFirstChild = pxNext;
        if (m_pxLastChild == pxChild)
            m_pxLastChild = nullptr;
        delete pxChild;
        return 1;
    }
    // Every child but the first has a blend in front of it, as AddChildController sees to, so this
    // needs no null check.
    Orvan_AnimationBlend* pxMixIn = pxChild->m_pxBlendToPrevious;
    Orvan_AnimationController* pxPrevious = pxMixIn->m_pxPreviousController;
    Orvan_AnimationBlend* pxFollowing = pxChild->m_pxBlendToNext;
    // Closes the gap before anything is deleted. Taking B out of A-x-B-y-C leaves A-y-C, and x
    // goes together with B.
    pxPrevious->m_pxBlendToNext = pxFollowing;
    if (pxFollowing != nullptr)
        pxFollowing->m_pxPreviousController = pxPrevious;
    else
        m_pxLastChild = pxPrevious;
    pxMixIn->m_pxPreviousController = nullptr;
    pxChild->m_pxBlendToNext = nullptr;
    // The blend owns the child: deleting it deletes the child and nothing after.
    delete pxMixIn;
    return 1;
}

int Orvan_AnimationController_Group::DestroyAllChildControllers()
{
    Orvan_AnimationController* pxFirst = m_pxFirstChild;
    // Emptied before the delete, so the group no longer points at children that are being
    // destroyed.
    m_pxFirstChild = m_pxLastChild = nullptr;
    // Clears the count and COUNT_ALL_SUBSET together, since they share this field.
    m_uCountAndFlags = 0;
    delete pxFirst;
    return 1;
}

void Orvan_AnimationController_Group::CloneTweenStore(const Orvan_AnimationController_Group& xOther)
{
    m_xTweenStore.Copy(&xOther.m_xTweenStore);
}

// When it returns 0 the caller's vector is left as it was, so the result must be checked before
// the value is used.
int Orvan_AnimationController_Group::GetVelocity(Orvan_Vector_3& rxVelocity) const
{
    if (!(m_xTweenStore.GetFlags() & Orvan_Hierarchy_Tween::FLAG_VELOCITY_VALID))
        return 0;
    rxVelocity = m_xTweenStore.m_xVelocity;
    return 1;
}

int Orvan_AnimationController_Group::GetMovementOffset(Orvan_Vector_3* pxOffset, Orvan_Quat* pxTurn) const
{
    if (!(m_xTweenStore.GetFlags() & Orvan_Hierarchy_Tween::FLAG_MOVEMENT_OFFSET_VALID))
        return 0;
    if (pxOffset != nullptr)
        *pxOffset = m_xTweenStore.m_xMovementOffsetPosition;
    if (pxTurn != nullptr)
        *pxTurn = m_xTweenStore.m_xMovementOffsetRotation;
    return 1;
}

void Orvan_AnimationController_Group::UpdateTimers(float fFrameTime, bool bForce)
{
    // Runs once per frame number however often it is called. A forced call skips this test and
    // passes the force on to the children, so their time moves on again in the same frame.
    if (!bForce && m_uLastUpdateFrame == Orvan_Timers::s_uFrameNumber)
        return;
    m_uLastUpdateFrame = Orvan_Timers::s_uFrameNumber;
    if (m_pxFirstChild == nullptr)
        return;
    // Both start true and are cleared by the first remaining child that does not fit. Children
    // about to be destroyed have no say.
    bool bAllAdditive = true;
    bool bAllSubset = true;
    Orvan_AnimationController* pxNext = nullptr;
    for (Orvan_AnimationController* pxChild = m_pxFirstChild; pxChild != nullptr; pxChild = pxNext)
    {
        // Fetched first: the child may go below.
        pxNext = pxChild->GetNextController();
        // Checked before the update, so an end reached now is seen next frame.
        const bool bDestroy = (pxChild->m_uFlags & FLAG_DESTROY_WHEN_FINISHED) && pxChild->IsFinished();
        if (!bDestroy)
        {
            pxChild->UpdateTimers(fFrameTime, bForce);
            bAllAdditive = bAllAdditive && pxChild->IsDelta();
            bAllSubset = bAllSubset && pxChild->IsUsingSubsetOfBones();
        }
        // The blend is given the child by reference, so it has to be updated before the child is
        // destroyed. It outlives a child that is not first, because the chain is closed around it.
        if (Orvan_AnimationBlend* pxBlend = pxChild->m_pxBlendToNext)
            pxBlend->Update(fFrameTime, *pxChild);
        if (bDestroy)
            DestroyChildController(pxChild);
    }
    m_xTweenStore.SetFlag(Orvan_Hierarchy_Tween::FLAG_ADDITIVE, bAllAdditive);
    m_uCountAndFlags = bAllSubset ? (m_uCountAndFlags | COUNT_ALL_SUBSET) : (m_uCountAndFlags & ~COUNT_ALL_SUBSET);
}

// Calls the pass on each active child with a weight above zero and adds up what the calls return.
// With blends of 0.25 and 0.0 in a chain of three, the weights are 1.0 and 0.25, and the third
// child is skipped.
template <typename Pass> int Orvan_AnimationController_Group::BlendChildren(Pass xPass)
{
    int iCount = 0;
    float fChildWeight = 1.0f;
    for (Orvan_AnimationController* pxChild = m_pxFirstChild; pxChild != nullptr;
         pxChild = pxChild->GetNextController())
    {
        if (pxChild->IsActive() && fChildWeight > 0.0f)
            iCount += xPass(*pxChild, fChildWeight);
        // Read even when this child was skipped, or the next one would inherit the wrong weight.
        if (pxChild->m_pxBlendToNext != nullptr)
            fChildWeight = pxChild->m_pxBlendToNext->GetWeight();
    }
    return iCount;
}

int Orvan_AnimationController_Group::BlendBoneData(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uFirst,
                                                   unsigned int uLast, float fWeight, Orvan_Hierarchy_Tween* pxTarget)
{
    m_xTweenStore.SetNumberOfBones(rxSkin.m_uNumBones);
    const int iCount = BlendChildren([&](Orvan_AnimationController& rxChild, float fChildWeight) {
        return rxChild.BlendBoneData(rxSkin, uFirst, uLast, fChildWeight, &m_xTweenStore);
    });
    // Without a target this group's store is itself the final pose, so the rest pose fills in and
    // fWeight plays no part. With a target, a group whose children gave nothing leaves it
    // untouched.
    if (pxTarget == nullptr)
        m_xTweenStore.FillBoneDataWithRestPose(uFirst, uLast, rxSkin);
    else if (iCount != 0 && IsDelta())
        m_xTweenStore.AddBoneData(uFirst, uLast, fWeight, *pxTarget);
    else if (iCount != 0)
        m_xTweenStore.BlendBoneData(uFirst, uLast, fWeight, *pxTarget);
    return iCount;
}

int Orvan_AnimationController_Group::BlendBoundingBox(const Orvan_Hierarchy_Skin& rxSkin, float fWeight,
                                                      Orvan_Hierarchy_Tween* pxTarget)
{
    m_xTweenStore.SetNumberOfBones(rxSkin.m_uNumBones);
    // Reset before the children blend, so that last time's velocity does not pass for a new one.
    m_xTweenStore.ResetVelocityFlags();
    const int iCount = BlendChildren([&](Orvan_AnimationController& rxChild, float fChildWeight) {
        return rxChild.BlendBoundingBox(rxSkin, fChildWeight, &m_xTweenStore);
    });
    if (pxTarget == nullptr)
    {
        m_xTweenStore.FillBoundingBoxWithRestPose(rxSkin);
    }
    else if (iCount != 0 && IsDelta())
    {
        m_xTweenStore.AddBoundingBox(fWeight, *pxTarget);
        m_xTweenStore.AddVelocity(fWeight, *pxTarget);
        m_xTweenStore.AddAngularVelocity(fWeight, *pxTarget);
        m_xTweenStore.AddMovementOffset(fWeight, *pxTarget);
    }
    else if (iCount != 0)
    {
        m_xTweenStore.BlendBoundingBox(fWeight, *pxTarget);
        m_xTweenStore.BlendVelocity(fWeight, *pxTarget);
        m_xTweenStore.BlendAngularVelocity(fWeight, *pxTarget);
        m_xTweenStore.BlendMovementOffset(fWeight, *pxTarget);
    }
    return iCount;
}

int Orvan_AnimationController_Group::HandleMessage(unsigned int uMessage, void* pData)
{
    // Reported as handled although the children never see it, so they play on.
    if ((m_uFlags & FLAG_GROUP_IGNORE_END) && (uMessage == MESSAGE_END_IF_ENDABLE || uMessage == MESSAGE_END_CHAIN))
        return 1;
    int iResult = 0;
    Orvan_AnimationController* pxNext = nullptr;
    // Every child gets the message, even after one has handled it; one non-zero answer is enough
    // for a result of 1.
    for (Orvan_AnimationController* pxChild = m_pxFirstChild; pxChild != nullptr; pxChild = pxNext)
    {
        pxNext = pxChild->GetNextController();
        if (pxChild->HandleMessage(uMessage, pData) != 0)
            iResult = 1;
    }
    return iResult;
}

void Orvan_AnimationController_Group::Deactivate()
{
    // The store's memory is given back unless the flag asks to keep it.
    if (!(m_uFlags & FLAG_GROUP_KEEP_STORE))
        m_xTweenStore.DeleteTweenStore();
    m_uFlags &= ~FLAG_ACTIVE;
}

Orvan_AnimationController* Orvan_AnimationController_Group::Duplicate(Orvan_Animation* pxTarget) const
{
    if (pxTarget == nullptr)
        return nullptr;
    Orvan_AnimationBlend* pxBlend = DuplicateBlendToPrevious();
    // Without the blend the new group would replace every child of its parent.
    if (m_pxBlendToPrevious != nullptr && pxBlend == nullptr)
        return nullptr;
    Orvan_AnimationController_Group* pxCopy =
        pxTarget->CreateControllerGroup(m_uID, m_uFlags, m_uOrderKey, pxBlend, FindGroupInModel(pxTarget));
    if (pxCopy == nullptr)
    {
        // The blend passes to the new group only when that group is made, so here it must be
        // freed.
        delete pxBlend;
        return nullptr;
    }
    // Carries the frame stamp over, so a copy of a group already updated this frame is not
    // advanced again by an unforced update.
    pxCopy->m_uLastUpdateFrame = m_uLastUpdateFrame;
    // Copied from first to last, so that each child's predecessor is in place before its own blend
    // arrives.
    for (const Orvan_AnimationController* pxChild = m_pxFirstChild; pxChild != nullptr;
         pxChild = pxChild->GetNextController())
        pxChild->Duplicate(pxTarget);
    return pxCopy;
}
