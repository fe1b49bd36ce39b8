#pragma once
// A clock that runs from a start time while active and sends the block of
// each event whose time it passes; it stops after its last event or loops.
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_ServerEntity_TimelineTrigger : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 42;
    static constexpr u32 CHUNK_VERSION = 1;
    static constexpr u32 SETTING_LOOPING = 1;
    static constexpr u16 EVENT_ENABLED = 0x8000;

    enum : u16
    {
        MSG_RESTART = 14,
        MSG_ENABLE_EVENT = 24,
        MSG_DISABLE_EVENT = 25,
        MSG_SET_TIME = 43,
        MSG_MOVE_EVENT = 45,
        MSG_PAUSE = 46,
        MSG_RESUME = 47,
    };

    struct Event
    {
        u32 uId;
        f32 fTime;
        u16 uBlock;
        u16 uFlags;
    };

    explicit Orvan_ServerEntity_TimelineTrigger(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    // The activatable part, then version, current time, the events,
    // settings (from version 1) and extra data, which the record may lack.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The timeline's own part of that record.
    static void DescribePart(Orvan_RecordCodec& rxRecord, f32& rfCurrentTime, Orvan_RecordArray<Event>& raxEvents,
                             u32& ruSettings);

    // Moves the timeline to the time and sends the blocks of the events passed.
    void SetTimer(float fTime);

    f32 GetCurrentTime() const { return m_fCurrentTime; }
    u32 GetEventCount() const { return m_axTimeline.Size(); }
    const Event* GetEvents() const { return m_axTimeline.Data(); }

private:
    Event* FindEvent(u32 uId);
    void SendEvent(const Event& rxEvent) const;
    // Sends every enabled event in [fFrom, fTo).
    void SendEventsBetween(f32 fFrom, f32 fTo) const;
    void ComputeEndTime();

    Orvan_RecordArray<Event> m_axTimeline;
    f32 m_fCurrentTime = 0.0f;
    u32 m_uSettings = 0;
    f32 m_fEndTime = -1.0f;
};
