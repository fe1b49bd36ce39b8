/*
 * Runs the server half of a character: its health, damage, activation, messages and saved record.
 * A hit comes in by message, is filtered, reported to the brains of both sides and applied by the
 * base class, and its outcome goes to the clients as a forced move or a dialogue line. Moves
 * themselves live in the client half, which is found under the same GUID, so questions about the
 * current move answer null or false when there is none. The brain and the physics body are
 * optional too, hence the null tests throughout. A record is read first, then the blueprint is
 * laid over it, and only then is the actor switched active or inactive.
 */
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ActorBody.h"

#include "ai/core/Rulk_Behaviour.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/Rulk_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Actor_Message.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_Dynamic_Extents.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"

#include <cfloat>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Actors are in this list from constructor to destructor. FindEntity and the search for nearby
// enemies both depend on it.
Orvan_Hashed_List<Dosk_ServerEntity_Actor> Dosk_ServerEntity_Actor::s_xList(16);
float Dosk_ServerEntity_Actor::s_fBerserkDamageMultiplier = 2.0f;
// Time that must pass since health last fell before a player character starts to recover.
float Dosk_ServerEntity_Actor::s_fHealthRechargeDelay = 10.0f;
// Time a refill from zero to full takes, whatever the maximum is.
float Dosk_ServerEntity_Actor::s_fHealthRechargeTime = 5.0f;

namespace
{
// Blueprint parameters.
constexpr u32 PARAM_HEALTH = 0xB735025C;
constexpr u32 PARAM_ALLEGIANCE = 0x843F8D15;
// Entry i fills m_aeReactions[i], so the order here must follow the allegiance numbers.
constexpr u32 PARAM_REACTIONS[Dosk_ServerEntity_Actor::NUM_ALLEGIANCES] = {0x77F3CC88, 0xA7DE61FE, 0x43D22A26,
                                                                          0x0FD75C3B, 0xFD384B15};
constexpr u32 PARAM_BEHAVIOUR_MANAGER = 0x7724374A;
constexpr u32 PARAM_CHARACTER_TYPE = 0x11D155D1;
constexpr u32 PARAM_CAN_DIE = 0x20AD2830;
constexpr u32 PARAM_BB_TYPE = 0x3BB30A13;
constexpr u32 PARAM_ANIM_TABLE = 0xA3C980FF;
constexpr u32 PARAM_SKIN = 0x0035E57D;
constexpr u32 PARAM_KNOCKDOWNABLE = 0x9CA1609C;
constexpr u32 PARAM_GUARD_ZONE_TOLERANCE = 0x3569b0ea;

// Brain request bits.
constexpr u32 BRAIN_IDLE = 0x2;
constexpr u32 BRAIN_BLOCK = 0x400;
// The gamescene behaviour's type.
constexpr u32 BEHAVIOUR_GAMESCENE = 5;
// Dialogue actions.
constexpr int ACTION_ATTACKED_KNOCKDOWN = 3;
constexpr int ACTION_ATTACKED_KNOCKDOWN_PIMM = 4;
constexpr int ACTION_ATTACKED_KNOCKDOWN_DORB = 5;
constexpr int ACTION_ENEMY_DEFEATED = 9;
constexpr int ACTION_ENEMY_DEFEATED_COP = 10;
constexpr int ACTION_ENEMY_DEFEATED_KID = 11;
constexpr int ACTION_FROM_BUDDYPC_POSITIVE = 13;
constexpr int ACTION_REACT_COMBAT = 52;

constexpr u32 DAMAGE_TYPE_ACCUMULATED = 3;
constexpr u32 DAMAGE_TYPE_EFFECT = 12;
constexpr u32 DAMAGE_EFFECT = 0xBCFBB39A;

bool IsPlayerCharacterType(u32 uType) { return Dosk_ClientEntity_Actor::IsPlayerCharacter(uType); }

// The brain runs the gamescene behaviour.
bool RunsGamescene(const Rulk_Project_Brain* pxBrain)
{
    // A missing brain or an empty behaviour stack counts as not being in a gamescene.
    return pxBrain != nullptr && pxBrain->GetTopBehaviour() != nullptr &&
           pxBrain->GetTopBehaviour()->GetType() == BEHAVIOUR_GAMESCENE;
}
} // namespace

void Dosk_ServerEntity_Actor::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    // FLT_MIN is the smallest positive normal float, not a negative bound, so the range passed
    // here leaves out zero and below.
    OCC::AddVar(u"Player.BerserkDamageMultiplier", &s_fBerserkDamageMultiplier, FLT_MIN, FLT_MAX, OCC::REMOVE_AT_RESET,
                0);
    OCC::AddVar(u"Player.HealthRechargeDelay", &s_fHealthRechargeDelay, FLT_MIN, FLT_MAX, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.HealthRechargeTime", &s_fHealthRechargeTime, FLT_MIN, FLT_MAX, OCC::REMOVE_AT_RESET, 0);
}

Dosk_ServerEntity_Actor::Dosk_ServerEntity_Actor(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
{
    SetClassification(CLASSIFICATION);
    // The bit is added to the flags the base constructors left, not written over them.
    SetPhysicalObjectFlags(GetPhysicalObjectFlags() | PHYSICAL_FLAG_ACTOR);
    // Characters take damage: one made at a start point has no level record
    // to say so (a record read later sets the bit as it holds it).
    SetTakesDamage(true);
    s_xList.Insert(this);
}

Dosk_ServerEntity_Actor::~Dosk_ServerEntity_Actor()
{
    // The actor owns its brain and its stored melee attack. The brain is shut down before it is
    // deleted, while this actor is still in the list and its members are still whole.
    if (m_pxBrain != nullptr)
    {
        m_pxBrain->Shutdown();
        delete m_pxBrain;
        m_pxBrain = nullptr;
    }
    delete m_pxStoredMeleeAttack;
    m_pxStoredMeleeAttack = nullptr;
    s_xList.Remove(this);
}

// Takes ownership of the brain passed in and destroys the one held before. Null leaves the actor
// without a brain.
void Dosk_ServerEntity_Actor::SetBrain(Rulk_Project_Brain* pxBrain)
{
    // Without this test, setting the same brain again would delete it and then keep the dead
    // pointer.
    if (pxBrain == m_pxBrain)
        return;
    if (m_pxBrain != nullptr)
    {
        m_pxBrain->Shutdown();
        delete m_pxBrain;
    }
    m_pxBrain = pxBrain;
}

Dosk_ServerEntity_Actor* Dosk_ServerEntity_Actor::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_Actor>(uGUID, rxRecord);
}

