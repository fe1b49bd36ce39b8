#pragma once
// The server half of every character: allegiance and reactions, health and
// the recharge of player characters, the damage path (flinch or knock-down,
// the downed state of characters that cannot die, death), activation, the
// AI brain, the actor record and the client update it sends each frame;
// respawn with the tracking of a safe place, teleport, melee attacks,
// punch and block, the attacker limit and revival.
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

class Dosk_ClientEntity_Actor;
class Dosk_Movement_System;
class Orvan_Blueprint;
class Orvan_Matrix_3x3;
class Orvan_RecordCodec;
class Rulk_Project_Brain;
struct Dosk_Msg_Damage;

class Dosk_ServerEntity_Actor : public Dosk_ServerEntity_PhysicalObject
{
public:
    static constexpr u16 CLASSIFICATION = 0x8001;
    // Bit 31 of the engine's flag word, which every character carries from
    // its construction.
    static constexpr u32 PHYSICAL_FLAG_ACTOR = 0x80000000u;
    static constexpr i32 CHUNK_VERSION = 8;
    static constexpr u32 BLUEPRINT_GROUP = 0x3471FB4B;

    // First flag word, m_uActorFlags.
    static constexpr u32 ACTOR_REQUEST_31 = 0x80000000u;
    static constexpr u32 ACTOR_PUNCH = 0x40000000u;
    static constexpr u32 ACTOR_REQUEST_28 = 0x20000000u;
    static constexpr u32 ACTOR_BLOCKING = 0x10000000u;
    static constexpr u32 ACTOR_HIT_BY_PLAYER = 0x08000000u;
    static constexpr u32 ACTOR_DOWNED = 0x04000000u;
    static constexpr u32 ACTOR_KNOCKDOWNABLE = 0x02000000u;
    // Second flag word, m_uStateFlags.
    static constexpr u32 STATE_ACTIVE = 0x80000000u;
    static constexpr u32 STATE_MOBABLE = 0x40000000u;
    static constexpr u32 STATE_IN_MOB = 0x20000000u;
    static constexpr u32 STATE_CAN_DIE = 0x10000000u;
    static constexpr u32 STATE_IGNORES_DAMAGE = 0x08000000u;
    static constexpr u32 STATE_TRANSITIONAL_MOB = 0x04000000u;
    static constexpr u32 STATE_TARGETABLE = 0x02000000u;

    // Allegiances 0 to 4; 3 and 4 are hostile and targetable.
    static constexpr u32 NUM_ALLEGIANCES = 5;
    static constexpr u32 RELATION_NONE = 0;
    static constexpr u32 RELATION_HOSTILE = 2;

    // Moves the server half starts on its client half.
    static constexpr u32 MOVE_LIGHT_FLINCH = 0xC6B8B83E;
    static constexpr u32 MOVE_MEDIUM_FLINCH = 0x4BFD272D;
    static constexpr u32 MOVE_HEAVY_FLINCH = 0xDF352B2F;
    static constexpr u32 MOVE_REVIVE = 0xF262D429;
    static constexpr u32 MOVE_DEATH_VOLUME = 0x540F6026;

    // Messages.
    enum : u16
    {
        MSG_ACTIVATE = 3,
        MSG_DEACTIVATE = 4,
        MSG_ANIM_SEQUENCE = 0x3D,
        MSG_CLIENT_UPDATE = 0x5B,
        MSG_THOUGHT_BUBBLE = 0x8005,
        MSG_ALLEGIANCE = 0x8006,
        MSG_TARGETABLE = 0x8012,
        MSG_IGNORE_DAMAGE = 0x8021,
        MSG_DANCE = 0x8028,
        MSG_MOVE_START = 0x8040,
        MSG_MOVE_ABORT = 0x8041,
        MSG_AI_NOISE = 0x8048,
        MSG_TO_IDLE = 0x805A,
        MSG_DAZED = 0x805F,
        MSG_MELEE_BEGIN = 0x8060,
        MSG_MELEE_END = 0x8061,
    };
    static constexpr u32 MELEE_BEGIN_BYTES = 40;
    static constexpr u32 MAX_MELEE_HITS = 16;
    static constexpr float BLOCK_TIME_LIMIT = 3.0f;
    static constexpr float PUNCH_TIME = 0.6f;
    static constexpr float ACCUMULATOR_CAP = 15.0f;
    static constexpr float DOWNED_HEALTH = 0.01f;

