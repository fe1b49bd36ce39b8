#pragma once
// The melee attack (type 1000): closes in on one target through a go-to
// child, stands and strikes at the weapon's interval (sharing the right to
// strike through the tactical system's register), strafes round the target
// after a strike's recovery, keeps the NPC aimed at it, and after the
// target lock lets the closest toucher take over.
#include "ai/game/Rulk_Project_Behaviour_Strafe.h"

class Rulk_Project_Behaviour_Melee : public Rulk_Project_Behaviour_Strafe
{
public:
    static constexpr u32 TYPE = 1000;
    static constexpr u32 FLAG_RECOVERY = 0x80000000u;
    static constexpr float RECOVERY_TIME = 1.0f;
    static constexpr u32 NPC_AIM = 0x00100000u;
    static constexpr u32 NPC_SECOND_WEAPON = 0x10000000u;
    static constexpr u32 CODE_READY = 0x1;
    static constexpr u32 CODE_STRIKE = 0x20;
    static constexpr u32 MINIZONKO_SKIN = 0x46C68872;
    static constexpr u32 LINE_ZONKOES_SIGHTED = 23;
    enum : u32
    {
        STATE_APPROACH = 0,
        STATE_MOVING = 1,
        STATE_STRIKING = 2,
        STATE_STRAFING = 3,
    };

    explicit Rulk_Project_Behaviour_Melee(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour_Strafe(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    void Pause() override;
    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override;
    void ResetState() override;
    void StartMeleeCombo(float fInterval) override { m_fAttackTimer = fInterval; }
    bool IsInStrikeRecovery() const override { return (m_uFlags2 & FLAG_RECOVERY) != 0; }

    void SwitchToState(u32 uState);

    u32 GetState() const { return m_uState; }
    f32 GetAttackTimer() const { return m_fAttackTimer; }
    u32 GetTargetGUID() const { return m_uTargetGUID; }
    bool IsTargetLocked() const { return m_bTargetLock; }

    static bool s_bDorbOrPimmSeenMiniZonkoes;

private:
    void Aim(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo);
    float StrafeTime() const;

    u32 m_uState = STATE_APPROACH;
    u32 m_uFlags2 = 0;
    f32 m_fAttackTimer = 0.0f;
    f32 m_fStateTime = 0.0f;
    f32 m_fRecoveryTime = 0.0f;
    f32 m_fStrikeRangeSq = 0.0f;
    f32 m_fLockTime = 0.0f;
    bool m_bTargetLock = false;
    u32 m_uTargetGUID = 999;
};
