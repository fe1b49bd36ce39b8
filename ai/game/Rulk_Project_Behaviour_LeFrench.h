#pragma once
// LeFrench (type 1019): patrols the guard points of its zone like a guard,
// runs from player characters that come within 5 units, investigates what
// it senses and fights whoever the investigation finds for at most ten
// seconds, then forgets them and stops being hostile to their side.
#include "ai/core/Rulk_Project_Behaviour.h"

class Rulk_Project_Behaviour_LeFrench : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1019;
    static constexpr float FLEE_RANGE_SQ = 25.0f;
    static constexpr float FLEE_DISTANCE = 15.0f;
    static constexpr float FIGHT_TIME = 10.0f;
    static constexpr u32 LINE_FLEE = 73;
    static constexpr u32 MAX_PLAYERS = 4;
    enum : u32
    {
        STATE_CHOOSE = 0,
        STATE_WAIT = 1,
        STATE_WALK = 2,
        STATE_FLEE = 3,
        STATE_INVESTIGATE = 4,
        STATE_MELEE = 5,
    };

    explicit Rulk_Project_Behaviour_LeFrench(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    void Update(float fDt) override;
    void ResetState() override;
    void SwitchToState(u32 uState, const Orvan_Message* pxMessage = nullptr);

    u32 GetState() const { return m_uState; }
    u32 GetPlayer(u32 i) const { return i < MAX_PLAYERS ? m_auPlayers[i] : 999; }

private:
    void FreeCurrentPoint() const;

    u32 m_uState = STATE_CHOOSE;
    f32 m_fStateTime = 0.0f;
    f32 m_fMinimumWait = 3.0f;
    f32 m_fMaximumWait = 6.0f;
    f32 m_fWait = 0.0f;
    u32 m_uCurrentPoint = 999;
    u32 m_uPreviousPoint = 999;
    u32 m_auPlayers[MAX_PLAYERS] = {999, 999, 999, 999};
};
