#pragma once
// The server half of every AI-driven character: enemies, the AI buddies and,
// through subclasses, the bosses and one-off actors. It makes and owns its
// game brain, reads its weapons from weapon blueprints, keeps itself in the
// game's NPC lists (all, buddies, the others, the player's mob) and sends the
// NPC part of the client update. It answers the AI library's questions about
// an actor (Rulk_Project_Actor).
#include "ai/core/Rulk_Project_Actor.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"

class Dosk_ServerEntity_Pimm;
class Orvan_RecordCodec;

class Dosk_ServerActor_NPC : public Dosk_ServerEntity_Actor, public Rulk_Project_Actor
{
public:
    static constexpr u16 CLASSIFICATION = 0x8003;
    static constexpr i32 RECORD_VERSION = 1;
    static constexpr u32 WEAPON_BLUEPRINT_GROUP = 0xDFBB14C4;
    static constexpr u32 DEFAULT_ANIM_TABLE = 0x22CCB979;
    // Weapon types the client half reports (message 0x8062).
    static constexpr u32 WEAPON_TYPE_NONE = 6;
    static constexpr u16 MSG_WEAPON_TYPE = 0x8062;
    static constexpr u16 MSG_STAND_STILL = 0x8063;
    // A new mob order against an NPC is refused once this many members hold it.
    static constexpr u32 MAX_MOB_TARGETERS = 4;
    // The player who leads the mob.
    static constexpr u32 META_GUID_MOB_LEADER = 2023;

    // NPC flag word.
    static constexpr u32 NPC_MOB_ACTION_31 = 0x80000000u;
    static constexpr u32 NPC_THIRD_WEAPON = 0x40000000u;
    static constexpr u32 NPC_MOB_ACTION_29 = 0x20000000u;
    static constexpr u32 NPC_RANGED_ATTACK = Rulk_Project_NPCState::FLAG_RANGED_ATTACK;
    static constexpr u32 NPC_MOB_JOIN_SENT = 0x08000000u;
    static constexpr u32 NPC_MOB_NO_CROWD = Rulk_Project_NPCState::FLAG_MOB_NO_CROWD;
    static constexpr u32 NPC_HYPNOTISED = 0x02000000u;
    static constexpr u32 NPC_BALL_LINE = 0x01000000u;
    static constexpr u32 NPC_VIGILO_LINE = 0x00800000u;
    static constexpr u32 NPC_NO_AMBIENT = 0x00400000u;
    static constexpr u32 NPC_AIM_VALID = 0x00100000u;
    static constexpr u32 NPC_RANGED_ONLY = 0x00080000u;
    static constexpr u32 NPC_STRAFE = Rulk_Project_NPCState::FLAG_STRAFE_CONTROL;
    static constexpr u32 NPC_HOLD_WEAPON = 0x00020000u;
    // Bit 16: the search animation flag each update, and the hold at a mob
    // slot that the destructible objects set.
    static constexpr u32 NPC_SEARCH = 0x00010000u;
    static constexpr u32 NPC_HOLD = NPC_SEARCH;
    static constexpr u32 NPC_HEAD_AIM = 0x00008000u;
    static constexpr u32 NPC_MOB_JOIN_PENDING = 0x00004000u;
    // The weapon row's last word: a heavy attack.
    static constexpr u32 ATTACK_HEAVY = 0x80000000u;

    // Move hashes during which the player may not take this buddy over.
    static constexpr u32 MOVE_KNOCKDOWN_DAZED = 0xEAF926AE;
    static constexpr u32 MOVE_KNOCKDOWN_GET_UP = 0xEB252A23;
    static constexpr u32 MOVE_NPC_JUMP = 0xE4FED4B8;
    static constexpr u32 MOVE_LADDER_ENTER = 0xEA7A582C;
    static constexpr u32 MOVE_LADDER_UP = 0xC7774864;
    static constexpr u32 MOVE_LADDER_DOWN = 0xC6BF102B;
    static constexpr u32 MOVE_LADDER_EXIT = 0x415EED4A;

    static float s_fDialogueReactToDorbballVigiloRange;
    static float s_fDialogueAmbientRangeCutoff;
    static float s_fDialogueAmbientRepeatDelay;
    static float s_fSecondsSpentInKnockdown;
    static float s_fHynosisTimer;
    // The five variables, dropped at reset.
    static void AddConsoleCommands();

