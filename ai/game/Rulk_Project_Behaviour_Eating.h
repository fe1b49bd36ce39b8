#pragma once
// The eating contest: the contestant (type 1009) searches for food, eats it
// and brawls with rivals, growing hungrier over time; the meal (type 1008)
// stands the NPC still for a second and puts the food back when the eater
// is hit; the food search (type 1010) walks to a food pickup chosen among
// the usable ones, near ones first with some randomness.
#include "ai/core/Rulk_Project_Behaviour.h"

class Rulk_Project_Behaviour_Eat : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1008;
    static constexpr float MEAL_TIME = 1.0f;

    explicit Rulk_Project_Behaviour_Eat(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Deactivate() override;
    void Update(float fDt) override;

    u32 GetPickupGUID() const { return m_uPickupGUID; }

private:
    f32 m_fEatTimer = 0.0f;
    u32 m_uPickupGUID = 999;
};

class Rulk_Project_Behaviour_SearchFor_Food : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1010;
    static constexpr u32 FOOD = 0;

    explicit Rulk_Project_Behaviour_SearchFor_Food(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE)
    {
    }

    bool Activate() override;
    void Deactivate() override;
    void Update(float fDt) override;

    // The chosen pickup by GUID (999 before activation).
    u32 GetFoodGUID() const { return m_uFoodGUID; }

private:
    u32 m_uFoodGUID = 999;
};

class Rulk_Project_Behaviour_EatingContestant : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1009;
    static constexpr float HUNGRY = 15.0f;
    static constexpr float RIVAL_RANGE_SQ = 25.0f;
    static constexpr float BRAWL_TIME = 10.0f;
    static constexpr u32 LINE_RIVALS = 78;
    static constexpr u32 ACTOR_USING = 0x80000000u;
    enum : i32
    {
        STATE_IDLE = 0,
        STATE_BRAWLING = 1,
        STATE_EATING = 2,
        STATE_SEARCHING = 3,
    };

    explicit Rulk_Project_Behaviour_EatingContestant(Rulk_Project_Brain* pxBrain);

    void Deactivate() override;
    void Pause() override;
    void Update(float fDt) override;
    void ResetState() override;

    i32 GetState() const { return m_iState; }
    f32 GetHunger() const { return m_fHunger; }

    static float m_fReactToOtherContestantsDialogueRepeatDelay;

private:
    void ToState(i32 iState);

    i32 m_iState = STATE_IDLE;
    f32 m_fHunger = 0.0f;
    f32 m_fStateTime = 0.0f;
    f32 m_fLastRivalCall = 0.0f;
    bool m_bTargetWasAttacking = false;
};
