/*
 * Drives the close attacks. ShouldStart tests a move's request, power or airborne condition, and
 * the shared Update watches the owner's animation flags for the strike marker. When it shows, the
 * virtual FillInBeginMeleeMessageData supplies the numbers and the begin message goes to the
 * owner's own GUID. Attacks that are not instant set m_bMeleeAttackActive, so that Finish or Abort
 * sends the matching end message. The marker also makes the first two blows try their successors,
 * and lets a moving player pass into a run-out.
 */
#include "game/actors/Dosk_Melee_Moves.h"

#include "ai/core/Rulk_Project_Tactical_System.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <algorithm>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Dosk_ClientEntity_Player P;
typedef Dosk_ClientEntity_Actor A;
constexpr u32 PUNCH_INTERACTION = 5;
constexpr u32 ACTOR_COMBO_REQUESTED = 0x00000200u;
constexpr u32 YELA_SAX_SOUND = 0xDD679B82;
constexpr u32 CHARACTER_DORB = 1, CHARACTER_YELA = 3, CHARACTER_TRUNE = 4;

// The player's numbers of one attack: damage, range, height and half-angle
// metrics from the first.
void PlayerAttack(const P& rxPlayer, u32 uFirstMetric, u32 uFlags, float fPower, u8 ucInstant, u32 uRumble,
                  Dosk_Message_Actor_BeginMeleeAttack* d)
{
    // The reads need each attack's four metrics to be neighbours in this order; moving one away
    // would hand the attack some other metric without any error.
    const float* m = rxPlayer.GetMetrics();
    d->fDamage = m[uFirstMetric];
    d->fRange = m[uFirstMetric + 1];
    d->fBackOffset = 0.0f;
    d->fHeight = m[uFirstMetric + 2];
    d->fHalfAngle = m[uFirstMetric + 3];
    d->uDamageFlags = uFlags;
    d->uDamageType = 0;
    d->fPowerCost = fPower;
    d->ucInstant = ucInstant;
    d->uRumble = uRumble;
}

bool AnyPunchRequested(const P& rxPlayer)
{
    return rxPlayer.IsPlayerPunch1Requested() || rxPlayer.IsPlayerPunch2Requested() || rxPlayer.IsPlayerPunch3Requested();
}

// The running move of the owner's system.
const Dosk_Move* RunningMove(const Dosk_Move& rxMove)
{
    return rxMove.GetMovementSystem() != nullptr ? rxMove.GetMovementSystem()->GetCurrentMove() : nullptr;
}
} // namespace

void Dosk_Message_Actor_BeginMeleeAttack::Write(u8* p) const
{
    Orvan_BE_WriteF32(p, fDamage);
    Orvan_BE_WriteF32(p + 4, fRange);
    Orvan_BE_WriteF32(p + 8, fBackOffset);
    Orvan_BE_WriteF32(p + 12, fHeight);
    Orvan_BE_WriteF32(p + 16, fHalfAngle);
    Orvan_BE_WriteU32(p + 20, uDamageFlags);
    Orvan_BE_WriteU32(p + 24, uDamageType);
    Orvan_BE_WriteF32(p + 28, fPowerCost);
    // The single byte at 32 is followed by three bytes of padding, so the next word stays on a
    // four-byte boundary at 36 and ends at 36 + 4 = 40, which is SIZE.
    p[32] = ucInstant;
    Orvan_BE_WriteU32(p + 36, uRumble);
}

// ---------------------------------------------------------------------------
// Melee base

Dosk_ClientEntity_Player* Dosk_Move_Melee::GetClientPlayer() const
{
    // 999 stands for no owner, whether the system reports it or there is no system, and is not
    // searched for.
    const unsigned int uGUID = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetOwnerGuid() : 999;
    return uGUID == 999 ? nullptr : P::s_xList.FindLive(uGUID);
}

bool Dosk_Move_Melee::StrikeMarkerPassed(const Dosk_Move& rxMove)
{
    // The flags belong to the owner's body and not to a move, so a move that is not running yet
    // can ask too; the run-outs rely on this in ShouldStart.
    const A* pxOwner = rxMove.GetOwner();
    return pxOwner != nullptr && (pxOwner->GetAnimFlagsLastFrame() & STRIKE_MARKER) != 0;
}

