#pragma once
// The ranged attack (type 1015): keeps the target inside the NPC's ranged
// band, approaching or backing away, turns to it, fires at the weapon's
// interval when the line of fire is clear, strafes between shots, and
// retargets when a shot is blocked or, after the lock, when something else
// hits the NPC.
#include "ai/game/Rulk_Project_Behaviour_Strafe.h"

class Rulk_Project_Actor;

class Rulk_Project_Behaviour_Ranged : public Rulk_Project_Behaviour_Strafe
{
public:
    static constexpr u32 TYPE = 1015;
    static constexpr u32 NPC_READY = 0x00080000u;
    static constexpr u32 NPC_AIM = 0x00100000u;
    static constexpr u32 NPC_ENGAGED = 0x10000000u;
    static constexpr u32 ACTOR_FIRE = 0x20000000u;
    static constexpr u32 CODE_AIM = 0x2000;
    static constexpr u32 CODE_FIRE = 0x20;
    enum : u32
    {
        STATE_CHOOSE = 0,
        STATE_APPROACH = 1,
        STATE_RETREAT = 2,
        STATE_ATTACK = 3,
        STATE_CORNERED = 4,
    };

    explicit Rulk_Project_Behaviour_Ranged(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour_Strafe(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    void Pause() override;
    void Unpause() override;
    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override;
    void ResetState() override;

    u32 GetState() const { return m_uState; }
    f32 GetFireTime() const { return m_fFireTime; }
    u32 GetTargetGUID() const { return m_uTargetGuid; }

private:
    void ChangeState(u32 uState);
    void Aim(const Orvan_Vector_3& xPoint);
    bool Approach(const Rulk_Project_Actor& rxTarget);
    bool Retreat(const Rulk_Project_Actor& rxTarget, float fMinRange);
    void Fire(const Rulk_Project_Actor& rxOwner, const Rulk_Project_Actor& rxTarget, float fInterval);

    u32 m_uState = STATE_CHOOSE;
    f32 m_fStateTime = 0.0f;
    f32 m_fFireTime = 0.0f;
    f32 m_fMinRangeSq = 0.0f;
    f32 m_fMaxRangeSq = 0.0f;
    f32 m_fTargetLockTime = 0.0f;
    u8 m_bTargetLocked = 0;
    u32 m_uTargetGuid = 999;
};