// Null comes back for NO_PARENT as well as for a GUID no live actor has, so callers must test the
// result.
Dosk_ServerEntity_Actor* Dosk_ServerEntity_Actor::FindEntity(unsigned int uGUID)
{
    return uGUID == NO_PARENT ? nullptr : s_xList.FindLive(uGUID);
}

// Heading in radians about the vertical axis. The identity matrix gives atan2(0, 1) = 0.
float Dosk_ServerEntity_Actor::YawOf(const Orvan_Matrix_3x3& m)
{
    // When element 5 reaches 1 or -1, elements 2 and 8 of a rotation matrix are both zero and the
    // usual atan2 would lose the heading. These two cases take it from other elements.
    if (-m.m[5] >= 1.0f)
        return std::atan2(m.m[1], m.m[7]);
    if (-m.m[5] <= -1.0f)
        return std::atan2(-m.m[6], m.m[0]);
    return std::atan2(m.m[2], m.m[8]);
}

void Dosk_ServerEntity_Actor::StoreCurrentPoseAsRespawn()
{
    m_bRespawnLocationStored = 0;
    m_xRespawnPosition = GetPosition();
    // Only the heading is kept; pitch and roll are dropped.
    m_fRespawnHeading = YawOf(GetOrientation());
}

// ---------------------------------------------------------------------------
// Record and blueprint

void Dosk_ServerEntity_Actor::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    // A version below zero or above the one this code knows is refused before the fields are read,
    // because their layout would be a guess.
    if (rxRecord.IsReading() && (iVersion < 0 || iVersion > CHUNK_VERSION))
    {
        rxRecord.Fail("unknown actor version");
        return;
    }
    Dosk_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    if (iVersion >= 5)
    {
        // The brain's part comes before the three words below, so the actor must have a brain on
        // reading just when it had one on writing, or those words would be taken from the wrong
        // place.
        if (m_pxBrain != nullptr)
            m_pxBrain->DescribeRecord(rxRecord);
        rxRecord.U32(m_uBlueprintHash).U32(m_uStateFlags).U32(m_uBehaviourManagerHash);
    }
    // An older record leaves the accumulator at the value it already has.
    if (iVersion >= 6)
        rxRecord.F32(m_fDamageAccumulator);
    // Writing ends here. The steps below rebuild state and only make sense after a successful
    // read.
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;

    // The blueprint comes after the record, so a parameter it holds replaces the saved value,
    // apart from the health kept for a checkpoint.
    if (m_uBlueprintHash != 0)
    {
        Orvan_Blueprint* pxBlueprint = nullptr;
        if (Orvan_Blueprint_System::GetBlueprint(BLUEPRINT_GROUP, m_uBlueprintHash, pxBlueprint) && pxBlueprint)
            InitialiseFromBlueprint(*pxBlueprint);
    }
    // A skin in the blueprint has already set this index. Otherwise it is found from the skin the
    // actor has now.
    if (m_iDialogueNameIndex < 0)
        m_iDialogueNameIndex = Dosk_Dialogue_Manager::GetMappingIndexForChar(GetSkinHash());
    const bool bHostile = m_eAllegiance == 3 || m_eAllegiance == 4 || m_aeReactions[0] == RELATION_HOSTILE;
    // Versions 3 to 7 first get the targetable bit forced on, then actors that are not hostile
    // lose it from version 3 upwards. A hostile actor of version 5 thus ends up targetable, while
    // one of a version above 7 keeps its saved bit.
    if (iVersion >= 3 && iVersion <= 7)
        m_uStateFlags |= STATE_TARGETABLE;
    if (iVersion >= 3 && !bHostile)
        m_uStateFlags &= ~STATE_TARGETABLE;
    // Runs after the flags are final. The bit itself does not change, but the call brings the
    // brain, the update settings and the physics body in line with it. No client update is sent
    // while loading.
    SetActive((m_uStateFlags & STATE_ACTIVE) != 0, false);
    StoreCurrentPoseAsRespawn();
}

