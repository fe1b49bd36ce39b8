#pragma once
// The parachute NPC, server half: an NPC that fires its level event and
// shows the crate pickup effect on every frame the first controlled player
// stands within 3.0 of it on each axis.
#include "game/npc/Dosk_ServerActor_NPC.h"

class Dosk_ServerActor_Parachute : public Dosk_ServerActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x802A;
    static constexpr int EVENT_PLAYER_NEAR = 10134;
    static constexpr float REACH = 3.0f;
    // The effect stands this far along -x from the parachute.
    static constexpr float EFFECT_OFFSET = 5.0f;
    // The name hash of "pwing_crate_pickup_E".
    static const u32 uPARACHUTE_COLLECT_PFX_TEMPLATE;

    explicit Dosk_ServerActor_Parachute(unsigned int uGUID);
    ~Dosk_ServerActor_Parachute() override;

    static Dosk_ServerActor_Parachute* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // A version word (written as 0, its value not used), then the NPC's record.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void Update() override;

    static Orvan_Hashed_List<Dosk_ServerActor_Parachute> s_xList;
};
