/*
 * Plays a character's hit reactions as moves: ShouldStart decides whether a hit may cut in, Start
 * picks the animation and effects, and Finish or Abort undoes what the move changed on the actor
 * and its body. The three flinches share the actor's hit-reaction flag, raised once the base Start
 * has succeeded and lowered on either way out; light and medium hits consult it before
 * interrupting. A heavy hit marks the character dazed and passes from a thrown stage to a falling
 * one. The dazed move then holds the body down by health and timers, and a finished get-up takes
 * the dazed mark back.
 */
#include "game/actors/Dosk_Flinch_Moves.h"

#include "ai/core/Rulk_Project_Tactical_System.h"
#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ActorBody.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Dosk_ClientEntity_Actor A;
typedef Dosk_ClientEntity_Player P;

// Health below this counts as down, which is wider than having none: at 0.005 a character is down,
// yet HasHealth still holds and IsDead does not.
constexpr float DOWN_HEALTH = 0.01f;
// Least horizontal length of a blow's direction that turns the character. For a unit direction,
// 0.9 means within about 26 degrees of level.
constexpr float TURN_LENGTH = 0.9f;
constexpr u32 RUMBLE_LIGHT = 1, RUMBLE_MEDIUM = 3, RUMBLE_HEAVY = 6;
constexpr u32 ANIM_LIGHT_BACK = 36, ANIM_LIGHT_FORWARD = 37, ANIM_MEDIUM_BACK = 38, ANIM_MEDIUM_FORWARD = 39;

Orvan_Vector_3 Facing(const A& rxOwner)
{
    // The facing is spread over elements 2, 5 and 8 of the matrix; an identity orientation gives
    // (0, 0, 1).
    const Orvan_Matrix_3x3& m = rxOwner.GetCurrentOrientation();
    return Orvan_Vector_3(m[2], m[5], m[8]);
}

float Dot(const Orvan_Vector_3& a, const Orvan_Vector_3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void PlayFlinchSound(const Orvan_Sound_Event* pxEvent, const A& rxOwner)
{
    if (pxEvent == nullptr)
        return;
    const Orvan_Vector_3 xAt = rxOwner.GetCurrentPosition();
    Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xAt, 1.0f);
}

void Rumble(u32 uEffect, const A& rxOwner)
{
    Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(uEffect), rxOwner.GetGUID());
}

// The orientation that faces along d (y ignored), or the owner's own when
// the blow was mostly vertical.
Orvan_Matrix_3x3 FaceAlong(Orvan_Vector_3 d, const A& rxOwner)
{
    const float fLength = std::sqrt(d.x * d.x + d.z * d.z);
    // This also keeps the division below away from zero. A direction of (0.3, 0.9, 0.3) has a
    // level length of about 0.42 and leaves the owner as it stands; (0.6, 0, 0.8) has 1.0 and
    // turns it.
    if (fLength < TURN_LENGTH)
        return rxOwner.GetCurrentOrientation();
    d = Orvan_Vector_3(d.x / fLength, 0.0f, d.z / fLength);
    Orvan_Matrix_3x3 m;
    Orvan_Maths::OrientationFromDirection(m, d);
    return m;
}

// Looks at the move the system is running now, which need not be rxMove; rxMove only leads to the
// system. A minimum time of 0 accepts the move from its first frame.
bool CurrentMoveIs(const Dosk_Move& rxMove, u32 uHash, float fMinTime)
{
    const Dosk_Move* pxRunning = rxMove.GetMovementSystem()->GetCurrentMove();
    return pxRunning != nullptr && pxRunning->GetHash() == uHash && pxRunning->GetTime() >= fMinTime;
}

bool HasHealth(const A& rxOwner) { return rxOwner.GetHealth() > 0.0f; }

bool IsDead(const A& rxOwner)
{
    // Zero health alone is not death: an actor without the can-die flag stays merely down, so it
    // gets no halo, fade or deactivation from the dazed move.
    return (rxOwner.GetActorFlags() & A::FLAG_CAN_DIE) != 0 && !HasHealth(rxOwner);
}

