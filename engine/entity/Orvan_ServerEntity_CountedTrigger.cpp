#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 ENTRY_BYTES = 12;

i32 Saturate(i64 iValue)
{
    return iValue > 0x7FFFFFFF ? 0x7FFFFFFF : iValue < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<i32>(iValue);
}
} // namespace

Orvan_ServerEntity_CountedTrigger::Orvan_ServerEntity_CountedTrigger(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_ServerEntity_Trigger(uGUID, rpcBuffer)
{
    SetClassification(CLASS_ID);
    if (!m_bPartRead)
        return;
    m_bPartRead = false;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 8))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "counted trigger part cut short");
        return;
    }
    const u32 uVersion = Orvan_BE_ReadU32(rpcBuffer);
    if (uVersion < 2)
    {
        // One repeating entry that takes over the trigger block.
        const u32 uBytes = uVersion == 1 ? 12 : 8;
        if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, uBytes))
        {
            Orvan_Chunk_Entity::RefuseRecord(uGUID, "counted trigger part cut short");
            return;
        }
        const i32 iThreshold = Orvan_BE_ReadI32(rpcBuffer + 4);
        m_pxEntries = new (std::nothrow) Entry[1];
        if (!m_pxEntries)
        {
            Orvan_Chunk_Entity::RefuseRecord(uGUID, "no memory for its entries");
            return;
        }
        m_pxEntries[0] = {0, iThreshold, m_xBlocks.uTrigger, ENTRY_ARMED | ENTRY_REPEATING};
        m_uEntryCount = 1;
        m_xBlocks.uTrigger = NO_BLOCK;
        m_iCount = uVersion == 1 ? Saturate(static_cast<i64>(iThreshold) - Orvan_BE_ReadI32(rpcBuffer + 8)) : 0;
        rpcBuffer += uBytes;
        m_bPartRead = true;
        return;
    }
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 12))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "counted trigger part cut short");
        return;
    }
    const u32 uCount = Orvan_BE_ReadU32(rpcBuffer + 8);
    const u64 uEntries = static_cast<u64>(uCount) * ENTRY_BYTES;
    if (uEntries + 4 > 0xFFFFFFFFu || !Orvan_Chunk_Entity::HasBytes(rpcBuffer + 12, static_cast<u32>(uEntries + 4)))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "counted trigger entries overrun their record");
        return;
    }
    const char* p = rpcBuffer + 12 + uEntries;
    const u32 uExtra = Orvan_BE_ReadU32(p);
    if (!Orvan_Chunk_Entity::HasBytes(p + 4, uExtra))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "counted trigger extra data overruns its record");
        return;
    }
    m_pxEntries = uCount ? new (std::nothrow) Entry[uCount] : nullptr;
    if (uCount && !m_pxEntries)
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "no memory for its entries");
        return;
    }
    m_uEntryCount = uCount;
    m_iCount = Orvan_BE_ReadI32(rpcBuffer + 4);
    const char* e = rpcBuffer + 12;
    for (u32 i = 0; i < uCount; ++i, e += ENTRY_BYTES)
        m_pxEntries[i] = {Orvan_BE_ReadU32(e), Orvan_BE_ReadI32(e + 4), Orvan_BE_ReadU16(e + 8), Orvan_BE_ReadU16(e + 10)};
    rpcBuffer = p + 4 + uExtra;
    m_bPartRead = true;
}

Orvan_ServerEntity_CountedTrigger::~Orvan_ServerEntity_CountedTrigger() { delete[] m_pxEntries; }

unsigned int Orvan_ServerEntity_CountedTrigger::GetChunkBufferSize()
{
    return Orvan_ServerEntity_Trigger::GetChunkBufferSize() + 16 + ENTRY_BYTES * m_uEntryCount;
}

