#pragma once
// A countdown: when it runs out the trigger block goes out, then the
// countdown stops (one shot, the trigger deactivates itself) or starts over
// keeping its phase (repeating). It may stand still while a cutscene has the
// camera.
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_ServerEntity_TimeTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 1;
    static constexpr u32 SETTING_REPEATING = 1;
    static constexpr u32 SETTING_PAUSED_IN_CUTSCENES = 2;

    enum : u16
    {
        MSG_RESTART = 14,
        MSG_SET_ELAPSED = 43,
        MSG_SET_DURATION = 44,
        MSG_PAUSE = 46,
        MSG_RESUME = 47,
        MSG_ADD_TIME = 87,
    };

    explicit Orvan_ServerEntity_TimeTrigger(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // The trigger's record, then version, duration, time left (from
    // version 1; the duration before) and settings (from version 4; version
    // 3 has a byte for repeating).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The time trigger's own part of that record.
    static void DescribePart(Orvan_RecordCodec& rxRecord, f32& rfDuration, f32& rfTimeLeft, u32& ruSettings);
    bool IsTriggered() override;
    void Reset() override { m_fTimeLeft = m_fDuration; }

    f32 GetDuration() const { return m_fDuration; }
    f32 GetTimeLeft() const { return m_fTimeLeft; }
    u32 GetSettings() const { return m_uSettings; }

private:
    f32 m_fDuration = 0.0f;
    f32 m_fTimeLeft = 0.0f;
    u32 m_uSettings = 0;
};