// Only parameters the blueprint holds are applied; for the others the actor keeps its present
// values, so calling this on a loaded actor is a partial overwrite.
void Dosk_ServerEntity_Actor::InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint)
{
    // A checkpoint keeps the players' health, and an enemy that was dead
    // when it was saved stays dead: its blueprint's full health would bring
    // it back (an activate message revives any actor with health).
    const bool bKeepHealth = Dosk_Game_Core::IsLoadingCheckpointData() &&
                             (IsPlayerCharacterType(m_eCharacterType) || (CanDie() && m_fHealth <= 0.0f));
    // The decision above and these two copies must come before the parameters are read, since
    // those can change the character type, the can-die bit and the health.
    const float fOldInitial = GetMaxHealth();
    const float fOldHealth = m_fHealth;
    Orvan_Value v;
    if (rxBlueprint.GetParameterValue(PARAM_HEALTH, v) && std::isfinite(v.GetFloat()))
    {
        // Infinity and NaN have been turned away by now. With a NaN health every comparison
        // against zero would be false, and the actor would count as neither living nor dead in the
        // tests below.
        SetMaxHealth(v.GetFloat());
        m_fHealth = v.GetFloat();
        SetHUDHealth(m_fHealth);
    }
    // Allegiances and reactions outside their ranges are refused.
    if (rxBlueprint.GetParameterValue(PARAM_ALLEGIANCE, v) && static_cast<u32>(v.GetInt()) < NUM_ALLEGIANCES)
        m_eAllegiance = static_cast<u32>(v.GetInt());
    for (u32 i = 0; i < NUM_ALLEGIANCES; ++i)
        if (rxBlueprint.GetParameterValue(PARAM_REACTIONS[i], v))
            m_aeReactions[i] = static_cast<u32>(v.GetInt());
    if (rxBlueprint.GetParameterValue(PARAM_BEHAVIOUR_MANAGER, v))
        m_uBehaviourManagerHash = v.GetHash();
    if (rxBlueprint.GetParameterValue(PARAM_CHARACTER_TYPE, v))
        m_eCharacterType = static_cast<u32>(v.GetInt());
    if (rxBlueprint.GetParameterValue(PARAM_CAN_DIE, v))
        SetStateFlag(STATE_CAN_DIE, v.GetBool());
    if (rxBlueprint.GetParameterValue(PARAM_BB_TYPE, v))
        SetBBType(static_cast<u32>(v.GetInt()));
    if (rxBlueprint.GetParameterValue(PARAM_ANIM_TABLE, v))
        m_uAnimTableHash = v.GetHash();
    if (rxBlueprint.GetParameterValue(PARAM_SKIN, v))
    {
        // Flag 0x400, the collision object and the dialogue index all follow the skin, so they are
        // renewed together. A zero hash clears the flag.
        SetSkinHash(v.GetHash());
        SetFlag(0x400, v.GetHash() != 0);
        ResetCollisionObject();
        m_iDialogueNameIndex = Dosk_Dialogue_Manager::GetMappingIndexForChar(v.GetHash());
    }
    if (rxBlueprint.GetParameterValue(PARAM_KNOCKDOWNABLE, v))
        SetActorFlag(ACTOR_KNOCKDOWNABLE, v.GetBool());
    if (rxBlueprint.GetParameterValue(PARAM_GUARD_ZONE_TOLERANCE, v))
        m_fGuardZoneTolerance = v.GetFloat();
    if (m_pxBrain != nullptr)
        m_pxBrain->InitialiseFromBlueprint(rxBlueprint);
    // Maximum and current health go back as a pair, so the kept health is still measured against
    // the maximum it belonged to.
    if (bKeepHealth)
    {
        SetMaxHealth(fOldInitial);
        m_fHealth = fOldHealth;
    }
}

// ---------------------------------------------------------------------------
// Client half

Dosk_ClientEntity_Actor* Dosk_ServerEntity_Actor::GetClientActor() const
{
    // Both halves of a character share one GUID, which is the only link between them here. The
    // pointer is looked up on each call and not stored, so it cannot outlast the client half.
    return m_uGUID == NO_PARENT ? nullptr : Dosk_ClientEntity_Actor::s_xList.FindLive(m_uGUID);
}

Dosk_Movement_System* Dosk_ServerEntity_Actor::GetMovementSystem() const
{
    const Dosk_ClientEntity_Actor* pxClient = GetClientActor();
    return pxClient != nullptr ? pxClient->GetMovementSystem() : nullptr;
}

bool Dosk_ServerEntity_Actor::IsMoveInProgress() const
{
    // Reads the client half's graph directly. With no client half or no movement system the answer
    // is false.
    const Dosk_Movement_System* pxSystem = GetMovementSystem();
    return pxSystem != nullptr && pxSystem->GetCurrentMove() != nullptr;
}

bool Dosk_ServerEntity_Actor::IsFlinching() const
{
    const Dosk_ClientEntity_Actor* pxClient = GetClientActor();
    return pxClient != nullptr && (pxClient->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_HIT_REACTION) != 0;
}

void Dosk_ServerEntity_Actor::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Dosk_Message_Actor_ClientUpdate::SIZE, GetClassification(), nullptr);
    // If no message could be made, this return also skips the reset below, so the brain's flags
    // stay set for the next update.
    if (pxMessage == nullptr)
        return;
    Dosk_Message_Actor_ClientUpdate xUpdate;
    xUpdate.FillIn_Actor(this);
    xUpdate.Write(pxMessage->GetData());
    // Must follow FillIn_Actor, so that the flags are still there while the update is being filled
    // in. SetActive and Update add their bits again because of this reset.
    if (m_pxBrain != nullptr)
        m_pxBrain->ResetCodeAnimFlags();
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

// Sends a message with no data: its type alone tells the client what to do.
void Dosk_ServerEntity_Actor::SendToOwnClients(u16 uType) const
{
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, GetClassification(), nullptr))
        Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

void Dosk_ServerEntity_Actor::SendForcedMoveStart(u32 uMoveHash, const Orvan_Vector_3& xDirection) const
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_MOVE_START, Dosk_Msg_Move_Start::SIZE, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    Dosk_Msg_Move_Start::Write(pxMessage->GetData(), uMoveHash, false, true, &xDirection);
    // A forced move is sent once and not repeated by this method, so losing it would leave the
    // client without the reaction.
    pxMessage->UseGuaranteedDelivery();
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

// ---------------------------------------------------------------------------
// Frame

