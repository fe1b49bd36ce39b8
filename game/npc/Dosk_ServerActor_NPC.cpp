/*
 * Runs the server half of characters driven by a brain: it turns blueprint values into weapon rows
 * and brain capabilities, client events into hits and projectiles, and damage into knockdowns,
 * changed allegiances and orb drops. State goes to the client half in an update message that also
 * carries one-shot requests, which are cleared once it is sent. Attacks go the other way: the
 * client reports the moment of the hit, and only then is damage dealt or a projectile requested at
 * the brain's current target. Static lists shared by these NPCs sort them into buddies, others and
 * mob members, and much of the code decides by membership there. Update runs the timed parts,
 * which are hypnosis, the mob joining line and the ambient and reaction lines.
 */
#include "game/npc/Dosk_ServerActor_NPC.h"

#include "ai/core/Rulk_Project_Behaviour.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "game/actors/Dosk_ActorBody.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Statics of one source file are constructed in the order they are defined and destroyed in
// reverse, so keep this object above the lists that follow.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// An NPC starts in this list and in s_xNotBuddies. InitialiseFromBlueprint moves a buddy from
// s_xNotBuddies to s_xBuddies, while s_xMob is filled separately by JoinMob and
// PostLoadInitialise.
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xList(32);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xBuddies(2);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xNotBuddies(32);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xMob(4);

// These five are tuning values in world units and seconds, and AddConsoleCommands exposes them by
// address. They are read at the time of use, except that the knockdown time is copied into each
// NPC when it is built and when it is knocked down.
float Dosk_ServerActor_NPC::s_fDialogueReactToDorbballVigiloRange = 5.0f;
float Dosk_ServerActor_NPC::s_fDialogueAmbientRangeCutoff = 30.0f;
float Dosk_ServerActor_NPC::s_fDialogueAmbientRepeatDelay = 20.0f;
float Dosk_ServerActor_NPC::s_fSecondsSpentInKnockdown = 10.0f;
float Dosk_ServerActor_NPC::s_fHynosisTimer = 10.0f;

namespace
{
typedef Rulk_Project_NPCState NS;

// Blueprint parameters.
constexpr u32 PARAM_MELEE_SKIN = 0xE53C0501;
constexpr u32 PARAM_RANGED_SKIN = 0x5068AD28;
constexpr u32 PARAM_THIRD_SKIN = 0xE3BCAB05;
constexpr u32 PARAM_ORB_KIND = 0xDC1A3870;
constexpr u32 PARAM_ORB_MIN = 0xC508FE5C;
constexpr u32 PARAM_ORB_MAX = 0xC508FD6E;
// The weapons, in the order they are read, with their kinds and the brain's
// capability each gives.
struct WeaponParameter
{
    u32 uParameter;
    int iKind;
    u32 uCapability;
};
// Melee must stay ahead of ranged: InitialiseFromBlueprint marks an NPC as ranged only when the
// melee capability is still absent at the moment the ranged weapon loads.
constexpr WeaponParameter WEAPONS[] = {
    {0xD4D49E6A, NS::WEAPON_DASH, Rulk_Project_Brain::CAP_DASH},
    {0xC63FB99C, NS::WEAPON_MELEE, Rulk_Project_Brain::CAP_MELEE},
    {0x0A08479F, NS::WEAPON_RANGED, Rulk_Project_Brain::CAP_RANGED},
    {0xC69B2479, NS::WEAPON_FIFTH, Rulk_Project_Brain::CAP_WEAPON_FIFTH},
    {0xEFAE2F42, NS::WEAPON_BERSERK, Rulk_Project_Brain::CAP_BERSERK},
};
// The weapon blueprint's parameters, by word of the row.
constexpr u32 WEAPON_DAMAGE = 0x83F9A197;
constexpr u32 WEAPON_TIME = 0x82BBC319;
constexpr u32 WEAPON_MAX_RANGE = 0xCD779731;
constexpr u32 WEAPON_MIN_RANGE = 0xE9BEC203;
constexpr u32 WEAPON_FIFTH_VALUE = 0xAB340ECD;
constexpr u32 WEAPON_SIXTH_VALUE = 0x3BC2EACA;
constexpr u32 WEAPON_HEAVY = 0xA4A3D0A8;

constexpr u32 DAZED = Dosk_ServerEntity_Actor::ACTOR_DOWNED;
// The client's attack event: the hit of the attack.
constexpr u32 ATTACK_HIT = 0x20;
// The damage flag of the saxophone's hypnosis.
constexpr u32 DAMAGE_HYPNOTISES = 0x20;
constexpr u32 ACTOR_BIT_29 = Dosk_ServerEntity_Actor::ACTOR_REQUEST_28;

// CanSwitch refuses while one of these moves is current, so control cannot change hands in the
// middle of a knockdown, a jump or a ladder climb.
constexpr u32 NO_SWITCH_MOVES[] = {
    Dosk_ServerEntity_Actor::MOVE_HEAVY_FLINCH,   Dosk_ServerActor_NPC::MOVE_KNOCKDOWN_DAZED,
    Dosk_ServerActor_NPC::MOVE_KNOCKDOWN_GET_UP,  Dosk_ServerEntity_Actor::MOVE_DEATH_VOLUME,
    Dosk_ServerActor_NPC::MOVE_NPC_JUMP,          Dosk_ServerActor_NPC::MOVE_LADDER_ENTER,
    Dosk_ServerActor_NPC::MOVE_LADDER_UP,         Dosk_ServerActor_NPC::MOVE_LADDER_DOWN,
    Dosk_ServerActor_NPC::MOVE_LADDER_EXIT,
};
} // namespace

void Dosk_ServerActor_NPC::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    const struct
    {
        const char16_t* pszName;
        float* pfValue;
    } axVars[] = {
        {u"Dialogue.ReactToDorbballOrVigiloRange", &s_fDialogueReactToDorbballVigiloRange},
        {u"Dialogue.AmbientRangeCutoff", &s_fDialogueAmbientRangeCutoff},
        {u"Dialogue.AmbientRepeatDelay", &s_fDialogueAmbientRepeatDelay},
        {u"Trune.Mob.SecondsSpentInKnockdown", &s_fSecondsSpentInKnockdown},
        {u"Yela.MaxHypnosisDuration", &s_fHynosisTimer},
    };
    // FLT_MIN is the smallest positive normal float, not the most negative one, so a range that
    // starts there holds neither zero nor negative values.
    for (const auto& x : axVars)
        OCC::AddVar(x.pszName, x.pfValue, FLT_MIN, FLT_MAX, OCC::REMOVE_AT_RESET, 0);
}