// A payload-less message between an entity and itself.
void SendToSelf(u16 uType, u32 uGUID, u16 uClassification)
{
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, uClassification, nullptr))
    {
        pxMessage->uSender = uGUID;
        pxMessage->uDestination = uGUID;
        Orvan_Network::Send(pxMessage, true, true);
    }
}

// The table holds a real animation under the column on the owner's page.
bool TableHasAnim(const A& rxOwner, u32 uColumn)
{
    // Preset to the no-animation value, so a lookup that writes nothing counts as an empty column.
    u32 uHash = A::NO_ANIM;
    u8 ucFlags = 0;
    rxOwner.LookUpAnim(uColumn, uHash, ucFlags);
    return uHash != 0 && uHash != A::NO_ANIM;
}
} // namespace

// Null when there is no owner or neither half has a body, so callers must test the result.
Orvan_Physics_Object* Dosk_GetMoveOwnerBody(const Dosk_Move& rxMove)
{
    A* pxOwner = rxMove.GetOwner();
    if (pxOwner == nullptr)
        return nullptr;
    if (Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject())
        return pxBody;
    const Dosk_ServerEntity_Actor* pxServer = Dosk_ServerEntity_Actor::s_xList.FindLive(pxOwner->GetGUID());
    return pxServer != nullptr ? pxServer->GetPhysicsObject() : nullptr;
}

// The dazed move calls this on every update while the player is down, so the fail request can be
// repeated from frame to frame.
void Dosk_TestDownedPlayerForDeathFail(const P& rxPlayer)
{
    // Down is lying down, however much health has come back meanwhile: the
    // other character, recovering, has not got up yet.
    const auto Down = [](const Dosk_ServerEntity_Actor& rxActor) {
        return rxActor.GetHealth() < DOWN_HEALTH || rxActor.IsDowned();
    };
    if (Dosk_Settings::s_uNumberOfLocalPlayers == 2)
    {
        // The two local players hold GUIDs 2000 and 2001, so the other one is found by swapping
        // them.
        const u32 uOther = rxPlayer.GetGUID() == 2000 ? 2001 : 2000;
        const P* pxOther = P::s_xList.FindLive(uOther);
        const Dosk_ServerEntity_Actor* pxServer = Dosk_ServerEntity_Actor::s_xList.FindLive(uOther);
        // Either half's view is enough: low health on the client, or low health or the downed
        // state on the server. If the other player has no client entity, nothing is requested.
        if (pxOther != nullptr && (pxOther->GetHealth() < DOWN_HEALTH || (pxServer != nullptr && Down(*pxServer))))
            Dosk_Game_Core::RequestDeathFail();
        return;
    }
    // No buddy of another character that can come (none, or one still
    // waiting to be met): no one can take over, and a player left down for
    // ever would hold the game; the level fails.
    bool bOther = false;
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        // This return skips one buddy and the loop goes on. A buddy of the player's own character
        // type does not count as someone who could take over.
        if (!p->CanComeAlong() || p->GetCharacterType() == rxPlayer.GetCharacterType())
            return;
        bOther = true;
        // One eligible buddy lying down is enough to request the fail, even when another is on its
        // feet.
        if (Down(*p))
            Dosk_Game_Core::RequestDeathFail();
    });
    if (!bOther)
        Dosk_Game_Core::RequestDeathFail();
}

// ---------------------------------------------------------------------------
// Light flinch

Dosk_Move_LightFlinch::Dosk_Move_LightFlinch(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uFlags = 0x51A08020u;
    m_fAnimBlendOutTime = 0.2f;
}

bool Dosk_Move_LightFlinch::ShouldStart(const Dosk_Msg_Move_Start*)
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    // With the flag down no flinch is playing, so the hit is taken at once.
    if (!(pxOwner->GetActorFlags() & A::FLAG_HIT_REACTION))
        return true;
    // A light hit restarts only a light flinch that has played for a while.
    return CurrentMoveIs(*this, HASH, RESTART_TIME);
}