// Sends the begin message on a frame that shows the marker. A sweeping attack is kept from sending
// a second one by m_bMeleeAttackActive; an instant attack leaves that flag alone, so for it the
// marker alone decides.
Dosk_Move* Dosk_Move_Melee::Update()
{
    if (!m_bMeleeAttackActive && StrikeMarkerPassed(*this))
    {
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_Message_Actor_BeginMeleeAttack::TYPE_BEGIN,
                                                                Dosk_Message_Actor_BeginMeleeAttack::SIZE, 0, nullptr);
        // A message without a payload is given back and treated like a failed creation. The active
        // flag then stays false, so no end message is owed.
        if (pxMessage != nullptr && pxMessage->GetData() == nullptr)
        {
            Orvan_Network::DestroyMessage(pxMessage);
            pxMessage = nullptr;
        }
        if (pxMessage != nullptr)
        {
            Dosk_Message_Actor_BeginMeleeAttack xData;
            // The call is virtual, so the most derived move sets the numbers, and its ucInstant
            // decides below whether an end message will be due.
            FillInBeginMeleeMessageData(&xData);
            xData.Write(pxMessage->GetData());
            if (xData.ucInstant == 0)
                m_bMeleeAttackActive = true;
            pxMessage->uSender = pxMessage->uDestination = m_pxMovementSystem->GetOwnerGuid();
            Orvan_Network::Send(pxMessage, true, true);
        }
    }
    return Dosk_Move::Update();
}

// Reached from both Finish and Abort. An instant attack, or a move that ended before its marker,
// has the flag off and sends nothing.
void Dosk_Move_Melee::SendEndMessage()
{
    if (!m_bMeleeAttackActive)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_Message_Actor_BeginMeleeAttack::TYPE_END, 0, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    // Cleared only once a message exists, and then keeps a second Finish or Abort from sending the
    // end twice.
    m_bMeleeAttackActive = false;
    pxMessage->uSender = pxMessage->uDestination = m_pxMovementSystem->GetOwnerGuid();
    pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}

void Dosk_Move_Melee::Finish()
{
    SendEndMessage();
    Dosk_Move::Finish();
}

void Dosk_Move_Melee::Abort()
{
    SendEndMessage();
    Dosk_Move::Abort();
}

void Dosk_Move_Melee::FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* d) const
{
    if (d == nullptr)
        return;
    const A* pxOwner = GetOwner();
    // A sentinel, not an amount. Range, height and angle are the tactical system's shared statics,
    // so they do not vary with the attacker.
    d->fDamage = Dosk_Message_Actor_BeginMeleeAttack::fMELEE_DAMAGE_USE_WEAPON_DATA;
    d->fRange = Rulk_Project_Tactical_System::s_fMeleeRange;
    d->fBackOffset = 0.0f;
    d->fHeight = Rulk_Project_Tactical_System::s_fMeleeHeight;
    d->fHalfAngle = Rulk_Project_Tactical_System::s_fMeleeAttackAngle;
    d->uDamageFlags = 0;
    d->uDamageType = pxOwner != nullptr && (pxOwner->GetActorFlags() & A::FLAG_IN_MOB) ? 2 : 0;
    d->fPowerCost = 0.0f;
    d->ucInstant = 1;
    d->uRumble = 0;
}

void Dosk_Player_Move_Melee::FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* d) const
{
    if (d == nullptr)
        return;
    if (const P* pxPlayer = GetClientPlayer())
        PlayerAttack(*pxPlayer, P::METRIC_NORMAL_ATTACK, 8, 0.0f, 1, 0, d);
    else
        Dosk_Move_Melee::FillInBeginMeleeMessageData(d);
}

// ---------------------------------------------------------------------------
// The combo

Dosk_Move_Punch::Dosk_Move_Punch(Dosk_Movement_System* pxSystem) : Dosk_Player_Move_Melee(pxSystem, HASH)
{
    m_uAnim = 30;
    m_uFlags = 0x51818000u;
}

// Only the source of the request differs: an AI-controlled punch asks the actor, a player's asks
// for the first-blow request and is refused without a live client player.
bool Dosk_Move_Punch::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    if (m_bAIControlled)
    {
        if (!pxOwner->IsPunchRequested())
            return false;
    }
    else
    {
        const P* pxPlayer = GetClientPlayer();
        if (pxPlayer == nullptr || !pxPlayer->IsPlayerPunch1Requested())
            return false;
    }
    return Dosk_Player_Move_Melee::ShouldStart(pxMsg);
}

