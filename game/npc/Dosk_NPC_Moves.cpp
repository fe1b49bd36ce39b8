/*
 * Client-side moves for NPCs: jumping and landing, punching and being stunned, animations asked
 * for through code flags, the dash attack and the hit reactions of a flying body. The usual path
 * is that ShouldStart tests the owner and often picks the animation, Start reads the start
 * message, Update steers, and Finish or Abort undoes what the move set up, with the base class
 * called at each stage. A jump also reaches across to the server actor of the same GUID, whose
 * physics body it changes while it reserves the landing spot. The flying hits share one pair of
 * helpers that switch the dazed state on and off, so a heavy hit can leave it on for the recovery
 * to end.
 */
#include "game/npc/Dosk_NPC_Moves.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/npc/Dosk_ClientActor_NPC.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u16 MSG_IMPULSE = 0x8050;
// Goes into the fourth word of the impulse message, after the three floats of the impulse itself.
constexpr u32 IMPULSE_ZERO_MOMENTUM = 0x80000000u;
// Ranged skins whose mob attack blends out at once.
constexpr u32 SKINS_NO_BLEND_OUT[] = {0x002E3AA2, 0x5A0C6269};

// The cast gives null both when the move has no owner and when the owner is not an NPC, so callers
// need just one test for the two cases.
Dosk_ClientActor_NPC* OwnerNPC(const Dosk_Move& rxMove)
{
    return dynamic_cast<Dosk_ClientActor_NPC*>(rxMove.GetOwner());
}

// Finds the server actor with the same GUID as the client one. The result is null when there is no
// such actor or it has no physics object, and callers must cope with both.
Orvan_Physics_Object* ServerBody(u32 uGUID)
{
    Dosk_ServerEntity_Actor* pxServer = Dosk_ServerEntity_Actor::FindEntity(uGUID);
    return pxServer != nullptr ? pxServer->GetPhysicsObject() : nullptr;
}

// The start of a flying hit: dazed, the animation when a message names the
// move (a successor keeps the one it had), then the base start.
bool StartDazed(Dosk_Move& rxMove, const Dosk_Msg_Move_Start* pxMsg, u32 uAnim, u32& ruAnim)
{
    Dosk_ClientEntity_Actor* pxOwner = rxMove.GetOwner();
    if (pxOwner == nullptr)
        return false;
    pxOwner->SendDazedMessage(true, true);
    // ruAnim is the move's own m_uAnim, written ahead of the base start. Without a message uAnim
    // is ignored and the earlier value stays.
    if (pxMsg != nullptr)
        ruAnim = uAnim;
    if (!rxMove.Dosk_Move::Start(pxMsg))
        return false;
    pxOwner->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_HIT_REACTION, true);
    return true;
}

// Undoes StartDazed: the dazed message goes out with false and the hit-reaction flag is cleared. A
// move that daszes its owner has to reach this itself or through its successor.
void EndDazed(const Dosk_Move& rxMove)
{
    if (Dosk_ClientEntity_Actor* pxOwner = rxMove.GetOwner())
    {
        pxOwner->SendDazedMessage(false, true);
        pxOwner->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_HIT_REACTION, false);
    }
}

// Dropping y leaves a heading on the ground plane, so a target above or below does not tilt the
// actor.
Orvan_Matrix_3x3 Facing(const Orvan_Vector_3& xDirection)
{
    Orvan_Matrix_3x3 m;
    Orvan_Maths::OrientationFromDirection(m, Orvan_Vector_3(xDirection.x, 0.0f, xDirection.z));
    return m;
}
} // namespace

// ---------------------------------------------------------------------------
// Jump

Dosk_NPC_Move_Jump::Dosk_NPC_Move_Jump(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM_TAKE_OFF;
    ClearFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
}

Dosk_NPC_Move_Jump::~Dosk_NPC_Move_Jump() { Orvan_Physics_Object::Destroy(m_pxReserveObject); }

