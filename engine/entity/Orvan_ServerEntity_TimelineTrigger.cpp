/*
 * Moves a clock forward by game time and sends the blocks of the enabled events it passes. Update
 * and the set-time message both go through SetTimer, which sends the events of the step and then
 * stops or wraps at the latest event time. That end time is cached in m_fEndTime, where a negative
 * value means it must be computed again; moving an event sets it so. Sent blocks may change the
 * timeline, so state is checked again after sending.
 */
#include "engine/entity/Orvan_ServerEntity_TimelineTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 EVENT_BYTES = 12;
}

Orvan_ServerEntity_TimelineTrigger::Orvan_ServerEntity_TimelineTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_TimelineTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_fCurrentTime, m_axTimeline, m_uSettings);
}

void Orvan_ServerEntity_TimelineTrigger::DescribePart(Orvan_RecordCodec& rxRecord, f32& rfCurrentTime,
                                                      Orvan_RecordArray<Event>& raxEvents, u32& ruSettings)
{
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    rxRecord.F32(rfCurrentTime);
    rxRecord.Array(raxEvents, EVENT_BYTES, [](Orvan_RecordCodec& c, Event& e) {
        c.U32(e.uId).F32(e.fTime).U16(e.uBlock).U16(e.uFlags);
    });
    if (uVersion >= 1)
        rxRecord.U32(ruSettings);
    // The extra data is described only if the record has room left for its first 4 bytes.
    if (rxRecord.HasMore(4))
        rxRecord.Extra();
}

// Ids are searched from the front, so the first of two equal ids wins. The pointer leads into
// m_axTimeline and must not be kept across changes to the array.
Orvan_ServerEntity_TimelineTrigger::Event* Orvan_ServerEntity_TimelineTrigger::FindEvent(u32 uId)
{
    for (Event& rxEvent : m_axTimeline)
        if (rxEvent.uId == uId)
            return &rxEvent;
    return nullptr;
}

void Orvan_ServerEntity_TimelineTrigger::SendEvent(const Event& rxEvent) const
{
    if ((rxEvent.uFlags & EVENT_ENABLED) && rxEvent.uBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(rxEvent.uBlock, m_uGUID, 0.0f);
}

// The start belongs to the range and the end does not, so steps that meet at a border send an
// event there once: with steps 0 to 1 and 1 to 2, an event at 1 goes out in the second. Events go
// in array order, not by time.
void Orvan_ServerEntity_TimelineTrigger::SendEventsBetween(f32 fFrom, f32 fTo) const
{
    // A block may move or remove events: count and array are read each turn.
    for (u32 i = 0; i < m_axTimeline.Size(); ++i)
        if (m_axTimeline[i].fTime >= fFrom && m_axTimeline[i].fTime < fTo)
            SendEvent(m_axTimeline[i]);
}

// Disabled events count too, so they can prolong the timeline.
void Orvan_ServerEntity_TimelineTrigger::ComputeEndTime()
{
    if (m_fEndTime >= 0.0f)
        return;
    m_fEndTime = 0.0f;
    for (const Event& rxEvent : m_axTimeline)
        if (rxEvent.fTime > m_fEndTime)
            m_fEndTime = rxEvent.fTime;
}

void Orvan_ServerEntity_TimelineTrigger::SetTimer(float fTime)
{
    const f32 fPrevious = m_fCurrentTime;
    m_fCurrentTime = fTime;
    // Moving back, or moving while inactive, only sets the clock and sends nothing.
    if (!m_bActive || m_axTimeline.Size() == 0 || !(fTime > fPrevious))
        return;
    const bool bLooping = (m_uSettings & SETTING_LOOPING) != 0;
    if (!bLooping)
    {
        ComputeEndTime();
        // Stopped before the blocks go out, so that a block which activates the timeline again is
        // not overruled. The test is strict because an event exactly at the end is sent only by
        // the step that goes beyond it.
        if (fTime > m_fEndTime)
            SetActive(false);
    }
    SendEventsBetween(fPrevious, fTime);
    // A block may have moved an event and made the cached end stale; one may also have deactivated
    // the timeline, hence the second look at m_bActive.
    ComputeEndTime();
    if (bLooping && m_bActive && fTime > m_fEndTime)
    {
        // With all events at 0 or earlier there is no length to wrap by, and fmod by 0 would give
        // NaN.
        if (m_fEndTime <= 0.0f)
            m_fCurrentTime = 0.0f;
        else
        {
            // With the end at 5, a step from 4.9 to 5.3 first sends the events from 4.9 on, then
            // wraps to 0.3 and sends those from 0 up to 0.3.
            m_fCurrentTime = std::fmod(fTime, m_fEndTime);
            SendEventsBetween(0.0f, m_fCurrentTime);
        }
    }
}

void Orvan_ServerEntity_TimelineTrigger::Update()
{
    // Without events the clock stands still.
    if (m_bActive && m_axTimeline.Size())
        SetTimer(m_fCurrentTime + Orvan_Timers::s_fGameTime);
    Orvan_Entity::Update();
}

bool Orvan_ServerEntity_TimelineTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
    const u8* pData = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_ENABLE_EVENT:
    case MSG_DISABLE_EVENT:
        if (pxMessage->HasData(4))
            if (Event* pxEvent = FindEvent(Orvan_BE_ReadU32(pData)))
            {
                if (pxMessage->uType == MSG_ENABLE_EVENT)
                    pxEvent->uFlags |= EVENT_ENABLED;
                else
                    pxEvent->uFlags &= static_cast<u16>(~EVENT_ENABLED);
            }
        return true;
    case MSG_SET_TIME:
        if (pxMessage->HasData(4))
            SetTimer(Orvan_BE_ReadF32(pData));
        return true;
    case MSG_MOVE_EVENT:
        if (pxMessage->HasData(8))
            if (Event* pxEvent = FindEvent(Orvan_BE_ReadU32(pData)))
            {
                const f32 fOld = pxEvent->fTime;
                const f32 fNew = Orvan_BE_ReadF32(pData + 4);
                pxEvent->fTime = fNew;
                m_fEndTime = -1.0f;
                // The timeline has already passed the event's new place.
                if (m_bActive && fNew < m_fCurrentTime && fOld >= m_fCurrentTime)
                    SendEvent(*pxEvent);
            }
        return true;
    case MSG_PAUSE:
        SetActive(false);
        return true;
    case MSG_RESUME:
        SetActive(true);
        return true;
    case MSG_RESTART:
        // Set directly, not through SetTimer; events at 0 go out with the next step, whose range
        // includes its start.
        m_fCurrentTime = 0.0f;
        SetActive(true);
        return true;
    default:
        return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}
