#include "engine/entity/Orvan_ServerEntity_SplitterBlock.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_SplitterBlock::Orvan_ServerEntity_SplitterBlock(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_ServerEntity_Activatable(uGUID, rpcBuffer)
{
    SetClassification(CLASS_ID);
    if (!m_bPartRead)
        return;
    m_bPartRead = false;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 12))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "splitter part cut short");
        return;
    }
    const u32 uVersion = Orvan_BE_ReadU32(rpcBuffer);
    u32 uSettings = Orvan_BE_ReadU32(rpcBuffer + 4);
    if (uVersion <= 2)
        uSettings &= ~(SETTING_RANDOM | SETTING_ONCE);
    const u32 uCount = Orvan_BE_ReadU32(rpcBuffer + 8);
    m_uSettings = uSettings;
    m_uOutputCount = uCount;
    const bool bTimed = IsTimed();
    const u64 uOutputBytes = static_cast<u64>(uCount) * (bTimed ? 12 : 8);
    const u64 uTail = (uVersion >= 3 ? 8 : 0) + (uVersion >= 4 ? 4 : 0) + (uVersion >= 5 ? 4 : 0);
    if (uOutputBytes + uTail > 0xFFFFFFFFu ||
        !Orvan_Chunk_Entity::HasBytes(rpcBuffer + 12, static_cast<u32>(uOutputBytes + uTail)))
    {
        m_uOutputCount = 0;
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "splitter outputs overrun their record");
        return;
    }
    const char* p = rpcBuffer + 12;
    const char* pcTail = p + uOutputBytes;
    const u32 uExtra = uVersion >= 5 ? Orvan_BE_ReadU32(pcTail + uTail - 4) : 0;
    if (!Orvan_Chunk_Entity::HasBytes(pcTail + uTail, uExtra))
    {
        m_uOutputCount = 0;
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "splitter extra data overruns its record");
        return;
    }
    m_pxOutputs = uCount ? new (std::nothrow) Output[uCount] : nullptr;
    m_pfPending = bTimed ? new (std::nothrow) f32[uCount] : nullptr;
    if ((uCount && !m_pxOutputs) || (bTimed && !m_pfPending))
    {
        m_uOutputCount = 0;
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "no memory for its outputs");
        return;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        u16 uFlags = Orvan_BE_ReadU16(p + 2);
        if (uVersion < 2)
            uFlags &= OUTPUT_ENABLED;
        m_pxOutputs[i] = {Orvan_BE_ReadU16(p), uFlags, Orvan_BE_ReadU32(p + 4)};
        p += 8;
        if (bTimed)
        {
            m_pfPending[i] = Orvan_BE_ReadF32(p);
            p += 4;
        }
    }
    if (uVersion >= 3)
    {
        m_fMinDelay = Orvan_BE_ReadF32(p);
        m_fMaxDelay = Orvan_BE_ReadF32(p + 4);
        p += 8;
    }
    if (uVersion >= 4)
    {
        m_uNextOutput = Orvan_BE_ReadU32(p);
        p += 4;
    }
    if (uVersion >= 5)
        p += 4 + uExtra;
    rpcBuffer = p;
    if (uCount && !bTimed)
        SetNeverUpdates(true);
    m_bPartRead = true;
}

Orvan_ServerEntity_SplitterBlock::~Orvan_ServerEntity_SplitterBlock()
{
    delete[] m_pxOutputs;
    delete[] m_pfPending;
}

bool Orvan_ServerEntity_SplitterBlock::IsTimed() const
{
    return m_uOutputCount && (m_uSettings & SETTING_DELAYED) && !(m_uSettings & SETTING_IGNORE_DELAYS);
}

unsigned int Orvan_ServerEntity_SplitterBlock::GetChunkBufferSize()
{
    return Orvan_ServerEntity_Activatable::GetChunkBufferSize() + 28 + (m_pfPending ? 12 : 8) * m_uOutputCount;
}

void Orvan_ServerEntity_SplitterBlock::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Activatable::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteU32(rpcBuffer + 4, m_uSettings);
    Orvan_BE_WriteU32(rpcBuffer + 8, m_uOutputCount);
    char* p = rpcBuffer + 12;
    for (u32 i = 0; i < m_uOutputCount; ++i)
    {
        Orvan_BE_WriteU16(p, m_pxOutputs[i].uBlock);
        Orvan_BE_WriteU16(p + 2, m_pxOutputs[i].uFlags);
        Orvan_BE_WriteU32(p + 4, m_pxOutputs[i].uWeight);
        p += 8;
        if (m_pfPending)
        {
            Orvan_BE_WriteF32(p, m_pfPending[i]);
            p += 4;
        }
    }
    Orvan_BE_WriteF32(p, m_fMinDelay);
    Orvan_BE_WriteF32(p + 4, m_fMaxDelay);
    Orvan_BE_WriteU32(p + 8, m_uNextOutput);
    Orvan_BE_WriteU32(p + 12, 0);
    rpcBuffer = p + 16;
}