void Dosk_ServerEntity_Actor::Update()
{
    Dosk_ServerEntity_PhysicalObject::Update();
    const float dt = Orvan_Timers::s_fGameTime;
    // Drains by one per second of game time. The last step may end a little below zero, after
    // which the value is left alone until damage is added.
    if (m_fDamageAccumulator > 0.0f)
        m_fDamageAccumulator -= dt;
    // Stops counting just past PUNCH_TIME, so the timer does not grow without limit.
    if (m_fPunchTime <= PUNCH_TIME)
        m_fPunchTime += dt;
    if (IsBlocking())
    {
        m_fBlockingTime += dt;
        // Past the limit the block is ended in both places that hold it, the brain's bit and the
        // actor flag. Until then the brain's bit is added again each frame, because a client
        // update resets the brain's flags.
        if (m_fBlockingTime > BLOCK_TIME_LIMIT)
        {
            if (m_pxBrain != nullptr)
                m_pxBrain->ClearCodeAnimFlag(BRAIN_BLOCK);
            SetActorFlag(ACTOR_BLOCKING, false);
        }
        else if (m_pxBrain != nullptr)
            m_pxBrain->AddCodeAnimFlag(BRAIN_BLOCK);
    }
    if (IsPlayerCharacterType(m_eCharacterType) && !Dosk_Game_Core::s_bRequestDeathFail)
    {
        const float fFull = GetMaxHealth();
        // The wait is measured on the local scaled clock and the refill on game time. With full
        // health 100, a recharge time of 5 and a frame of 0.1, each frame adds 0.1 / 5 * 100 = 2;
        // at 99 the smaller gap wins and only 1 is added. The last test keeps a zero time out of
        // the division.
        if (Orvan_Timers::s_fLocalScaledTime - m_fLastDamageTime > s_fHealthRechargeDelay && m_fHealth < fFull &&
            s_fHealthRechargeTime > 0.0f)
            m_fHealth += std::min(fFull - m_fHealth, dt / s_fHealthRechargeTime * fFull);
    }
    UpdateStoredMeleeAttack();
    UpdateRespawnLocation();
}

// ---------------------------------------------------------------------------
// Damage and death

int Dosk_ServerEntity_Actor::GetDamageLevel(float fDamage) const
{
    // The bounds belong to the higher level: 20.9 gives 0, 21 gives 1, 70.9 still gives 1 and 71
    // gives 2.
    if (fDamage >= 71.0f)
        return 2;
    if (fDamage >= 21.0f)
        return 1;
    return 0;
}

void Dosk_ServerEntity_Actor::PlayKnockdownLine() const
{
    if (m_eCharacterType == 1)
        PlayDialogueEvent(ACTION_ATTACKED_KNOCKDOWN_DORB);
    else if (m_eCharacterType == 2)
        PlayDialogueEvent(ACTION_ATTACKED_KNOCKDOWN_PIMM);
    else
        PlayDialogueEvent(ACTION_ATTACKED_KNOCKDOWN);
}

// Turns a hit into the hash of a forced move, with 0 meaning that no move is sent. It can also
// speak the knockdown line, so it should be called once for a hit and not as a plain query.
u32 Dosk_ServerEntity_Actor::ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage)
{
    // Tested first, so that even a heavy hit neither knocks the actor down nor plays a line during
    // a gamescene.
    if (RunsGamescene(m_pxBrain))
        return MOVE_LIGHT_FLINCH;
    const int iLevel = GetDamageLevel(pxDamage != nullptr ? pxDamage->fDamage : 0.0f);
    const bool bHeavy = pxDamage != nullptr && (pxDamage->uFlags & Dosk_Msg_Damage::HEAVY) != 0;
    // The HEAVY flag passes by both level tests. A plain hit of 30 is level 1 and gives the medium
    // flinch, while a HEAVY hit of 5 goes on to the knockdown. Null damage counts as 0 and gives
    // the light flinch.
    if (!bHeavy && iLevel == 0)
        return MOVE_LIGHT_FLINCH;
    if (!bHeavy && iLevel == 1)
        return MOVE_MEDIUM_FLINCH;
    // There is no fall back to a medium flinch: an actor that cannot be knocked down shows no
    // reaction to a hit this strong.
    if (!CanBeKnockedDown())
        return 0;
    if (IsActive())
        PlayKnockdownLine();
    return MOVE_HEAVY_FLINCH;
}

