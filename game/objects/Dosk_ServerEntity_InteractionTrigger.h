#pragma once
// A trigger that fires its static messages when the game reports a given
// player interaction (a jump, a punch, a character switch, a score change,
// ...). The interaction marks it; its next update fires it.
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_InteractionTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 0x801A;
    static constexpr i32 CHUNK_VERSION = 0;
    // The interaction message from a client to the server.
    static constexpr u16 MSG_INTERACTION = 0x8056;
    static constexpr u32 INTERACTION_BYTES = 4;

    explicit Dosk_ServerEntity_InteractionTrigger(unsigned int uGUID);
    ~Dosk_ServerEntity_InteractionTrigger() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_InteractionTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the activatable and trigger parts, the interaction.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // The pending mark, consumed.
    bool IsTriggered() override;

    // Marks every active trigger of the interaction (DOSK_INTERACTION).
    static void Trigger(u32 uInteraction);
    // Tells the server of an interaction raised on a client.
    static void ClientTrigger(u32 uInteraction);

    u32 GetInteraction() const { return m_uInteraction; }
    bool IsPending() const { return m_bPending; }

    static Orvan_Hashed_List<Dosk_ServerEntity_InteractionTrigger> s_xList;

private:
    u32 m_uInteraction = 0;
    bool m_bPending = false;
};