    // The melee attack in progress: every GUID hit once.
    struct StoredMeleeAttack
    {
        u32 auHits[MAX_MELEE_HITS];
        u32 uNumHits = 0;
        f32 fDamage = 0.0f;
        f32 fRange = 0.0f;
        f32 fOffset = 0.0f;
        f32 fHeight = 0.0f;
        f32 fAngle = 0.0f;
        u32 uFlags = 0;
        u32 uType = 0;
    };

    static float s_fBerserkDamageMultiplier;
    static float s_fHealthRechargeDelay;
    static float s_fHealthRechargeTime;
    static void AddConsoleCommands();

    explicit Dosk_ServerEntity_Actor(unsigned int uGUID);
    ~Dosk_ServerEntity_Actor() override;

    static Dosk_ServerEntity_Actor* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // The live actor of the GUID; null for 999 or none.
    static Dosk_ServerEntity_Actor* FindEntity(unsigned int uGUID);

    // Version, the game physical object, then from 5 the brain, blueprint,
    // state flags and manager, from 6 the accumulator.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // Virtual operations of the actor, in their order.
    void PostLoadInitialise() override;
    virtual void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint);
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bTellClients) override;
    virtual float GetMeleeDamage() const { return 30.0f; }
    virtual bool IsFlinching() const;
    virtual void SetActive(bool bActive, bool bSendUpdate);
    virtual void SetIsMobable(bool bMobable) { SetStateFlag(STATE_MOBABLE, bMobable); }
    virtual void SetIsTransitionalMobMember(bool bMember) { SetStateFlag(STATE_TRANSITIONAL_MOB, bMember); }
    virtual void SetIsInMob(bool bInMob) { SetStateFlag(STATE_IN_MOB, bInMob); }
    virtual void Respawn(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    virtual bool CanStoreRespawnLocation(bool bGroundTest);
    virtual void UsePower(float fPower) {}
    virtual bool IsBerserk() const { return false; }
    virtual void SetIsTargetable(bool bTargetable) { SetStateFlag(STATE_TARGETABLE, bTargetable); }
    virtual int GetDamageLevel(float fDamage) const;
    virtual u32 ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage);
    virtual bool CanRevive() const { return true; }
    virtual void DropPowerOrb() const {}

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void Update() override;
    bool GetIsTargetable() const override { return (m_uStateFlags & STATE_TARGETABLE) != 0; }
    // The 140-byte update to the client halves; the brain's requests go once.
    void MakeClientUpdateMessage() override;

    bool IsActive() const { return (m_uStateFlags & STATE_ACTIVE) != 0; }
    // In play: someone's possible target, one a blow may land on. An actor
    // the level has not brought in (inactive) is not; an AI-run playable
    // character waiting to be met is not either (the NPC's answer).
    virtual bool IsInPlay() const { return !IsDestroyed() && IsActive(); }
    bool IsDowned() const { return (m_uActorFlags & ACTOR_DOWNED) != 0; }
    bool IsBlocking() const { return (m_uActorFlags & ACTOR_BLOCKING) != 0; }
    bool CanDie() const { return (m_uStateFlags & STATE_CAN_DIE) != 0; }
    bool CanBeKnockedDown() const { return (m_uActorFlags & ACTOR_KNOCKDOWNABLE) != 0; }
    void SetDowned(bool bDowned) { SetActorFlag(ACTOR_DOWNED, bDowned); }
    u32 GetCharacterType() const { return m_eCharacterType; }
    u32 GetAllegiance() const { return m_eAllegiance; }
    void SetAllegiance(u32 eAllegiance) { m_eAllegiance = eAllegiance; }
    // The reaction to an allegiance (2 hostile, 0 none); none for a value
    // outside 0 to 4.
    u32 GetRelation(u32 uAllegiance) const
    {
        return uAllegiance < NUM_ALLEGIANCES ? m_aeReactions[uAllegiance] : RELATION_NONE;
    }
    bool IsHostileTowards(u32 uAllegiance) const { return GetRelation(uAllegiance) == RELATION_HOSTILE; }
    Rulk_Project_Brain* GetBrain() const { return m_pxBrain; }
    // Takes ownership.
    void SetBrain(Rulk_Project_Brain* pxBrain);
    u32 GetBlueprintHash() const { return m_uBlueprintHash; }
    void SetBlueprintHash(u32 uHash) { m_uBlueprintHash = uHash; }
    u32 GetActorFlags() const { return m_uActorFlags; }
    u32 GetStateFlags() const { return m_uStateFlags; }
    float GetDamageAccumulator() const { return m_fDamageAccumulator; }
    u32 GetUseTargetGuid() const { return m_uUseTargetGuid; }
    void SetUseTargetGuid(u32 uGuid) { m_uUseTargetGuid = uGuid; }
    // The full health (the game physical object's maximum).
    float GetInitialHealth() const { return GetMaxHealth(); }
    const Rulk_Gamescene_AnimSequenceData& GetAnimSequence() const { return m_xAnimSequence; }
    int GetDialogueNameIndex() const { return m_iDialogueNameIndex; }

    // The client half with the same GUID, its movement system and whether a
    // move runs there.
    Dosk_ClientEntity_Actor* GetClientActor() const;
    Dosk_Movement_System* GetMovementSystem() const;
    bool IsMoveInProgress() const;
    bool IsVulnerableTo(u32 eDeathVolumeType) const;

    // Dialogue lines go to the client halves as 0x8023 while active; none
    // play until dialogue exists.
    void PlayDialogueEvent(int iAction) const;
    void PlayAnnouncedDialogueEvent(int iAction) const;
    void SendDialogueEvent(u32 uEventHash, bool bKnockdown, u32 uDestination) const;

    // Physics.
    void SetPhysicsObjectType(int iType, bool bKeepMotion);
    void SetBBType(u32 eType);
    void SetCollisionObject(int iIndex);
    void SetPhysicsObjectAxisConstraint(int iAxis);

    // Respawn and combat.
    const Orvan_Vector_3& GetRespawnPosition() const { return m_xRespawnPosition; }
    float GetRespawnOri() const { return m_fRespawnHeading; }
    void SetRespawnPosition(const Orvan_Vector_3& xPosition) { m_xRespawnPosition = xPosition; }
    void SetRespawnOri(float fHeading) { m_fRespawnHeading = fHeading; }
    bool IsRespawnLocationStored() const { return m_bRespawnLocationStored != 0; }
    float GetLastDamageTime() const { return m_fLastDamageTime; }
    // The players' power meter; a buddy holds its player's while it stands in.
    float GetPower() const { return m_fPower; }
    void SetPower(float fPower) { m_fPower = fPower; }
    void UpdateRespawnLocation();
    void RequestPunch(bool bPunch);
    bool IsMeleeAttacking() const;
    void SetIsBlocking(bool bBlocking);
    void UpdateStoredMeleeAttack();
    const StoredMeleeAttack* GetStoredMeleeAttack() const { return m_pxStoredMeleeAttack; }
    void PlayImpactSoundEvent(const unsigned int* puGuids, int iCount) const;
    static u32 GetImpactSound(u32 uWeaponSkin, bool bActorHit);
    bool TooManyAttackersRejection(const Dosk_ServerEntity_Actor* pxAttacker) const;
    u32 GetAttackerCount() const { return m_uAttackerCount; }
    bool CanBeRevived(const Dosk_ServerEntity_Actor* pxReviver) const;
    void Revive(const Dosk_ServerEntity_Actor* pxReviver) const;
    bool IsTooFarOutsideWaypoints() const;

    // The yaw of an orientation as the Euler split gives it.
    static float YawOf(const Orvan_Matrix_3x3& xOrientation);

    static Orvan_Hashed_List<Dosk_ServerEntity_Actor> s_xList;

