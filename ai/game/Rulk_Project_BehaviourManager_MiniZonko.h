#pragma once
// The top behaviour of the giant statue boss's minions (type 1026): a grunt
// manager reduced to melee, without dodging, stunning or the nearby-threat
// check, that keeps away from the boss: a minion within 8 m of it runs off,
// and one whose target stands within 8 m of it looks for another.
#include "ai/game/Rulk_Project_BehaviourManager_Grunt.h"

class Rulk_Project_BehaviourManager_MiniZonko : public Rulk_Project_BehaviourManager_Grunt
{
public:
    static constexpr u32 TYPE = 1026;
    static constexpr u16 BOSS_CLASS = 0x8021;
    static constexpr float BOSS_RANGE_SQ = 64.0f;
    static constexpr float FLEE_DISTANCE = 15.0f;
    enum : i32
    {
        STATE_FLEEING = 7,
        STATE_TARGET_NEAR_BOSS = 8,
    };

    explicit Rulk_Project_BehaviourManager_MiniZonko(Rulk_Project_Brain* pxBrain);

    bool Activate() override;
    void Update(float fDt) override;

    i32 ChooseMeleeAttack(const Rulk_Project_Actor* pxTarget, const Orvan_Vector_3& xOffset, bool bMayMove,
                          bool bInCombat) const;
    bool RequestMelee(i32 iType);
    bool CreateFleeBehaviour(const Orvan_Vector_3& xFrom);
    bool SwitchTarget(const Orvan_Vector_3& xBossPosition);

    u32 GetBossGUID() const { return m_uBossGUID; }

private:
    u32 ChildOfState(i32 iState) const override;

    u32 m_uBossGUID = 999;
};
