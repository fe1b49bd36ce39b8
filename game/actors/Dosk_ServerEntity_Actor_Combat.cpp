// The actor server half's respawn, teleport, safe-place tracking, melee
// attacks with their impact sounds, punch and block, the attacker limit, the
// waypoint check and revival.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_DamageVolume.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"

#include <cmath>
#include <new>

namespace
{
// Brain-side twin of ACTOR_BLOCKING: SetIsBlocking sets and clears the two together, and Respawn
// clears both, so the brain's animation flags and the actor's flag word agree.
constexpr u32 BRAIN_BLOCK = 0x400;
constexpr u32 PARAM_WEAPON_SKIN = 0xE53C0501;
constexpr u32 DEFAULT_IMPACT_SOUND = 0x0ad6ec98;
constexpr u32 MELEE_FLAGS_ADDED = 0x80;
// Stands for "use the actor's own damage" in a melee message. HandleMeleeBegin tests it with exact
// equality, so a sender has to write this very float.
constexpr float NO_DAMAGE_GIVEN = -1.0e30f;
constexpr float RESPAWN_STORE_COOLDOWN = 0.5f;
// The 36 bytes of an ordinary move start, followed by the GUID of the downed actor at 36 and a
// zero word at 40.
constexpr u32 REVIVE_START_BYTES = 44;

// One weapon skin and its two sounds. uActorHit is used when a live actor is among the things hit,
// and uMiss when the GUIDs hit include none.
struct ImpactSound
{
    u32 uSkin, uMiss, uActorHit;
};
// Searched from the top by GetImpactSound. A skin without a row gets DEFAULT_IMPACT_SOUND, so a
// new weapon skin needs a row only if it should sound different.
constexpr ImpactSound IMPACT_SOUNDS[] = {
    {0x066f2705, 0xd83718d2, 0xd83718d2}, {0xe3a99d9f, 0x1678f195, 0xb905b820}, {0xca2b18a3, 0x23447f97, 0x45abe8ea},
    {0x889d1ddb, 0x5e82edad, 0x728a4171}, {0xd51e8e88, 0x0d97e7aa, 0xa53ad496}, {0x002ea4b6, 0xe9038857, 0x385d237d},
    {0xec3f81b6, 0x67525eb5, 0x67525eb5}, {0x4a51a7ed, 0x67525eb5, 0x67525eb5}, {0x0661321f, 0x2b37f653, 0x2b37f653},
    {0x20783002, 0x5c644c5e, 0x3085b503}, {0x0696d3fc, 0x397de9a1, 0xf6eec3fd}, {0x3de5261c, 0xef6f24ea, 0xfed5edf7},
    {0x5ecf07d1, 0x0ad6ec98, 0x0ad6ec98}, {0x5ab9e8a1, 0xf4123c2f, 0xf4123c2f}, {0x6ebf492e, 0x763f43b5, 0x763f43b5},
};

float HeadingOf(const Orvan_Matrix_3x3& m) { return m.Heading(); }
} // namespace

// ---------------------------------------------------------------------------
// Respawn and teleport