bool Dosk_Move_LightFlinch::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    PlayFlinchSound(m_pxFlinchSoundEvent, *pxOwner);
    // For unit directions, 0.5 is the cosine of 60 degrees: a blow travelling within 60 degrees of
    // the facing pushes the character forward, anything else back. Without a message the animation
    // stays as it was.
    if (pxMsg != nullptr)
        m_uAnim = Dot(Facing(*pxOwner), pxMsg->GetDirection()) > 0.5f ? ANIM_LIGHT_FORWARD : ANIM_LIGHT_BACK;
    Rumble(RUMBLE_LIGHT, *pxOwner);
    if (!Dosk_Move::Start(pxMsg))
        return false;
    // Raised only after the base has accepted the start; a refused move gets no Finish to lower
    // it, and the flag would go on blocking later hits.
    pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, true);
    return true;
}

void Dosk_Move_LightFlinch::Abort()
{
    if (A* pxOwner = GetOwner())
    {
        pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, false);
        Dosk_Move::Abort();
    }
}

void Dosk_Move_LightFlinch::Finish()
{
    if (A* pxOwner = GetOwner())
    {
        pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, false);
        Dosk_Move::Finish();
    }
}

// ---------------------------------------------------------------------------
// Medium flinch

Dosk_Move_MediumFlinch::Dosk_Move_MediumFlinch(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uFlags = 0x51008060u;
}

bool Dosk_Move_MediumFlinch::ShouldStart(const Dosk_Msg_Move_Start*)
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    if (!(pxOwner->GetActorFlags() & A::FLAG_HIT_REACTION))
        return true;
    // A medium hit replaces a light flinch at any moment but another medium one only after half a
    // second. Under any other running move, such as a heavy flinch, it is refused while the flag
    // is up.
    return CurrentMoveIs(*this, Dosk_Move_LightFlinch::HASH, 0.0f) ||
           CurrentMoveIs(*this, HASH, Dosk_Move_LightFlinch::RESTART_TIME);
}

bool Dosk_Move_MediumFlinch::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    PlayFlinchSound(m_pxFlinchSoundEvent, *pxOwner);
    if (pxMsg != nullptr)
    {
        // The character turns to face whichever way along the blow lies
        // within a right angle of its facing.
        Orvan_Vector_3 d = pxMsg->GetDirection();
        d.y = 0.0f;
        // Facing (0, 0, 1) and hit along (0.6, 0, -0.8), the dot product is -0.8: the backward
        // animation plays and d flips to (-0.6, 0, 0.8), so the character turns about 37 degrees
        // rather than 143.
        if (Dot(Facing(*pxOwner), d) >= 0.0f)
            m_uAnim = ANIM_MEDIUM_FORWARD;
        else
        {
            m_uAnim = ANIM_MEDIUM_BACK;
            d = Orvan_Vector_3(-d.x, 0.0f, -d.z);
        }
        // The target position is where the owner already stands, so only the orientation changes.
        SetTargetPosAndOri(pxOwner->GetCurrentPosition(), FaceAlong(d, *pxOwner));
    }
    Rumble(RUMBLE_MEDIUM, *pxOwner);
    if (!Dosk_Move::Start(pxMsg))
        return false;
    pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, true);
    return true;
}

void Dosk_Move_MediumFlinch::Abort()
{
    if (A* pxOwner = GetOwner())
    {
        pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, false);
        Dosk_Move::Abort();
    }
}

void Dosk_Move_MediumFlinch::Finish()
{
    if (A* pxOwner = GetOwner())
    {
        pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, false);
        // Start stored the position before the animation played; the target is brought up to where
        // the owner is now before the base finishes.
        m_xTargetPos = pxOwner->GetCurrentPosition();
        Dosk_Move::Finish();
    }
}

// ---------------------------------------------------------------------------
// Heavy flinch

Dosk_Move_HeavyFlinch::Dosk_Move_HeavyFlinch(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM_THROWN;
    m_uFlags = 0x51038000u;
    m_uAnimPlayFlags = PLAY_FLAG_MOVEMENT_OFFSET;
}

// The hit-reaction flag is not consulted, so a heavy hit cuts through light and medium flinches.
// Only the heavy flinch itself, the landing and the daze refuse it; a character getting up can be
// knocked down again.
bool Dosk_Move_HeavyFlinch::ShouldStart(const Dosk_Msg_Move_Start*)
{
    if (GetOwner() == nullptr)
        return false;
    const Dosk_Move* pxRunning = m_pxMovementSystem->GetCurrentMove();
    if (pxRunning == nullptr)
        return true;
    const u32 uHash = pxRunning->GetHash();
    return uHash != HASH && uHash != Dosk_Move_KnockdownLand::HASH && uHash != Dosk_Move_KnockdownDazed::HASH;
}