protected:
    void SetActorFlag(u32 uFlag, bool bOn) { m_uActorFlags = bOn ? (m_uActorFlags | uFlag) : (m_uActorFlags & ~uFlag); }
    void SetStateFlag(u32 uFlag, bool bOn) { m_uStateFlags = bOn ? (m_uStateFlags | uFlag) : (m_uStateFlags & ~uFlag); }
    // A 36-byte forced start of the move to the client halves, with the
    // direction of the blow.
    void SendForcedMoveStart(u32 uMoveHash, const Orvan_Vector_3& xDirection) const;
    void SendToOwnClients(u16 uType) const;
    void HandleMeleeBegin(const u8* pucPayload);
    // Runs the fan of a melee attack from the current pose.
    void MeleeFan(float fDamage, float fRange, float fOffset, float fHeight, float fAngle, u32 uFlags, u32 uType,
                  int* piHits, u32* puHits, bool bSingleTarget, Orvan_Vector_3& rxOrigin) const;
    // The knock-down line of the character type.
    void PlayKnockdownLine() const;
    // The position and heading that respawn tracking samples.
    void GetTrackedPose(Orvan_Vector_3& rxPosition, float& rfHeading) const;
    const Orvan_Physics_Object* GetTrackedBody() const;
    void StoreCurrentPoseAsRespawn();

