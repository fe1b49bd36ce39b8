/*
 * Drives the client side of a bunny: its creation from an update message, its run and idle
 * animations, its one attack and its death. Create applies the message, then builds the bunny's
 * own model and a movement system holding the attack. Messages set and clear bits in
 * m_uBunnyFlags, and Render reads those bits to choose between base class drawing and the own
 * model, turning dying into dead once the death animation ends. The attack reaches its bunny
 * through the static list and uses up the punch request kept in the same flags.
 */
#include "game/npc/Dosk_ClientActor_Bunny.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "game/actors/Dosk_Movement_System.h"

#include <new>

// Defined ahead of s_xList because objects at file scope are constructed in order of definition,
// so this one exists before the list does.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientActor_Bunny> Dosk_ClientActor_Bunny::s_xList(4);

Dosk_ClientActor_Bunny::Dosk_ClientActor_Bunny()
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Dosk_ClientActor_Bunny::~Dosk_ClientActor_Bunny()
{
    s_xList.Remove(this);
    // The controller belongs to the own model, so the pointer is dropped before the model goes.
    m_pxCurrentController = nullptr;
    delete m_pxOwnModel;
}

Dosk_ClientActor_Bunny* Dosk_ClientActor_Bunny::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientActor_Bunny* pxBunny = new (std::nothrow) Dosk_ClientActor_Bunny();
    if (pxBunny == nullptr)
        return nullptr;
    // Must come before the lines below: Look() picks the skin from the character type, and the
    // attack's constructor picks its animation from it.
    pxBunny->InitialiseFromUpdateMsg(pxMessage);
    pxBunny->m_pxOwnModel = new (std::nothrow) Orvan_Animation(SKIN[pxBunny->Look()]);
    pxBunny->m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(pxBunny);
    if (pxBunny->m_pxMovementSystem != nullptr)
        pxBunny->m_pxMovementSystem->AddInitialMove(new Dosk_NPC_Move_BunnyAttack(pxBunny->m_pxMovementSystem));
    // The bunny is returned even when its model or movement system could not be allocated, so
    // methods using either pointer test it for null.
    return pxBunny;
}

bool Dosk_ClientActor_Bunny::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    if (pxMessage->uType == MSG_DEACTIVATE)
    {
        if (m_pxMovementSystem != nullptr)
            m_pxMovementSystem->AbortCurrentMove(true);
        // With both bits clear, Render goes back to the base class. The message then still reaches
        // the base handler, whereas MSG_DIED ends here.
        m_uBunnyFlags &= ~(BUNNY_DYING | BUNNY_DEAD);
    }
    else if (pxMessage->uType == MSG_DIED)
    {
        m_uBunnyFlags |= BUNNY_DYING;
        // Played without the loop flag, since Render waits for this controller to finish before it
        // marks the bunny dead.
        PlayBunnyAnim(ANIM_DEATH, 0, 0.2f, 16, 0.0f, true, -1.0f, -1.0f);
        if (Orvan_Animation* pxModel = GetAnimation(); pxModel != nullptr && m_uCurrentAnimControllerHash != 0)
            pxModel->DestroyController(m_uCurrentAnimControllerHash);
        Orvan_PFX_Entity_Effect::Create(GetCurrentPosition() - Orvan_Vector_3(0.0f, 0.5f, 0.0f),
                                        Orvan_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f),
                                        DEATH_EFFECT, nullptr, 15);
        return true;
    }
    return Dosk_ClientEntity_Actor::HandleMessage(pxMessage);
}

void Dosk_ClientActor_Bunny::PlayBunnyAnim(unsigned int uAnim, unsigned int uFlags, float fTweenIn, unsigned int uLayer,
                                           float fTweenOut, bool bAnimated, float fStartTime, float fEndTime)
{
    if (m_pxOwnModel == nullptr || uAnim == NO_ANIM)
        return;
    if (Orvan_Animation_System::s_xHandler.GetAnimationByHash(uAnim) == nullptr)
        return;
    Orvan_AnimationBlend* pxBlend = nullptr;
    // Two zero tweens give a constant full weight. The death call's 0.2 in and 0 out takes the
    // other branch, which also needs the blended flag.
    if (fTweenIn == 0.0f && fTweenOut == 0.0f)
        pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
    else
    {
        if (bAnimated)
            pxBlend = new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(fTweenIn, fTweenOut, false);
        else
            pxBlend = new (std::nothrow) Orvan_AnimationBlend_Tween(fTweenIn, fTweenOut, false);
        uFlags |= PLAY_FLAG_BLENDED;
    }
    // A second death finds its old controller under the same id: it goes first.
    if (m_pxCurrentController != nullptr && m_pxCurrentController->GetID() == uAnim)
        m_pxCurrentController = nullptr;
    // The animation hash doubles as the controller id, so this removes an earlier run of the same
    // animation and leaves other controllers alone.
    m_pxOwnModel->DestroyController(uAnim);
    Orvan_AnimationController_Animation* pxController =
        m_pxOwnModel->CreateControllerAnimation(uAnim, uFlags | PLAY_FLAGS_CREATE, uLayer, uAnim, pxBlend, nullptr);
    if (pxController == nullptr)
    {
        // The blend is still owned here when no controller was made.
        delete pxBlend;
        return;
    }
    // A negative time leaves the controller's own start or end in place.
    if (fStartTime >= 0.0f)
        pxController->SetParametricStartTime(fStartTime);
    if (fEndTime >= 0.0f)
        pxController->SetParametricEndTime(fEndTime);
    pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    m_pxCurrentController = pxController;
}