void Dosk_ServerEntity_Actor::Respawn(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    // Health is restored before anything else and passed on to the HUD value, so the two agree
    // from the first step of the respawn.
    m_fHealth = GetMaxHealth();
    SetHUDHealth(m_fHealth);
    // This also makes xPosition the respawn point and forgets any safe place stored earlier, so
    // tracking starts again from here.
    TeleportTo(xPosition, xOrientation, true);
    SetDowned(false);
    SetActorFlag(ACTOR_BLOCKING, false);
    if (m_pxBrain != nullptr)
        m_pxBrain->ClearCodeAnimFlag(BRAIN_BLOCK);
    m_fDamageAccumulator = 0.0f;
    if (m_pxBrain != nullptr)
    {
        // TeleportTo has already reset the brain's behaviour state; this is the brain's own
        // respawn on top of it. The animation sequence is cleared too, so none from before the
        // respawn is kept.
        m_pxBrain->Respawn();
        m_xAnimSequence = Rulk_Gamescene_AnimSequenceData();
    }
    if (Orvan_Message* pxActivate = Orvan_Network::CreateMessage(MSG_ACTIVATE, 0, GetClassification(), nullptr))
        Send(pxActivate, GetGUID());
    // TeleportTo sends an abort only for an actor with a brain. This one goes out in either case,
    // so a move still running on the client half does not outlast the respawn.
    if (Orvan_Message* pxAbort =
            Orvan_Network::CreateMessage(MSG_MOVE_ABORT, Dosk_Msg_Move_Start::ABORT_SIZE, GetClassification(), nullptr))
    {
        Orvan_BE_WriteU32(pxAbort->GetData(), 0);
        Send(pxAbort, Orvan_Message::TO_SENDERS_CLIENT);
    }
    SendToOwnClients(MSG_TO_IDLE);
    // Only for characters that can die: their body is made to take notice of dynamic objects
    // again.
    if (CanDie() && m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetIgnoreDynamicObjects(false);
}

// Moves the body through the engine's base class, then resets the brain and aborts the running
// move, since both belong to the old place. The destination becomes the respawn point at once, so
// the actor has a valid one before UpdateRespawnLocation has confirmed a safe place.
void Dosk_ServerEntity_Actor::TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                         bool bTellClients)
{
    Orvan_ServerEntity_PhysicalObject::TeleportTo(xPosition, xOrientation, bTellClients);
    if (m_pxBrain != nullptr)
    {
        m_pxBrain->ResetBehaviourState();
        if (Orvan_Message* pxAbort = Orvan_Network::CreateMessage(MSG_MOVE_ABORT, Dosk_Msg_Move_Start::ABORT_SIZE,
                                                                  GetClassification(), nullptr))
        {
            Orvan_BE_WriteU32(pxAbort->GetData(), 0);
            // Sender and destination are both the brain's owner, so the abort is addressed to the
            // same entity it comes from.
            pxAbort->uSender = pxAbort->uDestination = m_pxBrain->GetOwnerGUID();
            Orvan_Network::Send(pxAbort, true, true);
        }
    }
    // Cleared because the respawn point below is merely the teleport's target, not a place that
    // passed the checks of UpdateRespawnLocation.
    m_bRespawnLocationStored = 0;
    m_xRespawnPosition = xPosition;
    m_fRespawnHeading = YawOf(xOrientation);
}

const Orvan_Physics_Object* Dosk_ServerEntity_Actor::GetTrackedBody() const
{
    // A player's place is set by its client half.
    if (const Dosk_ClientEntity_Player* pxPlayer = Dosk_ClientEntity_Player::s_xList.FindLive(GetGUID()))
        if (pxPlayer->GetPhysicsObject() != nullptr)
            return pxPlayer->GetPhysicsObject();
    // Reached for actors that are not live players, and for a player whose client half has no body
    // yet. The result can be null, which callers have to test.
    return m_pxPhysicsObject;
}

void Dosk_ServerEntity_Actor::GetTrackedPose(Orvan_Vector_3& rxPosition, float& rfHeading) const
{
    if (const Orvan_Physics_Object* pxBody = GetTrackedBody())
    {
        rxPosition = pxBody->GetPosition();
        rfHeading = HeadingOf(pxBody->GetOrientation());
        return;
    }
    // Without a body the entity's own pose is used, so both outputs are filled in either case.
    rxPosition = GetPosition();
    rfHeading = HeadingOf(GetOrientation());
}

