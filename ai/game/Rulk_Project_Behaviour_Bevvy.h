#pragma once
// The flying boss's attack cycle (type 1018): choose a target (given by a
// mob order, else the nearest hostile actor in front), face it and wind up,
// fire twice, rest, and finish; a negative rest time pauses instead. A
// destructible target already broken is not shot at.
#include "ai/core/Rulk_Project_Behaviour.h"

class Rulk_Project_Behaviour_Bevvy : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1018;
    static constexpr u32 ANIM_IDLE = 0x8493A5FF;
    static constexpr u32 ANIM_WIND_UP = 0x42582997;
    static constexpr u32 MUZZLE_FIRST = 0x37284A12;
    static constexpr u32 MUZZLE_SECOND = 0xF9C2E68C;
    static constexpr float AIM_DISTANCE = 15.0f;
    static constexpr u16 CLASS_DESTRUCTIBLE = 0x8006;
    static constexpr u16 MSG_DIALOGUE = 0x8023;
    // The mob member's lines: picked as the target, and about to be shot.
    static constexpr u32 LINE_PICKED = 80;
    static constexpr u32 LINE_READY = 81;
    enum : u32
    {
        STATE_CHOOSE = 0,
        STATE_WIND_UP = 1,
        STATE_FIRST_SHOT = 2,
        STATE_SECOND_SHOT = 3,
        STATE_REST = 4,
        STATE_FIND_TARGET = 5,
        STATE_TARGET_BROKEN = 6,
        STATE_PAUSE = 7,
        STATE_END = 8,
    };

    explicit Rulk_Project_Behaviour_Bevvy(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    // 0x8020: the target and the rest time; without a payload nothing changes.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;
    void ResetState() override;
    // The nearest live hostile actor within 15 of the point 15 ahead; 999 none.
    u32 GetPlayerTarget() const;

    u32 GetState() const { return m_uState; }
    u32 GetSubState() const { return m_uSubState; }
    u32 GetTargetGUID() const { return m_uTargetGuid; }
    float GetRestTime() const { return m_fRestTime; }

private:
    void ToState(u32 uState);
    // The rest time runs down; below 0 the cycle ends.
    void Rest(float fDt);
    void Request(u32 uHash) const;
    void IdlePose() const;
    // The line of the mob member with the GUID, when it is one.
    void MobMemberSays(u32 uGUID, u32 uAction) const;
    // Dorb or Trune remarks on the attack.
    void SendCommentLine() const;

    u32 m_uState = STATE_CHOOSE;
    u32 m_uSubState = 0;
    f32 m_fStateTime = 0.0f;
    u32 m_uTargetGuid = 999;
    f32 m_fRestTime = 0.0f;
};
