#pragma once
// A clock: once a second of game time it looks at the wall clock and sends
// its blocks at the quarter hours, on each new hour (then strikes the hour
// on a 12-hour dial, one block per strike) and at its alarm time; it can
// turn two physical objects into the hands of a clock face. Server half
// only; the trigger base's own edge logic is not used.
#include "engine/core/Orvan_Time_System.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_ServerEntity_ClockTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 36;
    static constexpr i32 CHUNK_VERSION = 1;
    // Event settings.
    static constexpr u32 EVENT_QUARTER_PAST = 0x1;
    static constexpr u32 EVENT_HALF_PAST = 0x2;
    static constexpr u32 EVENT_QUARTER_TO = 0x4;
    static constexpr u32 EVENT_HOUR = 0x8;
    static constexpr u32 EVENT_ALARM = 0x10;
    // The event blocks in record order.
    enum
    {
        BLOCK_QUARTER_PAST,
        BLOCK_HALF_PAST,
        BLOCK_QUARTER_TO,
        BLOCK_HOUR,
        BLOCK_CHIME,
        BLOCK_ALARM,
        BLOCK_COUNT
    };
    enum ChimeState : u32
    {
        CHIME_IDLE = 0,
        CHIME_FIRST = 1,
        CHIME_MORE = 2,
    };

    // Remembers the time now; no client updates.
    explicit Orvan_ServerEntity_ClockTrigger(unsigned int uGUID);

    struct Block
    {
        i32 iVersion = CHUNK_VERSION;
        u32 uSettings = 0;
        u8 ucChimeOn = 0;
        f32 fChimeInterval = 0.0f;
        f32 fSpare = 0.0f;
        i32 aiAlarm[3] = {0, 0, 0};
        u32 uHourHand = NO_GUID;
        u32 uMinuteHand = NO_GUID;
        u16 auBlocks[BLOCK_COUNT] = {NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK};
    };
    // The clock's block (versions 0 and 1; version 0 has no hands and its
    // blocks where the hands would be); others are their version alone.
    static void DescribeBlock(Orvan_RecordCodec& rxRecord, Block& rxBlock);
    // The trigger's record, then the block; reading sets the hands.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    void Update() override;
    void UpdateHourRepeat();
    bool IsTriggered() override { return false; }
    void OnTrigger() override {}
    void OnUnTrigger() override {}

    const Block& GetBlock() const { return m_xBlock; }
    u32 GetChimeState() const { return m_eChimeState; }

    static f32 s_fUpdatePeriod;

private:
    // Keeps the object's pitch and yaw; its roll becomes the angle.
    void TurnHand(u32 uGUID, float fAngle) const;

    Block m_xBlock;
    f32 m_fPollTimer = 0.0f;
    Orvan_Time m_xPrevious;
    u32 m_eChimeState = CHIME_IDLE;
    u8 m_ucChimesLeft = 0;
    f32 m_fChimeTimer = 0.0f;
};
