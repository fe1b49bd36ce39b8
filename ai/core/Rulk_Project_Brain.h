#pragma once
// The brain of every AI-driven actor of the game: the game's behaviour
// factory and its pool of 128 equal slots, the actor's knowledge and
// tactical systems, the state the behaviours share (target, guard zone,
// code animation flags, capability and mode flags), the game's AI messages
// and a knowledge update every 0.2 s. Its second half is how behaviours move
// and query the actor: the brain copies the client half's moves or root
// motion onto the server half's body every frame.
#include "ai/core/Rulk_Brain.h"
#include "engine/core/Orvan_Vector.h"

#include <cstddef>

class Orvan_Collision_Object;
class Orvan_Matrix_3x3;
class Orvan_Mempool;
class Rulk_Project_Actor;
class Rulk_Project_ClientActor;
class Rulk_Project_Knowledge_System;
class Rulk_Project_Tactical_System;

class Rulk_Project_Brain : public Rulk_Brain
{
public:
    // Capability flags.
    static constexpr u32 CAP_CUTSCENE_CONTROL = 1u << 16;
    static constexpr u32 CAP_CUTSCENE_PAUSE_REQUEST = 1u << 17;
    static constexpr u32 CAP_MELEE_ATTACKING = 1u << 18;
    static constexpr u32 CAP_MAY_STRAFE = 1u << 19;
    static constexpr u32 CAP_GAMESCENE_COMBAT = 1u << 20;
    static constexpr u32 CAP_ROUTE_FLAG_2 = 1u << 21;
    static constexpr u32 CAP_ROUTE_FLAG_1 = 1u << 22;
    static constexpr u32 CAP_ROUTE_FLAG_4 = 1u << 23;
    static constexpr u32 CAP_BERSERK = 1u << 24;
    // The mob order's target is an object (a destructible's mob slots).
    static constexpr u32 CAP_OBJECT_TARGET = 1u << 25;
    static constexpr u32 CAP_SWALLOW_ATTRACTION = 1u << 26;
    static constexpr u32 CAP_WEAPON_FIFTH = 1u << 27;
    static constexpr u32 CAP_RANGED = 1u << 28;
    static constexpr u32 CAP_MELEE = 1u << 29;
    static constexpr u32 CAP_DASH = 1u << 30;
    static constexpr u32 CAP_DRIVES_PHYSICS = 1u << 31;
    // Mode flags.
    static constexpr u32 MODE_FOLLOW_OPTION = 1u << 29;
    static constexpr u32 MODE_MAY_FIRE = 1u << 30;
    static constexpr u32 MODE_MAY_MOVE = 1u << 31;
    // Code animation flags the brain itself sets.
    static constexpr u32 CODE_STAND = 0x2;
    static constexpr u32 CODE_STAND_IN_MOB = 0x10;
    // Route search flags of SetPathFindingFlags.
    static constexpr u32 PATH_LINKS_2 = 0x1;
    static constexpr u32 PATH_LINKS_4 = 0x2;
    static constexpr u32 PATH_JUMPS = 0x4;
    static constexpr u32 PATH_LADDERS = 0x10000;

    static constexpr u32 POOL_SLOTS = 128;
    static constexpr float KNOWLEDGE_UPDATE_INTERVAL = 0.2f;
    static constexpr i32 RECORD_VERSION = 5;
    static constexpr u32 NO_GUID = 999;

    enum : u16
    {
        MSG_GAMESCENE_END = 57,
        MSG_GAMESCENE_EXIT_AT = 60,
        MSG_GAMESCENE_CANCEL = 64,
        MSG_GAMESCENE_EXIT = 76,
        MSG_GAMESCENE_EXIT_LINK = 78,
        MSG_GAMESCENE_HOLD = 81,
        MSG_TELEPORT = 0x88,
        MSG_GUARD_ZONE = 0x800C,
        MSG_MODE = 0x800E,
        MSG_ALLEGIANCE = 0x8006,
        MSG_PUSH_BEHAVIOUR = 0x8020,
        MSG_SEE_PLAYERS = 0x8029,
        MSG_SWALLOW_ATTRACTION = 0x802E,
        MSG_FOLLOW_OPTION = 0x803B,
        MSG_LOOK_AT = 0x803C,
        MSG_FOLLOW = 0x8047,
        MSG_CUTSCENE_CONTROL = 0x8049,
        MSG_LANDED = 0x804A,
        MSG_INFORM_ALLIES = 0x804B,
    };