void Dosk_ClientActor_Bunny::Render()
{
    if (!(m_uBunnyFlags & (BUNNY_DYING | BUNNY_DEAD)))
    {
        Dosk_ClientEntity_Actor::Render();
        return;
    }
    if (m_pxOwnModel != nullptr)
        m_pxOwnModel->Update(GetCurrentPosition(), GetCurrentOrientation(), -1.0f, 0);
    m_fTimer += Orvan_Timers::s_fGameTime;
    if ((m_uBunnyFlags & BUNNY_DEAD) || m_pxCurrentController == nullptr || !m_pxCurrentController->IsFinished())
        return;
    if (m_uBunnyFlags & BUNNY_DYING)
    {
        // Only the dying bit is swapped for the dead one: 0xC0000000, dying with a punch pending,
        // becomes 0xA0000000.
        m_uBunnyFlags = (m_uBunnyFlags & ~BUNNY_DYING) | BUNNY_DEAD;
        PlayBunnyAnim(ANIM_DEAD_LOOP, PLAY_FLAG_LOOP, 0.2f, 16, 0.0f, true, -1.0f, -1.0f);
        // From here the timer counts time spent dead, without the length of the death animation.
        m_fTimer = 0.0f;
    }
}

void Dosk_ClientActor_Bunny::UpdateCodeAnimFlagEvents()
{
    // A running move keeps control of the animation, so run and idle wait until it is over.
    if ((m_uActorFlags & FLAG_DOWNED) || m_pxMovementSystem == nullptr || m_pxMovementSystem->GetCurrentMove() != nullptr)
        return;
    const auto Play = [this](u32 uHash) {
        PlayAnim(uHash, 0x410000, 0.2f, true, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    };
    // Running wins over idle: flags 0x5 play the run. With none of the four bits set, nothing new
    // is started.
    if (m_uCodeAnimFlags & (0x4 | 0x8))
        Play(ANIM_RUN[Look()]);
    else if (m_uCodeAnimFlags & (0x1 | 0x2))
        Play(ANIM_IDLE_LOOK[Look()]);
}

// ---------------------------------------------------------------------------
// The attack

namespace
{
// Finds the owner by GUID in the bunny list instead of casting it, giving null when the move has
// no owner or the list has no live match.
Dosk_ClientActor_Bunny* OwnerBunny(const Dosk_Move& rxMove)
{
    const Dosk_ClientEntity_Actor* pxOwner = rxMove.GetOwner();
    return pxOwner != nullptr ? Dosk_ClientActor_Bunny::s_xList.FindLive(pxOwner->GetGUID()) : nullptr;
}
} // namespace

Dosk_NPC_Move_BunnyAttack::Dosk_NPC_Move_BunnyAttack(Dosk_Movement_System* pxSystem) : Dosk_Move_Melee(pxSystem, HASH)
{
    SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES | FLAG_ANIM_IS_HASH_ID);
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // Character type 5 takes the second animation; any other type, or no owner, takes the first.
    m_uAnim = ANIM[pxOwner != nullptr && pxOwner->GetCharacterType() == Dosk_ClientActor_Bunny::SECOND_LOOK ? 1 : 0];
}

bool Dosk_NPC_Move_BunnyAttack::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    Dosk_ClientActor_Bunny* pxBunny = OwnerBunny(*this);
    if (pxBunny == nullptr || !pxBunny->IsPunchRequested() || !Dosk_Move_Melee::ShouldStart(pxMsg))
        return false;
    // Cleared only after the melee check has agreed, so a refused start leaves the request pending
    // for a later try.
    pxBunny->RequestPunch(false);
    return true;
}

bool Dosk_NPC_Move_BunnyAttack::HasFinished() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Animation* pxModel = pxOwner != nullptr ? pxOwner->GetAnimation() : nullptr;
    // A missing model, controller hash or controller counts as finished; otherwise the move would
    // wait for an animation that cannot end.
    if (pxModel == nullptr || m_uAnimControllerHash == 0)
        return true;
    const Orvan_AnimationController_Animation* pxController = pxModel->GetControllerAnimationFromHash(m_uAnimControllerHash);
    return pxController == nullptr || pxController->IsFinished();
}
