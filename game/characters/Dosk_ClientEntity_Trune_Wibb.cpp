// Trune carrying Wibb: the model on her arm and its animations, the
// hand-over that lets Wibb be played on her own, and the take-back.
#include "game/characters/Dosk_ClientEntity_Trune.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/characters/Dosk_Trune_Message.h"
#include "game/core/Dosk_OnModelAnimation_System.h"

namespace
{
constexpr u32 WIBB_LOOP_FLAG = Dosk_OnModelAnimation_System::WIBB_LOOP_FLAG;

// Gives null for a missing model and for hash 0, which m_uWibbAnimHash holds when nothing plays,
// so callers can pass both on unchecked.
Orvan_AnimationController_Animation* FindController(const Orvan_Animation* pxModel, u32 uHash)
{
    return pxModel != nullptr && uHash != 0 ? pxModel->GetControllerAnimationFromHash(uHash) : nullptr;
}

void EndController(const Orvan_Animation* pxModel, u32 uHash)
{
    if (Orvan_AnimationController_Animation* pxController = FindController(pxModel, uHash))
        pxController->ChangeState(Orvan_AnimationController_Animation::STATE_ENDED);
}
} // namespace

// Changes no state: the caller passes in what Wibb plays now and ends or starts the controllers
// itself. On a rising jump the first call gives WIBB_FALL_START, later ones the WIBB_AIR loop
// because bWasAir is then true, and reaching the floor out of WIBB_AIR gives WIBB_LANDING.
u32 Dosk_ClientEntity_Trune::ChooseWibbAnimation(float fSpeedFactor, bool bInAir, bool bFalling, bool bWasAir,
                                                 u32 uCurrent, bool& rbLoop)
{
    rbLoop = true;
    // Written as !(x > 0) so that a NaN speed counts as standing. A factor of 0.5 gives WIBB_WALK;
    // 0, 0.95 and NaN give WIBB_CARRIED.
    u32 uWanted = fSpeedFactor > WALK_SPEED_FACTOR || !(fSpeedFactor > 0.0f) ? WIBB_CARRIED : WIBB_WALK;
    if (bInAir)
    {
        if (bFalling || bWasAir)
            uWanted = WIBB_AIR;
        else
        {
            uWanted = WIBB_FALL_START;
            rbLoop = false;
        }
    }
    else if (uCurrent == WIBB_AIR)
    {
        // Only the air loop leads to a landing; touching the floor while WIBB_FALL_START is still
        // current leads back to the base loop.
        uWanted = WIBB_LANDING;
        rbLoop = false;
    }
    return uWanted;
}

bool Dosk_ClientEntity_Trune::IsWibbFidgetDue(float fIdleTimer, float fRandom)
{
    // The first test also keeps a zero timer out of the division. At 12.5 s the draw must exceed
    // 10 / 12.5 = 0.8, at 20 s only 0.5, so a fidget grows likelier the longer she waits.
    return fIdleTimer > WIBB_FIDGET_TIME && fRandom > WIBB_FIDGET_TIME / fIdleTimer;
}

void Dosk_ClientEntity_Trune::StartWibbAnimation(u32 uHash, bool bLoop)
{
    // The hash is recorded only when a controller came back; after a failed start it still names
    // the previous animation.
    if (Dosk_OnModelAnimation_System::StartWibbAnimation(m_pxWibbModel, uHash, bLoop) != nullptr)
        m_uWibbAnimHash = uHash;
}

void Dosk_ClientEntity_Trune::MakeWibbModel()
{
    // Overwrites the pointer, so it may only be called without a model; both callers check that
    // first. After a null result UpdateCarriedWibb tries again while the state is carried.
    m_pxWibbModel = Dosk_OnModelAnimation_System::TruneAttachWibb(GetAnimation());
    if (m_pxWibbModel != nullptr)
        SetThoughtBubbleAllowed(true);
}

void Dosk_ClientEntity_Trune::DeleteWibbModel()
{
    if (m_pxWibbModel == nullptr)
        return;
    // Linked, the model goes with its attachment.
    Orvan_Animation* pxModel = GetAnimation();
    if (pxModel == nullptr || !pxModel->UnlinkAnimation(m_pxWibbModel))
        delete m_pxWibbModel;
    m_pxWibbModel = nullptr;
    SetThoughtBubbleAllowed(false);
}

void Dosk_ClientEntity_Trune::HandOverWibb()
{
    // With Wibb already out there is no one to hand over.
    if (m_uWibbState == DOSK_WIBB_OUT)
        return;
    // UpdateCarriedWibb completes this: once the WIBB_HAND_OVER controller has finished it sets
    // DOSK_WIBB_OUT and removes the model.
    m_uWibbState = DOSK_WIBB_HANDING_OVER;
    if (m_pxHornModel != nullptr)
        DetachHorn(true);
    PlayTruneAnim(ANIM_HAND_WIBB_OVER);
    if (m_pxWibbModel != nullptr)
    {
        EndController(m_pxWibbModel, m_uWibbAnimHash);
        StartWibbAnimation(WIBB_HAND_OVER, false);
    }
}