bool Dosk_Move_Punch::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Player_Move_Melee::Start(pxMsg))
        return false;
    // Update leaves this flag on after a strike. It has to be off for a new punch, or successors
    // could be tried before the blow.
    ClearFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    if (!m_bAIControlled)
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(PUNCH_INTERACTION);
    return true;
}

Dosk_Move* Dosk_Move_Punch::Update()
{
    // From its blow on the punch tries its successors every frame.
    if (StrikeMarkerPassed(*this))
        SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    // Runs after the flag is set, so the base already sees it on the frame of the blow; the begin
    // message goes out in this same call.
    return Dosk_Player_Move_Melee::Update();
}

Dosk_Move_Punch_Combo_2::Dosk_Move_Punch_Combo_2(Dosk_Movement_System* pxSystem) : Dosk_Player_Move_Melee(pxSystem, HASH)
{
    m_uAnim = 32;
    m_uFlags = 0x51818000u;
}

// AI mode: the combo flag the brain set when a blow hit, taken by the move.
static bool TakeCombo(Dosk_Move& rxMove, const Dosk_Msg_Move_Start* pxMsg, bool bBaseStart)
{
    // bBaseStart arrives already evaluated, so the base check has run even when the combo flag is
    // off. The flag is consumed only when both agree: a refusal by the base leaves it set for a
    // later try, and one flag starts one blow.
    A* pxOwner = rxMove.GetOwner();
    if (pxOwner == nullptr || !(pxOwner->GetActorFlags() & ACTOR_COMBO_REQUESTED) || !bBaseStart)
        return false;
    pxOwner->SetActorFlags(ACTOR_COMBO_REQUESTED, false);
    return true;
}

bool Dosk_Move_Punch_Combo_2::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (GetOwner() == nullptr)
        return false;
    if (m_bAIControlled)
        return TakeCombo(*this, pxMsg, Dosk_Player_Move_Melee::ShouldStart(pxMsg));
    const P* pxPlayer = GetClientPlayer();
    if (pxPlayer == nullptr || !pxPlayer->IsPlayerPunch2Requested())
        return false;
    // Taken off here and not in a Start override, so that a player's second blow waits for its own
    // strike before Update sets it again.
    ClearFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    return Dosk_Player_Move_Melee::ShouldStart(pxMsg);
}

Dosk_Move* Dosk_Move_Punch_Combo_2::Update()
{
    if (StrikeMarkerPassed(*this))
        SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    return Dosk_Player_Move_Melee::Update();
}

Dosk_Move_Punch_Combo_3::Dosk_Move_Punch_Combo_3(Dosk_Movement_System* pxSystem) : Dosk_Player_Move_Melee(pxSystem, HASH)
{
    m_uAnim = 34;
    m_uFlags = 0x51818000u;
}

bool Dosk_Move_Punch_Combo_3::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (GetOwner() == nullptr)
        return false;
    if (m_bAIControlled)
        return TakeCombo(*this, pxMsg, Dosk_Player_Move_Melee::ShouldStart(pxMsg));
    const P* pxPlayer = GetClientPlayer();
    if (pxPlayer == nullptr || !pxPlayer->IsPlayerPunch3Requested())
        return false;
    return Dosk_Player_Move_Melee::ShouldStart(pxMsg);
}

void Dosk_Move_Punch_Combo_3::FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* d) const
{
    if (d == nullptr)
        return;
    // The third blow uses the power-attack metrics, yet costs no power and is instant, so no end
    // message follows.
    if (const P* pxPlayer = GetClientPlayer())
        PlayerAttack(*pxPlayer, P::METRIC_POWER_ATTACK, 9, 0.0f, 1, 5, d);
    else
        Dosk_Player_Move_Melee::FillInBeginMeleeMessageData(d);
}

Dosk_Move_Punch_Combo_Jump::Dosk_Move_Punch_Combo_Jump(Dosk_Movement_System* pxSystem)
    : Dosk_Player_Move_Melee(pxSystem, HASH)
{
    m_uAnim = 62;
    m_uFlags = 0x51818000u;
}