// Tells whether the current place is fit to come back to. The tests run from the state of the
// actor, through its footing and the damage and death volumes, to the route manager's verdict.
// Characters that can die are refused, so a safe place is tracked only for those that get downed
// instead.
bool Dosk_ServerEntity_Actor::CanStoreRespawnLocation(bool bGroundTest)
{
    if (IsDowned())
        return false;
    const Orvan_Physics_Object* pxBody = GetTrackedBody();
    // The actor has to stand on a floor and must not be carried by a rest frame, as a place on
    // something that moves may not be there later. Without a body this test is skipped.
    if (pxBody != nullptr && (!pxBody->IsInContactWithFloor() || pxBody->HasRestFrame()))
        return false;
    Orvan_Vector_3 xPosition;
    float fHeading = 0.0f;
    GetTrackedPose(xPosition, fHeading);
    if (Dosk_ServerEntity_DeathVolume::IsPositionInAnyDeathVolume(xPosition) ||
        Dosk_ServerEntity_DamageVolume::IsPositionInAnyDamageVolume(xPosition) || CanDie())
        return false;
    if (bGroundTest)
    {
        // Y grows downwards, so the ray starts 0.25 above the position and runs down for 1.0. At y
        // = 10 it covers 9.75 to 10.75, and environment geometry has to lie within that stretch.
        const Orvan_Vector_3 xStart(xPosition.x, xPosition.y - 0.25f, xPosition.z);
        Orvan_LOS_InputData xInput(xStart, Orvan_Vector_3(0.0f, 1.0f, 0.0f), GetGUID(), 1.0f);
        const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEnvironment(&xInput);
        if (pxOutput == nullptr || pxOutput->m_fFraction >= 1.0f)
            return false;
    }
    return Rulk_Project_Route_Manager::CanStoreRespawnLocation(xPosition, m_uRespawnWaypoint);
}

// Stores a safe place after five passing checks in a row. The third takes the candidate pose, the
// fourth adds the ground ray, and the fifth commits the candidate. The stored pose is therefore
// two calls old, and the actor is known to have stayed safe after it. A single failure starts the
// count again from zero.
void Dosk_ServerEntity_Actor::UpdateRespawnLocation()
{
    if (m_fRespawnStoreCooldown > 0.0f)
    {
        m_fRespawnStoreCooldown -= Orvan_Timers::s_fGameTime;
        m_uRespawnCheckCount = 0;
        return;
    }
    // The count is still 3 when the fourth check begins, so the costlier ray test is made once per
    // round rather than on every call.
    if (!CanStoreRespawnLocation(m_uRespawnCheckCount == 3))
    {
        m_uRespawnCheckCount = 0;
        return;
    }
    ++m_uRespawnCheckCount;
    if (m_uRespawnCheckCount == 3)
        GetTrackedPose(m_xCandidateRespawnPosition, m_fCandidateRespawnHeading);
    if (m_uRespawnCheckCount == 5)
    {
        m_xRespawnPosition = m_xCandidateRespawnPosition;
        m_fRespawnHeading = m_fCandidateRespawnHeading;
        m_uRespawnCheckCount = 0;
        m_bRespawnLocationStored = 1;
        // Holds off the next round for half a second of game time after a place is stored.
        m_fRespawnStoreCooldown = RESPAWN_STORE_COOLDOWN;
    }
}

// ---------------------------------------------------------------------------
// Melee

void Dosk_ServerEntity_Actor::RequestPunch(bool bPunch)
{
    // Withdrawing the request clears the flag alone. A punch already started keeps its time, so
    // IsMeleeAttacking stays true until PUNCH_TIME has passed.
    SetActorFlag(ACTOR_PUNCH, bPunch);
    if (bPunch)
        m_fPunchTime = 0.0f;
}

bool Dosk_ServerEntity_Actor::IsMeleeAttacking() const
{
    // m_fPunchTime starts at 1.0e30, so an actor that has never punched is not taken to be
    // attacking. The brain's capability flag covers melee attacks other than the punch.
    return m_fPunchTime <= PUNCH_TIME ||
           (m_pxBrain != nullptr && (m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_MELEE_ATTACKING));
}

void Dosk_ServerEntity_Actor::SetIsBlocking(bool bBlocking)
{
    if (m_pxBrain != nullptr)
    {
        if (bBlocking)
            m_pxBrain->AddCodeAnimFlag(BRAIN_BLOCK);
        else
            m_pxBrain->ClearCodeAnimFlag(BRAIN_BLOCK);
    }
    // Asking for a block that is already up restarts its time as well. Lowering the block leaves
    // the time as it was.
    if (bBlocking)
        m_fBlockingTime = 0.0f;
    SetActorFlag(ACTOR_BLOCKING, bBlocking);
}