void Dosk_ClientEntity_Trune::FetchWibb()
{
    // Carried already: nothing to take back.
    if (m_uWibbState == DOSK_WIBB_CARRIED && m_pxWibbModel != nullptr)
        return;
    m_uWibbState = DOSK_WIBB_TAKING_BACK;
    if (m_pxWibbModel != nullptr)
        return;
    MakeWibbModel();
    PlayTruneAnim(ANIM_TAKE_WIBB_BACK);
    EndController(m_pxWibbModel, m_uWibbAnimHash);
    StartWibbAnimation(WIBB_TAKE_BACK, false);
}

void Dosk_ClientEntity_Trune::UpdateCarriedWibb()
{
    if (m_pxWibbModel == nullptr)
    {
        // Without a model (none could be made) the hand-over and take-back
        // have nothing to wait for.
        if (m_uWibbState == DOSK_WIBB_HANDING_OVER)
            m_uWibbState = DOSK_WIBB_OUT;
        else if (m_uWibbState == DOSK_WIBB_TAKING_BACK)
            m_uWibbState = DOSK_WIBB_CARRIED;
        // Kept apart from the chain above so that a take-back just turned into carried gets its
        // model in the same call.
        if (m_uWibbState == DOSK_WIBB_CARRIED)
            MakeWibbModel();
        return;
    }
    // Read before the block below can clear the hash. Otherwise a finished WIBB_FALL_START would
    // be forgotten and started again while she still rises.
    const bool bWasAir = m_uWibbAnimHash == WIBB_AIR || m_uWibbAnimHash == WIBB_FALL_START;
    const Orvan_AnimationController_Animation* pxCurrent = FindController(m_pxWibbModel, m_uWibbAnimHash);
    // A controller that no longer exists counts as finished, and the cleared hash then lets the
    // next animation start without waiting.
    if (pxCurrent == nullptr || pxCurrent->IsFinished())
    {
        if (m_uWibbAnimHash == WIBB_HAND_OVER)
        {
            m_uWibbState = DOSK_WIBB_OUT;
            DeleteWibbModel();
        }
        else if (m_uWibbAnimHash == WIBB_TAKE_BACK)
            m_uWibbState = DOSK_WIBB_CARRIED;
        m_uWibbAnimHash = 0;
    }
    // During a hand-over or take-back the motion must not pick an animation, or it could replace
    // the one-shot whose end moves the state on.
    if (m_pxWibbModel == nullptr || m_uWibbState != DOSK_WIBB_CARRIED)
        return;
    bool bInAir = false, bFalling = false;
    if (const Orvan_Physics_Object* pxBody = m_pxPhysicsObject)
        if (pxBody->GetType() == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR && !pxBody->IsInContactWithFloor() &&
            pxBody->FeelsGravity())
        {
            bInAir = true;
            Orvan_Vector_3 v;
            pxBody->GetActorJumpVelocity(v);
            // Positive y is down. Zero counts as falling too, so stepping off an edge without a
            // jump goes straight to WIBB_AIR.
            bFalling = v.y >= 0.0f;
        }
    bool bLoop = true;
    u32 uWanted = ChooseWibbAnimation(m_fMovementSpeed, bInAir, bFalling, bWasAir, m_uWibbAnimHash, bLoop);
    if (uWanted == WIBB_CARRIED)
    {
        m_fWibbIdleTimer += Orvan_Timers::GetGameTimeSlice();
        if (m_fWibbIdleTimer > WIBB_FIDGET_TIME &&
            IsWibbFidgetDue(m_fWibbIdleTimer, Orvan_Random::s_xSharedGenerator.GetFloat01()))
        {
            // The draw picks one of two animations with neighbouring hashes, 0x6075835B or
            // 0x6075835A.
            uWanted = WIBB_FIDGET - static_cast<u32>(Orvan_Random::GetInt(0, 1));
            bLoop = false;
            m_fWibbIdleTimer = 0.0f;
        }
    }
    else
        m_fWibbIdleTimer = 0.0f;
    if (uWanted == m_uWibbAnimHash)
        return;
    // A wanted one-shot passes the next test at once, as when a landing cuts off the air loop; a
    // wanted loop passes only if the current controller is itself a loop.
    Orvan_AnimationController_Animation* pxController = FindController(m_pxWibbModel, m_uWibbAnimHash);
    // A one-shot plays to its end before a loop takes over.
    if (m_uWibbAnimHash != 0 && bLoop && (pxController == nullptr || !(pxController->GetFlags() & WIBB_LOOP_FLAG)))
        return;
    if (pxController != nullptr)
        pxController->ChangeState(Orvan_AnimationController_Animation::STATE_ENDED);
    // Controllers are looked up by hash, so one left from an earlier run of the same animation has
    // to go before the new one is made.
    m_pxWibbModel->DestroyController(uWanted);
    StartWibbAnimation(uWanted, bLoop);
}