// Follows a jump request instead of a punch request. Power is read from the client player, so an
// owner without one is refused; with POWER_COST 10, a power of 10 passes and 9.9 does not.
bool Dosk_Move_Punch_Combo_Jump::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr || !(pxOwner->GetActorFlags() & A::FLAG_JUMP_REQUESTED))
        return false;
    const P* pxPlayer = GetClientPlayer();
    if (pxPlayer == nullptr || pxPlayer->GetPower() < POWER_COST)
        return false;
    return Dosk_Player_Move_Melee::ShouldStart(pxMsg);
}

void Dosk_Move_Punch_Combo_Jump::FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* d) const
{
    if (d == nullptr)
        return;
    // The move takes nothing off the player itself. It states the cost in the message, using the
    // same constant that ShouldStart tested.
    if (const P* pxPlayer = GetClientPlayer())
        PlayerAttack(*pxPlayer, P::METRIC_UNBLOCKABLE_ATTACK, 0x40A, POWER_COST, 1, 5, d);
    else
        Dosk_Player_Move_Melee::FillInBeginMeleeMessageData(d);
}

// ---------------------------------------------------------------------------
// The area attack

Dosk_Move_Radial_Attack::Dosk_Move_Radial_Attack(Dosk_Movement_System* pxSystem) : Dosk_Player_Move_Melee(pxSystem, HASH)
{
    m_uAnim = 61;
    m_uFlags = 0x51018000u;
}

bool Dosk_Move_Radial_Attack::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const P* pxPlayer = GetClientPlayer();
    if (GetOwner() == nullptr || pxPlayer == nullptr)
        return false;
    // The power threshold is the same metric that FillInBeginMeleeMessageData later sends as the
    // cost, so the two cannot drift apart.
    if (!pxPlayer->IsPlayerRadialAttackRequested() || !pxPlayer->IsRadialAttackAvailable() ||
        pxPlayer->GetPower() < pxPlayer->GetMetrics()[P::METRIC_RADIAL_POWER])
        return false;
    return Dosk_Player_Move_Melee::ShouldStart(pxMsg);
}

bool Dosk_Move_Radial_Attack::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (const A* pxOwner = GetOwner())
    {
        // The character's flags are changed before the base Start, so they are in place when it
        // runs.
        switch (pxOwner->GetCharacterType())
        {
        case CHARACTER_YELA:
            // The saxophone: held while the attack loops, with its sound.
            ClearFlags(FLAG_HIDES_PROP);
            SetFlags(FLAG_LOOP_ANIM);
            // If the event is not found, the handle keeps its value of -1 and UndoCharacterSetUp
            // has no sound to stop.
            if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(YELA_SAX_SOUND, false))
            {
                const Orvan_Vector_3 xAt = pxOwner->GetCurrentPosition();
                Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iSoundHandle, &xAt, 1.0f);
            }
            break;
        case CHARACTER_TRUNE:
            ClearFlags(FLAG_HIDES_PROP);
            break;
        default:
            break;
        }
    }
    if (P* pxPlayer = GetClientPlayer())
        pxPlayer->OnRadialAttackStart();
    return Dosk_Player_Move_Melee::Start(pxMsg);
}

bool Dosk_Move_Radial_Attack::HasFinished() const
{
    // A looping animation does not end the move by itself, so time decides: with LOOPED_TIME at
    // 1.5, an m_fTime of 1.4 goes on and 1.5 finishes.
    if (HasFlag(FLAG_LOOP_ANIM))
        return m_fTime >= LOOPED_TIME;
    return Dosk_Player_Move_Melee::HasFinished();
}

void Dosk_Move_Radial_Attack::UndoCharacterSetUp()
{
    // -1 means no sound is held; resetting it keeps a later call from stopping the same handle
    // again.
    if (m_iSoundHandle != -1)
    {
        Orvan_Sound_Event_System::Stop(m_iSoundHandle);
        m_iSoundHandle = -1;
    }
    if (P* pxPlayer = GetClientPlayer())
        pxPlayer->OnRadialAttackFinish();
}

void Dosk_Move_Radial_Attack::Finish()
{
    // The character's effects are undone first; the base chain then sends the end message that
    // this sweeping attack owes.
    UndoCharacterSetUp();
    Dosk_Player_Move_Melee::Finish();
}

void Dosk_Move_Radial_Attack::Abort()
{
    UndoCharacterSetUp();
    Dosk_Player_Move_Melee::Abort();
}

