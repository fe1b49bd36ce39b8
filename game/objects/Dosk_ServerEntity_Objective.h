#pragma once
// The server half of an objective, one line of the level's list of things
// to do: it takes the level's activation, completion and cancellation
// messages and passes them on to its client half. Completion is kept in the
// record, so a saved completion comes back with the level.
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_Objective : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 0x8022;
    static constexpr i32 CHUNK_VERSION = 2;
    static constexpr u32 FLAG_COMPLETED = 0x80000000u;
    enum : u16
    {
        MSG_COMPLETE = 0x801B,
        MSG_END = 0x801C,
    };

    explicit Dosk_ServerEntity_Objective(unsigned int uGUID);
    ~Dosk_ServerEntity_Objective() override;
    // Null when the record was refused; the object never updates itself
    // (until activated) nor its client.
    static Dosk_ServerEntity_Objective* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The objective's fields after the trigger parts: the order, the text
    // from version 1, the flags from 2. Both halves read them so.
    static void DescribeObjective(Orvan_RecordCodec& rxRecord, i32 iVersion, i32& riOrder, u32& ruText, u32& ruFlags);
    // Version, the activatable and trigger parts, then the objective's fields.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool IsTriggered() override { return false; }
    // 3, 4, completion and end go on to the client halves.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    bool IsCompleted() const { return (m_uFlags & FLAG_COMPLETED) != 0; }
    i32 GetOrder() const { return m_iOrder; }
    u32 GetText() const { return m_uText; }

    static Orvan_Hashed_List<Dosk_ServerEntity_Objective> s_xList;

private:
    u32 m_uFlags = 0;
    i32 m_iOrder = -1;
    u32 m_uText = 0;
};