public:
    Rulk_Project_Brain* m_pxBrain = nullptr;
    mutable u32 m_uAttackerCount = 0;
    Rulk_Gamescene_AnimSequenceData m_xAnimSequence;
    f32 m_fDamageAccumulator = 0.0f;
    f32 m_fBlockingTime = 0.0f;
    f32 m_fPunchTime = 1.0e30f;
    f32 m_fLastDamageTime = 0.0f;
    u32 m_uActorFlags = 0;
    i32 m_iDialogueNameIndex = -1;
    Orvan_Vector_3 m_xRespawnPosition{0.0f, 0.0f, 0.0f};
    f32 m_fRespawnHeading = 0.0f;
    f32 m_fPower = 0.0f;
    Orvan_Vector_3 m_xCandidateRespawnPosition{0.0f, 0.0f, 0.0f};
    f32 m_fCandidateRespawnHeading = 0.0f;
    u8 m_bRespawnLocationStored = 0;
    f32 m_fRespawnStoreCooldown = 0.0f;
    u32 m_uRespawnCheckCount = 0;
    u16 m_uRespawnWaypoint = 0;
    u32 m_uStateFlags = STATE_TARGETABLE;
    u32 m_uUseTargetGuid = 999;
    StoredMeleeAttack* m_pxStoredMeleeAttack = nullptr;
    u32 m_uBlueprintHash = 0;
    u32 m_uAnimTableHash = 0;
    u32 m_uBehaviourManagerHash = 0;
    u32 m_eAllegiance = 2;
    u32 m_aeReactions[NUM_ALLEGIANCES] = {0, 0, 0, 0, 0};
    u32 m_eCharacterType = 0;
    u32 m_eBBType = 0;
    f32 m_fGuardZoneTolerance = 0.0f;
    // Dialogue lines asked for (none plays until dialogue exists).
    mutable int m_iLastDialogueAction = -1;
    mutable u32 m_uDialogueRequests = 0;
};