// The ambient stamp is set back by a random part of the repeat delay so that NPCs created together
// don't all speak at once. With a delay of 20 s and a draw of 0.25 the stamp is 5 s old, which
// leaves 15 s until the first line may play.
Dosk_ServerActor_NPC::Dosk_ServerActor_NPC(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID),
      m_fKnockdownTime(s_fSecondsSpentInKnockdown),
      m_fLastAmbientLine(Orvan_Timers::s_fLocalScaledTime -
                         s_fDialogueAmbientRepeatDelay * Orvan_Random::s_xSharedGenerator.GetFloat01())
{
    SetClassification(CLASSIFICATION);
    m_uAnimTableHash = DEFAULT_ANIM_TABLE;
    SetPhysicsObjectType(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, false);
    SetPhysicsObjectAxisConstraint(2);
    if (m_pxPhysicsObject != nullptr)
    {
        m_pxPhysicsObject->SetFlagsOfPolysToIgnore(m_pxPhysicsObject->GetFlagsOfPolysToIgnore() & ~0x4000u);
        m_pxPhysicsObject->SetActorDontPushActors(true);
    }
    // The brain is handed a pointer to an actor that is still being constructed. The allocation
    // can also yield null, which is why the rest of the code tests m_pxBrain before using it.
    SetBrain(new (std::nothrow) Rulk_Project_Brain(this));
    s_xList.Insert(this);
    s_xNotBuddies.Insert(this);
}

Dosk_ServerActor_NPC::~Dosk_ServerActor_NPC()
{
    // The brain asks the actor for its state while it shuts down.
    SetBrain(nullptr);
    // Which lists hold the NPC depends on its blueprint and on whether it joined the mob, so
    // removal is tried on all four; an entry left behind would be a dangling pointer for the next
    // ForEach.
    s_xList.Remove(this);
    s_xMob.Remove(this);
    s_xBuddies.Remove(this);
    s_xNotBuddies.Remove(this);
}

Dosk_ServerActor_NPC* Dosk_ServerActor_NPC::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_NPC>(uGUID, rxRecord);
}

// The NPC's own version word comes before the actor's record, and version 0 records hold no flinch
// sound. Only a successful read goes on to derive the start pose; writing ends after the fields.
void Dosk_ServerActor_NPC::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(RECORD_VERSION);
    if (rxRecord.IsReading() && (iVersion < 0 || iVersion > RECORD_VERSION))
    {
        rxRecord.Fail("unknown NPC version");
        return;
    }
    Dosk_ServerEntity_Actor::DescribeRecord(rxRecord);
    if (iVersion > 0)
        rxRecord.U32(m_uFlinchSoundHash);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;

    // Turns the loaded matrix into pitch, yaw and roll, with s as the sine of the pitch. At a
    // pitch of plus or minus 90 degrees yaw and roll turn about the same axis and the usual terms
    // all become zero, so the whole turn is put into yaw and roll is set to 0. The comparisons
    // also keep asin within its domain when rounding pushes s past 1.
    const Orvan_Matrix_3x3 m = GetOrientation();
    const float s = -m.m[5];
    if (s >= 1.0f)
        m_xStartOrientation = Orvan_Euler_3(static_cast<float>(M_PI / 2), std::atan2(m.m[1], m.m[7]), 0.0f);
    else if (s > -1.0f)
        m_xStartOrientation =
            Orvan_Euler_3(std::asin(s), std::atan2(m.m[2], m.m[8]), std::atan2(m.m[3], m.m[4]));
    else
        m_xStartOrientation = Orvan_Euler_3(static_cast<float>(-M_PI / 2), std::atan2(-m.m[6], m.m[0]), 0.0f);
    m_xStartPosition = GetPosition();
}

// Follows the NPC blueprint's parameter to a weapon blueprint and copies its values into the row
// for that kind. It returns false, with the row untouched, when the kind is out of range or either
// lookup fails. A value missing from the weapon blueprint leaves the row's present one in place,
// apart from the two with fallbacks below.
bool Dosk_ServerActor_NPC::LoadWeaponData(u32 uParameter, int iKind, const Orvan_Blueprint& rxBlueprint)
{
    if (iKind < 0 || iKind >= NS::WEAPON_KINDS)
        return false;
    Orvan_Value v;
    if (!rxBlueprint.GetParameterValue(uParameter, v))
        return false;
    Orvan_Blueprint* pxWeapon = nullptr;
    if (!Orvan_Blueprint_System::GetBlueprint(WEAPON_BLUEPRINT_GROUP, v.GetHash(), pxWeapon) || pxWeapon == nullptr)
        return false;
    NS::WeaponRow& rxRow = m_xNPC.axWeapons[iKind];
    if (pxWeapon->GetParameterValue(WEAPON_DAMAGE, v))
        rxRow.fDamage = v.GetFloat();
    if (pxWeapon->GetParameterValue(WEAPON_TIME, v))
        rxRow.fInterval = v.GetFloat();
    if (pxWeapon->GetParameterValue(WEAPON_MAX_RANGE, v))
        rxRow.fMaxRange = v.GetFloat();
    if (pxWeapon->GetParameterValue(WEAPON_MIN_RANGE, v))
        rxRow.fMinRange = v.GetFloat();
    // Both fallbacks read fields filled just above, so these lines have to come after them. A
    // weapon with a maximum range of 12 and no fifth value gets a strike range of 12.
    rxRow.fStrikeRange = pxWeapon->GetParameterValue(WEAPON_FIFTH_VALUE, v) ? v.GetFloat() : rxRow.fMaxRange;
    rxRow.fStrafeTime = pxWeapon->GetParameterValue(WEAPON_SIXTH_VALUE, v) ? v.GetFloat() : rxRow.fInterval;
    if (pxWeapon->GetParameterValue(WEAPON_HEAVY, v))
        rxRow.uFlags = (v.GetHash() & 1u) ? (rxRow.uFlags | ATTACK_HEAVY) : (rxRow.uFlags & ~ATTACK_HEAVY);
    return true;
}

void Dosk_ServerActor_NPC::InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint)
{
    Dosk_ServerEntity_Actor::InitialiseFromBlueprint(rxBlueprint);
    for (const WeaponParameter& rxWeapon : WEAPONS)
    {
        // The load is tested first on purpose: without a brain the weapon row is still filled, and
        // only the capability flags are skipped.
        if (!LoadWeaponData(rxWeapon.uParameter, rxWeapon.iKind, rxBlueprint) || m_pxBrain == nullptr)
            continue;
        if (rxWeapon.iKind == NS::WEAPON_RANGED && !(m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_MELEE))
            SetNPCFlag(NPC_RANGED_ONLY, true);
        m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | rxWeapon.uCapability);
    }
    Orvan_Value v;
    const struct
    {
        u32 uParameter;
        u32* puField;
    } axWords[] = {
        {PARAM_MELEE_SKIN, &m_uMeleeSkin}, {PARAM_RANGED_SKIN, &m_uRangedSkin}, {PARAM_THIRD_SKIN, &m_uThirdSkin},
        {PARAM_ORB_KIND, &m_uOrbKind},     {PARAM_ORB_MIN, &m_uOrbCountMin},    {PARAM_ORB_MAX, &m_uOrbCountMax},
    };
    for (const auto& x : axWords)
        if (rxBlueprint.GetParameterValue(x.uParameter, v))
            *x.puField = v.GetHash();
    // What follows concerns the playable characters alone; any other NPC is finished here and
    // stays in s_xNotBuddies.
    if (!Dosk_ClientEntity_Actor::IsPlayerCharacter(m_eCharacterType))
        return;
    // An inverse mass of 0.3 is a mass of about 3.3, so this character is harder to push than a
    // body with an inverse mass of 1.
    if (m_eCharacterType == 1 && m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetInvMass(0.3f);
    // The lookup guards against a second insertion if the blueprint is applied again. Being in
    // s_xBuddies has effects elsewhere: it scales the damage taken and makes hypnotised NPCs
    // forget the buddy.
    if (IsBuddyNPC() && s_xBuddies.FindLive(GetGUID()) == nullptr)
    {
        s_xNotBuddies.Remove(this);
        s_xBuddies.Insert(this);
    }
}

