#pragma once
// An ambience controller: activated or deactivated, it asks every machine
// to enable or disable the ambience volume it names (message 143).
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_StreamingBackgroundSoundController : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 76;
    static constexpr u32 PAYLOAD_BYTES = 12;

    explicit Orvan_ServerEntity_StreamingBackgroundSoundController(unsigned int uGUID);
    static Orvan_ServerEntity_StreamingBackgroundSoundController* Create(unsigned int uGUID,
                                                                         Orvan_RecordCodec& rxRecord);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // A version word (written as 0, not used), the server part, the
    // volume's ID.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents, u32& ruVolumeID);

    u32 m_uVolumeID = 0;
};
