#pragma once
// Quillon, server half: a ranged boss whose behaviour throws its quills
// from a marker of its model.
#include "game/npc/Dosk_ServerActor_Boss.h"

class Dosk_ServerActor_Quillon : public Dosk_ServerActor_Boss
{
public:
    static constexpr u16 CLASSIFICATION = 0x8026;
    static constexpr u32 PROJECTILE_KIND = 35;
    static constexpr float PROJECTILE_SPEED = 15.0f;

    explicit Dosk_ServerActor_Quillon(unsigned int uGUID);

    static Dosk_ServerActor_Quillon* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override { MakeDeadAsSpecialActor(pxDamage); }
    // A quill from the marker at the target with the ranged weapon's damage;
    // no spread and no sound.
    void Fire(const Orvan_Vector_3& xTarget, u32 uMarkerHash) override;
};