// Handles an NPC that was already in the mob when its level or save was loaded and so gets no
// recruit message. It is entered in the mob list once and reported to the leader, if there is one
// at this point.
void Dosk_ServerActor_NPC::PostLoadInitialise()
{
    Dosk_ServerEntity_Actor::PostLoadInitialise();
    if (!IsInMob())
        return;
    if (s_xMob.FindLive(GetGUID()) == nullptr)
        s_xMob.Insert(this);
    if (Dosk_ServerEntity_Player* pxLeader = Dosk_ServerEntity_Player::FindPlayerForMetaGUID(META_GUID_MOB_LEADER))
        pxLeader->AppendMobMember(GetGUID());
}

bool Dosk_ServerActor_NPC::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    // The brain is set up with the recruiter before JoinMob runs, because JoinMob then updates the
    // mob's centre and handles an animation message on this NPC.
    case MSG_MOB_RECRUIT:
        if (m_pxBrain != nullptr)
            m_pxBrain->InitialiseMobMember(pxMessage->uSender);
        JoinMob();
        return true;
    case MSG_ATTACK_EVENT:
        // Only an event with the hit bit is an attack; a short message or one with other bits goes
        // to the actor's handler instead.
        if (!pxMessage->HasData(4) || !(Orvan_BE_ReadU32(pxMessage->GetData()) & ATTACK_HIT))
            return Dosk_ServerEntity_Actor::HandleMessage(pxMessage);
        return HandleAttackEvent();
    case MSG_PHYSICS_TYPE:
        if (pxMessage->HasData(4))
        {
            const int iType = static_cast<int>(Orvan_BE_ReadU32(pxMessage->GetData()));
            SetPhysicsObjectType(iType, false);
            // Returning to the actor physics type also gives steering back to the AI: avoidance is
            // switched on and the brain may drive the body again. Other types change the body
            // alone.
            if (iType == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR && m_pxBrain != nullptr)
            {
                if (Rulk_Project_Tactical_System* pxTactics = m_pxBrain->GetTacticalSystem())
                    pxTactics->SetAvoidance(true);
                m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | Rulk_Project_Brain::CAP_DRIVES_PHYSICS);
            }
        }
        return true;
    case MSG_WEAPON_TYPE:
        // A short report changes nothing.
        if (pxMessage->HasData(4))
            m_uWeaponType = Orvan_BE_ReadU32(pxMessage->GetData());
        return true;
    case MSG_STAND_STILL:
        if (m_pxBrain != nullptr)
            m_pxBrain->StandStill();
        return true;
    case MSG_ACTIVATE:
        // The player's state is copied before the actor handles the activation, so the NPC becomes
        // active with the health and flags of the character it stands in for.
        SyncToPlayer();
        return Dosk_ServerEntity_Actor::HandleMessage(pxMessage);
    default:
        return Dosk_ServerEntity_Actor::HandleMessage(pxMessage);
    }
}

// Takes over the state of the first live player of the same character type, so that a character
// keeps its health, power and respawn point when it passes from player to AI. Without such a
// player nothing changes.
void Dosk_ServerActor_NPC::SyncToPlayer()
{
    // Only the playable characters have a player to follow.
    if (!Dosk_ClientEntity_Actor::IsPlayerCharacter(m_eCharacterType))
        return;
    const Dosk_ServerEntity_Player* pxPlayer = nullptr;
    Dosk_ServerEntity_Player::s_xList.ForEach([&](const Dosk_ServerEntity_Player* p) {
        if (pxPlayer == nullptr && !p->IsDestroyed() && p->m_eCharacterType == m_eCharacterType)
            pxPlayer = p;
    });
    if (pxPlayer == nullptr)
        return;
    // This replaces the whole flag word, the downed bit included, so SetDowned has to come later;
    // there the copied health, not the copied bit, decides whether the NPC is down.
    m_uActorFlags = pxPlayer->m_uActorFlags;
    SetHealth(pxPlayer->GetHealth());
    m_fPower = pxPlayer->GetPower();
    m_xRespawnPosition = pxPlayer->m_xRespawnPosition;
    m_fRespawnHeading = pxPlayer->m_fRespawnHeading;
    m_bRespawnLocationStored = pxPlayer->m_bRespawnLocationStored;
    if (GetHealth() < DOWNED_HEALTH)
    {
        // Down as the player was: the client half lies dazed.
        SetDowned(true);
        Dosk_SendMoveStart(GetGUID(), MOVE_KNOCKDOWN_DAZED, true);
    }
    else
        SetDowned(false);
}

void Dosk_ServerActor_NPC::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Dosk_Message_NPC_ClientUpdate::SIZE,
                                                            GetClassification(), nullptr);
    // Without a message the one-shot requests wait for the next update.
    if (pxMessage == nullptr)
        return;
    Dosk_Message_NPC_ClientUpdate xUpdate;
    xUpdate.FillIn_NPC(this);
    xUpdate.Write(pxMessage->GetData());
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
    // From here on the requests already written into the message are withdrawn, so the client acts
    // on each of them once. Clearing them before FillIn_NPC would lose them.
    m_uPlayAnimHash = 0;
    if (m_uActorFlags & ACTOR_PUNCH)
        RequestPunch(false);
    if (m_uActorFlags & ACTOR_REQUEST_31)
    {
        m_uActorFlags &= ~ACTOR_REQUEST_31;
        m_uUseTargetGuid = 999;
    }
    m_uActorFlags &= ~ACTOR_BIT_29;
    if (m_pxBrain != nullptr)
        m_pxBrain->ResetCodeAnimFlags();
}

// Playable characters always count as melee users. For the rest, weapon types 0 and 2 are melee
// and types 1 and 3 ranged, so a character of type 2 answers true both here and in
// IsUsingRangedWeapon.
bool Dosk_ServerActor_NPC::IsUsingMeleeWeapon() const
{
    if (Dosk_ClientEntity_Actor::IsPlayerCharacter(m_eCharacterType))
        return true;
    return m_uWeaponType == 0 || m_uWeaponType == 2;
}

bool Dosk_ServerActor_NPC::IsUsingRangedWeapon() const
{
    if (m_eCharacterType == 2)
        return true;
    return m_uWeaponType == 1 || m_uWeaponType == 3;
}

// Gives -1 when there is no brain or its behaviour stack is empty, so callers can compare the
// result with a behaviour type without a null test.
int Dosk_ServerActor_NPC::GetCurrentBehaviourType() const
{
    const Rulk_Behaviour* pxTop = m_pxBrain != nullptr ? m_pxBrain->GetTopBehaviour() : nullptr;
    return pxTop != nullptr ? static_cast<int>(pxTop->GetType()) : -1;
}