    // In the list of NPCs and of the others, with its brain and an actor body.
    explicit Dosk_ServerActor_NPC(unsigned int uGUID);
    // Leaves every list.
    ~Dosk_ServerActor_NPC() override;

    static Dosk_ServerActor_NPC* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // Version 1: the actor's record, then the flinch sound; version 0 has none.
    // Reading records the start pose.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The actor's, then weapons, skins, orbs and the move to the buddies.
    void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) override;
    // The actor's; a mob member joins the mob's list and its leader's.
    void PostLoadInitialise() override;
    // Mob recruiting (0x8058), the client's attack hit (0x804C), the body
    // type (0x805E), the weapon the client half holds (0x8062) and its
    // stand-still request (0x8063), then the actor's messages; activation
    // first takes over the player's state.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Dazed NPCs ignore ordinary damage; mob members about to fall drop
    // their order; buddies take a third; a neutral NPC hurt turns hostile;
    // flag 0x20 hypnotises.
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // A dash or berserk attack shrugs off light hits.
    u32 ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage) override;
    bool CanKnockBack(const Dosk_Msg_Damage* pxDamage) const override;
    // The actor's frame, the end of a hypnosis, the lines at a rolling ball
    // or the hero form near, the search flag, the mob-join line and ambient
    // lines.
    void Update() override;
    // The actor's death; an NPC that drops power orbs lets dynamic bodies
    // pass through it and drops them.
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // Power orbs of its orb kind (1 small, else large) arc out of its body
    // to random places within its collision box; none of kind 0 or without
    // a collision object.
    void DropPowerOrb() const override;
    // Orb count minimum plus the draw modulo the count range.
    u32 GetPowerOrbCount(u32 uDraw) const;
    // More than this many orbs from one death would only destroy each other.
    static constexpr u32 MAX_ORBS_DROPPED = 64;
    // The orbs land this much above the NPC's feet.
    static constexpr float ORB_SCATTER_Y = -0.8f;
    // On activation a buddy takes over the state of the first player of its
    // character: flags, health and where it respawns; down when the player
    // was down.
    void SyncToPlayer();
    // The mob counts start again and ambient lines come back.
    void Respawn(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) override;
    // Neutral to the players and hostile to allegiance 3 for a while; the
    // allegiance is saved the first time.
    virtual void Hypnotise(unsigned int uHypnotiserGuid);
    virtual void Unhypnotise();
    virtual void JoinMob();
    virtual void PlayAmbientDialogue();
    // The projectile of the ranged skin and its speed.
    void GetProjectileTypeAndVelocity(u32& ruType, float& rfSpeed) const;
    // The first mob member's knock-down event has been sent.
    static bool s_bMobMemberKnockedDownOnce;
    static constexpr u16 MSG_MOB_RECRUIT = 0x8058;
    static constexpr u16 MSG_ATTACK_EVENT = 0x804C;
    static constexpr u16 MSG_PHYSICS_TYPE = 0x805E;
    static constexpr u16 MSG_PROJECTILE = 0x8052;
    static constexpr u32 PROJECTILE_BYTES = 40;
    static constexpr float BUDDY_DAMAGE_SCALE = 0.35f;
    static constexpr float MOB_JOIN_LINE_DELAY = 2.0f;
    // The 184-byte update; then the one-shot requests are cleared.
    void MakeClientUpdateMessage() override;

    // The body's shape (no animation word), with the skin flag exactly when
    // the hash is not 0, and the collision object rebuilt.
    void SetCollisionShape(u32 uShapeHash);

    // Fills the weapon row of the kind from the weapon blueprint the
    // parameter names; false when either is missing.
    bool LoadWeaponData(u32 uParameter, int iKind, const Orvan_Blueprint& rxBlueprint);

    bool IsUsingMeleeWeapon() const override;
    bool IsUsingRangedWeapon() const override;
    float GetMeleeDamage() const override { return m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_MELEE].fDamage; }
    bool IsCarringOutMobOrder() const;
    // Trune's mob command: false for a member that cannot act or a target
    // already held by four members.
    bool HandleMobOrder(unsigned int uTargetGuid);
    // Back to following: the object it works at lets it go and the brain
    // drops its top behaviour (unless that is already the mob follow).
    virtual void RecallToMob();
    // 2010 to 2013: the buddy of character type 1 to 4; null otherwise.
    static Dosk_ServerActor_NPC* FindBuddyForMetaGUID(unsigned int uMetaGUID);
    // Whether a player may take this buddy over now.
    bool CanSwitch() const;
    // A playable character type whose default behaviour is the buddy's.
    bool IsBuddyNPC() const;
    // Active with a brain free to move: a buddy that can come to the
    // players (one held still where it waits to be met cannot).
    bool CanComeAlong() const;

    // The type id of the brain's top behaviour; -1 without one.
    virtual int GetCurrentBehaviourType() const;
    // False for an attack kind the NPC does not have or that is not heavy.
    bool IsAttackHeavy(int iKind) const
    {
        return iKind >= 0 && iKind < Rulk_Project_NPCState::WEAPON_KINDS &&
               (m_xNPC.axWeapons[iKind].uFlags & ATTACK_HEAVY) != 0;
    }
    // The fire-breathing boss's answers (classification 0x8023): whether it
    // aims at an actor now, and the burn damage of its fire.
    virtual bool IsTargettingAnActor() const { return false; }
    virtual float GetFireDamageRate() const { return 20.0f; }

    u32 GetNPCFlags() const { return m_xNPC.uFlags; }
    void SetNPCFlag(u32 uFlag, bool bOn) { m_xNPC.uFlags = bOn ? (m_xNPC.uFlags | uFlag) : (m_xNPC.uFlags & ~uFlag); }
    const Rulk_Project_NPCState::WeaponRow& GetWeapon(int iKind) const { return m_xNPC.axWeapons[iKind]; }

    // Rulk_Project_Actor.
    Orvan_ServerEntity_PhysicalObject& GetBody() override { return *this; }
    const Orvan_ServerEntity_PhysicalObject& GetBody() const override { return *this; }
    Rulk_Project_Brain* GetBrain() const override { return m_pxBrain; }
    bool IsActive() const override { return Dosk_ServerEntity_Actor::IsActive(); }
    // A buddy held still where it waits to be met is out of play.
    bool IsInPlay() const override
    {
        return Dosk_ServerEntity_Actor::IsInPlay() && (!IsBuddyNPC() || CanComeAlong());
    }
    bool IsInMob() const override { return (m_uStateFlags & STATE_IN_MOB) != 0; }
    bool IsOutOfAction() const override { return IsDowned(); }
    u32 GetAllegiance() const override { return m_eAllegiance; }
    u32 GetRelation(u32 uAllegiance) const override { return Dosk_ServerEntity_Actor::GetRelation(uAllegiance); }
    u32 GetCharacterType() const override { return m_eCharacterType; }
    f32 GetFullHealth() const override { return GetMaxHealth(); }
    // The countdown the accumulated damage raises: stunned while above 0.
    f32 GetStunTime() const override { return m_fDamageAccumulator; }
    f32 GetGuardZoneMargin() const override { return m_fGuardZoneTolerance; }
    u32 GetDefaultBehaviourType() const override { return m_uBehaviourManagerHash; }
    bool IsTooFarOutsideWaypoints() const override { return Dosk_ServerEntity_Actor::IsTooFarOutsideWaypoints(); }
    void SetIsBlocking(bool bBlocking) override { Dosk_ServerEntity_Actor::SetIsBlocking(bBlocking); }
    bool IsBlocking() const override { return Dosk_ServerEntity_Actor::IsBlocking(); }
    bool IsMeleeAttacking() const override { return Dosk_ServerEntity_Actor::IsMeleeAttacking(); }
    void RequestPunch(bool bPunch) override { Dosk_ServerEntity_Actor::RequestPunch(bPunch); }
    u32 GetFirstWeapon() const override { return m_uMeleeSkin; }
    u32 GetSecondWeapon() const override { return m_uRangedSkin; }
    void AddActorRequest(u32 uBits) override { m_uActorFlags |= uBits; }
    void SetUseTargetGUID(u32 uGUID) override { SetUseTargetGuid(uGUID); }
    void SetRelation(u32 uAllegiance, u32 uRelation) override
    {
        if (uAllegiance < NUM_ALLEGIANCES)
            m_aeReactions[uAllegiance] = uRelation;
    }
    void SetAnimToPlay(u32 uHash) override { m_uPlayAnimHash = uHash; }
    void SetAimAngles(const Orvan_Euler_3& xAngles) override { m_xAimAngles = xAngles; }
    Rulk_Project_NPCState* GetNPCState() override { return &m_xNPC; }
    void PlayDialogueEvent(u32 uAction) const override
    {
        Dosk_ServerEntity_Actor::PlayDialogueEvent(static_cast<int>(uAction));
    }
    bool TooManyAttackersRejection(const Rulk_Project_Actor* pxAttacker) const override;
    using Dosk_ServerEntity_Actor::GetClassification;
    using Dosk_ServerEntity_Actor::GetGUID;
    using Dosk_ServerEntity_Actor::GetHealth;
    using Dosk_ServerEntity_Actor::GetOrientation;
    using Dosk_ServerEntity_Actor::GetPosition;
    using Dosk_ServerEntity_Actor::GetVelocity;
    using Dosk_ServerEntity_Actor::IsHostileTowards;
    using Dosk_ServerEntity_Actor::PlayDialogueEvent;
    using Dosk_ServerEntity_Actor::TooManyAttackersRejection;
    using Rulk_Project_Actor::GetNPCState;

    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xList;
    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xBuddies;
    // The NPCs that are not buddies.
    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xNotBuddies;
    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xMob;

    // Weapons, the NPC flag word and the strafe heading, shared with the AI.
    Rulk_Project_NPCState m_xNPC;
    Orvan_Euler_3 m_xStartOrientation{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xStartPosition{0.0f, 0.0f, 0.0f};
    u32 m_uFlinchSoundHash = 0;
    u32 m_uMeleeSkin = 0;
    u32 m_uRangedSkin = 0;
    u32 m_uThirdSkin = 0;
    f32 m_fKnockdownTime;
    u32 m_uPlayAnimHash = 0;
    u32 m_uOrbKind = 0;
    u32 m_uOrbCountMin = 0;
    u32 m_uOrbCountMax = 0;
    u32 m_uMobTargetGuid = 0;
    Orvan_Euler_3 m_xAimAngles{0.0f, 0.0f, 0.0f};
    f32 m_fMobJoinCountdown = 0.0f;
    u32 m_uWeaponType = WEAPON_TYPE_NONE;
    // The allegiance and the five attitudes held while hypnotised.
    u32 m_auSavedAllegiance[1 + NUM_ALLEGIANCES] = {2, 0, 0, 0, 0, 0};
    f32 m_fHypnosisStart = 0.0f;
    f32 m_fLastAmbientLine;

protected:
    // Bit 28 of the actor state word: an orb drops at death.
    static constexpr u32 STATE_DROPS_POWER_ORB = STATE_CAN_DIE;
    // The special actors' death: the physical object's, not the actor's (no
    // death move, no line), then the orbs when the actor drops them.
    void MakeDeadAsSpecialActor(const Dosk_Msg_Damage* pxDamage);
    // A projectile request (0x8052) to itself; false when no message could
    // be had.
    bool SendProjectileRequest(u32 uKind, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDirection, float fSpeed,
                               float fDamage, u32 uTarget = 999) const;
    // A marker of the client half's model in the world; false without the
    // client half, its model or the marker.
    bool GetClientMarker(u32 uMarkerHash, Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3* pxOrientation = nullptr) const;
    // A shot from a marker of the client half at an aim point, leaning 0.3
    // up; nothing without the client half or the marker.
    bool FireFromMarker(u32 uKind, const Orvan_Vector_3& xAim, u32 uMarkerHash, float fSpeed, float fDamage) const;

private:
    // The hit of an attack: a projectile, a melee fan or a blow at a mob slot.
    bool HandleAttackEvent();
    void FireProjectile(const Dosk_ServerEntity_Actor& rxTarget);
    // Once on each approach: a line at Dorb rolling near (not while dazed
    // or inactive) and at Pimm in his hero form near.
    void UpdateReactionLines();
    static bool IsInHeroForm(const Dosk_ServerEntity_Pimm& rxPimm);
    // A dash or berserk attack in progress and a hit below level 2.
    bool IsShruggingOff(const Dosk_Msg_Damage& rxDamage) const;
    // 0x8006 to itself: the allegiance and the five attitudes.
    void SendAllegiance(const u32* puWords);
};