bool Dosk_Move_HeavyFlinch::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    PlayFlinchSound(m_pxFlinchSoundEvent, *pxOwner);
    if (pxMsg != nullptr)
    {
        // Facing where the blow came from.
        const Orvan_Vector_3 xDirection = pxMsg->GetDirection();
        SetTargetPosAndOri(pxOwner->GetCurrentPosition(),
                           FaceAlong(Orvan_Vector_3(-xDirection.x, 0.0f, -xDirection.z), *pxOwner));
    }
    // Both samples begin at the take-off point, so the first velocity is not measured from where
    // an earlier throw ended.
    m_xSampledPosition = m_xPreviousSampledPosition = pxOwner->GetCurrentPosition();
    m_uAnim = ANIM_THROWN;
    // An even chance picks the second throw, but only if this character's table really has it;
    // otherwise the first one stands.
    if (Orvan_Random::GetInt(0, 1) == 1 && TableHasAnim(*pxOwner, ANIM_THROWN_OTHER))
        m_uAnim = ANIM_THROWN_OTHER;
    // The loop flag doubles as the stage marker: clear while thrown, set while falling. Update
    // sets it and leaves it set, so a reused move must clear it here or it would skip the throw.
    ClearFlags(FLAG_LOOP_ANIM);
    Rumble(RUMBLE_HEAVY, *pxOwner);
    if (!Dosk_Move::Start(pxMsg))
        return false;
    pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, true);
    pxOwner->SendDazedMessage(true, true);
    return true;
}

Dosk_Move* Dosk_Move_HeavyFlinch::Update()
{
    if (!HasFlag(FLAG_LOOP_ANIM))
    {
        // Thrown by the animation without gravity; falling once it has ended.
        const bool bDone = Dosk_Move::HasFinished();
        // The old sample must be shifted before the new one is taken, or both would hold the same
        // point and GetVelocity would lose the distance moved.
        m_xPreviousSampledPosition = m_xSampledPosition;
        GetPosition(m_xSampledPosition);
        if (Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this))
            pxBody->SetFeelsGravity(bDone);
        if (bDone)
        {
            // The falling stage loops because the length of the drop is unknown; HasFinished ends
            // it by floor contact.
            m_uAnim = ANIM_FALLING;
            SetFlags(FLAG_LOOP_ANIM);
            StartAnim();
        }
    }
    return Dosk_Move::Update();
}

// While thrown, the speed comes from the animation's path: from x = 2.0 to 2.1 in 0.05 s gives 2
// units per second. It measures from the previous sample, since the latest may already be this
// frame's position. If no game time has passed, rxOut keeps the caller's value.
void Dosk_Move_HeavyFlinch::GetVelocity(Orvan_Vector_3& rxOut) const
{
    if (HasFlag(FLAG_LOOP_ANIM))
    {
        Dosk_Move::GetVelocity(rxOut);
        return;
    }
    Orvan_Vector_3 p;
    GetPosition(p);
    const float dt = Orvan_Timers::s_fGameTime;
    if (dt != 0.0f)
        rxOut = Orvan_Vector_3((p.x - m_xPreviousSampledPosition.x) / dt, (p.y - m_xPreviousSampledPosition.y) / dt,
                               (p.z - m_xPreviousSampledPosition.z) / dt);
}

bool Dosk_Move_HeavyFlinch::HasFinished() const
{
    if (GetOwner() == nullptr)
        return false;
    // Without a body nothing can land it: it counts as on the floor.
    if (const Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this))
        if (!IsConsideredOnFloorForJump(pxBody) && pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
            return false;
    // Touching the floor early in the throw is not enough: the throw animation must have ended or
    // the falling stage begun.
    return HasFlag(FLAG_LOOP_ANIM) || Dosk_Move::HasFinished();
}