// Hits are appended to puHits from *piHits onwards, so the caller sets the count first and
// provides room for MAX_MELEE_HITS entries. Damage is passed by value, so the berserk factor is
// applied afresh on each run and never builds up in a stored attack.
void Dosk_ServerEntity_Actor::MeleeFan(float fDamage, float fRange, float fOffset, float fHeight, float fAngle,
                                       u32 uFlags, u32 uType, int* piHits, u32* puHits, bool bSingleTarget,
                                       Orvan_Vector_3& rxOrigin) const
{
    const Orvan_Matrix_3x3& m = GetOrientation();
    rxOrigin = GetPosition();
    // Y grows downwards, so this lifts the origin by half the height of the fan.
    rxOrigin.y -= 0.5f * fHeight;
    // Column 2 of the matrix is the forward axis, so a positive offset draws the origin back
    // behind the actor. Facing along +z with an offset of 0.5, the origin moves to z - 0.5.
    if (fOffset > 0.0f)
        rxOrigin = Orvan_Vector_3(rxOrigin.x - m.m[2] * fOffset, rxOrigin.y - m.m[5] * fOffset,
                                  rxOrigin.z - m.m[8] * fOffset);
    const float fHeading = std::atan2(m.m[2], m.m[8]);
    if (IsBerserk())
        fDamage *= s_fBerserkDamageMultiplier;
    const DOSK_DAMAGETYPE eType = static_cast<DOSK_DAMAGETYPE>(uType);
    const u32 uTarget = m_pxBrain != nullptr ? m_pxBrain->GetTargetGUID() : 999;
    // With a target chosen by the brain, only that target can be hit. Without a brain or a target
    // (999) the attack falls through to the full fan.
    if (bSingleTarget && uTarget != 999)
    {
        if (Dosk_Damage_System::FanSingleTarget(uTarget, GetGUID(), rxOrigin, fRange, fHeight, fHeading, fAngle,
                                                fDamage, eType, uFlags | MELEE_FLAGS_ADDED, true, true, fOffset) &&
            *piHits < static_cast<int>(MAX_MELEE_HITS))
            puHits[(*piHits)++] = uTarget;
        return;
    }
    Dosk_Damage_System::Fan(GetGUID(), rxOrigin, fRange, fHeight, fHeading, fAngle, fDamage, eType,
                            uFlags | MELEE_FLAGS_ADDED, true, piHits, puHits, static_cast<int>(MAX_MELEE_HITS), true,
                            fOffset);
}

