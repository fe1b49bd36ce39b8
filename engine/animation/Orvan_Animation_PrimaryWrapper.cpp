/*
 * Starts animations as leaf controllers on a model and looks them up again by id. A start converts
 * its flags, has Create file the leaf, sets the delay or the window, and then asks for the playing
 * state. Primary starts record the id in m_uPrimaryID, while one-shots only return it to the
 * caller. Queries and settings go through Find on each call and hold no leaf pointer, so a leaf
 * that isn't found gives a zero answer or no action.
 */
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Animation_PrimaryWrapper::s_uUniqueAnimationHash = 1;

using Controller = Orvan_AnimationController;

u32 Orvan_Animation_PrimaryWrapper::ConvertAnimFlagsToControllerFlags(int iFlags)
{
    // The tween flags have no row because ConvertAnimFlagsToBlend reads them. One row can add
    // several bits: 0x41 (loop and full root) yields FLAG_ACTIVE, FLAG_LOOP and both
    // FLAG_ROOT_POSITION_FULL and FLAG_ROOT_ORIENTATION_FULL.
    static const struct
    {
        int iAnim;
        u32 uController;
    } s_axTable[] = {
        {ANIM_LOOP, Controller::FLAG_LOOP},
        {ANIM_BACKWARDS, Controller::FLAG_BACKWARDS},
        {ANIM_MIRROR, Controller::FLAG_MIRROR},
        {ANIM_DESTROY_WHEN_FINISHED, Controller::FLAG_DESTROY_WHEN_FINISHED},
        {ANIM_ROOT_MOTION, Controller::FLAG_ROOT_VELOCITY | Controller::FLAG_ROOT_ANGULAR_VELOCITY |
                               Controller::FLAG_ROOT_MOVEMENT_OFFSET},
        {ANIM_ROOT_FULL, Controller::FLAG_ROOT_POSITION_FULL | Controller::FLAG_ROOT_ORIENTATION_FULL},
        {ANIM_ROOT_POSITION_FULL, Controller::FLAG_ROOT_POSITION_FULL},
        {ANIM_ROOT_ORIENTATION_FULL, Controller::FLAG_ROOT_ORIENTATION_FULL},
    };
    u32 uFlags = Controller::FLAG_ACTIVE;
    for (const auto& rxEntry : s_axTable)
    {
        if (iFlags & rxEntry.iAnim)
            uFlags |= rxEntry.uController;
    }
    return uFlags;
}

Orvan_AnimationBlend* Orvan_Animation_PrimaryWrapper::ConvertAnimFlagsToBlend(int iFlags, float t)
{
    // The order of the tests decides when several bits are set: 0x12 gives the plain tween, not
    // the following one. Any of these allocations may yield null, which Create turns into a
    // refusal.
    if (iFlags & ANIM_TWEEN)
        return new (std::nothrow) Orvan_AnimationBlend_Tween(t, false);
    if (iFlags & ANIM_TWEEN_FOLLOW)
        return new (std::nothrow) Orvan_AnimationBlend_Tween(t, true);
    if (iFlags & ANIM_TWEEN_OUT)
        return new (std::nothrow) Orvan_AnimationBlend_TweenOut(t);
    if (iFlags & ANIM_ANIMATED_TWEEN)
        return new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(t, false);
    if (iFlags & ANIM_ANIMATED_TWEEN_FOLLOW)
        return new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(t, true);
    return new (std::nothrow) Orvan_AnimationBlend_Tween(0.0f, false);
}

Orvan_AnimationController_Animation* Orvan_Animation_PrimaryWrapper::Create(unsigned int uAnimHash,
                                                                            u32 uControllerFlags, u32 uOrderKey,
                                                                            Orvan_AnimationBlend* pxBlend)
{
    // Without its blend the leaf would replace every controller of the root
    // group: a start without memory for it is refused.
    if (m_pxModel == nullptr || pxBlend == nullptr)
    {
        // Create owns the blend from the call on, so callers never delete it, even after a
        // refusal.
        delete pxBlend;
        return nullptr;
    }
    // The counter is shared by all wrappers and moves on even if the model then refuses the leaf.
    // After 0xFFFFFFFF it wraps to 0 and is put back to 1.
    const u32 uID = s_uUniqueAnimationHash++;
    if (s_uUniqueAnimationHash == 0)
        s_uUniqueAnimationHash = 1; // 0 names the primary controller
    Orvan_AnimationController_Animation* pxLeaf =
        m_pxModel->CreateControllerAnimation(uID, uControllerFlags, uOrderKey, uAnimHash, pxBlend, nullptr);
    if (pxLeaf == nullptr)
        delete pxBlend;
    return pxLeaf;
}

