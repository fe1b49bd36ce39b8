/*
 * Turns an activation or deactivation message into flag messages that carry the listed attractor
 * ids to the clients. HandleMessage picks the flag value, SendAttractorFlagMessage walks the id
 * list in steps of MAX_IDS_PER_MESSAGE, and MakeAttractorFlagMessage builds the message for each
 * step. The id list comes from the record through DescribeRecord, which serves both reading and
 * writing.
 */
#include "engine/entity/Orvan_ServerEntity_AttractorController.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_AttractorController::Orvan_ServerEntity_AttractorController(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
    SetNeverUpdates(true);
}

Orvan_ServerEntity_AttractorController* Orvan_ServerEntity_AttractorController::Create(unsigned int uGUID,
                                                                                       Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerEntity_AttractorController>(uGUID, rxRecord);
}

void Orvan_ServerEntity_AttractorController::DescribeController(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    DescribeServerPart(rxRecord, r.axEvents);
    rxRecord.U32(r.uStoredWord);
    rxRecord.Array(r.auAttractors, 4, [](Orvan_RecordCodec& c, u32& u) { c.U32(u); });
}

// The arrays are swapped into the temporary record and back instead of being copied, so a write
// must also swap them back or the entity would lose its lists. After a failed read the arrays
// return as the codec left them, while the stored word changes only after a good read.
void Orvan_ServerEntity_AttractorController::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Record r;
    r.axEvents.Swap(m_axEvents);
    r.uStoredWord = m_uStoredWord;
    r.auAttractors.Swap(m_auAttractors);
    DescribeController(rxRecord, r);
    m_axEvents.Swap(r.axEvents);
    m_auAttractors.Swap(r.auAttractors);
    if (rxRecord.IsReading() && rxRecord.Ok())
        m_uStoredWord = r.uStoredWord;
}

bool Orvan_ServerEntity_AttractorController::HandleMessage(const Orvan_Message* pxMessage)
{
    // Tested before the null check, so a destroyed controller answers true even to a null message.
    if (IsDestroyed())
        return true;
    if (!pxMessage)
        return false;
    if (pxMessage->uType == 3 || pxMessage->uType == 4)
    {
        // Type 3 sends mask 1 with values 1, type 4 sends mask 1 with values 0.
        SendAttractorFlagMessage(FLAG_ENABLED, pxMessage->uType == 3 ? FLAG_ENABLED : 0);
        return true;
    }
    return false;
}

Orvan_Message* Orvan_ServerEntity_AttractorController::MakeAttractorFlagMessage(unsigned int uMask, unsigned int uValues,
                                                                              u32 uFirst) const
{
    // Keeps the unsigned subtraction below from wrapping when uFirst is past the end.
    if (uFirst >= m_auAttractors.Size())
        return nullptr;
    const u32 uLeft = m_auAttractors.Size() - uFirst;
    // With 300 ids the first message takes 253 (12 + 4 * 253 = 1024 bytes) and the second, from
    // uFirst 253, takes the last 47 (200 bytes).
    const u32 uCount = uLeft < MAX_IDS_PER_MESSAGE ? uLeft : MAX_IDS_PER_MESSAGE;
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_ATTRACTOR_FLAGS, 12 + 4 * uCount, GetClassification(), nullptr);
    if (!pxMessage || !pxMessage->HasData(12 + 4 * uCount))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return nullptr;
    }
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, uMask);
    Orvan_BE_WriteU32(p + 4, uValues);
    Orvan_BE_WriteU32(p + 8, uCount);
    for (u32 i = 0; i < uCount; ++i)
        Orvan_BE_WriteU32(p + 12 + 4 * i, m_auAttractors[uFirst + i]);
    return pxMessage;
}

void Orvan_ServerEntity_AttractorController::SendAttractorFlagMessage(unsigned int uMask, unsigned int uValues) const
{
    // A message that can't be made ends the loop; the batches before it have already gone out.
    for (u32 uFirst = 0; uFirst < m_auAttractors.Size(); uFirst += MAX_IDS_PER_MESSAGE)
    {
        Orvan_Message* pxMessage = MakeAttractorFlagMessage(uMask, uValues, uFirst);
        if (!pxMessage)
            return;
        Send(pxMessage, Orvan_Message::TO_ALL_CLIENTS);
    }
}