bool Dosk_ServerActor_NPC::IsCarringOutMobOrder() const
{
    return GetCurrentBehaviourType() == static_cast<int>(Rulk_Project_Behaviour::TYPE_MOB_ACTION);
}

// Sends a mob member at a target. Downed, dead, destroyed or brainless NPCs refuse, and so does
// one outside the mob. The target is remembered only once the brain has accepted, so a refused
// order leaves the previous target in place.
bool Dosk_ServerActor_NPC::HandleMobOrder(unsigned int uTargetGuid)
{
    if ((m_uActorFlags & DAZED) || !(m_fHealth > 0.0f) || IsDestroyed() || !IsInMob() || m_pxBrain == nullptr)
        return false;
    // The limit on attackers applies to NPC targets only. A GUID that isn't in s_xList, such as a
    // destructible object's, passes straight on to the brain.
    if (const Dosk_ServerActor_NPC* pxTarget = s_xList.FindLive(uTargetGuid))
        if (pxTarget->m_xNPC.uMobTargetCount >= MAX_MOB_TARGETERS)
            return false;
    if (!m_pxBrain->HandleMobOrder(uTargetGuid))
        return false;
    m_uMobTargetGuid = uTargetGuid;
    return true;
}

// Frees the place the NPC holds at a destructible object, then finishes its top behaviour. The
// follow behaviour is spared, because it is the one a recalled member should end up in.
void Dosk_ServerActor_NPC::RecallToMob()
{
    if (!IsInMob())
        return;
    if (m_uMobTargetGuid != 0)
        if (Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::s_xList.FindLive(m_uMobTargetGuid))
            pxObject->RemoveMobMember(GetGUID());
    Rulk_Behaviour* pxTop = m_pxBrain != nullptr ? m_pxBrain->GetTopBehaviour() : nullptr;
    if (pxTop != nullptr && pxTop->GetType() != Rulk_Project_Behaviour::TYPE_MOB_FOLLOW)
        pxTop->SetFinished();
}

// Meta GUIDs 2010 to 2013 stand for character types 1 to 4, so 2012 looks for a live buddy of type
// 3. Values outside that range give null, as does a character with no live buddy.
Dosk_ServerActor_NPC* Dosk_ServerActor_NPC::FindBuddyForMetaGUID(unsigned int uMetaGUID)
{
    if (uMetaGUID < 2010 || uMetaGUID > 2013)
        return nullptr;
    const u32 uType = uMetaGUID - 2010 + 1;
    Dosk_ServerActor_NPC* pxFound = nullptr;
    s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (!pxFound && !p->IsDestroyed() && p->m_eCharacterType == uType)
            pxFound = p;
    });
    return pxFound;
}

// An NPC with no movement system or no current move can be switched to, since nothing would be
// interrupted.
bool Dosk_ServerActor_NPC::CanSwitch() const
{
    const Dosk_Movement_System* pxSystem = GetMovementSystem();
    const Dosk_Move* pxMove = pxSystem != nullptr ? pxSystem->GetCurrentMove() : nullptr;
    if (pxMove == nullptr)
        return true;
    for (u32 uHash : NO_SWITCH_MOVES)
        if (pxMove->GetHash() == uHash)
            return false;
    return true;
}

// An NPC without a brain counts as free to move; with one, the brain's mode has to allow it.
bool Dosk_ServerActor_NPC::CanComeAlong() const
{
    return !IsDestroyed() && IsActive() &&
           (m_pxBrain == nullptr || (m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE) != 0);
}

bool Dosk_ServerActor_NPC::IsBuddyNPC() const
{
    return Dosk_ClientEntity_Actor::IsPlayerCharacter(m_eCharacterType) &&
           m_uBehaviourManagerHash == Rulk_Project_Behaviour::TYPE_BUDDY;
}

// The AI's actor interface is unrelated to the server class, so the attacker's body is cast at run
// time. A null attacker, or a body that is not a server actor, is never rejected.
bool Dosk_ServerActor_NPC::TooManyAttackersRejection(const Rulk_Project_Actor* pxAttacker) const
{
    const Dosk_ServerEntity_Actor* pxActor = pxAttacker != nullptr
                                                 ? dynamic_cast<const Dosk_ServerEntity_Actor*>(&pxAttacker->GetBody())
                                                 : nullptr;
    return pxActor != nullptr && Dosk_ServerEntity_Actor::TooManyAttackersRejection(pxActor);
}

// ---------------------------------------------------------------------------
// Messages, damage and upkeep

bool Dosk_ServerActor_NPC::s_bMobMemberKnockedDownOnce = false;

namespace
{
constexpr u32 MARKER_WEAPON_HAND = 0x48EA81D6;
constexpr u32 MARKER_HAND = 0x0001A7D2;
constexpr u32 WEAPON_THROWN = 3;
constexpr u32 SKIN_MUZZLE_FLASH = 0xC0D8483D;
constexpr u32 EFFECT_MUZZLE_FLASH = 0xEBE738E3;
constexpr float SLINGSHOT_DAMAGE = 40.0f;
constexpr float SLINGOR_DAMAGE = 60.0f;
constexpr int EVENT_MOB_JOINED = 10120;
constexpr int EVENT_MOB_KNOCKED_DOWN = 10133;
constexpr int DIALOGUE_AMBIENT = 1;
constexpr int DIALOGUE_MOB_JOIN = 48;
constexpr int DIALOGUE_VIGILO_NEAR = 51;
constexpr int DIALOGUE_BALL_NEAR = 74;
constexpr u32 SEARCH_ANIM_FLAG = 0x4000;

struct SkinProjectile
{
    u32 uSkin, uType;
    float fSpeed;
};
// GetProjectileTypeAndVelocity searches this by ranged skin and takes the first match. Several
// skins may share a projectile kind, as two do for 21 and two for 28, but a skin should appear
// only once.
constexpr SkinProjectile PROJECTILES[] = {
    {0x00019140, 18, 20.0f}, {0x70F84274, 19, 16.0f}, {0xC97840A1, 20, 10.0f}, {0xA8B54753, 21, 20.0f},
    {0xC817F0D6, 21, 20.0f}, {0x17862B6D, 22, 12.0f}, {0xC0D8483D, 23, 20.0f}, {0x4E7683AA, 24, 16.0f},
    {0x1FAF6E11, 25, 16.0f}, {0x7E8EFD8A, 26, 16.0f}, {0xEF746526, 27, 16.0f}, {0x05DE3A12, 28, 20.0f},
    {0x0033375F, 28, 20.0f}, {0xA076BE63, 29, 16.0f}, {0xBEC14DAD, 30, 16.0f}, {0xDE15CB90, 31, 16.0f},
    {0xBBEF4D4F, 32, 16.0f}, {0xEA491ADD, 33, 20.0f}, {0x066F2705, 34, 20.0f}, {0x0686F75D, 35, 20.0f},
    {0x94DB87FB, 36, 16.0f}, {0x24D4CEEA, 37, 20.0f}, {0x43FDA4CD, 15, 20.0f},
};

// Sends the entity's static messages of the event, if it has one.
void SendEventMessages(const Orvan_Entity_Server& rxEntity, int iEvent)
{
    for (int i = 0; i < rxEntity.GetEventCount(); ++i)
        if (rxEntity.GetEvents()[i].uEventId == iEvent && rxEntity.GetEvents()[i].uBlock != 0xFFFF)
            Orvan_StaticMessage_System::s_xHandler.SendMessages(rxEntity.GetEvents()[i].uBlock, rxEntity.GetGUID(),
                                                                0.0f);
}
} // namespace

