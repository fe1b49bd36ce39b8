#pragma once
// An attractor controller: switches a fixed list of the level's attractors
// on (activation) or off (deactivation) on every client, through attractor
// flag messages. Server half only, never updated.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_ServerEntity_AttractorController : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 73;
    static constexpr i32 CHUNK_VERSION = 0;
    static constexpr u16 MSG_ATTRACTOR_FLAGS = 0x8D;
    static constexpr u32 FLAG_ENABLED = 1;
    // Ids of one message: its payload fits the network's shared buffer.
    static constexpr u32 MAX_IDS_PER_MESSAGE = 253;

    explicit Orvan_ServerEntity_AttractorController(unsigned int uGUID);
    // Null when the record was refused.
    static Orvan_ServerEntity_AttractorController* Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_RecordArray<Event> axEvents;
        u32 uStoredWord = 0;
        Orvan_RecordArray<u32> auAttractors;
    };
    // Version (not examined), the server part, the stored word, the ids.
    static void DescribeController(Orvan_RecordCodec& rxRecord, Record& rxController);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }

    // 3 enables the listed attractors, 4 disables them; a destroyed
    // controller takes every message and does nothing.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Nothing for an empty list; long lists go out in several messages.
    void SendAttractorFlagMessage(unsigned int uMask, unsigned int uValues) const;
    // The message for the ids from uFirst on (at most MAX_IDS_PER_MESSAGE):
    // mask, values, count, ids. Null when none is left or none can be made.
    Orvan_Message* MakeAttractorFlagMessage(unsigned int uMask, unsigned int uValues, u32 uFirst) const;

    u32 GetStoredWord() const { return m_uStoredWord; }
    const Orvan_RecordArray<u32>& GetAttractors() const { return m_auAttractors; }

private:
    u32 m_uStoredWord = 0;
    Orvan_RecordArray<u32> m_auAttractors;
};