void Dosk_Move_Radial_Attack::FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* d) const
{
    if (d == nullptr)
        return;
    P* pxPlayer = GetClientPlayer();
    if (pxPlayer == nullptr)
    {
        Dosk_Player_Move_Melee::FillInBeginMeleeMessageData(d);
        return;
    }
    const float* m = pxPlayer->GetMetrics();
    PlayerAttack(*pxPlayer, P::METRIC_RADIAL_ATTACK, 11, m[P::METRIC_RADIAL_POWER], 0, 10, d);
    const u32 eType = pxPlayer->GetCharacterType();
    // These two types get a long, narrow attack: range 12, back offset 6 and a half-angle of 0.2
    // radians, about 11.5 degrees to each side. The others get a half-angle of pi, a full circle,
    // and keep the range from their metrics.
    if (eType == CHARACTER_DORB || eType == CHARACTER_TRUNE)
    {
        d->fRange = 12.0f;
        d->fBackOffset = 6.0f;
        d->fHalfAngle = 0.2f;
    }
    else
        d->fHalfAngle = 3.14159265f;
    d->fHeight = m[P::METRIC_RADIAL_ATTACK + 2];
    // Filling in the data also fires the effect, so a call made for anything but sending the
    // attack would show it once more.
    pxPlayer->FireRadialPFX();
}

// ---------------------------------------------------------------------------
// The kick from the air

Dosk_Move_JumpAttack::Dosk_Move_JumpAttack(Dosk_Movement_System* pxSystem) : Dosk_Player_Move_Melee(pxSystem, HASH)
{
    m_uAnim = 59;
    m_uFlags = 0x73808000u;
}

bool Dosk_Move_JumpAttack::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    if (const P* pxPlayer = GetClientPlayer())
    {
        if (!AnyPunchRequested(*pxPlayer))
            return false;
    }
    else if (!pxOwner->IsPunchRequested())
        return false;
    if (const Dosk_Move* pxRunning = RunningMove(*this))
    {
        // The hash identifies the concrete class, which is what makes the static_cast valid.
        // Either jump move can veto the kick; with another running move, or none, this test is
        // skipped.
        if (pxRunning->GetHash() == Dosk_Move_StartJump::HASH &&
            !static_cast<const Dosk_Move_StartJump*>(pxRunning)->IsKickAvailable())
            return false;
        if (pxRunning->GetHash() == Dosk_Move_InAirJump::HASH &&
            !static_cast<const Dosk_Move_InAirJump*>(pxRunning)->IsKickAvailable())
            return false;
    }
    const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject();
    // The kick needs a body that is off the floor; without a physics object that cannot be told,
    // so it is refused.
    if (pxBody == nullptr || pxBody->IsInContactWithFloor())
        return false;
    return Dosk_Player_Move_Melee::ShouldStart(pxMsg);
}

bool Dosk_Move_JumpAttack::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Player_Move_Melee::Start(pxMsg))
        return false;
    if (Orvan_Physics_Object* pxBody = GetOwner() != nullptr ? GetOwner()->GetPhysicsObject() : nullptr)
    {
        // A rise is cancelled, a fall kept.
        Orvan_Vector_3 v;
        pxBody->GetActorJumpVelocity(v);
        // Positive y points down: -6 becomes 0, while 4 stays 4. The sideways parts are dropped,
        // as GetVelocity supplies the travel.
        v = Orvan_Vector_3(0.0f, std::max(v.y, 0.0f), 0.0f);
        pxBody->SetActorJumpVelocity(v);
    }
    return true;
}

Dosk_Move* Dosk_Move_JumpAttack::Update()
{
    if (Orvan_Physics_Object* pxBody = GetOwner() != nullptr ? GetOwner()->GetPhysicsObject() : nullptr)
    {
        Orvan_Vector_3 v;
        pxBody->GetActorJumpVelocity(v);
        // Only the downward side is capped: 13 becomes 10, and 7 is left alone.
        v.y = std::min(v.y, MAX_FALL_SPEED);
        pxBody->SetActorJumpVelocity(v);
    }
    return Dosk_Player_Move_Melee::Update();
}

void Dosk_Move_JumpAttack::GetVelocity(Orvan_Vector_3& rxOut) const
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
    {
        Dosk_Player_Move_Melee::GetVelocity(rxOut);
        return;
    }
    const Orvan_Matrix_3x3& M = pxOwner->GetCurrentOrientation();
    // Elements 2, 5 and 8 form one column of the orientation, used as the kick's direction: (0, 0,
    // 1) gives (0, 0, 4). This replaces the base velocity and does not add to it.
    rxOut = Orvan_Vector_3(M[2], M[5], M[8]) * KICK_SPEED;
}