void Dosk_Move_HeavyFlinch::Abort()
{
    Dosk_Move::Abort();
    if (A* pxOwner = GetOwner())
    {
        pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, false);
        // Update may have switched gravity off for the throw, and an interruption in mid-air would
        // otherwise leave the body hanging.
        if (Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this))
            pxBody->SetFeelsGravity(true);
    }
}

void Dosk_Move_HeavyFlinch::Finish()
{
    Dosk_Move::Finish();
    if (A* pxOwner = GetOwner())
    {
        pxOwner->SetActorFlags(A::FLAG_HIT_REACTION, false);
        if (Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this))
            pxBody->SetFeelsGravity(true);
    }
}

// ---------------------------------------------------------------------------
// Knockdown chain

Dosk_Move_KnockdownLand::Dosk_Move_KnockdownLand(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 45;
    m_uFlags = 0x51038000u;
}

bool Dosk_Move_KnockdownLand::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    return GetOwner() != nullptr && Dosk_Move::Start(pxMsg);
}

Dosk_Move_KnockdownDazed::Dosk_Move_KnockdownDazed(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 46;
    m_uFlags = 0x51138000u;
}

// Changes only the ground bit and keeps the other groups: a mask of 7 becomes 3 when the body lies
// down and 7 again when it is restored. Start clears the bit; both Finish and Abort must put it
// back.
void Dosk_Move_KnockdownDazed::SetGroundGroup(bool bCollide)
{
    Orvan_Physics_Object* pxBody = Dosk_GetMoveOwnerBody(*this);
    if (pxBody == nullptr)
        return;
    const u32 uGroups = pxBody->GetCollisionGroupsToCollideWith();
    pxBody->SetCollisionGroupsToCollideWith(bCollide ? (uGroups | GROUND_GROUP) : (uGroups & ~GROUND_GROUP));
}

bool Dosk_Move_KnockdownDazed::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    // Remembered from the start of the daze, so HasFinished can still tell a revived character
    // from one that was only knocked over, even after health has returned.
    m_bDownWithoutHealth = pxOwner->GetHealth() < DOWN_HEALTH;
    // A daze started by message on a character with health is held for the normal dazed time;
    // Update lifts the hold.
    m_bHeldAfterMessageStart = !m_bDownWithoutHealth && pxMsg != nullptr;
    if (IsDead(*pxOwner))
        pxOwner->PlayHaloPFX();
    SetGroundGroup(false);
    return Dosk_Move::Start(pxMsg);
}

Dosk_Move* Dosk_Move_KnockdownDazed::Update()
{
    A* pxOwner = GetOwner();
    if (pxOwner != nullptr)
    {
        if (P* pxPlayer = P::s_xList.FindLive(pxOwner->GetGUID()); pxPlayer != nullptr && pxPlayer->GetHealth() < DOWN_HEALTH)
        {
            Dosk_TestDownedPlayerForDeathFail(*pxPlayer);
            // The switch is requested only after two seconds down, and again on each later update
            // while health stays low.
            if (m_fTime >= SWITCH_TIME)
                pxPlayer->SetActorFlags(A::FLAG_SWITCH_REQUESTED, true);
        }
        if (IsDead(*pxOwner) && (pxOwner->GetActorFlags() & A::FLAG_FADE_AFTER_DEATH))
            if (const Orvan_AnimationController_Animation* pxController = FindAnimController();
                pxController != nullptr && !pxController->IsFinished())
            {
                // The fade runs over the first 0.7 of the timer and eases out by squaring: at
                // 0.35, t is 0.5 and alpha 0.25; from 0.7 on it is 0. Alpha is only ever lowered
                // here, so a character already fainter does not brighten.
                const float t = std::min(pxController->GetTimer() / FADE_SHARE, 1.0f);
                const float a = (1.0f - t) * (1.0f - t);
                if (a < pxOwner->GetAlpha())
                    pxOwner->SetAlpha(a);
            }
        if (m_bHeldAfterMessageStart)
        {
            // Losing the health during the hold turns it into a real downing, and the revival
            // rules in HasFinished then apply instead of the timer.
            if (pxOwner->GetHealth() < DOWN_HEALTH)
            {
                m_bHeldAfterMessageStart = false;
                m_bDownWithoutHealth = true;
            }
            else if (m_fTime >= Rulk_Project_Tactical_System::s_fKnockdownDazedTimerNormal)
                m_bHeldAfterMessageStart = false;
        }
    }
    return Dosk_Move::Update();
}