u32 Orvan_Animation_PrimaryWrapper::StartAnim2(unsigned int uAnimHash, int iFlags, float fTweenTime, float fDelay)
{
    const u32 uFlags = ConvertAnimFlagsToControllerFlags(iFlags) | Controller::FLAG_ENDABLE;
    Orvan_AnimationController_Animation* pxLeaf =
        Create(uAnimHash, uFlags, PRIMARY_ORDER_KEY, ConvertAnimFlagsToBlend(iFlags, fTweenTime));
    if (pxLeaf == nullptr)
        return m_uPrimaryID;
    pxLeaf->SetTimeDelay(fDelay);
    // The primary id changes only once the leaf has accepted the playing state; until then the
    // queries keep answering for the earlier primary.
    if (pxLeaf->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING))
        m_uPrimaryID = pxLeaf->GetID();
    return m_uPrimaryID;
}

// A window played from a later to an earlier position runs backwards.
static void OrderWindow(float& rfFrom, float& rfTo, u32& ruFlags)
{
    // Positions are flipped to count from the other end, which restores a rising window: 0.8 to
    // 0.3 becomes 0.2 to 0.7 with FLAG_BACKWARDS set. A window that already rises, or has equal
    // ends, is left alone.
    if (rfFrom > rfTo)
    {
        ruFlags |= Controller::FLAG_BACKWARDS;
        rfFrom = 1.0f - rfFrom;
        rfTo = 1.0f - rfTo;
    }
}

static void SetWindow(Orvan_AnimationController_Animation& rxLeaf, float fFrom, float fTo, int iFlags)
{
    rxLeaf.SetParametricTimer(fFrom, true);
    // Tests the caller's flags and not the controller's, because PlayAnimToPos sets FLAG_LOOP on
    // every leaf it makes. Without ANIM_LOOP the leaf gets fTo as its target; with it, fTo is not
    // used.
    if (!(iFlags & Orvan_Animation_PrimaryWrapper::ANIM_LOOP))
        rxLeaf.SetParametricTargetTime(fTo);
}

u32 Orvan_Animation_PrimaryWrapper::PlayAnimToPos(unsigned int uAnimHash, float fFrom, float fTo, int iFlags,
                                                  float fTweenTime)
{
    u32 uFlags = ConvertAnimFlagsToControllerFlags(iFlags) | Controller::FLAG_LOOP | Controller::FLAG_ENDABLE;
    // Has to come before Create, which takes the flags by value, and SetWindow later needs the
    // flipped positions.
    OrderWindow(fFrom, fTo, uFlags);
    Orvan_AnimationController_Animation* pxLeaf =
        Create(uAnimHash, uFlags, PRIMARY_ORDER_KEY, ConvertAnimFlagsToBlend(iFlags, fTweenTime));
    if (pxLeaf == nullptr)
        return m_uPrimaryID;
    SetWindow(*pxLeaf, fFrom, fTo, iFlags);
    if (pxLeaf->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING))
        m_uPrimaryID = pxLeaf->GetID();
    return m_uPrimaryID;
}

int Orvan_Animation_PrimaryWrapper::AddOneShotAnim2(unsigned int uAnimHash, float fWeight, int iFlags, float fDelay)
{
    // One-shots blend by a fixed weight, so tween bits in iFlags have no effect here. They also go
    // without FLAG_ENDABLE and leave m_uPrimaryID alone.
    Orvan_AnimationController_Animation* pxLeaf = Create(uAnimHash, ConvertAnimFlagsToControllerFlags(iFlags),
                                                         ONE_SHOT_ORDER_KEY,
                                                         new (std::nothrow) Orvan_AnimationBlend(fWeight));
    if (pxLeaf == nullptr)
        return -1;
    pxLeaf->SetTimeDelay(fDelay);
    pxLeaf->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    return static_cast<int>(pxLeaf->GetID());
}

