#pragma once
// The flying boss, server half: an NPC that flies (no gravity, no axis
// held), shoots fire from markers of its model for its behaviour, flinches
// only as a flying body can, and tells destructible objects whether its
// fire is aimed at an actor and how hot it burns.
#include "game/npc/Dosk_ServerActor_Boss.h"

class Dosk_ServerActor_Bevvy : public Dosk_ServerActor_Boss
{
public:
    static constexpr u16 CLASSIFICATION = 0x8023;
    static constexpr u32 MODEL = 0x4775C7CB;
    static constexpr u32 PROJECTILE_KIND = 33;
    static constexpr float PROJECTILE_SPEED = 15.0f;
    // Damage and burn rate without a ranged weapon.
    static constexpr float DEFAULT_DAMAGE = 20.0f;
    static constexpr u32 MOVE_FLY_MEDIUM = 0xD48248CD;
    static constexpr u32 MOVE_HOVER_MEDIUM = 0x71582A96;
    static constexpr u32 MOVE_HOVER_HEAVY = 0xB90EED86;
    static constexpr u32 BEHAVIOUR_TYPE = 1018;

    explicit Dosk_ServerActor_Bevvy(unsigned int uGUID);

    static Dosk_ServerActor_Bevvy* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override { MakeDeadAsSpecialActor(pxDamage); }
    // Type 11 a medium hit (in flight on a gamescene route, else hovering),
    // type 1 the heavy hover hit, nothing for the others.
    u32 ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage) override;
    // A fireball from the marker toward the target.
    void Fire(const Orvan_Vector_3& xTarget, u32 uMarkerHash) override;
    // Its behaviour's target is a live actor.
    bool IsTargettingAnActor() const override;
    float GetFireDamageRate() const override;

private:
    bool HasRangedWeapon() const;
};