// The order of the steps matters: hits to be ignored are dropped first, then the brains are told,
// then the base class changes the health, and the reaction is chosen from the health that is left.
void Dosk_ServerEntity_Actor::TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage)
{
    if (m_uStateFlags & STATE_IGNORES_DAMAGE)
        return;
    if (IsDowned())
    {
        // A downed actor lets through only damage marked KILL or HITS_DOWNED. Null damage stops
        // here as well, so the null case further down is met only by actors that are not downed.
        if (pxDamage == nullptr || !(pxDamage->uFlags & (Dosk_Msg_Damage::KILL | Dosk_Msg_Damage::HITS_DOWNED)))
            return;
        if (!(pxDamage->uFlags & Dosk_Msg_Damage::KILL))
        {
            const Dosk_Movement_System* pxSystem = GetMovementSystem();
            const Dosk_Move* pxMove = pxSystem != nullptr ? pxSystem->GetCurrentMove() : nullptr;
            // KILL skips this test. A HITS_DOWNED hit is still dropped if health is already under
            // DOWNED_HEALTH or the death volume move is playing.
            if (m_fHealth < DOWNED_HEALTH || (pxMove != nullptr && pxMove->GetHash() == MOVE_DEATH_VOLUME))
                return;
        }
    }
    if (pxDamage == nullptr)
    {
        Dosk_ServerEntity_PhysicalObject::TakeDamageByMessage(pxDamage);
        return;
    }
    if (pxDamage->uType == DAMAGE_TYPE_ACCUMULATED)
    {
        // This type never touches health. It only fills the accumulator, up to its cap, and
        // returns before the brains, the dialogue or a flinch come into play. With 3 stored and a
        // hit of 2 the sum is 5, or the cap if that is lower.
        if (!Dosk_Msg_Damage::IsImmune(GetDamageImmunityMask(), DAMAGE_TYPE_ACCUMULATED) && IsActive() && !IsDowned())
            m_fDamageAccumulator = std::min(m_fDamageAccumulator + pxDamage->fDamage, ACCUMULATOR_CAP);
        return;
    }
    // Null when the damage has no attacker or the attacker is not an actor; the uses below test
    // for it.
    Dosk_ServerEntity_Actor* pxAttacker = FindEntity(pxDamage->uAttacker);
    if (!(m_uActorFlags & ACTOR_HIT_BY_PLAYER) && pxAttacker != nullptr &&
        IsPlayerCharacterType(pxAttacker->m_eCharacterType))
    {
        if (IsActive())
            PlayDialogueEvent(ACTION_REACT_COMBAT);
        // Set even if the actor was inactive and said nothing, so the line is not made up for by a
        // later hit while the bit stays on.
        m_uActorFlags |= ACTOR_HIT_BY_PLAYER;
    }
    // The brain learns where the one who struck stands: every blow and shot
    // carries a zero position.
    if (m_pxBrain != nullptr && pxAttacker != nullptr && GetRelation(pxAttacker->m_eAllegiance) != RELATION_NONE)
        m_pxBrain->CreateTouchKnowledge(pxAttacker->GetGUID(), pxAttacker->GetClassification(), pxDamage->fDamage,
                                        pxAttacker->GetPosition(), pxDamage->xDirection, pxDamage->uType, true);
    // The attacker's brain gets the same event seen from its side: the victim's identity and
    // position, the direction reversed and the last argument false. Both brains are told before
    // the damage is applied, so they also hear of a hit that takes no health.
    if (pxAttacker != nullptr && pxAttacker->m_pxBrain != nullptr)
        pxAttacker->m_pxBrain->CreateTouchKnowledge(
            GetGUID(), GetClassification(), pxDamage->fDamage, GetPosition(),
            Orvan_Vector_3(-pxDamage->xDirection.x, -pxDamage->xDirection.y, -pxDamage->xDirection.z), pxDamage->uType,
            false);

    const float fBefore = m_fHealth;
    Dosk_ServerEntity_PhysicalObject::TakeDamageByMessage(pxDamage);
    // Compared with the health before the call, so a hit that the base class does not take from
    // health leaves the recharge delay running.
    if (m_fHealth < fBefore)
        m_fLastDamageTime = Orvan_Timers::s_fLocalScaledTime;
    if (pxDamage->uType == DAMAGE_TYPE_EFFECT)
        PlayPFXOnClients(DAMAGE_EFFECT, 0, true, nullptr, nullptr);

    // Survivors react and leave here. Everything after this block deals with health at zero or
    // below.
    if (m_fHealth > 0.0f)
    {
        const u32 uMove = ChooseDamageFlinchMove(pxDamage);
        if (uMove != 0)
            SendForcedMoveStart(uMove, pxDamage->xDirection);
        return;
    }
    if (pxAttacker != nullptr && pxAttacker->m_eCharacterType >= 1 && pxAttacker->m_eCharacterType <= 4)
        Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* pxBuddy) {
            // Active buddies who are not downed praise the kill, except the one whose character
            // type is the attacker's own.
            if (!pxBuddy->IsDestroyed() && pxBuddy->m_eCharacterType != pxAttacker->m_eCharacterType &&
                pxBuddy->IsActive() && !pxBuddy->IsDowned())
                pxBuddy->PlayDialogueEvent(ACTION_FROM_BUDDYPC_POSITIVE);
        });
    // An actor that cannot die must not stay at zero health, since an activate message is ignored
    // at zero or below. Each branch therefore writes a new health value.
    if (!CanDie())
    {
        if (RunsGamescene(m_pxBrain) && !IsPlayerCharacterType(m_eCharacterType))
        {
            // Matches MakeDeadByMessage, which gives this same group a light flinch, so the actor
            // stays on its feet in the gamescene.
            m_fHealth = 10.0f;
            SetDowned(false);
        }
        else if (const Dosk_ClientEntity_Actor* pxClient = GetClientActor();
                 pxClient != nullptr && pxClient->IsInHeavyFlinchOrDazedMove())
        {
            // The actor is already in a heavy flinch or dazed, so it is marked downed at once. The
            // tiny value is above zero and so still counts as alive in the health tests.
            m_fHealth = 0.0001f;
            SetDowned(true);
        }
        else
        {
            // Not downed yet at this point. The bit can be set later through MSG_DAZED.
            m_fHealth = DOWNED_HEALTH;
            SetDowned(false);
        }
        if (IsActive())
            PlayKnockdownLine();
        DropPowerOrb();
        SetHUDHealth(m_fHealth);
        return;
    }
    // The lines below are spoken by the attacker, so without one there is nothing left to do.
    if (pxAttacker == nullptr)
        return;
    bool bHostileNear = false;
    const Orvan_Vector_3& xAt = pxAttacker->GetPosition();
    s_xList.ForEach([&](Dosk_ServerEntity_Actor* pxActor) {
        // The walk goes on after a match, so bHostileNear is tested first; otherwise a distant
        // enemy visited later would turn the result back to false. This actor, inactive characters
        // and the buddies do not count.
        const Dosk_ServerActor_NPC* pxNPC = dynamic_cast<const Dosk_ServerActor_NPC*>(pxActor);
        if (bHostileNear || pxNPC == nullptr || pxNPC->IsDestroyed() || pxActor == this || !pxNPC->IsActive() ||
            pxNPC->GetRelation(0) != RELATION_HOSTILE || Dosk_ServerActor_NPC::s_xBuddies.FindLive(pxNPC->GetGUID()))
            return;
        const Orvan_Vector_3& p = pxNPC->GetPosition();
        const float dx = p.x - xAt.x, dy = p.y - xAt.y, dz = p.z - xAt.z;
        // Squared distance, so the limit is 5 units and no square root is needed. An enemy 3 and
        // 3.9 units off on two axes gives 24.21 and counts as near; at 3 and 4 the sum is exactly
        // 25 and it does not.
        bHostileNear = dx * dx + dy * dy + dz * dz < 25.0f;
    });
    if (bHostileNear)
        return;
    // The blueprint of the defeated actor picks the line, and the general one is used when no
    // listed hash matches.
    int iAction = ACTION_ENEMY_DEFEATED;
    if (m_uBlueprintHash == 0x79E9E9F2 || m_uBlueprintHash == 0xCBA42209)
        iAction = ACTION_ENEMY_DEFEATED_COP;
    else if (m_uBlueprintHash == 0xA1DF9CDC || m_uBlueprintHash == 0xBFCECAE8)
        iAction = ACTION_ENEMY_DEFEATED_KID;
    pxAttacker->PlayDialogueEvent(iAction);
}