// Reads a big-endian payload of MELEE_BEGIN_BYTES; the caller makes sure that all 40 bytes are
// there. An immediate attack strikes once, at the brain's target if it has one. Otherwise the
// attack is stored, and UpdateStoredMeleeAttack sweeps it again on each call.
void Dosk_ServerEntity_Actor::HandleMeleeBegin(const u8* p)
{
    float fDamage = Orvan_BE_ReadF32(p);
    if (fDamage == NO_DAMAGE_GIVEN)
        fDamage = GetMeleeDamage();
    const float fRange = Orvan_BE_ReadF32(p + 4);
    const float fOffset = Orvan_BE_ReadF32(p + 8);
    const float fHeight = Orvan_BE_ReadF32(p + 12);
    const float fAngle = Orvan_BE_ReadF32(p + 16);
    const u32 uFlags = Orvan_BE_ReadU32(p + 20);
    const u32 uType = Orvan_BE_ReadU32(p + 24);
    const float fPower = Orvan_BE_ReadF32(p + 28);
    const bool bImmediate = p[32] != 0;
    const DoskRumbleEffect eRumble = static_cast<DoskRumbleEffect>(Orvan_BE_ReadU32(p + 36));
    if (bImmediate)
    {
        u32 auHits[MAX_MELEE_HITS];
        // 999 marks an empty slot, at which PlayImpactSoundEvent stops reading.
        for (u32& ruHit : auHits)
            ruHit = 999;
        int iHits = 0;
        Orvan_Vector_3 xOrigin;
        MeleeFan(fDamage, fRange, fOffset, fHeight, fAngle, uFlags, uType, &iHits, auHits, true, xOrigin);
        if (iHits > 0)
        {
            PlayImpactSoundEvent(auHits, iHits);
            Dosk_Rumble_System::PlayAnyRumble(eRumble, GetGUID(), xOrigin);
            // The combo goes on only after a blow that landed, and only for player characters.
            if (m_pxBrain != nullptr && Dosk_ClientEntity_Actor::IsPlayerCharacter(m_eCharacterType))
                m_pxBrain->DoMeleeCombo();
        }
    }
    else
    {
        // A new attack replaces the one in progress together with its list of hits, so something
        // already struck by the old attack can be struck again.
        delete m_pxStoredMeleeAttack;
        m_pxStoredMeleeAttack = new (std::nothrow) StoredMeleeAttack();
        if (m_pxStoredMeleeAttack != nullptr)
        {
            for (u32& ruHit : m_pxStoredMeleeAttack->auHits)
                ruHit = 999;
            m_pxStoredMeleeAttack->fDamage = fDamage;
            m_pxStoredMeleeAttack->fRange = fRange;
            m_pxStoredMeleeAttack->fOffset = fOffset;
            m_pxStoredMeleeAttack->fHeight = fHeight;
            m_pxStoredMeleeAttack->fAngle = fAngle;
            m_pxStoredMeleeAttack->uFlags = uFlags;
            m_pxStoredMeleeAttack->uType = uType;
            // The first sweep is made at once, so the attack can land in the very call that starts
            // it.
            UpdateStoredMeleeAttack();
        }
        // Unlike the immediate case, the rumble plays whether or not anything was hit, as later
        // sweeps may still land.
        Dosk_Rumble_System::PlayAnyRumble(eRumble, GetGUID(), GetPosition());
    }
    // The power is spent even when the blow hits nothing.
    UsePower(fPower);
}

void Dosk_ServerEntity_Actor::UpdateStoredMeleeAttack()
{
    StoredMeleeAttack* a = m_pxStoredMeleeAttack;
    if (a == nullptr)
        return;
    // The earlier hits go back into the fan with their count, so that the list runs on across
    // sweeps and each GUID is hit once.
    int iHits = static_cast<int>(a->uNumHits);
    const int iBefore = iHits;
    Orvan_Vector_3 xOrigin;
    MeleeFan(a->fDamage, a->fRange, a->fOffset, a->fHeight, a->fAngle, a->uFlags, a->uType, &iHits, a->auHits, false,
             xOrigin);
    // Keeps the count within 0 to 16, as it serves as an index into auHits here and on the next
    // sweep.
    a->uNumHits = static_cast<u32>(iHits < 0 ? 0 : (iHits > static_cast<int>(MAX_MELEE_HITS) ? MAX_MELEE_HITS : iHits));
    // Sounds are for new hits only. With 2 hits before and 3 after, the call gets auHits + 2 and a
    // count of 1.
    if (static_cast<int>(a->uNumHits) > iBefore)
        PlayImpactSoundEvent(a->auHits + iBefore, static_cast<int>(a->uNumHits) - iBefore);
}

u32 Dosk_ServerEntity_Actor::GetImpactSound(u32 uWeaponSkin, bool bActorHit)
{
    for (const ImpactSound& x : IMPACT_SOUNDS)
        if (x.uSkin == uWeaponSkin)
            return bActorHit ? x.uActorHit : x.uMiss;
    return DEFAULT_IMPACT_SOUND;
}