void Dosk_Move_JumpAttack::FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* d) const
{
    if (d == nullptr)
        return;
    // The 0 for ucInstant makes the kick a sweep, which Finish or Abort then has to close.
    if (const P* pxPlayer = GetClientPlayer())
        PlayerAttack(*pxPlayer, P::METRIC_JUMP_ATTACK, 10, 0.0f, 0, 0, d);
    else
        Dosk_Player_Move_Melee::FillInBeginMeleeMessageData(d);
}

// ---------------------------------------------------------------------------
// Run-outs and the guard pose

Dosk_Move_Punch_RunOut::Dosk_Move_Punch_RunOut(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim)
    : Dosk_Move(pxSystem, uHash)
{
    m_uAnim = uAnim;
    m_uFlags = 0x71818000u;
}

bool Dosk_Move_Punch_RunOut::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const A* pxOwner = GetOwner();
    const P* pxPlayer = pxOwner != nullptr ? P::s_xList.FindLive(pxOwner->GetGUID()) : nullptr;
    if (pxPlayer == nullptr || pxPlayer->GetMovementSpeed() <= 0.5f)
        return false;
    // The marker comes from the animation already playing on the owner, so the run-out cannot cut
    // in before the blow has reached its strike.
    if (!Dosk_Move_Melee::StrikeMarkerPassed(*this))
        return false;
    // The timer may still stand at the end of the last window. Without the reset, Update would
    // skip counting and HasFinished could end the new run-out at once.
    m_fComboTimer = 0.0f;
    SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    return Dosk_Move::ShouldStart(pxMsg);
}

Dosk_Move* Dosk_Move_Punch_RunOut::Update()
{
    // Counting stops once the window is over, so the flag is cleared once. With frames of 0.2 the
    // timer reads 0.2, 0.4, 0.6, and the third frame passes 0.5 and closes the window.
    if (m_fComboTimer < COMBO_WINDOW)
    {
        m_fComboTimer += Orvan_Timers::s_fGameTime;
        if (m_fComboTimer >= COMBO_WINDOW)
            ClearFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    }
    return Dosk_Move::Update();
}

bool Dosk_Move_Punch_RunOut::HasFinished() const
{
    // Once the window is over, a punch request or a slow pace ends the run-out early. Starting
    // takes a speed above 0.5 and this end one below 0.3, so wavering around 0.4 does not end it.
    if (m_fComboTimer >= COMBO_WINDOW)
    {
        const A* pxOwner = GetOwner();
        const P* pxPlayer = pxOwner != nullptr ? P::s_xList.FindLive(pxOwner->GetGUID()) : nullptr;
        if (pxPlayer != nullptr && (pxPlayer->IsPunchRequested() || pxPlayer->GetMovementSpeed() < 0.3f))
            return true;
    }
    return Dosk_Move::HasFinished();
}

Dosk_Move_Melee_Idle::Dosk_Move_Melee_Idle(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 29;
    m_uFlags = 0x71900000u;
}

bool Dosk_Move_Melee_Idle::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    // The pose follows a finished move or none at all; it does not cut a running one short.
    if (const Dosk_Move* pxRunning = RunningMove(*this); pxRunning != nullptr && !pxRunning->HasFinished())
        return false;
    const A* pxOwner = GetOwner();
    const P* pxPlayer = pxOwner != nullptr ? P::s_xList.FindLive(pxOwner->GetGUID()) : nullptr;
    return pxPlayer != nullptr && pxPlayer->GetMovementSpeed() == 0.0f && !AnyPunchRequested(*pxPlayer);
}

bool Dosk_Move_Melee_Idle::HasFinished() const
{
    // The time limit holds for any owner. The speed test needs a live player, so without one the
    // pose lasts until the base finishes it or MAX_TIME has passed.
    if (Dosk_Move::HasFinished() || m_fTime > MAX_TIME)
        return true;
    const A* pxOwner = GetOwner();
    const P* pxPlayer = pxOwner != nullptr ? P::s_xList.FindLive(pxOwner->GetGUID()) : nullptr;
    return pxPlayer != nullptr && pxPlayer->GetMovementSpeed() > 0.0f;
}
