#pragma once
// The Hollack's server half: a one-off NPC that stands where it was placed
// and plays one animation (its behaviour asks for it) for as long as it
// exists. It does not feel gravity and dies as a plain physical object,
// dropping a power orb when its blueprint says so.
#include "game/npc/Dosk_ServerActor_NPC.h"

class Orvan_RecordCodec;

class Dosk_ServerActor_Hollack : public Dosk_ServerActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8025;

    explicit Dosk_ServerActor_Hollack(unsigned int uGUID);
    static Dosk_ServerActor_Hollack* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Neither the actor's nor the NPC's death: the physical object's alone.
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
};