// A skin without a row gets kind 18 at speed 20, so both outputs are set on every path.
void Dosk_ServerActor_NPC::GetProjectileTypeAndVelocity(u32& ruType, float& rfSpeed) const
{
    ruType = 18;
    rfSpeed = 20.0f;
    for (const SkinProjectile& x : PROJECTILES)
        if (x.uSkin == m_uRangedSkin)
        {
            ruType = x.uType;
            rfSpeed = x.fSpeed;
            return;
        }
}

// Carries out the hit the client reported against the brain's target at this moment, which may
// differ from the one it had when the swing began. The target is looked up first as an actor, then
// as a destructible object. The event counts as handled even if neither is found and nothing is
// hit.
bool Dosk_ServerActor_NPC::HandleAttackEvent()
{
    const u32 uTarget = m_pxBrain != nullptr ? m_pxBrain->GetTargetGUID() : 999;
    if (Dosk_ServerEntity_Actor* pxTarget = Dosk_ServerEntity_Actor::FindEntity(uTarget))
    {
        if (m_xNPC.uFlags & NPC_RANGED_ATTACK)
            FireProjectile(*pxTarget);
        else
        {
            const Orvan_Matrix_3x3 m = GetOrientation();
            const u32 uFlags = Dosk_Msg_Damage::HIT_EFFECT |
                               ((m_xNPC.axWeapons[NS::WEAPON_MELEE].uFlags & ATTACK_HEAVY) ? Dosk_Msg_Damage::HEAVY : 0u);
            // The melee fan starts one unit down the y axis from the NPC's position and points
            // along its heading, taken from the matrix as atan2(m[2], m[8]). The angle 0.785398 is
            // a quarter of pi, or 45 degrees. Mob members deal damage type 2 and others type 0,
            // and the impact sound plays only if the target was struck.
            if (Dosk_Damage_System::FanSingleTarget(uTarget, GetGUID(), GetPosition() - Orvan_Vector_3(0.0f, 1.0f, 0.0f),
                                                    2.0f, 2.0f, std::atan2(m.m[2], m.m[8]), 0.785398f, GetMeleeDamage(),
                                                    static_cast<DOSK_DAMAGETYPE>(IsInMob() ? 2 : 0), uFlags, true, true,
                                                    0.0f))
                PlayImpactSoundEvent(&uTarget, 1);
        }
        return true;
    }
    // An object is hit only by an NPC that holds one of its attractor slots, and the damage is
    // placed at that slot. Without a slot the swing does nothing.
    if (const Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::s_xList.FindLive(uTarget))
        if (const Orvan_Vector_3* pxSlot = pxObject->GetMyAttractorPosition(GetGUID()))
        {
            Dosk_Damage_System::DealDamage(GetGUID(), uTarget, *pxSlot, GetMeleeDamage(), static_cast<DOSK_DAMAGETYPE>(2),
                                           0, 0, Orvan_Vector_3(0.0f, 0.0f, 0.0f), 0);
            PlayImpactSoundEvent(&uTarget, 1);
        }
    return true;
}

// Launches from the client model's hand, so an NPC without a client half cannot shoot. The speed
// and damage depend on the ranged skin, and the shot itself is a message built by
// SendProjectileRequest.
void Dosk_ServerActor_NPC::FireProjectile(const Dosk_ServerEntity_Actor& rxTarget)
{
    Dosk_ClientEntity_Actor* pxClient = GetClientActor();
    if (pxClient == nullptr)
        return;
    Dosk_ClientActor_NPC* pxClientNPC = dynamic_cast<Dosk_ClientActor_NPC*>(pxClient);
    const bool bThrown = pxClientNPC != nullptr && Dosk_ClientActor_NPC::GetWeaponType(m_uRangedSkin) == WEAPON_THROWN;
    Orvan_Vector_3 xStart = pxClient->GetCurrentPosition() - Orvan_Vector_3(0.0f, 1.0f, 0.0f);
    const Orvan_Animation* pxModel = pxClient->GetAnimation();
    // If there is no model or it lacks the marker, the start is set again to the point near the
    // client's position, so nothing depends on what a failed lookup left in xStart.
    if (pxModel == nullptr || !pxModel->GetMarkerLocationFromHash(bThrown ? MARKER_WEAPON_HAND : MARKER_HAND, &xStart,
                                                                  nullptr, true, -1))
        xStart = pxClient->GetCurrentPosition() - Orvan_Vector_3(0.0f, 1.0f, 0.0f);
    // The thrown weapon leaves the hand.
    if (bThrown)
        pxClientNPC->DetachWeapon(false, false);
    Orvan_Vector_3 xDirection = rxTarget.GetPosition() - xStart;
    const float fLength = xDirection.Length();
    // A target exactly at the start point gives a length of 0; the direction then stays zero
    // instead of being divided by it.
    if (fLength > 0.0f)
        xDirection = xDirection * (1.0f / fLength);
    u32 uType = 0;
    float fSpeed = 0.0f, fDamage = m_xNPC.axWeapons[NS::WEAPON_RANGED].fDamage;
    // These two skins ignore the weapon row: they fire kinds 0 and 1 at speed 60, with fixed
    // damage of 40 or 60 times the buddy scale. Every other skin uses the row's damage with the
    // kind and speed from the table.
    if (m_uRangedSkin == 0xE1C17D63 || m_uRangedSkin == 0x7757BC56)
    {
        uType = m_uRangedSkin == 0xE1C17D63 ? 0 : 1;
        fSpeed = 60.0f;
        fDamage = BUDDY_DAMAGE_SCALE * (uType == 0 ? SLINGSHOT_DAMAGE : SLINGOR_DAMAGE);
    }
    else
        GetProjectileTypeAndVelocity(uType, fSpeed);
    if (!SendProjectileRequest(uType, xStart, xDirection, fSpeed, fDamage, rxTarget.GetGUID()))
        return;
    // One weapon flashes at its muzzle.
    if (m_uRangedSkin == SKIN_MUZZLE_FLASH && pxClientNPC != nullptr)
        if (Orvan_Animation* pxBody = pxClientNPC->GetAnimation())
            if (auto* pxFlash = new (std::nothrow)
                    Orvan_AnimationAttachment_PFX(EFFECT_MUZZLE_FLASH, static_cast<unsigned short>(0x80)))
                pxFlash->LinkAttachment(pxBody, MARKER_HAND, true);
}