// Works out the jump from a height h above the start, then adds the time to rise and the time to
// fall from there to the target. A level jump has h = 2.8, which gives a speed of sqrt(201.6),
// about 14.2, and a time of about 0.473 + 0.432 = 0.905. A high target 4 up has d.y = -4 and h =
// 4.5, so the fall is always 0.5 in that case.
bool Dosk_NPC_Move_Jump::Plan(const Orvan_Vector_3& d, bool bHighTarget, float& rfSpeed, float& rfTime)
{
    // y grows downwards: a target above has d.y below 0.
    const float h = (bHighTarget && d.y < 0.0f) ? 0.5f - d.y : PEAK;
    // With the fixed peak, a target 3 up gives -3 + 2.8 = -0.2 and is refused; this also keeps the
    // square root below from a negative number.
    if (d.y + h < 0.0f)
        return false;
    rfSpeed = std::sqrt(72.0f * h);
    rfTime = rfSpeed / GRAVITY + std::sqrt(2.0f * (d.y + h) / GRAVITY);
    return true;
}

bool Dosk_NPC_Move_Jump::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    // The same move object can jump again, and Update leaves ANIM_RISE behind, so the take-off
    // animation is put back first.
    m_uAnim = ANIM_TAKE_OFF;
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // The jump needs its target: a message too short for it starts nothing.
    if (pxMsg == nullptr || pxMsg->GetSize() < OFFSET_TARGET + 12 || !Dosk_Move::Start(pxMsg) || pxOwner == nullptr)
        return false;
    const Orvan_Vector_3 xTarget = pxMsg->GetVector(OFFSET_TARGET);
    const Orvan_Vector_3 d = xTarget - pxOwner->GetCurrentPosition();
    // Refuses targets closer than 0.1 (0.01 squared). Written as a negated comparison, it also
    // refuses a NaN from a bad message.
    if (!(d.LengthSquared() >= 0.01f))
        return false;
    // Has to come before ReserveJumpPosition, which places the reserve body at the target
    // position.
    SetTargetPosAndOri(xTarget, Facing(d));
    float v = 0.0f, T = 0.0f;
    // T divides the distance just below, so a zero, negative or NaN time must stop here.
    if (!Plan(d, (pxMsg->GetWord(Dosk_Msg_Move_Start::OFFSET_START_FLAGS) & START_HIGH_TARGET) != 0, v, T) ||
        !(T > 0.0f))
        return false;
    // Constant speed that covers the ground distance in exactly T: with d = (6, 0, 8) and T =
    // 0.905 it is about (6.63, 0, 8.84).
    m_xHorizontalVelocity = Orvan_Vector_3(d.x / T, 0.0f, d.z / T);
    // The vertical part of the jump is sent to the actor itself as an impulse of 16 big-endian
    // bytes. It is -v because y grows downwards; the horizontal part is left at 0 since
    // GetVelocity supplies it.
    if (Orvan_Message* pxImpulse = Orvan_Network::CreateMessage(MSG_IMPULSE, 16, pxOwner->GetClassification(), nullptr))
    {
        u8* p = pxImpulse->GetData();
        Orvan_BE_WriteF32(p, 0.0f);
        Orvan_BE_WriteF32(p + 4, -v);
        Orvan_BE_WriteF32(p + 8, 0.0f);
        Orvan_BE_WriteU32(p + 12, IMPULSE_ZERO_MOMENTUM);
        pxOwner->Send(pxImpulse, pxOwner->GetGUID());
    }
    if (m_pxJumpSound != nullptr)
        Orvan_Sound_Event_System::PlayEvent(m_pxJumpSound, nullptr, &pxOwner->GetCurrentPosition(), 1.0f);
    ReserveJumpPosition();
    return true;
}

