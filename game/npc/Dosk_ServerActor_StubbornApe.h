#pragma once
// The barrel-throwing ape, server half: it grabs a barrel and throws it on
// its behaviour's request (both as projectile requests to itself), keeps a
// target the level can force on it for a while, never flinches nor is
// knocked back, and drops its barrel and starts its behaviour again when
// it is hurt while holding one.
#include "game/npc/Dosk_ServerActor_NPC.h"

class Dosk_ServerActor_StubbornApe : public Dosk_ServerActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8020;
    static constexpr u32 SHAPE = 0x00017A16;
    static constexpr u16 MSG_FORCE_TARGET = 0x801A;
    static constexpr u32 BARREL_KIND = 15;
    static constexpr float THROW_SPEED = 30.0f;
    // The hand: this far above the ape's origin.
    static constexpr float HAND_HEIGHT = 2.0f;
    // The behaviour these actors run.
    static constexpr u32 BEHAVIOUR_TYPE = 1016;

    explicit Dosk_ServerActor_StubbornApe(unsigned int uGUID);

    static Dosk_ServerActor_StubbornApe* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // The held-barrel GUID (999 none) of the ape with that GUID, which its
    // barrel projectile sets and clears; null when no ape has the GUID.
    static u32* FindHeldBarrelGuid(unsigned int uGUID);

    // 0x801A: the forced target and its time.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override { MakeDeadAsSpecialActor(pxDamage); }
    // Type 9 hurts nothing; a hurt ape lets its barrel go.
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // The forced target's time runs out.
    void Update() override;
    bool CanKnockBack(const Dosk_Msg_Damage*) const override { return false; }
    u32 ChooseDamageFlinchMove(const Dosk_Msg_Damage*) override { return 0; }

    // Rulk_Project_Actor.
    void GrabBarrel() override;
    void LaunchBarrel(const Orvan_Vector_3& xTarget) override;
    u32 GetForcedTarget() const override { return m_uScriptedTargetGuid; }

    // Where the barrel is held.
    Orvan_Vector_3 GetHandPosition() const { return GetPosition() - Orvan_Vector_3(0.0f, HAND_HEIGHT, 0.0f); }
    f32 GetForcedTargetTime() const { return m_fScriptedTargetTime; }
    u32 GetHeldBarrelGuid() const { return m_uHeldBarrelGuid; }

private:
    u32 m_uScriptedTargetGuid = 999;
    f32 m_fScriptedTargetTime = 0.0f;
    u32 m_uHeldBarrelGuid = 999;
};