// Plays one sound for the whole batch of hits, however many there are. A single live actor among
// them is enough to choose the actor sound.
void Dosk_ServerEntity_Actor::PlayImpactSoundEvent(const unsigned int* puGuids, int iCount) const
{
    bool bActorHit = false;
    for (int i = 0; i < iCount && puGuids[i] != 999 && !bActorHit; ++i)
        bActorHit = FindEntity(puGuids[i]) != nullptr;
    // Stays 0 when there is no blueprint or it has no weapon skin. The table has no row for 0, so
    // the default sound is played.
    u32 uWeaponSkin = 0;
    Orvan_Blueprint* pxBlueprint = nullptr;
    Orvan_Value v;
    if (m_uBlueprintHash != 0 && Orvan_Blueprint_System::GetBlueprint(BLUEPRINT_GROUP, m_uBlueprintHash, pxBlueprint) &&
        pxBlueprint != nullptr && pxBlueprint->GetParameterValue(PARAM_WEAPON_SKIN, v))
        uWeaponSkin = v.GetHash();
    PlaySoundEventOnClients(GetImpactSound(uWeaponSkin, bActorHit), nullptr);
}

// ---------------------------------------------------------------------------
// Attackers, waypoints, revival

bool Dosk_ServerEntity_Actor::TooManyAttackersRejection(const Dosk_ServerEntity_Actor* pxAttacker) const
{
    // Counts the NPCs whose brain targets this actor and turns pxAttacker away only if the limit
    // is exceeded and it is the farthest of them. With a limit of 2 and attackers at distances 3,
    // 5 and 8, only the one at 8 is rejected, so the nearer ones keep their places.
    const Orvan_Vector_3& xHere = GetPosition();
    const auto DistanceSq = [&](const Dosk_ServerEntity_Actor* p) {
        const Orvan_Vector_3& x = p->GetPosition();
        const float dx = x.x - xHere.x, dy = x.y - xHere.y, dz = x.z - xHere.z;
        return dx * dx + dy * dy + dz * dz;
    };
    u32 uCount = 0;
    bool bCandidateCounted = false;
    const Dosk_ServerEntity_Actor* pxFarthest = nullptr;
    float fFarthest = -1.0f;
    s_xList.ForEach([&](Dosk_ServerEntity_Actor* pxActor) {
        const Dosk_ServerActor_NPC* pxNPC = dynamic_cast<const Dosk_ServerActor_NPC*>(pxActor);
        if (pxNPC == nullptr || pxNPC->IsDestroyed() || pxNPC->GetBrain() == nullptr ||
            pxNPC->GetBrain()->GetTargetGUID() != GetGUID())
            return;
        ++uCount;
        bCandidateCounted = bCandidateCounted || pxActor == pxAttacker;
        const float d = DistanceSq(pxActor);
        if (d > fFarthest)
        {
            fFarthest = d;
            pxFarthest = pxActor;
        }
    });
    // An attacker that does not target this actor yet is counted as if it did, so the answer holds
    // for the moment after it joins. At equal distance the earlier one stays the farthest and the
    // newcomer is let in.
    if (pxAttacker != nullptr && !bCandidateCounted)
    {
        ++uCount;
        if (DistanceSq(pxAttacker) > fFarthest)
            pxFarthest = pxAttacker;
    }
    // Written in a const method, hence mutable; GetAttackerCount returns the figure of the latest
    // call.
    m_uAttackerCount = uCount;
    if (static_cast<i32>(uCount) <= Rulk_Project_Tactical_System::s_iGruntMaxAttackers)
        return false;
    return pxFarthest == pxAttacker;
}

bool Dosk_ServerEntity_Actor::IsTooFarOutsideWaypoints() const
{
    Orvan_AI_Navigation_Handler& rxNav = Orvan_AI_Navigation_System::s_xHandler;
    const Orvan_Vector_3& xPosition = GetPosition();
    const unsigned short uNearest = rxNav.FindWaypointNearestTo(xPosition, 0xFB, false, true, true);
    const Orvan_AI_NavVertex* pxWaypoint =
        uNearest == Orvan_AI_Navigation_Handler::NO_WAYPOINT ? nullptr : rxNav.GetWaypoint(uNearest);
    // With no waypoint to be found at all, the actor counts as too far outside.
    if (pxWaypoint == nullptr)
        return true;
    if (rxNav.IsPositionInWaypoint(xPosition, uNearest))
        return false;
    const Orvan_Vector_3& c = pxWaypoint->m_xPosition;
    const float dx = xPosition.x - c.x, dy = xPosition.y - c.y, dz = xPosition.z - c.z;
    // The margin is measured from the rim: with a radius of 3.0 the limit is 5.5 from the centre.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > pxWaypoint->m_fRadius + 2.5f)
        return true;
    // Y grows downwards, so this is true for an actor more than 2.0 above the centre of the
    // waypoint. Being below it is judged by the distance test alone.
    return c.y - xPosition.y > 2.0f;
}