void Dosk_ServerEntity_Actor::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_PhysicalObject::MakeDeadByMessage(pxDamage);
    // Flag 0x40 or an actor that cannot be knocked down means there is no fall to show, so it is
    // deactivated at once.
    if ((pxDamage != nullptr && (pxDamage->uFlags & 0x40)) || !CanBeKnockedDown())
    {
        Orvan_Message xDeactivate{};
        xDeactivate.uType = MSG_DEACTIVATE;
        xDeactivate.uSender = xDeactivate.uDestination = GetGUID();
        // Going through HandleMessage rather than SetActive also sends the deactivation event and
        // forwards the message to the clients. The message is a local object, so it is valid only
        // during this call.
        HandleMessage(&xDeactivate);
        return;
    }
    u32 uMove = MOVE_HEAVY_FLINCH;
    // The same test as the gamescene branch in TakeDamageByMessage, so the move shown agrees with
    // the health set there.
    if (!CanDie() && RunsGamescene(m_pxBrain) && !IsPlayerCharacterType(m_eCharacterType))
        uMove = MOVE_LIGHT_FLINCH;
    // With no damage data the move gets a zero direction.
    SendForcedMoveStart(uMove, pxDamage != nullptr ? pxDamage->xDirection : Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    if (IsActive())
        PlayDialogueEvent(ACTION_ATTACKED_KNOCKDOWN);
}

bool Dosk_ServerEntity_Actor::IsVulnerableTo(u32 eType) const
{
    const u32 uSkin = GetSkinHash();
    // Type 0 works on all skins but these five, type 2 on a single skin, and the remaining types
    // on everyone.
    if (eType == 0)
        return uSkin != 0x6BE58A8F && uSkin != 0x721367AB && uSkin != 0x250AE4ED && uSkin != 0x97A96F50 &&
               uSkin != 0x5D8AEFE3;
    if (eType == 2)
        return uSkin == 0x5D833611;
    return true;
}

void Dosk_ServerEntity_Actor::SendDialogueEvent(u32 uEventHash, bool bKnockdown, u32 uDestination) const
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(Dosk_ClientEntity_Actor::MSG_DIALOGUE_EVENT, 12, GetClassification(), nullptr);
    // If no message could be made the line is dropped without a retry.
    if (pxMessage == nullptr)
        return;
    u8* pucData = pxMessage->GetData();
    // Layout of the 12 bytes: event hash in big-endian order at 0, knockdown flag at 4, three zero
    // bytes, then a zero word at 8. The size given to CreateMessage must change with it.
    Orvan_BE_WriteU32(pucData, uEventHash);
    pucData[4] = bKnockdown ? 1 : 0;
    pucData[5] = pucData[6] = pucData[7] = 0;
    Orvan_BE_WriteU32(pucData + 8, 0);
    Send(pxMessage, uDestination);
}

void Dosk_ServerEntity_Actor::PlayDialogueEvent(int iAction) const
{
    // Returns before the action is recorded, so requests to an inactive actor are not counted.
    if (!IsActive())
        return;
    m_iLastDialogueAction = iAction;
    ++m_uDialogueRequests;
    const u32 uHash = Dosk_Dialogue_Manager::FindDialogueEventHashForCharacterAction(
        Dosk_Dialogue_Manager::GetDialogueQVCharacterName(m_iDialogueNameIndex),
        Dosk_Dialogue_Manager::GetActionString(iAction));
    SendDialogueEvent(uHash, iAction == DOSK_DIALOGUE_ACTION_ATTACKED_KNOCKDOWN, Orvan_Message::TO_SENDERS_CLIENT);
}

namespace
{
// The eleventh episode's low-health and low-calorie warnings keep quiet while
// an active player looks through the default camera.
bool IsQuietWarning(int iAction)
{
    // Other actions leave at once, so only these three pay for the level name test and the walk
    // over the players.
    if (iAction != DOSK_DIALOGUE_ACTION_LOWCALORIES && iAction != DOSK_DIALOGUE_ACTION_LOWHEALTH_DORB &&
        iAction != DOSK_DIALOGUE_ACTION_LOWHEALTH_TRUNE)
        return false;
    if (!Orvan_StringUtil::StartsWith(Dosk_Dialogue_Manager::GetCurrentLevelFilename(),
                                      Dosk_ServerEntity_Player::EPISODE_11_PREFIX, true))
        return false;
    bool bDefault = false;
    // One matching player is enough. Players without a game camera are passed over.
    Dosk_ClientEntity_Player::s_xList.ForEach([&](const Dosk_ClientEntity_Player* pxPlayer) {
        if (!pxPlayer->IsDestroyed() && pxPlayer->IsActive() && pxPlayer->GetGameCamera() &&
            pxPlayer->GetGameCamera()->IsDefaultCameraActive())
            bDefault = true;
    });
    return bDefault;
}
} // namespace

