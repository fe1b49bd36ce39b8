#include "engine/entity/Orvan_ServerEntity_TimelineTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 EVENT_BYTES = 12;
}

Orvan_ServerEntity_TimelineTrigger::Orvan_ServerEntity_TimelineTrigger(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_ServerEntity_Activatable(uGUID, rpcBuffer)
{
    SetClassification(CLASS_ID);
    if (!m_bPartRead)
        return;
    m_bPartRead = false;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 12))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "timeline part cut short");
        return;
    }
    const u32 uVersion = Orvan_BE_ReadU32(rpcBuffer);
    const u32 uCount = Orvan_BE_ReadU32(rpcBuffer + 8);
    const u64 uEvents = static_cast<u64>(uCount) * EVENT_BYTES;
    const u64 uTail = uVersion >= 1 ? 4 : 0;
    if (uEvents + uTail > 0xFFFFFFFFu || !Orvan_Chunk_Entity::HasBytes(rpcBuffer + 12, static_cast<u32>(uEvents + uTail)))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "timeline events overrun their record");
        return;
    }
    const char* p = rpcBuffer + 12;
    Event* pxEvents = uCount ? new (std::nothrow) Event[uCount] : nullptr;
    if (uCount && !pxEvents)
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "no memory for its events");
        return;
    }
    for (u32 i = 0; i < uCount; ++i, p += EVENT_BYTES)
        pxEvents[i] = {Orvan_BE_ReadU32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadU16(p + 8), Orvan_BE_ReadU16(p + 10)};
    m_fCurrentTime = Orvan_BE_ReadF32(rpcBuffer + 4);
    m_uEventCount = uCount;
    m_pxEvents = pxEvents;
    if (uVersion >= 1)
    {
        m_uSettings = Orvan_BE_ReadU32(p);
        p += 4;
    }
    // The extra bytes at the end, when the record has them.
    if (Orvan_Chunk_Entity::HasBytes(p, 4))
    {
        const u32 uExtra = Orvan_BE_ReadU32(p);
        if (!Orvan_Chunk_Entity::HasBytes(p + 4, uExtra))
        {
            Orvan_Chunk_Entity::RefuseRecord(uGUID, "timeline extra data overruns its record");
            return;
        }
        p += 4 + uExtra;
    }
    rpcBuffer = p;
    m_bPartRead = true;
}

Orvan_ServerEntity_TimelineTrigger::~Orvan_ServerEntity_TimelineTrigger() { delete[] m_pxEvents; }

unsigned int Orvan_ServerEntity_TimelineTrigger::GetChunkBufferSize()
{
    return Orvan_ServerEntity_Activatable::GetChunkBufferSize() + 20 + EVENT_BYTES * m_uEventCount;
}

void Orvan_ServerEntity_TimelineTrigger::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Activatable::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteF32(rpcBuffer + 4, m_fCurrentTime);
    Orvan_BE_WriteU32(rpcBuffer + 8, m_uEventCount);
    char* p = rpcBuffer + 12;
    for (u32 i = 0; i < m_uEventCount; ++i, p += EVENT_BYTES)
    {
        Orvan_BE_WriteU32(p, m_pxEvents[i].uId);
        Orvan_BE_WriteF32(p + 4, m_pxEvents[i].fTime);
        Orvan_BE_WriteU16(p + 8, m_pxEvents[i].uBlock);
        Orvan_BE_WriteU16(p + 10, m_pxEvents[i].uFlags);
    }
    Orvan_BE_WriteU32(p, m_uSettings);
    Orvan_BE_WriteU32(p + 4, 0);
    rpcBuffer = p + 8;
}

Orvan_ServerEntity_TimelineTrigger::Event* Orvan_ServerEntity_TimelineTrigger::FindEvent(u32 uId) const
{
    for (u32 i = 0; i < m_uEventCount; ++i)
        if (m_pxEvents[i].uId == uId)
            return &m_pxEvents[i];
    return nullptr;
}

void Orvan_ServerEntity_TimelineTrigger::SendEvent(const Event& rxEvent) const
{
    if ((rxEvent.uFlags & EVENT_ENABLED) && rxEvent.uBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(rxEvent.uBlock, m_uGUID, 0.0f);
}

void Orvan_ServerEntity_TimelineTrigger::SendEventsBetween(f32 fFrom, f32 fTo) const
{
    // A block may move or remove events: count and array are read each turn.
    for (u32 i = 0; i < m_uEventCount; ++i)
        if (m_pxEvents[i].fTime >= fFrom && m_pxEvents[i].fTime < fTo)
            SendEvent(m_pxEvents[i]);
}

void Orvan_ServerEntity_TimelineTrigger::ComputeEndTime()
{
    if (m_fEndTime >= 0.0f)
        return;
    m_fEndTime = 0.0f;
    for (u32 i = 0; i < m_uEventCount; ++i)
        if (m_pxEvents[i].fTime > m_fEndTime)
            m_fEndTime = m_pxEvents[i].fTime;
}

void Orvan_ServerEntity_TimelineTrigger::SetTimer(float fTime)
{
    const f32 fPrevious = m_fCurrentTime;
    m_fCurrentTime = fTime;
    if (!m_bActive || m_uEventCount == 0 || !(fTime > fPrevious))
        return;
    const bool bLooping = (m_uSettings & SETTING_LOOPING) != 0;
    if (!bLooping)
    {
        ComputeEndTime();
        if (fTime > m_fEndTime)
            SetActive(false);
    }
    SendEventsBetween(fPrevious, fTime);
    ComputeEndTime();
    if (bLooping && m_bActive && fTime > m_fEndTime)
    {
        if (m_fEndTime <= 0.0f)
            m_fCurrentTime = 0.0f;
        else
        {
            m_fCurrentTime = std::fmod(fTime, m_fEndTime);
            SendEventsBetween(0.0f, m_fCurrentTime);
        }
    }
}

void Orvan_ServerEntity_TimelineTrigger::Update()
{
    if (m_bActive && m_uEventCount)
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
        m_fCurrentTime = 0.0f;
        SetActive(true);
        return true;
    default:
        return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}
