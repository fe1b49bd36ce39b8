/*
 * Turns a key carried by a message into a static-message block and sends that block. The message
 * type picks one of two tables, both filled from the entity's record, and the key is searched
 * there from the front. Message types other than these two are refused without asking the base
 * class.
 */
#include "engine/entity/Orvan_ServerEntity_Template.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_Template> Orvan_ServerEntity_Template::s_xList(32);

namespace
{
// Size of one table entry in the record: 4 bytes of key, 2 of block and 2 of padding. It must
// match what the lambda in DescribePart describes.
constexpr u32 RECORD_BYTES = 8;
} // namespace

Orvan_ServerEntity_Template::Orvan_ServerEntity_Template(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    s_xList.Insert(this);
    SetClassification(CLASS_ID);
    SetNeverUpdates(true);
    SetNeverUpdateClient();
}

Orvan_ServerEntity_Template::~Orvan_ServerEntity_Template() { s_xList.Remove(this); }

void Orvan_ServerEntity_Template::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    DescribePart(rxRecord, m_bFlag, m_axTable, m_axEvents);
}

void Orvan_ServerEntity_Template::DescribePart(Orvan_RecordCodec& rxRecord, bool& rbFlag,
                                               Orvan_RecordArray<Record> (&raxTables)[2],
                                               Orvan_RecordArray<Event>& raxEvents)
{
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    rxRecord.Bool32(rbFlag);
    for (Orvan_RecordArray<Record>& raxTable : raxTables)
        rxRecord.Array(raxTable, RECORD_BYTES, [](Orvan_RecordCodec& c, Record& r) { c.U32(r.uKey).U16(r.uBlock).Pad(2); });
    rxRecord.Extra();
    // The server part comes after the extra data; a version 5 record ends before it and leaves
    // raxEvents alone.
    if (uVersion >= 6)
        DescribeServerPart(rxRecord, raxEvents);
}

bool Orvan_ServerEntity_Template::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    if (pxMessage->uType != MSG_FIRST_TABLE && pxMessage->uType != MSG_SECOND_TABLE)
        return false;
    // A message without a full key is taken but looks nothing up.
    if (!pxMessage->HasData(4))
        return true;
    const int t = pxMessage->uType == MSG_FIRST_TABLE ? 0 : 1;
    const u32 uKey = Orvan_BE_ReadU32(pxMessage->GetData());
    for (const Record& rxRecord : m_axTable[t])
    {
        if (rxRecord.uKey != uKey)
            continue;
        // The first entry with the key decides, even when it has no block: with 7 to NO_BLOCK
        // ahead of 7 to 12, key 7 sends nothing.
        if (rxRecord.uBlock != NO_BLOCK)
            Orvan_StaticMessage_System::s_xHandler.SendMessages(rxRecord.uBlock, m_uGUID, 0.0f);
        break;
    }
    return true;
}
