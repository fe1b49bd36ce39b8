#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/render/Orvan_Render.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr i32 CHUNK_VERSION = 4;
constexpr u32 PART_BYTES = 16;
} // namespace

Orvan_ServerEntity_TimeTrigger::Orvan_ServerEntity_TimeTrigger(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_ServerEntity_Trigger(uGUID, rpcBuffer)
{
    SetClassification(CLASS_ID);
    if (!m_bPartRead)
        return;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 8))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "time trigger part cut short");
        return;
    }
    const i32 iVersion = Orvan_BE_ReadI32(rpcBuffer);
    const u32 uBytes = iVersion >= 4 ? 16 : iVersion == 3 ? 13 : iVersion >= 1 ? 12 : 8;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, uBytes))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "time trigger part cut short");
        return;
    }
    m_fDuration = Orvan_BE_ReadF32(rpcBuffer + 4);
    m_fTimeLeft = iVersion >= 1 ? Orvan_BE_ReadF32(rpcBuffer + 8) : m_fDuration;
    if (iVersion >= 4)
        m_uSettings = Orvan_BE_ReadU32(rpcBuffer + 12);
    else if (iVersion == 3)
        m_uSettings = rpcBuffer[12] != 0 ? SETTING_REPEATING : 0;
    rpcBuffer += uBytes;
}

unsigned int Orvan_ServerEntity_TimeTrigger::GetChunkBufferSize()
{
    return Orvan_ServerEntity_Trigger::GetChunkBufferSize() + PART_BYTES;
}

void Orvan_ServerEntity_TimeTrigger::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Trigger::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteI32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteF32(rpcBuffer + 4, m_fDuration);
    Orvan_BE_WriteF32(rpcBuffer + 8, m_fTimeLeft);
    Orvan_BE_WriteU32(rpcBuffer + 12, m_uSettings);
    rpcBuffer += PART_BYTES;
}

void Orvan_ServerEntity_TimeTrigger::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ServerEntity_Trigger::WriteToChunkStream(rxStream);
    rxStream << CHUNK_VERSION << m_fDuration << m_fTimeLeft << m_uSettings;
}

bool Orvan_ServerEntity_TimeTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && IsDestroyed())
        return true;
    const u16 uType = pxMessage ? pxMessage->uType : 0;
    // A value these messages need but lack leaves the trigger as it is.
    const bool bValue = pxMessage && pxMessage->HasData(4);
    const f32 fValue = bValue ? Orvan_BE_ReadF32(pxMessage->GetData()) : 0.0f;
    switch (pxMessage ? uType : 0)
    {
    case MSG_RESTART:
        Reset();
        SetActive(true);
        return true;
    case MSG_SET_ELAPSED:
        if (bValue)
            m_fTimeLeft = m_fDuration - fValue;
        return true;
    case MSG_SET_DURATION:
        if (bValue)
        {
            m_fTimeLeft = fValue - (m_fDuration - m_fTimeLeft);
            m_fDuration = fValue;
        }
        return true;
    case MSG_ADD_TIME:
        if (bValue)
        {
            m_fTimeLeft += fValue;
            if (!(m_fTimeLeft >= 0.0f))
                m_fTimeLeft = 0.0f;
        }
        return true;
    case MSG_PAUSE:
        SetActive(false);
        return true;
    case MSG_RESUME:
        SetActive(true);
        return true;
    default:
        return Orvan_ServerEntity_Trigger::HandleMessage(pxMessage);
    }
}

void Orvan_ServerEntity_TimeTrigger::Update()
{
    if (m_bActive && !IsDestroyed() &&
        !((m_uSettings & SETTING_PAUSED_IN_CUTSCENES) && Orvan_Render::s_bCutsceneHasCameraControl))
        m_fTimeLeft -= Orvan_Timers::s_fGameTime;
    Orvan_ServerEntity_Trigger::Update();
}

bool Orvan_ServerEntity_TimeTrigger::IsTriggered()
{
    if (m_fTimeLeft > 0.0f)
        return false;
    if (m_uSettings & SETTING_REPEATING)
    {
        m_fTimeLeft = m_fDuration > 0.0f ? m_fDuration + std::fmod(m_fTimeLeft, m_fDuration) : 0.0f;
    }
    else
    {
        SetActive(false);
        m_fTimeLeft = m_fDuration;
    }
    return true;
}