    // Makes the knowledge and tactical systems; inactive until Initialise.
    explicit Rulk_Project_Brain(Rulk_Project_Actor* pxActor);
    ~Rulk_Project_Brain() override;

    void Initialise() override;
    // Pushes the actor's default tree when the stack is empty, sends the NPC
    // to its gamescene node and turns avoidance on.
    void PostLoadInitialise() override;
    void Shutdown() override;
    // The library's per-frame work, then the steering of the body (Part of
    // the brain's second half) and the tactical system.
    void DoPerFrameUpdate(float fDt) override;
    // Block chance, the route and combat capabilities, then the senses.
    void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) override;
    // Version 5: the library record, node and guard-zone GUIDs, knowledge,
    // tactics and mode flags. Versions 0 to 4 are read too; version 4 sets
    // the follow option. Target, capabilities and code flags are not saved.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    Rulk_Behaviour* CreateBehaviour(u32 uType, const Orvan_Message* pxConfig) override;
    void DestroyBehaviour(Rulk_Behaviour*& rpxBehaviour) override;
    void RegisterCallbacks() override;
    void UnregisterCallbacks() override;
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    virtual void UpdateKnowledge(float fElapsed);

    // The knowledge scheduler's callback.
    void DoKnowledgeUpdate(float fElapsed);

    // The pool: slots as large as the largest class the factory makes.
    static void DetermineLargestBehaviourSize();
    static void InitialiseMempools();
    static void ShutdownMempools();
    // The AI console variables.
    static void AddConsoleCommands();

    // Mob membership.
    void InitialiseMobMember(u32 uPlayerGUID);
    bool HandleMobOrder(u32 uTargetGUID);

    // Movement and physics of the actor.
    void StandStill();
    void SetPosition(const Orvan_Vector_3& xPosition);
    void SetLinVelocity(const Orvan_Vector_3& xVelocity);
    void SetOrientation(const Orvan_Matrix_3x3& xOrientation);
    void SetOrientation(const Orvan_Euler_3& xAngles);
    void DisableNPCCollisions(bool bDisable);
    const Orvan_Collision_Object* GetCollisionObject() const;
    void GetActorVelocity(Orvan_Vector_3& rxVelocity) const;
    void SetStrafeControl(bool bOn, const Orvan_Vector_3& xDirection);
    void SetPathFindingFlags(u32& ruFlags) const;

    // Queries.
    bool IsMoveInProgress() const;
    bool IsFlinching() const;
    bool IsPerformingDashAttack() const;
    bool IsPerformingBerserkAttack() const;
    bool CanStrafe() const;
    bool IsTooFarOutsideGuardZone() const;
    // Kinds 0 to 4; raised by the reach of lower attacks the NPC may use.
    void GetAttackRange(int iKind, float& rfMinRange, float& rfMaxRange) const;
    bool CheckForMeleeBlocking(const Orvan_Vector_3& xAttackerPosition, const Orvan_Matrix_3x3& xAttackerOrientation) const;
    // A player-run character heading at the NPC: the horizontal way out.
    bool NeedToDodge(Orvan_Vector_3& rxDirection, bool bOnlyDangerous) const;

    // Actions on behaviours and knowledge.
    void DoMeleeCombo();
    void ResetBehaviourState() const;
    // A touch of the GUID's actor; bStruckBy when that actor struck or shot
    // this NPC (or the player it follows as a buddy), not the other way.
    void CreateTouchKnowledge(u32 uGUID, u32 uClassification, float fAmount, const Orvan_Vector_3& xPosition,
                              const Orvan_Vector_3& xDirection, u32 uType, bool bStruckBy);
    void Respawn();

    Rulk_Project_Actor* GetActor() const { return m_pxActor; }
    // The live client half of the actor (looked up by GUID; null when none).
    Rulk_Project_ClientActor* GetClientActor() const;
    Rulk_Project_Knowledge_System* GetKnowledgeSystem() const { return m_pxKnowledgeSystem; }
    Rulk_Project_Tactical_System* GetTacticalSystem() const { return m_pxTacticalSystem; }
    int GetKnowledgeCallbackHandle() const { return m_iKnowledgeCallback; }

    u32 GetTargetGUID() const { return m_uTargetGUID; }
    void SetTargetGUID(u32 uGUID) { m_uTargetGUID = uGUID; }
    u32 GetCodeAnimFlags() const { return m_uCodeAnimFlags; }
    void SetCodeAnimFlags(u32 uFlags) { m_uCodeAnimFlags = uFlags; }
    void AddCodeAnimFlag(u32 uFlags) { m_uCodeAnimFlags |= uFlags; }
    void ClearCodeAnimFlag(u32 uFlags) { m_uCodeAnimFlags &= ~uFlags; }
    void ResetCodeAnimFlags() { m_uCodeAnimFlags = 0; }
    u32 GetGamesceneNodeGUID() const { return m_uGamesceneNodeGUID; }
    void SetGamesceneNodeGUID(u32 uGUID) { m_uGamesceneNodeGUID = uGUID; }
    u32 GetGuardZoneGUID() const { return m_uGuardZoneGUID; }
    void SetGuardZoneGUID(u32 uGUID) { m_uGuardZoneGUID = uGUID; }
    const Orvan_Vector_3& GetDestinationPoint() const { return m_xDestinationPoint; }
    void SetDestinationPoint(const Orvan_Vector_3& xPoint) { m_xDestinationPoint = xPoint; }
    f32 GetBlockChance() const { return m_fBlockChance; }
    void SetBlockChance(f32 fChance) { m_fBlockChance = fChance; }
    u32 GetCapabilityFlags() const { return m_uCapabilityFlags; }
    void SetCapabilityFlags(u32 uFlags) { m_uCapabilityFlags = uFlags; }
    u32 GetModeFlags() const { return m_uModeFlags; }
    void SetModeFlags(u32 uFlags) { m_uModeFlags = uFlags; }

    static Orvan_Mempool* s_pxBehaviourMempool;
    static std::size_t s_uLargestBehaviourSize;
    static bool s_bRenderAIGuids;
    static bool s_bRenderAIBehaviourStates;
    static bool s_bRenderAIPathLines;
    // Logs each change of an active brain's top behaviour, of its state or
    // of the actor's health, with the actor's place and its target's
    // distance, and the actor's place again each half unit it moves.
    static bool s_bShowBehaviours;

