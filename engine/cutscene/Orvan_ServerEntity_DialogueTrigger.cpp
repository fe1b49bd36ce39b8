/*
 * Turns a firing into one network message that carries the dialogue's event hash, block index and
 * cast, and turns the message that reports its end into the entity's own event 12. The saved
 * record fills those fields, OnTrigger packs them big-endian for the clients, and HandleMessage
 * takes the end report before the activatable base can see it.
 */
#include "engine/cutscene/Orvan_ServerEntity_DialogueTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_DialogueTrigger::Orvan_ServerEntity_DialogueTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_DialogueTrigger::DescribeRecord(Orvan_RecordCodec& c)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(c);
    const i32 iVersion = c.Version(1);
    c.U32(m_uEventHash);
    c.Array(m_axCast, 8, [](Orvan_RecordCodec& rc, Orvan_Dialogue_CharacterMapping& m) {
        rc.U32(m.uCharacterID).U32(m.uGUID);
    });
    // Records of version 0 hold no block, so the member goes back to its default of 0xFFFF.
    if (iVersion >= 1)
        c.U16(m_uBlock).Pad(2);
    else
        m_uBlock = 0xFFFF;
}

void Orvan_ServerEntity_DialogueTrigger::OnTrigger()
{
    const u32 uCount = m_axCast.Size();
    // A 12-byte head and 8 bytes for each cast pair: a cast of two needs 12 + 16 = 28 bytes.
    const u32 uBytes = 12 + 8 * uCount;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PLAY_DIALOGUE, uBytes, 0, nullptr);
    if (!pxMessage || !pxMessage->HasData(uBytes))
    {
        // A message without room for the whole payload never reaches Send, so it has to be
        // destroyed here.
        if (pxMessage)
            Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, m_uEventHash);
    Orvan_BE_WriteU32(p + 4, uCount);
    Orvan_BE_WriteU16(p + 8, m_uBlock);
    Orvan_BE_WriteU16(p + 10, 0);
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_BE_WriteU32(p + 12 + 8 * i, m_axCast[i].uCharacterID);
        Orvan_BE_WriteU32(p + 16 + 8 * i, m_axCast[i].uGUID);
    }
    pxMessage->uDestination = Orvan_Message::TO_ALL_CLIENTS;
    pxMessage->uSender = GetGUID();
    Orvan_Network::Send(pxMessage, true, true);
}

bool Orvan_ServerEntity_DialogueTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // A destroyed trigger still reports the message as handled, but neither event 12 nor the base
    // reacts to it.
    if (IsDestroyed())
        return true;
    if (pxMessage->uType == MSG_DIALOGUE_FINISHED)
    {
        SendMessagesForEvent(12);
        return true;
    }
    return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
}