// Runs the NPC's reactions around the actor's damage handling. The steps before that call use the
// health as it was, and those after it compare with fBefore to learn whether the hit really cost
// health. A downed NPC ignores the message entirely unless it kills or is flagged to hit the
// downed.
void Dosk_ServerActor_NPC::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (pxDamage == nullptr)
        return;
    if ((m_uActorFlags & DAZED) && !(pxDamage->uFlags & (Dosk_Msg_Damage::KILL | Dosk_Msg_Damage::HITS_DOWNED)))
        return;
    // A blow at least as large as the remaining health takes a mob member off its order first:
    // with 20 health, 25 damage frees its place at the object and finishes its behaviour, unless
    // it is only following. This must precede the actor's handling, which changes the health being
    // compared.
    if (IsInMob() && m_fHealth <= pxDamage->fDamage)
    {
        if (m_uMobTargetGuid != 0)
            if (Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::s_xList.FindLive(m_uMobTargetGuid))
                pxObject->RemoveMobMember(GetGUID());
        Rulk_Behaviour* pxTop = m_pxBrain != nullptr ? m_pxBrain->GetTopBehaviour() : nullptr;
        if (pxTop != nullptr && pxTop->GetType() != Rulk_Project_Behaviour::TYPE_MOB_FOLLOW)
            pxTop->SetFinished();
        m_fKnockdownTime = s_fSecondsSpentInKnockdown;
        // The flag is shared by all NPCs, so the event goes out for the first member knocked down
        // and not for later ones while it stays set.
        if (!s_bMobMemberKnockedDownOnce)
        {
            s_bMobMemberKnockedDownOnce = true;
            SendEventMessages(*this, EVENT_MOB_KNOCKED_DOWN);
        }
    }
    const float fBefore = m_fHealth;
    if (s_xBuddies.FindLive(GetGUID()) != nullptr)
    {
        // The message belongs to the sender and is const, so the scaling is done on a copy. Code
        // below that reads pxDamage still sees the unscaled amount.
        Dosk_Msg_Damage xScaled = *pxDamage;
        xScaled.fDamage *= BUDDY_DAMAGE_SCALE;
        Dosk_ServerEntity_Actor::TakeDamageByMessage(&xScaled);
    }
    else
    {
        Dosk_ServerEntity_Actor::TakeDamageByMessage(pxDamage);
        // An NPC whose relation to the attacker's side is 1 turns hostile to that whole allegiance
        // once a hit has cost it health, and becomes targetable. The bound test protects the
        // reaction array, and buddies never reach this branch.
        if (m_fHealth < fBefore)
            if (const Dosk_ServerEntity_Actor* pxAttacker = Dosk_ServerEntity_Actor::FindEntity(pxDamage->uAttacker))
            {
                const u32 uAllegiance = pxAttacker->GetAllegiance();
                if (uAllegiance < NUM_ALLEGIANCES && m_aeReactions[uAllegiance] == 1)
                {
                    m_aeReactions[uAllegiance] = RELATION_HOSTILE;
                    SetIsTargetable(true);
                }
            }
    }
    // Three cases follow from this test. An NPC that isn't hypnotised is hypnotised whether or not
    // the hit hurt; one already under has its time renewed by a harmless hit; one already under
    // that lost health gets no renewal, and its old time runs on.
    if ((pxDamage->uFlags & DAMAGE_HYPNOTISES) && !((m_xNPC.uFlags & NPC_HYPNOTISED) && m_fHealth < fBefore))
        Hypnotise(pxDamage->uAttacker);
    if (Rulk_Project_Brain::s_bShowBehaviours && m_fHealth < fBefore)
        Orvan_CommandConsole::Printf("AI %u hit by %u for %.1f", GetGUID(), pxDamage->uAttacker, fBefore - m_fHealth);
}

u32 Dosk_ServerActor_NPC::ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage)
{
    if (pxDamage != nullptr && IsShruggingOff(*pxDamage))
        return MOVE_LIGHT_FLINCH;
    return Dosk_ServerEntity_Actor::ChooseDamageFlinchMove(pxDamage);
}

bool Dosk_ServerActor_NPC::CanKnockBack(const Dosk_Msg_Damage* pxDamage) const
{
    if (pxDamage != nullptr && IsShruggingOff(*pxDamage))
        return false;
    return Dosk_ServerEntity_Actor::CanKnockBack(pxDamage);
}

// While a dash or berserk attack is under way, damage below level 2 does not stop it: the flinch
// becomes the light one and knock-back is refused. From level 2 upwards the actor's usual rules
// apply.
bool Dosk_ServerActor_NPC::IsShruggingOff(const Dosk_Msg_Damage& rxDamage) const
{
    return m_pxBrain != nullptr && (m_pxBrain->IsPerformingDashAttack() || m_pxBrain->IsPerformingBerserkAttack()) &&
           GetDamageLevel(rxDamage.fDamage) < 2;
}

// Sends six big-endian words, 24 bytes, to the NPC itself: first its allegiance, then its
// reactions to allegiances 0 to 4. The fields aren't written here, so callers that need the old
// values must save them before sending.
void Dosk_ServerActor_NPC::SendAllegiance(const u32* puWords)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_ALLEGIANCE, 24, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    for (u32 i = 0; i < 6; ++i)
        Orvan_BE_WriteU32(pxMessage->GetData() + 4 * i, puWords[i]);
    Send(pxMessage, GetGUID());
}

// Makes the NPC forget its present opponents, then changes its side and relations until Update
// finds the time has run out. A repeat on an NPC already under only clears its knowledge and
// restarts the clock.
void Dosk_ServerActor_NPC::Hypnotise(unsigned int)
{
    if (m_pxBrain != nullptr)
        if (Rulk_Project_Knowledge_System* pxKnowledge = m_pxBrain->GetKnowledgeSystem())
        {
            pxKnowledge->DestroyKnowledgeByGuid(2000);
            pxKnowledge->DestroyKnowledgeByGuid(2001);
            s_xBuddies.ForEach([pxKnowledge](Dosk_ServerActor_NPC* p) { pxKnowledge->DestroyKnowledgeByGuid(p->GetGUID()); });
        }
    m_fHypnosisStart = Orvan_Timers::s_fLocalScaledTime;
    // Leaving here matters: saving again would overwrite the original allegiance with the
    // hypnotised one, and Unhypnotise could no longer restore it.
    if (m_xNPC.uFlags & NPC_HYPNOTISED)
        return;
    m_auSavedAllegiance[0] = m_eAllegiance;
    for (u32 i = 0; i < NUM_ALLEGIANCES; ++i)
        m_auSavedAllegiance[1 + i] = m_aeReactions[i];
    m_xNPC.uFlags |= NPC_HYPNOTISED;
    // Allegiance 4, relation 1 to allegiance 0 and hostility to allegiance 3; the reactions to 1,
    // 2 and 4 are sent back unchanged.
    const u32 auWords[] = {4, 1, m_aeReactions[1], m_aeReactions[2], RELATION_HOSTILE, m_aeReactions[4]};
    SendAllegiance(auWords);
}

// The flag test ensures the saved words are sent only after Hypnotise has filled them, and only
// once for each hypnosis.
void Dosk_ServerActor_NPC::Unhypnotise()
{
    if (!(m_xNPC.uFlags & NPC_HYPNOTISED))
        return;
    m_xNPC.uFlags &= ~NPC_HYPNOTISED;
    SendAllegiance(m_auSavedAllegiance);
}