private:
    // The steering of the body from the client's move or root motion.
    void SteerBody(float fDt);
    void ShowBehaviour();
    // A capability or mode bit from bit 0 of a blueprint parameter.
    static void ReadFlagParameter(const Orvan_Blueprint& rxBlueprint, u32 uHash, u32& ruFlags, u32 uBit);

    Rulk_Project_Actor* m_pxActor;
    int m_iKnowledgeCallback = -1;
    Rulk_Project_Knowledge_System* m_pxKnowledgeSystem = nullptr;
    Rulk_Project_Tactical_System* m_pxTacticalSystem = nullptr;
    u32 m_uTargetGUID = NO_GUID;
    u32 m_uCodeAnimFlags = 0;
    u32 m_uGamesceneNodeGUID = NO_GUID;
    u32 m_uGuardZoneGUID = NO_GUID;
    Orvan_Vector_3 m_xDestinationPoint = {0.0f, 0.0f, 0.0f};
    f32 m_fBlockChance = 0.0f;
    // What ShowBehaviour last logged: top behaviour type and its state.
    u32 m_uShownType = 0;
    i32 m_iShownState = -1;
    f32 m_fShownHealth = -1.0f;
    u32 m_uCapabilityFlags = CAP_DRIVES_PHYSICS;
    u32 m_uModeFlags = MODE_MAY_MOVE | MODE_FOLLOW_OPTION;
};