// Puts an externally controlled body on the landing spot so that others keep off it during the
// flight. Does nothing when no server body is found for the owner; the jump then goes on without a
// reservation.
void Dosk_NPC_Move_Jump::ReserveJumpPosition()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Physics_Object* pxBody = pxOwner != nullptr ? ServerBody(pxOwner->GetGUID()) : nullptr;
    if (pxBody == nullptr)
        return;
    pxBody->SetIgnoreDynamicObjects(true);
    if (m_pxReserveObject != nullptr)
    {
        Orvan_Physics_Object::Destroy(m_pxReserveObject);
        m_pxReserveObject = nullptr;
        pxBody->SetIgnoreDynamicObjects(false);
    }
    m_pxReserveObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    if (m_pxReserveObject == nullptr)
        return;
    if (const Orvan_Collision_Object* pxShape = Orvan_Dynamic_Extents::GetCollisionObject(0, 0, 999))
        m_pxReserveObject->SetCollisionObject(pxShape);
    m_pxReserveObject->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_BOX);
    m_pxReserveObject->SetIgnore(false);
    // The jumper and its reserve body are each given the other's handle to ignore, as the jumper
    // has to land where the reserve stands.
    m_pxReserveObject->SetHandleToIgnore(pxBody->GetHandle());
    pxBody->SetHandleToIgnore(m_pxReserveObject->GetHandle());
    m_pxReserveObject->SetActorsShouldSlideOffMe(true);
    m_pxReserveObject->TeleportTo(m_xTargetPos);
}

// Called from both Abort and Finish, so the spot is given up however the jump ends. The pointer is
// cleared so that a later jump does not take the destroyed body for a live one.
void Dosk_NPC_Move_Jump::ReleaseJumpPosition()
{
    Orvan_Physics_Object::Destroy(m_pxReserveObject);
    m_pxReserveObject = nullptr;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (Orvan_Physics_Object* pxBody = pxOwner != nullptr ? ServerBody(pxOwner->GetGUID()) : nullptr)
        pxBody->SetIgnoreDynamicObjects(false);
}

// Changing m_uAnim makes the test fail from then on, so the rise animation is started once per
// jump.
Dosk_Move* Dosk_NPC_Move_Jump::Update()
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner != nullptr && m_uAnim == ANIM_TAKE_OFF && pxOwner->GetCurrentPosition().y - m_xStartPos.y < 2.0f)
    {
        m_uAnim = ANIM_RISE;
        StartAnim();
    }
    return Dosk_Move::Update();
}

void Dosk_NPC_Move_Jump::GetVelocity(Orvan_Vector_3& rxOut) const { rxOut = m_xHorizontalVelocity; }

void Dosk_NPC_Move_Jump::GetOrient(Orvan_Matrix_3x3& rxOut) const { rxOut = Facing(m_xHorizontalVelocity); }

// Besides the base rule, the jump ends once the owner is farther from the start than the target
// is, measured on the ground plane. Squared distances are enough: a target at (3, 4) from the
// start gives 25, so the move ends when the owner passes 5 units. Height plays no part.
bool Dosk_NPC_Move_Jump::HasFinished() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (Dosk_Move::HasFinished() || pxOwner == nullptr)
        return true;
    auto Across = [](const Orvan_Vector_3& a, const Orvan_Vector_3& b) {
        return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
    };
    return Across(pxOwner->GetCurrentPosition(), m_xStartPos) > Across(m_xTargetPos, m_xStartPos);
}

void Dosk_NPC_Move_Jump::Abort()
{
    Dosk_Move::Abort();
    ReleaseJumpPosition();
}

void Dosk_NPC_Move_Jump::Finish()
{
    Dosk_Move::Finish();
    ReleaseJumpPosition();
}

// ---------------------------------------------------------------------------
// Land

Dosk_NPC_Move_Land::Dosk_NPC_Move_Land(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH) { m_uAnim = ANIM; }

// A landing is held back only while the flung move is current and still running; with no current
// move, or any other one, it may start.
bool Dosk_NPC_Move_Land::ShouldStart(const Dosk_Msg_Move_Start*)
{
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    return pxCurrent == nullptr || pxCurrent->GetHash() != MOVE_FLUNG || pxCurrent->HasFinished();
}