int Orvan_Animation_PrimaryWrapper::PlayOneShotAnimToPos(unsigned int uAnimHash, float fWeight, float fFrom,
                                                         float fTo, int iFlags)
{
    u32 uFlags = ConvertAnimFlagsToControllerFlags(iFlags);
    OrderWindow(fFrom, fTo, uFlags);
    Orvan_AnimationController_Animation* pxLeaf =
        Create(uAnimHash, uFlags, ONE_SHOT_ORDER_KEY, new (std::nothrow) Orvan_AnimationBlend(fWeight));
    if (pxLeaf == nullptr)
        return -1;
    SetWindow(*pxLeaf, fFrom, fTo, iFlags);
    pxLeaf->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    return static_cast<int>(pxLeaf->GetID());
}

void Orvan_Animation_PrimaryWrapper::RemoveOneShotAnim(int iID)
{
    // The id goes straight to the model, so 0 does not stand for the primary here as it does in
    // Find.
    if (m_pxModel != nullptr)
        m_pxModel->DestroyController(static_cast<u32>(iID));
}

Orvan_AnimationController_Animation* Orvan_Animation_PrimaryWrapper::Find(int iID) const
{
    // Before the first successful primary start m_uPrimaryID is itself 0, so asking for the
    // primary finds nothing.
    const u32 uID = iID == 0 ? m_uPrimaryID : static_cast<u32>(iID);
    if (m_pxModel == nullptr || uID == 0)
        return nullptr;
    return m_pxModel->GetControllerAnimationFromHash(uID);
}

bool Orvan_Animation_PrimaryWrapper::GetLooped(int iID) const
{
    const Orvan_AnimationController_Animation* pxLeaf = Find(iID);
    return pxLeaf != nullptr && (pxLeaf->GetFlags() & Controller::FLAG_LOOP) != 0;
}

float Orvan_Animation_PrimaryWrapper::GetTimer(int iID) const
{
    const Orvan_AnimationController_Animation* pxLeaf = Find(iID);
    // 0.0 can mean a leaf at its start or no leaf at all.
    return pxLeaf ? pxLeaf->GetTimer() : 0.0f;
}

float Orvan_Animation_PrimaryWrapper::GetEndTime(int iID) const
{
    const Orvan_AnimationController_Animation* pxLeaf = Find(iID);
    return pxLeaf ? pxLeaf->GetParametricEndTime() : 0.0f;
}

void Orvan_Animation_PrimaryWrapper::SetEndTime(float fEnd, int iID)
{
    if (Orvan_AnimationController_Animation* pxLeaf = Find(iID))
        pxLeaf->SetParametricEndTime(fEnd);
}

void Orvan_Animation_PrimaryWrapper::SetTimeDelay(float fDelay, int iID)
{
    if (Orvan_AnimationController_Animation* pxLeaf = Find(iID))
        pxLeaf->SetTimeDelay(fDelay);
}

void Orvan_Animation_PrimaryWrapper::SetAnimDurationBySpeed(float fSpeed, int iID)
{
    // A leaf from Find implies that m_pxModel is set, so the model needs no check of its own.
    if (Orvan_AnimationController_Animation* pxLeaf = Find(iID))
        pxLeaf->SetDurationFromSpeed(m_pxModel->GetSkin(), fSpeed);
}

u32 Orvan_Animation_PrimaryWrapper::GetPrimaryAnimHashID() const
{
    const Orvan_AnimationController_Animation* pxLeaf = Find(0);
    return pxLeaf ? pxLeaf->GetAnimationHash() : 0;
}

u32 Orvan_Animation_PrimaryWrapper::GetFlagsForAllAnimsLastFrame() const
{
    return m_pxModel ? m_pxModel->GetFlagsForAllAnimsLastFrame() : 0;
}