// Can run more than once for the same NPC. The list entry and the joined event are guarded so they
// happen once, while the spoken line is scheduled again each time.
void Dosk_ServerActor_NPC::JoinMob()
{
    SetIsInMob(true);
    if (s_xMob.FindLive(GetGUID()) == nullptr)
        s_xMob.Insert(this);
    Rulk_Project_Route_Manager::UpdateMobCentre();
    if (!(m_xNPC.uFlags & NPC_MOB_JOIN_SENT))
    {
        m_xNPC.uFlags |= NPC_MOB_JOIN_SENT;
        SendEventMessages(*this, EVENT_MOB_JOINED);
    }
    m_xNPC.uFlags |= NPC_MOB_JOIN_PENDING;
    m_fMobJoinCountdown = MOB_JOIN_LINE_DELAY;
    if (Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(MSG_ANIM_SEQUENCE, Rulk_Gamescene_AnimSequenceData::BYTES, GetClassification(), nullptr))
    {
        // The message is handed straight to this NPC's handler without passing through the
        // network, so the sender and destination are filled in by hand and the message has to be
        // destroyed here.
        pxMessage->uSender = pxMessage->uDestination = GetGUID();
        Rulk_Gamescene_AnimSequenceData().Write(pxMessage->GetData());
        HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
    }
}

void Dosk_ServerActor_NPC::Update()
{
    Dosk_ServerEntity_Actor::Update();
    if ((m_xNPC.uFlags & NPC_HYPNOTISED) && Orvan_Timers::s_fLocalScaledTime > m_fHypnosisStart + s_fHynosisTimer)
        Unhypnotise();
    UpdateReactionLines();
    if ((m_xNPC.uFlags & NPC_SEARCH) && m_pxBrain != nullptr)
        m_pxBrain->AddCodeAnimFlag(SEARCH_ANIM_FLAG);
    if (m_xNPC.uFlags & NPC_MOB_JOIN_PENDING)
    {
        // The countdown falls by the frame's game time, and the pending flag is cleared with the
        // line so that it plays once for each joining. Hypnosis, by contrast, is measured against
        // a start stamp on the local scaled clock.
        m_fMobJoinCountdown -= Orvan_Timers::s_fGameTime;
        if (m_fMobJoinCountdown <= 0.0f)
        {
            PlayDialogueEvent(DIALOGUE_MOB_JOIN);
            m_xNPC.uFlags &= ~NPC_MOB_JOIN_PENDING;
        }
    }
    PlayAmbientDialogue();
}

void Dosk_ServerActor_NPC::UpdateReactionLines()
{
    const Orvan_Vector_3 xHere = GetPosition();
    const float fRangeSq = s_fDialogueReactToDorbballVigiloRange * s_fDialogueReactToDorbballVigiloRange;
    // Squared distances are compared to avoid a square root, and the limit itself is outside. With
    // the range at 5, an offset of (3, 0, 4) gives 25, which is not below 25.
    const auto Near = [&](const Orvan_ServerEntity_PhysicalObject& rxOther) {
        return (rxOther.GetPosition() - xHere).LengthSquared() < fRangeSq;
    };
    // The line once on each approach: the flag re-arms when nothing is near.
    const auto React = [&](bool bNear, u32 uFlag, int iAction) {
        if (!bNear)
        {
            m_xNPC.uFlags &= ~uFlag;
            return;
        }
        if (!(m_xNPC.uFlags & uFlag))
            PlayDialogueEvent(iAction);
        m_xNPC.uFlags |= uFlag;
    };
    bool bBall = false;
    // An inactive or downed NPC skips the search, so bBall stays false and React clears the flag.
    // If the ball is still near when the NPC recovers, the line plays again.
    if (IsActive() && !(m_uActorFlags & DAZED))
        Dosk_ServerEntity_Dorb::s_xList.ForEach([&](const Dosk_ServerEntity_Dorb* pxDorb) {
            const u32 eState = pxDorb->GetBallState();
            bBall = bBall || (!pxDorb->IsDestroyed() &&
                              (eState == DOSK_DORB_BALL || eState == DOSK_DORB_BALL_INVULNERABLE) && Near(*pxDorb));
        });
    React(bBall, NPC_BALL_LINE, DIALOGUE_BALL_NEAR);
    bool bVigilo = false;
    Dosk_ServerEntity_Pimm::s_xList.ForEach([&](const Dosk_ServerEntity_Pimm* pxPimm) {
        bVigilo = bVigilo || (!pxPimm->IsDestroyed() && IsInHeroForm(*pxPimm) && Near(*pxPimm));
    });
    React(bVigilo, NPC_VIGILO_LINE, DIALOGUE_VIGILO_NEAR);
}

bool Dosk_ServerActor_NPC::IsInHeroForm(const Dosk_ServerEntity_Pimm& rxPimm)
{
    // The hero form is his client half's.
    const Dosk_ClientEntity_Pimm* pxClient = Dosk_ClientEntity_Pimm::s_xList.FindLive(rxPimm.GetGUID());
    return pxClient != nullptr && pxClient->GetHeroFormTime() > 0.0f;
}

// Speaks once the delay has passed and a player is within the cutoff. With nobody near the stamp
// is left alone, so an overdue line plays on the first update after a player comes into range.
void Dosk_ServerActor_NPC::PlayAmbientDialogue()
{
    if (m_xNPC.uFlags & NPC_NO_AMBIENT)
        return;
    const float fNow = Orvan_Timers::s_fLocalScaledTime;
    if (fNow - m_fLastAmbientLine < s_fDialogueAmbientRepeatDelay)
        return;
    bool bNear = false;
    const Orvan_Vector_3 xHere = GetPosition();
    const float fCutoffSq = s_fDialogueAmbientRangeCutoff * s_fDialogueAmbientRangeCutoff;
    Dosk_ServerEntity_Player::s_xList.ForEach([&](Dosk_ServerEntity_Player* p) {
        if (!bNear && (p->GetPosition() - xHere).LengthSquared() < fCutoffSq)
            bNear = true;
    });
    if (!bNear)
        return;
    PlayDialogueEvent(DIALOGUE_AMBIENT);
    // The stamp is shifted by up to a fifth of the delay either way to keep the lines from
    // sounding regular. At 20 s, draws of 0, 0.5 and 1 put it 4 s back, at the present and 4 s
    // ahead, so the next line is due after 16, 20 or 24 s.
    m_fLastAmbientLine =
        fNow + s_fDialogueAmbientRepeatDelay * (-0.2f + 0.4f * Orvan_Random::s_xSharedGenerator.GetFloat01());
}

// Mob members that were targeting or attacking the NPC before it died must not count against it
// afterwards, since HandleMobOrder refuses targets whose count is full. Ambient lines are allowed
// again too.
void Dosk_ServerActor_NPC::Respawn(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    Dosk_ServerEntity_Actor::Respawn(xPosition, xOrientation);
    m_xNPC.uMobTargetCount = 0;
    m_xNPC.uMobAttackerCount = 0;
    m_xNPC.uFlags &= ~NPC_NO_AMBIENT;
}

// ---------------------------------------------------------------------------
// What the special actors share

void Dosk_ServerActor_NPC::SetCollisionShape(u32 uShapeHash)
{
    SetSkinHash(uShapeHash);
    m_uAnimHash = 0;
    // The skin flag follows the hash.
    SetPhysicalObjectFlags(GetPhysicalObjectFlags());
    ResetCollisionObject();
}