// The message has no payload and names the owner as both sender and destination, so its type alone
// tells the actor's own side of the landing. Abort and Finish both send it, so an interrupted
// landing is reported too.
void Dosk_NPC_Move_Land::SendLanded() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_LANDED, 0, pxOwner->GetClassification(), nullptr))
    {
        pxMessage->uSender = pxMessage->uDestination = pxOwner->GetGUID();
        Orvan_Network::Send(pxMessage, true, true);
    }
}

void Dosk_NPC_Move_Land::Abort()
{
    Dosk_Move::Abort();
    SendLanded();
}

void Dosk_NPC_Move_Land::Finish()
{
    Dosk_Move::Finish();
    SendLanded();
}

// ---------------------------------------------------------------------------
// Play animation

Dosk_NPC_Move_Punch::Dosk_NPC_Move_Punch(Dosk_Movement_System* pxSystem) : Dosk_Move_Melee(pxSystem, HASH)
{
    m_uAnim = ANIM;
}

bool Dosk_NPC_Move_Punch::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // The melee test comes last and the request is taken only after it agrees, so a punch refused
    // now stays requested for a later try.
    if (pxOwner == nullptr || !pxOwner->IsPunchRequested() || !Dosk_Move_Melee::ShouldStart(pxMsg))
        return false;
    pxOwner->RequestPunch(false);
    return true;
}

Dosk_NPC_Move_Stunned::Dosk_NPC_Move_Stunned(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    SetFlags(FLAG_LOOP_ANIM);
}

bool Dosk_NPC_Move_Stunned::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    return pxOwner != nullptr && pxOwner->GetDamageAccumulator() > 0.0f && Dosk_Move::ShouldStart(pxMsg);
}

bool Dosk_NPC_Move_Stunned::HasFinished() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // Ends the loop as soon as the countdown is no longer above 0, the exact opposite of the start
    // test. The base rule decides only while it is still running or there is no owner.
    if (pxOwner != nullptr && !(pxOwner->GetDamageAccumulator() > 0.0f))
        return true;
    return Dosk_Move::HasFinished();
}

Dosk_NPC_Move_Play_Anim::Dosk_NPC_Move_Play_Anim(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    SetFlags(FLAG_ANIM_IS_HASH_ID | FLAG_WAIT_FOR_ANIM);
    ClearFlags(FLAG_VELOCITY_BASED);
    m_uAnim = 0;
}

// Needs both a code flag and a non-zero hash from the owner. The hash is copied into m_uAnim, so a
// later change on the owner does not alter the animation already chosen.
bool Dosk_NPC_Move_Play_Anim::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_ClientActor_NPC* pxOwner = OwnerNPC(*this);
    if (pxOwner == nullptr || !(pxOwner->GetCodeAnimFlags() & (CODE_ONCE | CODE_HELD)) || !Dosk_Move::ShouldStart(pxMsg) ||
        pxOwner->GetPlayAnimHash() == 0)
        return false;
    m_uAnim = pxOwner->GetPlayAnimHash();
    return true;
}

// The once flag is tested first, so with both flags set the base rule decides the end. Held alone
// runs until the owner's hash becomes 0, and losing both flags ends the move.
bool Dosk_NPC_Move_Play_Anim::HasFinished() const
{
    const Dosk_ClientActor_NPC* pxOwner = OwnerNPC(*this);
    if (pxOwner == nullptr)
        return true;
    if (pxOwner->GetCodeAnimFlags() & CODE_ONCE)
        return Dosk_Move::HasFinished();
    if (pxOwner->GetCodeAnimFlags() & CODE_HELD)
        return pxOwner->GetPlayAnimHash() == 0;
    return true;
}

