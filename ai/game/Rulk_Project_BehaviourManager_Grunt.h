#pragma once
// The top behaviour of an ordinary enemy (type 1011): reads the senses,
// takes up disturbances (investigating what is seen or heard, taking a
// toucher as its target at once), tells its allies, chooses among melee,
// dash, berserk and ranged attacks by distance and weapon ranges, dodges,
// and owns one working child at a time.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "engine/core/Orvan_Vector.h"

class Rulk_Project_Actor;
struct Rulk_Knowledge;

class Rulk_Project_BehaviourManager_Grunt : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1011;
    static constexpr float DISTURBANCE_RANGE_SQ = 3.0f;
    static constexpr float DASH_ROUTE_FACTOR = 1.5f;
    enum : i32
    {
        STATE_IDLE = 0,
        STATE_DAZED = 1,
        STATE_GUARDING = 2,
        STATE_INVESTIGATING = 3,
        STATE_TARGET_ACQUIRED = 4,
        STATE_MELEE = 5,
        STATE_DASH = 6,
        STATE_BERSERK = 7,
        STATE_RANGED = 8,
        STATE_DODGE = 9,
        STATE_STUNNED = 10,
    };

    explicit Rulk_Project_BehaviourManager_Grunt(Rulk_Project_Brain* pxBrain, u32 uType = TYPE)
        : Rulk_Project_Behaviour(pxBrain, uType)
    {
    }

    void Deactivate() override;
    void Pause() override;
    void Update(float fDt) override;
    void ResetState() override;

    void ResetStateTo(i32 iState);
    bool RequestAttack(i32 iType);
    i32 ChooseAttackType(const Rulk_Project_Actor* pxTarget, const Orvan_Vector_3& xOffset, bool bMayMove,
                         bool bMayFire, bool bInCombat);
    bool IsDashAttackValidHere(const Rulk_Project_Actor* pxTarget, bool& rbTested, bool& rbValid) const;
    bool IsBerserkAttackValidHere(const Rulk_Project_Actor* pxTarget, bool& rbTested, bool& rbValid) const;
    bool CheckVisionKnowledge();
    bool CheckHearingKnowledge();
    bool CheckNearbyThreats();

    i32 GetState() const { return m_iState; }
    i32 GetLoggedState() const override { return m_iState; }
    i32 GetAlertSense() const { return m_iAlertSense; }
    const Orvan_Vector_3& GetLastDisturbance() const { return m_xLastDisturbance; }
    void SetLastDisturbance(const Orvan_Vector_3& xPosition) { m_xLastDisturbance = xPosition; }

protected:
    // The child type a state owns; 0 for none.
    virtual u32 ChildOfState(i32 iState) const;
    bool TakeUp(const Rulk_Knowledge* pxRecord);
    // An investigate child for the record; false when no message was had.
    bool Investigate(const Rulk_Knowledge& rxRecord);
    // The nearest who struck or shot it after strike uStrike, as touch
    // knows them (Rulk_Project_Sense_Touch's numbers); null for none.
    const Rulk_Knowledge* GetStrikerSince(u32 uStrike) const;
    // Takes the one who struck or shot it since it last gave a target up,
    // else the nearest touch away from where that target stood.
    bool CheckTouchKnowledge();
    // The idle and guarding states' take-up tests, the one who struck or
    // shot it first; true ends the update.
    bool CheckDisturbances();
    // Those tests inside the guard zone; outside it, only a blow.
    bool CheckDisturbancesWhere(bool bOutsideZone);
    void UpdateGuarding(bool bMayMove, bool bOutsideZone);
    void UpdateInvestigating();
    // Every child deactivated, unlinked and given back.
    void DestroyAllChildren();
    bool ValidRoute(const Rulk_Project_Actor* pxTarget, bool bMeasure) const;
    // An attack child that failed: a new choice, or the target given up.
    void AttackFailed(const Rulk_Project_Actor* pxTarget, const Orvan_Vector_3& xOffset, bool bMayMove, bool bMayFire);
    void Forget(const Rulk_Project_Actor* pxTarget);
    // The state reset (true) when the NPC may neither move nor fire, or when
    // it stands too far outside its guard zone (the target is forgotten),
    // unless that target struck or shot it.
    bool LeaveFight(const Rulk_Project_Actor* pxTarget, bool bMayMove, bool bMayFire, bool bOutsideZone);
    // The states before a fight: idle, dazed, guarding and investigating;
    // false for any other state.
    bool UpdateQuietState(bool bMayMove, bool bOutsideZone, bool bDazed);
    // Every child dropped for a dazed child; the state (dazed or stunned)
    // follows when that was made.
    void EnterDazedState(i32 iState);

    i32 m_iState = STATE_IDLE;
    f32 m_fStateTime = 0.0f;
    bool m_bTargetWasAttacking = false;
    Orvan_Vector_3 m_xLastDisturbance = {0.0f, 0.0f, 0.0f};
    i32 m_iAlertSense = -1;
    // Disturbances near the last one given up are ignored.
    bool m_bFilterDisturbances = true;
    // The last strike on it (Rulk_Project_Sense_Touch's numbers) when it
    // last gave a target up, and when its investigation began: blows after
    // them are fought.
    u32 m_uGaveUpAt = 0;
    u32 m_uInvestigatingSince = 0;
};
