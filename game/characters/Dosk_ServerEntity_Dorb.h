#pragma once
// The ball character's server half. Only its shape, its helium and its three
// ball controls so far: the shape is recorded, nothing moves.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

enum DOSK_DORB_STATE : u32
{
    DOSK_DORB_NORMAL = 0,
    DOSK_DORB_BALL = 1,
    DOSK_DORB_GUMMI = 2,
    DOSK_DORB_HELIUM = 3,
    DOSK_DORB_BALL_INVULNERABLE = 4,
};

class Dosk_ServerEntity_Dorb : public Dosk_ServerEntity_Player
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    explicit Dosk_ServerEntity_Dorb(unsigned int uGUID);
    ~Dosk_ServerEntity_Dorb() override;

    // With bForce the change is made even where the rules would refuse it.
    void ChangeBallState(DOSK_DORB_STATE eState, bool bForce);
    DOSK_DORB_STATE GetBallState() const { return m_eBallState; }
    void SetHelium(f32 fHelium) { m_fHelium = fHelium; }
    f32 GetHelium() const { return m_fHelium; }
    f32 GetCalories() const { return m_fCalories; }
    f32 GetGummiCalories() const { return m_fGummiCalories; }
    // What he eats: type 0 calories, 1 gummi calories, 2 helium. Only
    // counted until his ball states use them.
    void AddCalories(f32 fAmount, int iType)
    {
        f32& rf = iType == 0 ? m_fCalories : (iType == 1 ? m_fGummiCalories : m_fHelium);
        rf += fAmount;
    }

    // Each control value 0 leaves the control as it is.
    static void SetDorbballToggleControlForAllDorbs(int iValue);
    static void SetDorbballSpeedControlForAllDorbs(int iValue);
    static void SetDorbballCalorieControlForAllDorbs(int iValue);

    int m_iToggleControl = 0;
    int m_iSpeedControl = 0;
    int m_iCalorieControl = 0;

    static Orvan_Hashed_List<Dosk_ServerEntity_Dorb> s_xList;

private:
    DOSK_DORB_STATE m_eBallState = DOSK_DORB_NORMAL;
    f32 m_fHelium = 0.0f;
    f32 m_fCalories = 0.0f;
    f32 m_fGummiCalories = 0.0f;
};