// For actors whose death should not run the actor's own version: the physical object's is called
// by name, then the orbs are dropped. A null pxDamage can arrive here, as when the statue boss's
// Die is called.
void Dosk_ServerActor_NPC::MakeDeadAsSpecialActor(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_PhysicalObject::MakeDeadByMessage(pxDamage);
    if (m_uStateFlags & STATE_DROPS_POWER_ORB)
        DropPowerOrb();
}

void Dosk_ServerActor_NPC::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_Actor::MakeDeadByMessage(pxDamage);
    // The orb drop also depends on there being a physics object. Its body is told to ignore
    // dynamic objects first, so the corpse does not get in the way of what moves around it.
    if ((m_uStateFlags & STATE_DROPS_POWER_ORB) && m_pxPhysicsObject != nullptr)
    {
        m_pxPhysicsObject->SetIgnoreDynamicObjects(true);
        DropPowerOrb();
    }
}

// Maps a random draw onto the range from minimum to maximum, both included. With 2 and 5 the span
// is 4, so a draw of 7 leaves 3 and gives 5 orbs; with a minimum of 3 and a maximum of 1 the
// answer is always 3.
u32 Dosk_ServerActor_NPC::GetPowerOrbCount(u32 uDraw) const
{
    // A maximum below the minimum is taken as the minimum.
    const u32 uMax = std::max(m_uOrbCountMax, m_uOrbCountMin);
    const u32 uSpan = uMax - m_uOrbCountMin + 1u;
    // The span wraps to 0 only when the range covers all 32-bit values. The draw is then used as
    // it is, which avoids a modulo by zero.
    return m_uOrbCountMin + (uSpan != 0 ? uDraw % uSpan : uDraw);
}

// Throws the orbs out from the NPC's position in arcs. Kind 0 means no orbs, 1 small ones and
// anything else large ones. The collision shape is needed for its box, which sets how far they
// scatter, and the count is capped because the blueprint may ask for any number.
void Dosk_ServerActor_NPC::DropPowerOrb() const
{
    const Orvan_Collision_Object* pxShape = GetCollisionObject();
    if (m_uOrbKind == 0 || pxShape == nullptr)
        return;
    Orvan_RandomGenerator& rxRandom = Orvan_Random::s_xSharedGenerator;
    u32 uCount = GetPowerOrbCount(rxRandom.GetRandom31());
    if (uCount > MAX_ORBS_DROPPED)
    {
        Orvan_CommandConsole::Printf("NPC %u: %u power orbs asked, %u dropped", GetGUID(), uCount,
                                     MAX_ORBS_DROPPED);
        uCount = MAX_ORBS_DROPPED;
    }
    const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
    const Orvan_Vector_3 xHere = GetPosition();
    const Orvan_Matrix_3x3 xOrientation = GetOrientation();
    for (u32 i = 0; i < uCount; ++i)
    {
        Dosk_ServerEntity_PickupObject* pxOrb = Dosk_ServerEntity_PickupObject::Create();
        // Running out of pickup objects ends the drop; the orbs already created keep flying.
        if (pxOrb == nullptr)
            return;
        // The landing point is a random spot within the box's x and z extents, added to the
        // position without the NPC's rotation. For a box from -1 to 1, a draw of 0.75 lands 0.5
        // along x. The arc height likewise runs from 0.5 to 2.
        const float fX = b.fMinX + (b.fMaxX - b.fMinX) * rxRandom.GetFloat01();
        const float fZ = b.fMinZ + (b.fMaxZ - b.fMinZ) * rxRandom.GetFloat01();
        const float fLaunch = 0.5f + 1.5f * rxRandom.GetFloat01();
        Dosk_ServerEntity_PickupObject::Tail& rxTail = pxOrb->GetTail();
        rxTail.xArcStart = xHere;
        rxTail.xArcEnd = xHere + Orvan_Vector_3(fX, ORB_SCATTER_Y, fZ);
        rxTail.fArcHeight = fLaunch;
        rxTail.fArcLength = 1.0f;
        // The arc and its flag are written before the orb is activated, so it never becomes active
        // with an incomplete path.
        rxTail.uFlags |= Dosk_ServerEntity_PickupObject::FLAG_ARC_SPAWN;
        pxOrb->SetAlwaysUpdateClient(true);
        pxOrb->SetActive(true);
        pxOrb->SetType(m_uOrbKind == 1 ? DOSK_PICKUP_POWER_SMALL : DOSK_PICKUP_POWER_LARGE);
        pxOrb->TeleportTo(xHere, xOrientation, true);
    }
}

// Packs a shot into one message addressed to the NPC itself and returns false if no message could
// be created. Nothing is launched here, so true means only that the request was sent.
bool Dosk_ServerActor_NPC::SendProjectileRequest(u32 uKind, const Orvan_Vector_3& xStart,
                                                 const Orvan_Vector_3& xDirection, float fSpeed, float fDamage,
                                                 u32 uTarget) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PROJECTILE, PROJECTILE_BYTES, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return false;
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, uKind);
    Orvan_BE_WriteU32(p + 4, uTarget);
    // Big-endian layout: kind at byte 0, target at 4, start at 8 to 19, direction at 20 to 31,
    // speed at 32 and damage at 36, 40 bytes in all. The reader depends on this order.
    const float af[] = {xStart.x, xStart.y, xStart.z, xDirection.x, xDirection.y, xDirection.z, fSpeed, fDamage};
    for (u32 i = 0; i < 8; ++i)
        Orvan_BE_WriteF32(p + 8 + 4 * i, af[i]);
    Send(pxMessage, GetGUID());
    return true;
}

// Markers belong to the client half's model, so this is false for an NPC without one or whose
// model isn't there yet. Callers must test the result before using the position.
bool Dosk_ServerActor_NPC::GetClientMarker(u32 uMarkerHash, Orvan_Vector_3& rxPosition,
                                           Orvan_Matrix_3x3* pxOrientation) const
{
    const Dosk_ClientEntity_Actor* pxClient = GetClientActor();
    const Orvan_Animation* pxModel = pxClient != nullptr ? pxClient->GetAnimation() : nullptr;
    return pxModel != nullptr && pxModel->GetMarkerLocationFromHash(uMarkerHash, &rxPosition, pxOrientation, true, -1);
}

// Unlike FireProjectile there is no fallback start: without the marker no shot is made and the
// result is false.
bool Dosk_ServerActor_NPC::FireFromMarker(u32 uKind, const Orvan_Vector_3& xAim, u32 uMarkerHash, float fSpeed,
                                          float fDamage) const
{
    Orvan_Vector_3 xMuzzle;
    if (!GetClientMarker(uMarkerHash, xMuzzle))
        return false;
    Orvan_Vector_3 xDirection = xAim - xMuzzle;
    // The aim is shifted by a fixed 0.3 along y before normalising, so its effect on the angle
    // shrinks with distance: a slope of about 0.1 at 3 units but only 0.01 at 30.
    xDirection.y -= 0.3f;
    const float fLength = xDirection.Length();
    if (fLength > 0.0f)
        xDirection = xDirection * (1.0f / fLength);
    return SendProjectileRequest(uKind, xMuzzle, xDirection, fSpeed, fDamage);
}