void Dosk_NPC_Move_Play_Anim::Finish()
{
    Dosk_Move::Finish();
    // ShouldStart refuses a zero hash, so clearing it keeps the same request from starting the
    // animation again.
    if (Dosk_ClientActor_NPC* pxOwner = OwnerNPC(*this))
        pxOwner->ClearPlayAnimHash();
    if (Orvan_AnimationController_Animation* pxController = FindAnimController())
        RemoveMovementOffsetFlagAnimation_Traverse(m_uAnimControllerHash, &pxController, nullptr);
}

// ---------------------------------------------------------------------------
// Mob attack and build

Dosk_NPC_Move_MobAttack::Dosk_NPC_Move_MobAttack(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH) {}

bool Dosk_NPC_Move_MobAttack::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_ClientActor_NPC* pxOwner = OwnerNPC(*this);
    if (pxOwner == nullptr || !(pxOwner->GetCodeAnimFlags() & CODE_FLAG) || !Dosk_Move::ShouldStart(pxMsg))
        return false;
    const bool bRanged = (pxOwner->GetNPCFlags() & Dosk_ClientActor_NPC::NPC_RANGED) != 0;
    m_uAnim = pxOwner->GetAnimIDForWeapon(bRanged ? Dosk_ClientActor_NPC::MOB_ATTACK_RANGED
                                                  : Dosk_ClientActor_NPC::MOB_ATTACK_MELEE);
    // The skin list counts only for a ranged attack; a melee attack blends out whatever ranged
    // skin is carried. Both branches below write the layered flag because the move keeps its flags
    // from one attack to the next.
    bool bBlendOut = true;
    for (u32 uSkin : SKINS_NO_BLEND_OUT)
        if (bRanged && pxOwner->m_uRangedSkin == uSkin)
            bBlendOut = false;
    if (bBlendOut)
        SetFlags(FLAG_LAYERED_ANIM);
    else
        ClearFlags(FLAG_LAYERED_ANIM);
    m_fAnimBlendOutTime = bBlendOut ? 0.2f : 0.0f;
    return true;
}

void Dosk_NPC_Move_MobAttack::Abort()
{
    // The attack's own controller is given a short 0.1 tween out and told to end before the base
    // abort runs.
    if (Orvan_AnimationController_Animation* pxController = FindAnimController())
    {
        pxController->ReplaceBlendToPreviousController(new (std::nothrow) Orvan_AnimationBlend_TweenOut(0.1f));
        pxController->HandleMessage(Orvan_AnimationController::MESSAGE_END, nullptr);
    }
    // Leaves a code flag for what follows, chosen by whether the actor is in a mob at this moment.
    if (Dosk_ClientActor_NPC* pxOwner = OwnerNPC(*this))
        pxOwner->AddCodeAnimFlags((pxOwner->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_IN_MOB) ? 0x10 : 0x1);
    Dosk_Move::Abort();
}

Dosk_NPC_Move_MobBuild::Dosk_NPC_Move_MobBuild(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH) {}

bool Dosk_NPC_Move_MobBuild::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_ClientActor_NPC* pxOwner = OwnerNPC(*this);
    if (pxOwner == nullptr || !(pxOwner->GetCodeAnimFlags() & CODE_FLAG) || !Dosk_Move::ShouldStart(pxMsg))
        return false;
    m_uAnim = pxOwner->GetAnimIDForWeapon(Dosk_ClientActor_NPC::MOB_BUILD);
    return true;
}

// ---------------------------------------------------------------------------
// Dash attack

Dosk_NPC_Move_DashAttackCharge::Dosk_NPC_Move_DashAttackCharge(Dosk_Movement_System* pxSystem)
    : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    SetFlags(FLAG_VELOCITY_BASED | FLAG_LOOP_ANIM);
}