void Dosk_ServerEntity_Actor::PlayAnnouncedDialogueEvent(int iAction) const
{
    // Recorded before the quiet test, so held back warnings and actions without an announcer line
    // are counted too. Unlike PlayDialogueEvent, this does not ask whether the actor is active.
    m_iLastDialogueAction = iAction;
    ++m_uDialogueRequests;
    if (IsQuietWarning(iAction))
        return;
    // The announcer speaks through the client side's own handler.
    if (const u32 uHash =
            Dosk_Dialogue_Manager::FindDialogueEventHashForAnnouncerAction(Dosk_Dialogue_Manager::GetActionString(iAction)))
        SendDialogueEvent(uHash, false, Orvan_Message::TO_CLIENT_HANDLER);
}

// ---------------------------------------------------------------------------
// Activation and messages

void Dosk_ServerEntity_Actor::SetActive(bool bActive, bool bSendUpdate)
{
    // The bit is set first, so the brain and the client update below already see the new state.
    SetStateFlag(STATE_ACTIVE, bActive);
    Orvan_Message xMessage{};
    xMessage.uSender = xMessage.uDestination = GetGUID();
    if (bActive)
    {
        if (m_pxBrain != nullptr)
        {
            xMessage.uType = MSG_ACTIVATE;
            m_pxBrain->HandleMessage(&xMessage);
            // Added here so that the bit is set when the client update is filled in. That update
            // resets the brain's flags, which is why the same bit is added again after it.
            m_pxBrain->AddCodeAnimFlag(BRAIN_IDLE);
        }
        SetFlag(0x40, false);
        SetAlwaysUpdateClient(true);
        SetNeverUpdates(false);
        if (bSendUpdate)
            MakeClientUpdateMessage();
        if (m_pxBrain != nullptr)
            m_pxBrain->AddCodeAnimFlag(BRAIN_IDLE);
        // A body is ignored while its actor is inactive, so it must be brought back here.
        if (m_pxPhysicsObject != nullptr && m_pxPhysicsObject->IsIgnore())
            m_pxPhysicsObject->SetIgnore(false);
        return;
    }
    SetFlag(0x40, true);
    // Comes before client updates are turned off below, so the clients still hear of the change.
    if (bSendUpdate)
        MakeClientUpdateMessage();
    SetNeverUpdateClient();
    SetNeverUpdates(true);
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetIgnore(true);
    if (m_pxBrain != nullptr)
    {
        xMessage.uType = MSG_DEACTIVATE;
        // The brain is told last when deactivating but first when activating.
        m_pxBrain->HandleMessage(&xMessage);
    }
}

void Dosk_ServerEntity_Actor::PostLoadInitialise()
{
    // The brain must have been set before this call, as one attached later is not initialised by
    // it.
    if (m_pxBrain == nullptr)
        return;
    if (m_uStateFlags & STATE_IN_MOB)
        m_pxBrain->InitialiseMobMember(999);
    else
        m_pxBrain->PostLoadInitialise();
}

