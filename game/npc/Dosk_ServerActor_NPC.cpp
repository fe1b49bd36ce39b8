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
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"

#include <cfloat>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xList(32);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xBuddies(2);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xNotBuddies(32);
Orvan_Hashed_List<Dosk_ServerActor_NPC> Dosk_ServerActor_NPC::s_xMob(4);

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
constexpr u32 ACTOR_BIT_29 = Dosk_ServerEntity_Actor::ACTOR_REQUEST_28;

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
    for (const auto& x : axVars)
        OCC::AddVar(x.pszName, x.pfValue, FLT_MIN, FLT_MAX, OCC::REMOVE_AT_RESET, 0);
}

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
    SetBrain(new (std::nothrow) Rulk_Project_Brain(this));
    s_xList.Insert(this);
    s_xNotBuddies.Insert(this);
}

Dosk_ServerActor_NPC::~Dosk_ServerActor_NPC()
{
    // The brain asks the actor for its state while it shuts down.
    SetBrain(nullptr);
    s_xList.Remove(this);
    s_xMob.Remove(this);
    s_xBuddies.Remove(this);
    s_xNotBuddies.Remove(this);
}

Dosk_ServerActor_NPC* Dosk_ServerActor_NPC::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_NPC>(uGUID, rxRecord);
}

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
    if (!Dosk_ClientEntity_Actor::IsPlayerCharacter(m_eCharacterType))
        return;
    if (m_eCharacterType == 1 && m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetInvMass(0.3f);
    if (IsBuddyNPC() && s_xBuddies.FindLive(GetGUID()) == nullptr)
    {
        s_xNotBuddies.Remove(this);
        s_xBuddies.Insert(this);
    }
}

void Dosk_ServerActor_NPC::PostLoadInitialise()
{
    Dosk_ServerEntity_Actor::PostLoadInitialise();
    // The player's own list of its mob comes with the mob command.
    if (IsInMob() && s_xMob.FindLive(GetGUID()) == nullptr)
        s_xMob.Insert(this);
}

bool Dosk_ServerActor_NPC::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_WEAPON_TYPE:
        // A short report changes nothing.
        if (pxMessage->HasData(4))
            m_uWeaponType = Orvan_BE_ReadU32(pxMessage->GetData());
        return true;
    case MSG_STAND_STILL:
        if (m_pxBrain != nullptr)
            m_pxBrain->StandStill();
        return true;
    default:
        return Dosk_ServerEntity_Actor::HandleMessage(pxMessage);
    }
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

int Dosk_ServerActor_NPC::GetCurrentBehaviourType() const
{
    const Rulk_Behaviour* pxTop = m_pxBrain != nullptr ? m_pxBrain->GetTopBehaviour() : nullptr;
    return pxTop != nullptr ? static_cast<int>(pxTop->GetType()) : -1;
}

bool Dosk_ServerActor_NPC::IsCarringOutMobOrder() const
{
    return GetCurrentBehaviourType() == static_cast<int>(Rulk_Project_Behaviour::TYPE_MOB_ACTION);
}

bool Dosk_ServerActor_NPC::HandleMobOrder(unsigned int uTargetGuid)
{
    if ((m_uActorFlags & DAZED) || !(m_fHealth > 0.0f) || IsDestroyed() || !IsInMob() || m_pxBrain == nullptr)
        return false;
    if (const Dosk_ServerActor_NPC* pxTarget = s_xList.FindLive(uTargetGuid))
        if (pxTarget->m_iMobTargetCount >= MAX_MOB_TARGETERS)
            return false;
    if (!m_pxBrain->HandleMobOrder(uTargetGuid))
        return false;
    m_uMobTargetGuid = uTargetGuid;
    return true;
}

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

bool Dosk_ServerActor_NPC::IsBuddyNPC() const
{
    return Dosk_ClientEntity_Actor::IsPlayerCharacter(m_eCharacterType) &&
           m_uBehaviourManagerHash == Rulk_Project_Behaviour::TYPE_BUDDY;
}

bool Dosk_ServerActor_NPC::TooManyAttackersRejection(const Rulk_Project_Actor* pxAttacker) const
{
    const Dosk_ServerEntity_Actor* pxActor = pxAttacker != nullptr
                                                 ? dynamic_cast<const Dosk_ServerEntity_Actor*>(&pxAttacker->GetBody())
                                                 : nullptr;
    return pxActor != nullptr && Dosk_ServerEntity_Actor::TooManyAttackersRejection(pxActor);
}
