#pragma once
// A music trigger: when triggered it asks every machine's music player for
// its track (message 114) with a fade time, a loop flag and a level.
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_MusicTrigger : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 24;
    static constexpr u16 MSG_MUSIC = 114;
    static constexpr i32 CHUNK_VERSION = 2;
    static constexpr u32 PAYLOAD_BYTES = 8;

    explicit Orvan_ServerEntity_MusicTrigger(unsigned int uGUID);

    // The activatable's record, then version, track id, fade time, loop flag
    // (from version 1, else 1) and level (from version 2, else 1.0).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribePart(Orvan_RecordCodec& rxRecord, u32& ruTrack, f32& rfFadeTime, u32& ruLoop, f32& rfLevel);
    void OnTrigger() override;

    u32 m_uTrackID = 0;
    f32 m_fFadeTime = 0.0f;
    u32 m_uLoop = 1;
    f32 m_fLevel = 1.0f;
};