bool Dosk_ServerEntity_Actor::CanBeRevived(const Dosk_ServerEntity_Actor* pxReviver) const
{
    // A downed actor keeps a sliver of health, above 0 and up to DOWNED_HEALTH. At 0 or less it is
    // beyond revival, and above the sliver it needs none.
    if (pxReviver == nullptr || pxReviver == this || !IsActive() || m_fHealth <= 0.0f || m_fHealth > DOWNED_HEALTH ||
        !IsDowned() || !pxReviver->CanRevive())
        return false;
    const Orvan_Vector_3& a = pxReviver->GetPosition();
    const Orvan_Vector_3& b = GetPosition();
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    if (std::fabs(dy) > 1.0f)
        return false;
    const float fHorizontalSq = dx * dx + dz * dz;
    // Squared distance, so the reach is 2.0 on the ground plane, next to the 1.0 allowed in
    // height.
    if (fHorizontalSq > 4.0f)
        return false;
    const float fHorizontal = std::sqrt(fHorizontalSq);
    // Directly above or below there is no horizontal direction to compare, and the division would
    // be by zero, so facing is not tested.
    if (fHorizontal > 0.0f)
    {
        const Orvan_Vector_3 xFacing = pxReviver->GetOrientation().GetForward();
        const float fFacingLength = std::sqrt(xFacing.x * xFacing.x + xFacing.z * xFacing.z);
        // The cosine of the angle between the reviver's facing and the direction to this actor.
        // Anything up to 90 degrees to either side passes, and only an actor behind the reviver is
        // refused.
        if (fFacingLength > 0.0f && (xFacing.x * dx + xFacing.z * dz) / (fFacingLength * fHorizontal) < 0.0f)
            return false;
    }
    const float fDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Closer than this, nothing is taken to stand between the two, and the ray is left out.
    if (fDistance > 0.1f)
    {
        // The ray starts half a unit above the reviver's position, y growing downwards.
        const Orvan_Vector_3 xStart(a.x, a.y - 0.5f, a.z);
        const Orvan_Vector_3 d(b.x - xStart.x, b.y - xStart.y, b.z - xStart.z);
        const float fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (fLength > 0.0f)
        {
            Orvan_LOS_InputData xInput(xStart, Orvan_Vector_3(d.x / fLength, d.y / fLength, d.z / fLength), GetGUID(),
                                       fLength);
            const Orvan_LOS_OutputData* pxOutput = Dosk_LOS::TestAgainstEnvironmentAndStatics(&xInput);
            if (pxOutput != nullptr && pxOutput->m_fFraction < fLength)
                return false;
        }
    }
    return true;
}

// Sends the revive move to the reviver and changes nothing on this actor, neither its health nor
// the downed flag. CanBeRevived is not called here, so the caller has to ask it first.
void Dosk_ServerEntity_Actor::Revive(const Dosk_ServerEntity_Actor* pxReviver) const
{
    if (pxReviver == nullptr)
        return;
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_MOVE_START, REVIVE_START_BYTES, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    Dosk_Msg_Move_Start::Write(pxMessage->GetData(), MOVE_REVIVE, false, true, nullptr);
    // The message goes to the reviver, so the GUID of the one being revived has to travel in the
    // payload.
    Orvan_BE_WriteU32(pxMessage->GetData() + 36, GetGUID());
    Orvan_BE_WriteU32(pxMessage->GetData() + 40, 0);
    pxMessage->UseGuaranteedDelivery();
    Send(pxMessage, pxReviver->GetGUID());
}
