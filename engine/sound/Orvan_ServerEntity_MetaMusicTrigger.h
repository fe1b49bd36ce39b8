#pragma once
// An interactive-music trigger: when triggered it asks every machine's
// interactive music for a track (message 115), the last track again (117)
// and a main state (116), as its flags say.
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_MetaMusicTrigger : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 31;
    enum : u32
    {
        FLAG_IMMEDIATE = 0x01,
        FLAG_STATE_A = 0x02,
        FLAG_STATE_B = 0x04,
        FLAG_STATE_C = 0x08,
        FLAG_TRACK = 0x10,
        FLAG_LAST_TRACK = 0x20,
    };

    explicit Orvan_ServerEntity_MetaMusicTrigger(unsigned int uGUID);

    // The activatable's record, then a version word (written as 0, not
    // read), the track hash and the flags.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribePart(Orvan_RecordCodec& rxRecord, u32& ruTrackHash, u32& ruFlags);
    void OnTrigger() override;

    u32 m_uTrackHash = 0;
    u32 m_uFlags = 0;

private:
    void SendRequest(u16 uType, const u8* pucPayload, u32 uBytes) const;
};
