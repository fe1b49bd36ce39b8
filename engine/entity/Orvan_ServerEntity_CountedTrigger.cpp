/*
 * Counts trigger events and sends an entry's block when the rising count reaches that entry's
 * threshold. Triggers, set messages and add messages go through ChangeCount, which stores the new
 * count and lets TriggerMessages look for crossed thresholds. Clearing and untriggering lower the
 * count directly and fire nothing. Older records, which knew a single threshold, are turned into
 * one entry on reading.
 */
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 ENTRY_BYTES = 12;

// Clamps to the i32 range, so a full counter stays at 2147483647 instead of wrapping to a negative
// number.
i32 Saturate(i64 iValue)
{
    return iValue > 0x7FFFFFFF ? 0x7FFFFFFF : iValue < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<i32>(iValue);
}
} // namespace

Orvan_ServerEntity_CountedTrigger::Orvan_ServerEntity_CountedTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_CountedTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Must run first: for an old record, DescribePart moves the trigger block read here into the
    // entry.
    Orvan_ServerEntity_Trigger::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_iCount, m_axEntries, m_xBlocks.uTrigger);
}

void Orvan_ServerEntity_CountedTrigger::DescribePart(Orvan_RecordCodec& rxRecord, i32& riCount,
                                                     Orvan_RecordArray<Entry>& raxEntries, u16& ruTriggerBlock)
{
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    if (uVersion >= 2)
    {
        rxRecord.I32(riCount);
        rxRecord.Array(raxEntries, ENTRY_BYTES, [](Orvan_RecordCodec& c, Entry& e) {
            c.U32(e.uId).I32(e.iThreshold).U16(e.uBlock).U16(e.uFlags);
        });
        rxRecord.Extra();
        return;
    }
    i32 iThreshold = 0;
    i32 iLeft = 0;
    rxRecord.I32(iThreshold);
    if (uVersion == 1)
        rxRecord.I32(iLeft);
    if (!rxRecord.Ok())
        return;
    if (!raxEntries.Allocate(1))
    {
        rxRecord.Fail("no memory for its entries");
        return;
    }
    // The entry takes over the trigger's block, which is then cleared so that only the entry holds
    // it. The order of these two lines matters.
    raxEntries[0] = {0, iThreshold, ruTriggerBlock, static_cast<u16>(ENTRY_ARMED | ENTRY_REPEATING)};
    ruTriggerBlock = NO_BLOCK;
    // Version 1 stored how many were left: threshold 5 with 2 left gives a count of 3, so two more
    // triggers fire it. The i64 difference can't overflow.
    riCount = uVersion == 1 ? Saturate(static_cast<i64>(iThreshold) - iLeft) : 0;
}

// With duplicate ids the first entry wins; null if there is none.
Orvan_ServerEntity_CountedTrigger::Entry* Orvan_ServerEntity_CountedTrigger::FindEntry(u32 uId)
{
    for (Entry& rxEntry : m_axEntries)
        if (rxEntry.uId == uId)
            return &rxEntry;
    return nullptr;
}

void Orvan_ServerEntity_CountedTrigger::Fire(Entry& rxEntry)
{
    // A single-use entry is disarmed before its block is sent, so anything the block sets off
    // already finds it spent.
    if (!(rxEntry.uFlags & ENTRY_REPEATING))
        rxEntry.uFlags &= static_cast<u16>(~ENTRY_ARMED);
    SendBlock(rxEntry.uBlock);
}

// An entry fires when its threshold lies above the old count and not above the new one: going from
// 2 to 7 fires thresholds 3 and 7, but not 2 or 8. While inactive the count still moves, and
// crossings missed then aren't made up later.
void Orvan_ServerEntity_CountedTrigger::TriggerMessages(int iPrevious, int iCurrent)
{
    if (!m_bActive || iCurrent <= iPrevious)
        return;
    for (u32 i = 0; i < m_axEntries.Size(); ++i)
    {
        Entry& rxEntry = m_axEntries[i];
        if ((rxEntry.uFlags & ENTRY_ARMED) && iPrevious < rxEntry.iThreshold && iCurrent >= rxEntry.iThreshold)
            Fire(rxEntry);
    }
}

void Orvan_ServerEntity_CountedTrigger::ChangeCount(i64 iCount)
{
    const i32 iPrevious = m_iCount;
    // Stored before any block is sent, so code reached through a block sees the new count.
    m_iCount = Saturate(iCount);
    TriggerMessages(iPrevious, m_iCount);
}

void Orvan_ServerEntity_CountedTrigger::OnTrigger() { ChangeCount(static_cast<i64>(m_iCount) + 1); }

// Stops at 0 and fires nothing, but a repeating entry can fire again once the count climbs back
// over its threshold.
void Orvan_ServerEntity_CountedTrigger::OnUnTrigger()
{
    if (m_iCount > 0)
        --m_iCount;
}

// Known messages with too short a payload are consumed and change nothing; unknown types go to the
// base trigger.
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
            // Summed in 64 bits, then held at 0 from below: a count of 3 with -5 added becomes 0.
            const i64 iCount = static_cast<i64>(m_iCount) + Orvan_BE_ReadI32(pData);
            ChangeCount(iCount < 0 ? 0 : iCount);
        }
        return true;
    // Arming an entry whose threshold has already been reached doesn't fire it; that takes a new
    // crossing.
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
                // Lowering a threshold onto or past the count works like a crossing: with a count
                // of 4, moving it from 6 to 4 fires, from 3 to 2 doesn't. This needs the old
                // threshold saved above.
                if ((pxEntry->uFlags & ENTRY_ARMED) && m_bActive && pxEntry->iThreshold <= m_iCount && iOld > m_iCount)
                    Fire(*pxEntry);
            }
        return true;
    default:
        return Orvan_ServerEntity_Trigger::HandleMessage(pxMessage);
    }
}