bool Dosk_NPC_Move_DashAttackCharge::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (pxMsg == nullptr || !Dosk_Move::Start(pxMsg))
        return false;
    // Word 9 ends at byte 40, so a shorter message has no target; 999 stands for none and makes
    // Update skip the aiming.
    m_uTargetGUID = pxMsg->GetSize() >= OFFSET_TARGET_GUID + 4 ? pxMsg->GetWord(OFFSET_TARGET_GUID) : 999;
    return true;
}

// Solves |D + V t| = s t for the meeting time t, with D the way from P to T, rearranged as a t² +
// b t + c = 0. With P at the origin, T = (10, 0, 0), V = (0, 0, 3) and s = 5: a = 0.64, b = 0, c =
// -4, so t = 3.2 / 1.28 = 2.5. They meet at (10, 0, 7.5), 12.5 away, and the direction is (0.8, 0,
// 0.6).
bool Dosk_NPC_Move_DashAttackCharge::CalculateInterceptDirection(const Orvan_Vector_3& P, Orvan_Vector_3& rxOut,
                                                                 const float& s, const Orvan_Vector_3& T,
                                                                 const Orvan_Vector_3& V) const
{
    constexpr float EPSILON = 0.000001f;
    if (!(s >= EPSILON) || !(V.LengthSquared() >= EPSILON))
        return false;
    const Orvan_Vector_3 D = T - P;
    const float s2 = s * s;
    const float a = 1.0f - V.LengthSquared() / s2;
    const float b = -2.0f * V.Dot(D) / s2;
    const float c = -D.LengthSquared() / s2;
    float t = 0.0f;
    // Target and runner are equally fast, so the squared term vanishes and a division by 2a would
    // blow up. What is left is linear, and its t is negative when the target is moving away.
    if (std::fabs(a) < EPSILON)
    {
        if (std::fabs(b) < EPSILON)
            return false;
        t = -c / b;
        if (t < 0.0f)
            return false;
    }
    else
    {
        const float fDiscriminant = b * b - 4.0f * a * c;
        // No real root means that a faster target cannot be met at any time.
        if (fDiscriminant < 0.0f)
            return false;
        const float fRoot = std::sqrt(fDiscriminant);
        const float t1 = (-b + fRoot) / (2.0f * a), t2 = (-b - fRoot) / (2.0f * a);
        if (t1 < 0.0f && t2 < 0.0f)
            return false;
        // Takes the earlier meeting of those not in the past; at least one root is known to be
        // non-negative here.
        t = t1 < 0.0f ? t2 : t2 < 0.0f ? t1 : std::min(t1, t2);
    }
    // A target already reached leaves no direction to divide out.
    if (!(t > 0.0f))
        return false;
    // The distance to the meeting point is s * t, so this division gives a unit vector without a
    // further square root.
    rxOut = (T + V * t - P) * (1.0f / (s * t));
    return true;
}

// Aims afresh on each update, so the heading follows a target that changes course. The target is
// looked up by GUID every time instead of keeping a pointer; once it is not found, the last
// orientation stays.
Dosk_Move* Dosk_NPC_Move_DashAttackCharge::Update()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Dosk_ClientEntity_Actor* pxTarget =
        m_uTargetGUID == 999 ? nullptr : Dosk_ClientEntity_Actor::s_xList.FindLive(m_uTargetGUID);
    if (pxOwner != nullptr && pxTarget != nullptr)
    {
        float fSpeed = DEFAULT_SPEED;
        // The speed is that of the run animation, not of this wind-up, because the run is what has
        // to meet the target.
        pxOwner->GetAverageAnimSpeed(Dosk_NPC_Move_DashAttackRun::ANIM, fSpeed, false);
        Orvan_Vector_3 P = pxOwner->GetCurrentPosition(), T = pxTarget->GetCurrentPosition(), V;
        pxTarget->GetCurrentVelocity(V);
        // Flattened so that a height difference does not lengthen the path or the meeting time.
        P.y = T.y = V.y = 0.0f;
        Orvan_Vector_3 xDirection;
        // With no meeting point, as for a target standing still, the NPC faces the target
        // directly. The length test avoids normalising a zero vector.
        if (!CalculateInterceptDirection(P, xDirection, fSpeed, T, V))
        {
            xDirection = T - P;
            if (xDirection.LengthSquared() > 0.0f)
                xDirection.Normalise();
        }
        // The target position is the owner's own, so only the orientation changes and the NPC
        // turns on the spot.
        SetTargetPosAndOri(pxOwner->GetCurrentPosition(), Facing(xDirection));
    }
    return Dosk_Move::Update();
}