bool Dosk_Move_KnockdownDazed::HasFinished() const
{
    const A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return true;
    // Without health and without the fade flag the character lies here indefinitely; no timer gets
    // it up.
    if (!HasHealth(*pxOwner) && !(pxOwner->GetActorFlags() & A::FLAG_FADE_AFTER_DEATH))
        return false;
    if (m_bHeldAfterMessageStart)
        return false;
    if (A::IsPlayerCharacter(pxOwner->GetCharacterType()) && m_bDownWithoutHealth)
    {
        const Dosk_ServerEntity_Actor* pxServer = Dosk_ServerEntity_Actor::s_xList.FindLive(pxOwner->GetGUID());
        // Health must exceed a quarter of the server half's initial health: with 100 initially, 25
        // is not enough and 26 is. Until a server half is found, the player stays down.
        return pxServer != nullptr && pxOwner->GetHealth() > REVIVED_SHARE * pxServer->GetInitialHealth();
    }
    // Those left without health here have the fade flag, so the time limit ends their daze and
    // Finish can switch them off.
    if (!HasHealth(*pxOwner) || !m_bDownWithoutHealth)
        return m_fTime >= Rulk_Project_Tactical_System::s_fKnockdownDazedTimerNormal;
    // What remains is a character other than a player's that went down and has health again: it
    // waits ten seconds, or its own knockdown time when it is in a mob.
    float fLimit = NORMAL_LIMIT;
    if (pxOwner->GetActorFlags() & A::FLAG_IN_MOB)
        if (const Dosk_ClientActor_NPC* pxNPC = Dosk_ClientActor_NPC::s_xList.FindLive(pxOwner->GetGUID()))
            fLimit = pxNPC->GetKnockdownTime();
    return m_fTime >= fLimit;
}

void Dosk_Move_KnockdownDazed::Finish()
{
    Dosk_Move::Finish();
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    SetGroundGroup(true);
    // Only a daze that runs to its end deactivates a dead character; Abort restores the body and
    // alpha without sending this.
    if (IsDead(*pxOwner))
        SendToSelf(A::MSG_DEACTIVATE, pxOwner->GetGUID(), pxOwner->GetClassification());
    pxOwner->SetAlpha(1.0f);
}

void Dosk_Move_KnockdownDazed::Abort()
{
    Dosk_Move::Abort();
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    SetGroundGroup(true);
    pxOwner->SetAlpha(1.0f);
}

Dosk_Move_KnockdownGetUp::Dosk_Move_KnockdownGetUp(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 47;
    m_uFlags = 0x51038000u;
}

bool Dosk_Move_KnockdownGetUp::ShouldStart(const Dosk_Msg_Move_Start*)
{
    const A* pxOwner = GetOwner();
    // Any health above zero will do, so a character still without it is not raised.
    return pxOwner != nullptr && HasHealth(*pxOwner);
}

bool Dosk_Move_KnockdownGetUp::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr || !Dosk_Move::Start(pxMsg))
        return false;
    // Standing up with health above zero but no more than 0.01 would leave the character at the
    // edge of being down, so it sends itself the health reset.
    if (HasHealth(*pxOwner) && pxOwner->GetHealth() <= DOWN_HEALTH)
        SendToSelf(MSG_HEALTH_RESET, pxOwner->GetGUID(), pxOwner->GetClassification());
    return true;
}

void Dosk_Move_KnockdownGetUp::Finish()
{
    A* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    // Takes back the dazed state that the heavy flinch announced in its Start.
    pxOwner->SendDazedMessage(false, true);
    // The target pose becomes the one the owner has now, before the base finishes the move.
    m_xTargetPos = pxOwner->GetCurrentPosition();
    m_xTargetOri.FromMatrix(pxOwner->GetCurrentOrientation());
    if (const Dosk_ClientActor_NPC* pxNPC = Dosk_ClientActor_NPC::s_xList.FindLive(pxOwner->GetGUID()))
        pxNPC->SendStandStillMessage();
    Dosk_Move::Finish();
}
