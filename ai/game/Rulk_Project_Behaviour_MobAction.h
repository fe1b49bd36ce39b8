#pragma once
// A mob member carrying out a mob order (type 1013): walks up to an enemy
// NPC and attacks it, with its ranged attack at the leader's top mob level,
// or walks to its slot at a destructible object and destroys it, builds it
// or waits there. The attacks and building moves go to the client half
// through the brain's code animation flags.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "engine/core/Orvan_Vector.h"

class Rulk_Project_Actor;
struct Rulk_Project_NPCState;

class Rulk_Project_Behaviour_MobAction : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1013;
    static constexpr u16 MSG_ORDER = 0x8020;
    // Flag bits.
    static constexpr u32 TARGET_IS_OBJECT = 0x80000000u;
    static constexpr u32 AT_SLOT = 0x40000000u;
    static constexpr u32 TARGET_LOCKED = 0x20000000u;
    static constexpr u32 LINE_OF_SIGHT = 0x10000000u;
    // Code animation flags.
    static constexpr u32 CODE_READY = 0x10;
    static constexpr u32 CODE_MOB_ATTACK = 0x20;
    static constexpr u32 CODE_MOB_BUILD = 0x40;
    // Dialogue actions.
    static constexpr u32 LINE_ATTACKING = 39;
    static constexpr u32 LINE_BUILDING = 40;
    static constexpr u32 LINE_DESTROYING = 41;
    static constexpr u32 LINE_WAITING = 42;
    static constexpr u32 LINE_TASK_COMPLETE = 49;
    static constexpr u32 MAX_ATTACKERS = 4;
    static constexpr float LINE_OF_SIGHT_INTERVAL = 0.5f;

    enum : u32
    {
        STATE_NEEDS_ROUTE = 0,
        STATE_WALKING = 1,
        STATE_ATTACKING = 2,
        STATE_DESTROYING = 3,
        STATE_BUILDING = 4,
        STATE_BUILDING_TO_FULL = 5,
        STATE_WAITING = 6,
    };

    explicit Rulk_Project_Behaviour_MobAction(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override;
    void Deactivate() override;
    void Pause() override;
    void Unpause() override {}
    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override {}
    void ResetState() override;

    void SetTargetGuid(u32 uGUID);
    void SwitchToState(u32 uState);
    void CheckTouchKnowledge();
    bool CreateGetToBehaviour(const Orvan_Vector_3& xPosition, bool bActivate);

    u32 GetState() const { return m_uState; }
    u32 GetTargetGuid() const { return m_uTargetGuid; }
    u32 GetMobFlags() const { return m_uMobFlags; }
    f32 GetActionTimer() const { return m_fActionTimer; }
    void SetActionTimer(f32 fTimer) { m_fActionTimer = fTimer; }

private:
    Rulk_Project_NPCState* MemberState() const;
    // The target NPC's mob state, or null.
    Rulk_Project_NPCState* TargetState() const;
    // The state that the object's action kind sets a member to at its slot.
    static u32 StateForKind(u32 uKind);
    // The member's slot at the object, joining it when it has none.
    bool Slot(Orvan_Vector_3& rxPosition, Orvan_Euler_3* pxOrientation) const;
    // The member's squared melee reach (or the default) and its ranged rows.
    float MeleeRangeSq() const;
    float RangedValue(int iWord) const;
    void LeaveTarget(bool bAttacking);

    u32 m_uState = STATE_NEEDS_ROUTE;
    u32 m_uTargetGuid = 999;
    f32 m_fActionTimer = 0.0f;
    f32 m_fTargetLockTime = 0.0f;
    f32 m_fLineOfSightTimer = LINE_OF_SIGHT_INTERVAL;
    u32 m_uMobFlags = 0;
};
