#pragma once
// The two running attacks of an enemy. The dash (type 1023) walks to its
// range, charges, runs straight at the target with collision reports on and
// hits the first actor it meets, or misses when its run time is over. The
// berserk attack (type 1024) winds up, runs at the target, strikes and
// explodes, damaging everything round it and then itself.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "engine/core/Orvan_Vector.h"

class Rulk_Project_Actor;

// What the two share: the target checks and the walk child.
class Rulk_Project_Behaviour_RunningAttack : public Rulk_Project_Behaviour
{
public:
    Rulk_Project_Behaviour_RunningAttack(Rulk_Project_Brain* pxBrain, u32 uType) : Rulk_Project_Behaviour(pxBrain, uType)
    {
    }
    void Pause() override;
    bool CreateGetToBehaviour(const Orvan_Vector_3& xDestination, u32 uTargetGUID);

    i32 GetState() const { return m_iState; }
    f32 GetStateTime() const { return m_fStateTime; }
    u32 GetTargetGUID() const { return m_uTargetGUID; }

protected:
    // The closest seen, else heard, threat becomes the target.
    bool TakeClosestThreat();
    // The owner and target checks of every frame: null when the behaviour
    // finished (or retargeted) this frame.
    const Rulk_Project_Actor* CheckTarget();
    void ChangeState(i32 iState);
    virtual void LeavingState(i32 iState) {}

    i32 m_iState = 0;
    f32 m_fStateTime = 0.0f;
    u32 m_uTargetGUID = 999;
    bool m_bResetTimer = true;
    u32 m_uWalkFlags = 0;
};

class Rulk_Project_Behaviour_Dash : public Rulk_Project_Behaviour_RunningAttack
{
public:
    static constexpr u32 TYPE = 1023;
    static constexpr u32 MOVE_CHARGE = 0x0864C118;
    static constexpr u32 MOVE_RUN = 0xCCCB56A7;
    static constexpr u32 MOVE_HIT = 0xCCCB2FAF;
    static constexpr u32 MOVE_MISS = 0xCC9D0C60;
    static constexpr float DEFAULT_RUN_SPEED = 9.491f;
    static constexpr u32 RUN_ANIM = 150;
    static constexpr u32 DAMAGE_TYPE_UNRELATED = 13;
    enum : i32
    {
        STATE_APPROACH = 0,
        STATE_MOVING = 1,
        STATE_START_CHARGE = 2,
        STATE_CHARGING = 3,
        STATE_RUN = 4,
        STATE_DONE = 5,
    };

    explicit Rulk_Project_Behaviour_Dash(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour_RunningAttack(pxBrain, TYPE)
    {
    }
    bool Activate() override;
    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;

    f32 GetRunTime() const { return m_fRunTime; }

private:
    void LeavingState(i32 iState) override;
    void SendMove(u32 uMove) const;

    f32 m_fRunTime = 0.0f;
};

class Rulk_Project_Behaviour_Berserk : public Rulk_Project_Behaviour_RunningAttack
{
public:
    static constexpr u32 TYPE = 1024;
    static constexpr float STRIKE_RANGE = 1.5f;
    static constexpr float EXPLOSION_RADIUS = 3.0f;
    static constexpr u32 DAMAGE_TYPE = 5;
    static constexpr u32 BOMB_WEAPON = 0x002E3AA2;
    static constexpr u32 BOMB_EFFECT = 0x46A5434C;
    static constexpr u32 SKIN_WITH_EFFECT = 0xC4AF2CB0;
    static constexpr u32 SKIN_EFFECT = 0x95882C3D;
    static constexpr u32 ACTOR_STRIKE = 0x20000000u;
    enum : i32
    {
        STATE_PREPARE = 0,
        STATE_WIND_UP = 1,
        STATE_RUNNING = 2,
        STATE_STRIKE = 3,
        STATE_EXPLODE = 4,
        STATE_DONE = 5,
    };

    explicit Rulk_Project_Behaviour_Berserk(Rulk_Project_Brain* pxBrain)
        : Rulk_Project_Behaviour_RunningAttack(pxBrain, TYPE)
    {
        m_uWalkFlags = 0x08000000u;
    }
    bool Activate() override { return TakeClosestThreat(); }
    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;

private:
    void LeavingState(i32 iState) override;
};