void Orvan_ServerEntity_CountedTrigger::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Trigger::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    Orvan_BE_WriteI32(rpcBuffer + 4, m_iCount);
    Orvan_BE_WriteU32(rpcBuffer + 8, m_uEntryCount);
    char* e = rpcBuffer + 12;
    for (u32 i = 0; i < m_uEntryCount; ++i, e += ENTRY_BYTES)
    {
        Orvan_BE_WriteU32(e, m_pxEntries[i].uId);
        Orvan_BE_WriteI32(e + 4, m_pxEntries[i].iThreshold);
        Orvan_BE_WriteU16(e + 8, m_pxEntries[i].uBlock);
        Orvan_BE_WriteU16(e + 10, m_pxEntries[i].uFlags);
    }
    Orvan_BE_WriteU32(e, 0);
    rpcBuffer = e + 4;
}

Orvan_ServerEntity_CountedTrigger::Entry* Orvan_ServerEntity_CountedTrigger::FindEntry(u32 uId) const
{
    for (u32 i = 0; i < m_uEntryCount; ++i)
        if (m_pxEntries[i].uId == uId)
            return &m_pxEntries[i];
    return nullptr;
}

void Orvan_ServerEntity_CountedTrigger::Fire(Entry& rxEntry)
{
    if (!(rxEntry.uFlags & ENTRY_REPEATING))
        rxEntry.uFlags &= static_cast<u16>(~ENTRY_ARMED);
    SendBlock(rxEntry.uBlock);
}

void Orvan_ServerEntity_CountedTrigger::TriggerMessages(int iPrevious, int iCurrent)
{
    if (!m_bActive || iCurrent <= iPrevious)
        return;
    for (u32 i = 0; i < m_uEntryCount; ++i)
    {
        Entry& rxEntry = m_pxEntries[i];
        if ((rxEntry.uFlags & ENTRY_ARMED) && iPrevious < rxEntry.iThreshold && iCurrent >= rxEntry.iThreshold)
            Fire(rxEntry);
    }
}

void Orvan_ServerEntity_CountedTrigger::ChangeCount(i64 iCount)
{
    const i32 iPrevious = m_iCount;
    m_iCount = Saturate(iCount);
    TriggerMessages(iPrevious, m_iCount);
}

void Orvan_ServerEntity_CountedTrigger::OnTrigger() { ChangeCount(static_cast<i64>(m_iCount) + 1); }

void Orvan_ServerEntity_CountedTrigger::OnUnTrigger()
{
    if (m_iCount > 0)
        --m_iCount;
}

bool Orvan_ServerEntity_CountedTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    const u8* pData = pxMessage->GetData();
    const bool bWord = pxMessage->HasData(4);
    switch (pxMessage->uType)
    {
    case MSG_CLEAR:
        m_iCount = 0;
        return true;
    case MSG_SET:
        if (bWord)
            ChangeCount(Orvan_BE_ReadI32(pData));
        return true;
    case MSG_ADD:
        if (bWord)
        {
            const i64 iCount = static_cast<i64>(m_iCount) + Orvan_BE_ReadI32(pData);
            ChangeCount(iCount < 0 ? 0 : iCount);
        }
        return true;
    case MSG_ARM:
    case MSG_DISARM:
        if (bWord)
            if (Entry* pxEntry = FindEntry(Orvan_BE_ReadU32(pData)))
            {
                if (pxMessage->uType == MSG_ARM)
                    pxEntry->uFlags |= ENTRY_ARMED;
                else
                    pxEntry->uFlags &= static_cast<u16>(~ENTRY_ARMED);
            }
        return true;
    case MSG_SET_THRESHOLD:
        if (pxMessage->HasData(8))
            if (Entry* pxEntry = FindEntry(Orvan_BE_ReadU32(pData)))
            {
                const i32 iOld = pxEntry->iThreshold;
                pxEntry->iThreshold = Orvan_BE_ReadI32(pData + 4);
                if ((pxEntry->uFlags & ENTRY_ARMED) && m_bActive && pxEntry->iThreshold <= m_iCount && iOld > m_iCount)
                    Fire(*pxEntry);
            }
        return true;
    default:
        return Orvan_ServerEntity_Trigger::HandleMessage(pxMessage);
    }
}
