#pragma once
// A trigger that fires once, on its first update while active, when the
// first player profile shows the progress it asks for and none of the
// progress it excludes. Its one evaluation is saved with it.
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_StateTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 0x8029;
    static constexpr i32 CHUNK_VERSION = 2;
    static constexpr u32 ANY_LEVEL = 999;
    static constexpr u32 CLICHE_BYTES = 5;

    explicit Dosk_ServerEntity_StateTrigger(unsigned int uGUID);
    ~Dosk_ServerEntity_StateTrigger() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_StateTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the activatable and trigger parts, the evaluated word (set
    // only by 1), the level, last-level and tutorial words, from 1 the
    // cliché bytes in required/excluded pairs, from 2 padding to 4 bytes.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // The first call evaluates the profile; every later one is false.
    bool IsTriggered() override;

    struct State
    {
        bool bEvaluated = false;
        u32 uRequiredLevels = 0;
        u32 uExcludedLevels = 0;
        u32 uRequiredLastLevel = ANY_LEVEL;
        u32 uRequiredTutorials = 0;
        u32 uExcludedTutorials = 0;
        u8 aucRequiredCliches[CLICHE_BYTES] = {};
        u8 aucExcludedCliches[CLICHE_BYTES] = {};
    };
    // The fields after the trigger part, by the record's version.
    static void DescribeState(Orvan_RecordCodec& rxRecord, i32 iVersion, State& rxState);

    bool IsEvaluated() const { return m_xState.bEvaluated; }
    State m_xState;

    static Orvan_Hashed_List<Dosk_ServerEntity_StateTrigger> s_xList;
};