bool Dosk_ServerEntity_Actor::HandleMessage(const Orvan_Message* pxMessage)
{
    // In the cases below, true means the message was dealt with. Messages with too little data or
    // refused by a state also return true, so they do not fall through to the base class.
    if (pxMessage == nullptr)
        return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    const u8* p = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        // A dead actor swallows the request, so activation cannot bring it back.
        if (m_fHealth <= 0.0f)
            return true;
        // Event 0 is sent only on a real change, so the old state must be tested before SetActive
        // changes it. Deactivation does the same with event 1.
        if (!IsActive())
            SendMessagesForEvent(0);
        SetActive(true, true);
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    case MSG_DEACTIVATE:
        if (IsActive())
            SendMessagesForEvent(1);
        SetActive(false, true);
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    case MSG_MOVE_START:
    case MSG_MOVE_ABORT:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), true);
        return true;
    case MSG_HEALTH_RESET:
        // A living actor respawns where it stands; a dead one is left to the base class.
        if (m_fHealth > 0.0f)
        {
            Respawn(GetPosition(), GetOrientation());
            return true;
        }
        return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    case MSG_ANIM_SEQUENCE:
        // The length is checked before p is read. The sequence is also kept on the server and not
        // merely passed on.
        if (pxMessage->HasData(Rulk_Gamescene_AnimSequenceData::BYTES))
        {
            m_xAnimSequence.Read(p);
            Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        }
        return true;
    case MSG_THOUGHT_BUBBLE:
        if (pxMessage->HasData(1))
            Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), true);
        return true;
    case MSG_DANCE:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), true);
        return true;
    case MSG_ALLEGIANCE:
        // 24 bytes are six big-endian words: the allegiance at 0, then the five reactions from
        // byte 4 on.
        if (pxMessage->HasData(24))
        {
            // Values outside the allegiances are refused.
            const u32 uAllegiance = Orvan_BE_ReadU32(p);
            if (uAllegiance < NUM_ALLEGIANCES)
                m_eAllegiance = uAllegiance;
            for (u32 i = 0; i < NUM_ALLEGIANCES; ++i)
                m_aeReactions[i] = Orvan_BE_ReadU32(p + 4 + 4 * i);
        }
        return true;
    case MSG_IGNORE_DAMAGE:
        if (pxMessage->HasData(1))
            SetStateFlag(STATE_IGNORES_DAMAGE, (p[0] & 1) != 0);
        return true;
    case MSG_TARGETABLE:
        if (pxMessage->HasData(1))
            SetIsTargetable((p[0] & 1) != 0);
        return true;
    case 0x2A:
    case 0x39:
    case 0x3B:
    case 0x3C:
    case 0x40:
    case 0x4C:
    case 0x51:
    case 0x800C:
    case 0x800E:
    case 0x8020:
    case 0x802E:
    case 0x803B:
    case 0x8047:
        // These types need nothing but a brain. The two groups after this one add conditions.
        if (m_pxBrain != nullptr)
            m_pxBrain->DoHandleMessage(pxMessage);
        return true;
    case 0x8029:
    case 0x803C:
    case 0x8049:
    case 0x804A:
    case 0x804B:
        // Passed on only if the brain can do melee; otherwise the message is used up without
        // effect.
        if (m_pxBrain != nullptr && (m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_MELEE))
            m_pxBrain->DoHandleMessage(pxMessage);
        return true;
    case 0x3A:
    case 0x3E:
    case 0x3F:
    case 0x4F:
        // As above, but the brain's mode must also allow it to move.
        if (m_pxBrain != nullptr && (m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_MELEE) &&
            (m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE))
            m_pxBrain->DoHandleMessage(pxMessage);
        return true;
    case MSG_DIALOGUE:
        // An inactive actor stays silent, the same rule as in PlayDialogueEvent.
        if (IsActive())
            Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    case MSG_DAZED:
        if (pxMessage->HasData(4))
        {
            // The top bit holds the downed state and the next one asks for the accumulator to be
            // cleared. 0xC0000000 sets downed and clears it, while 0x40000000 ends downed and
            // clears it.
            const u32 uWord = Orvan_BE_ReadU32(p);
            SetDowned((uWord & 0x80000000u) != 0);
            if (uWord & 0x40000000u)
                m_fDamageAccumulator = 0.0f;
        }
        return true;
    case MSG_MELEE_BEGIN:
        if (pxMessage->HasData(MELEE_BEGIN_BYTES))
            HandleMeleeBegin(p);
        return true;
    case MSG_MELEE_END:
        // Deleting null is allowed, so an end without a begin does no harm. Clearing the pointer
        // keeps the destructor from deleting the attack twice.
        delete m_pxStoredMeleeAttack;
        m_pxStoredMeleeAttack = nullptr;
        return true;
    case MSG_AI_NOISE:
        // The 28 bytes are seven big-endian fields: two words, a position of three floats, one
        // more float and a last word.
        if (pxMessage->HasData(28) && Rulk_System::s_pxSoundRegistry != nullptr)
            Rulk_System::s_pxSoundRegistry->RegisterSound(
                Orvan_BE_ReadU32(p), Orvan_BE_ReadU32(p + 4),
                Orvan_Vector_3(Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12), Orvan_BE_ReadF32(p + 16)),
                Orvan_BE_ReadF32(p + 20), Orvan_BE_ReadU32(p + 24));
        return true;
    case MSG_IMPULSE:
        // A brain that may not move the actor also blocks pushes. An actor without a brain takes
        // them as an ordinary object.
        if (m_pxBrain != nullptr && !(m_pxBrain->GetModeFlags() & Rulk_Project_Brain::MODE_MAY_MOVE))
            return true;
        return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    case MSG_PFX:
    case MSG_PFX_WITH_ID:
        // Effects are dropped while the actor is inactive.
        if (!IsActive())
            return true;
        return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    default:
        return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Physics

void Dosk_ServerEntity_Actor::SetPhysicsObjectType(int iType, bool bKeepMotion)
{
    // The range is tested on the plain number, before it is turned into the enum type. Values
    // outside it leave the body as it is.
    if (iType < int(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR) || iType > int(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED))
        return;
    const ORVAN_PHYSICS_OBJECT_TYPE eType = static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(iType);
    // Noted before the call below, because only a body made there still has to be attached to the
    // actor.
    const bool bNew = m_pxPhysicsObject == nullptr;
    Orvan_Physics_Object* pxBody = Dosk_ChangeActorBodyType(m_pxPhysicsObject, iType, bKeepMotion, GetGUID());
    if (pxBody == nullptr)
        return;
    if (bNew)
        SetPhysicsObject(pxBody);
    // Must come after SetPhysicsObject, since a new body is reached through the member. An inverse
    // mass of 0.3 means a mass of about 3.3.
    if (eType == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR && m_eCharacterType == 1)
        m_pxPhysicsObject->SetInvMass(0.3f);
}

void Dosk_ServerEntity_Actor::SetBBType(u32 eType)
{
    // Stored even without a physics body, but the matching box is only applied if there is one at
    // the time of the call.
    m_eBBType = eType;
    if (m_pxPhysicsObject == nullptr)
        return;
    const int iBox = Dosk_Dynamic_Extents::GetCollisionBoxFromBBType(static_cast<DOSK_BB_TYPE>(eType));
    // If no collision object is found for the box, the body keeps its old shape while the box
    // index below still changes.
    if (const Orvan_Collision_Object* pxObject = Orvan_Dynamic_Extents::GetCollisionObject(iBox, 0, 999))
        m_pxPhysicsObject->SetCollisionObject(pxObject);
    SetBBIndex(iBox);
}

void Dosk_ServerEntity_Actor::SetCollisionObject(int iIndex)
{
    if (m_pxPhysicsObject == nullptr)
        return;
    // Swaps only the body's shape. The stored type and box index stay as SetBBType left them.
    if (const Orvan_Collision_Object* pxObject = Orvan_Dynamic_Extents::GetCollisionObject(iIndex, 0, 999))
        m_pxPhysicsObject->SetCollisionObject(pxObject);
}

void Dosk_ServerEntity_Actor::SetPhysicsObjectAxisConstraint(int iAxis)
{
    // Numbers outside 0 to 3 are ignored and the present constraint stays in force.
    if (m_pxPhysicsObject != nullptr && iAxis >= 0 && iAxis <= 3)
        m_pxPhysicsObject->SetAxisConstraint(static_cast<Orvan_Physics_Object::AXIS_CONSTRAINT_ID>(iAxis));
}