Dosk_NPC_Move_DashAttackRun::Dosk_NPC_Move_DashAttackRun(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    SetFlags(FLAG_VELOCITY_BASED | FLAG_LOOP_ANIM);
}

Dosk_NPC_Move_DashAttackHit::Dosk_NPC_Move_DashAttackHit(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    ClearFlags(FLAG_LOOP_ANIM);
    SetFlags(FLAG_VELOCITY_BASED);
}

Dosk_NPC_Move_DashAttackMiss::Dosk_NPC_Move_DashAttackMiss(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    ClearFlags(FLAG_LOOP_ANIM);
    SetFlags(FLAG_VELOCITY_BASED);
}

// ---------------------------------------------------------------------------
// Hover and fly damage

Dosk_NPC_Move_MediumHit::Dosk_NPC_Move_MediumHit(Dosk_Movement_System* pxSystem, u32 uHash, u32 uAnim)
    : Dosk_Move(pxSystem, uHash), m_uHitAnim(uAnim)
{
    SetFlags(FLAG_ANIM_IS_HASH_ID);
    ClearFlags(FLAG_VELOCITY_BASED);
    // Stays 0 until a start message arrives; m_uHitAnim holds the hash that Start then copies in.
    m_uAnim = 0;
}

bool Dosk_NPC_Move_MediumHit::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    return StartDazed(*this, pxMsg, m_uHitAnim, m_uAnim);
}

void Dosk_NPC_Move_MediumHit::Finish()
{
    EndDazed(*this);
    Dosk_Move::Finish();
}

Dosk_NPC_Move_HoverDamageHeavy::Dosk_NPC_Move_HoverDamageHeavy(Dosk_Movement_System* pxSystem)
    : Dosk_Move(pxSystem, HASH)
{
    SetFlags(FLAG_ANIM_IS_HASH_ID);
    ClearFlags(FLAG_VELOCITY_BASED);
    m_uAnim = 0;
}

bool Dosk_NPC_Move_HoverDamageHeavy::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    u32 uAnim = m_uAnim;
    if (pxMsg != nullptr && GetOwner() != nullptr)
    {
        const Orvan_Vector_3 f = GetOwner()->GetCurrentOrientation().GetForward();
        // The forward vector turned a quarter about y: forward (0, 0, 1) gives (1, 0, 0). A hit
        // direction with a positive part along it picks ANIM_FROM_SIDE; a zero or negative one
        // picks the other.
        const Orvan_Vector_3 xSide(f.z, f.y, -f.x);
        uAnim = pxMsg->GetDirection().Dot(xSide) > 0.0f ? ANIM_FROM_SIDE : ANIM_OTHERWISE;
    }
    return StartDazed(*this, pxMsg, uAnim, m_uAnim);
}

Dosk_NPC_Move_HoverDamageRecover::Dosk_NPC_Move_HoverDamageRecover(Dosk_Movement_System* pxSystem)
    : Dosk_Move(pxSystem, HASH)
{
    SetFlags(FLAG_ANIM_IS_HASH_ID);
    ClearFlags(FLAG_VELOCITY_BASED);
    // Set here for good, as this move has no Start of its own to choose an animation.
    m_uAnim = ANIM;
}

void Dosk_NPC_Move_HoverDamageRecover::Finish()
{
    // Ends the daze that the heavy hit began, as that move has no Finish of its own to do so.
    EndDazed(*this);
    Dosk_Move::Finish();
}