void Orvan_ServerEntity_SplitterBlock::SendOutput(u32 uIndex)
{
    if (m_pxOutputs[uIndex].uBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(m_pxOutputs[uIndex].uBlock, m_uGUID, 0.0f);
    if (m_uSettings & SETTING_ONCE)
        m_pxOutputs[uIndex].uFlags &= static_cast<u16>(~OUTPUT_ENABLED);
}

void Orvan_ServerEntity_SplitterBlock::FireOutput(u32 uIndex)
{
    f32 fDelay = 0.0f;
    if (m_uSettings & SETTING_DELAYED)
        fDelay = m_fMinDelay + (m_fMaxDelay - m_fMinDelay) * Orvan_Random::s_xSharedGenerator.GetFloat01();
    if (fDelay == 0.0f || (m_uSettings & SETTING_IGNORE_DELAYS) || !m_pfPending)
    {
        SendOutput(uIndex);
        return;
    }
    // An earlier pending firing wins.
    if (m_pfPending[uIndex] <= 0.0f || fDelay < m_pfPending[uIndex])
        m_pfPending[uIndex] = fDelay;
}

void Orvan_ServerEntity_SplitterBlock::OnTrigger()
{
    if (m_uOutputCount == 0)
        return;
    if (m_uSettings & SETTING_IN_TURN)
    {
        for (u32 uTry = 0; uTry < m_uOutputCount; ++uTry)
        {
            if (m_uNextOutput >= m_uOutputCount)
                m_uNextOutput = 0;
            const u32 uIndex = m_uNextOutput++;
            if (m_pxOutputs[uIndex].uFlags & OUTPUT_ENABLED)
            {
                FireOutput(uIndex);
                return;
            }
        }
        return;
    }
    if (m_uSettings & SETTING_RANDOM)
    {
        u64 uTotal = 0;
        for (u32 i = 0; i < m_uOutputCount; ++i)
            if (m_pxOutputs[i].uFlags & OUTPUT_ENABLED)
                uTotal += m_pxOutputs[i].uWeight;
        if (uTotal == 0)
            return;
        u64 uPick = Orvan_Random::s_xSharedGenerator.GetRandom31() % uTotal;
        for (u32 i = 0; i < m_uOutputCount; ++i)
        {
            if (!(m_pxOutputs[i].uFlags & OUTPUT_ENABLED))
                continue;
            if (uPick < m_pxOutputs[i].uWeight)
            {
                FireOutput(i);
                return;
            }
            uPick -= m_pxOutputs[i].uWeight;
        }
        return;
    }
    for (u32 i = 0; i < m_uOutputCount; ++i)
        if (m_pxOutputs[i].uFlags & OUTPUT_ENABLED)
            FireOutput(i);
}

void Orvan_ServerEntity_SplitterBlock::Update()
{
    if (!m_bActive || !m_pfPending)
        return;
    for (u32 i = 0; i < m_uOutputCount; ++i)
    {
        if (m_pfPending[i] <= 0.0f)
            continue;
        m_pfPending[i] -= Orvan_Timers::s_fGameTime;
        if (m_pfPending[i] <= 0.0f)
        {
            m_pfPending[i] = 0.0f;
            SendOutput(i);
        }
    }
}

void Orvan_ServerEntity_SplitterBlock::OnDeactivation()
{
    for (u32 i = 0; m_pfPending && i < m_uOutputCount; ++i)
        m_pfPending[i] = 0.0f;
    Orvan_ServerEntity_Activatable::OnDeactivation();
}

bool Orvan_ServerEntity_SplitterBlock::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (!IsDestroyed() && (pxMessage->uType == MSG_ENABLE_OUTPUT || pxMessage->uType == MSG_DISABLE_OUTPUT))
    {
        const u32 uIndex = pxMessage->HasData(4) ? Orvan_BE_ReadU32(pxMessage->GetData()) : m_uOutputCount;
        if (uIndex < m_uOutputCount)
        {
            if (pxMessage->uType == MSG_ENABLE_OUTPUT)
                m_pxOutputs[uIndex].uFlags |= OUTPUT_ENABLED;
            else
            {
                m_pxOutputs[uIndex].uFlags &= static_cast<u16>(~OUTPUT_ENABLED);
                if (m_pfPending)
                    m_pfPending[uIndex] = 0.0f;
            }
        }
        return true;
    }
    return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
}
