/*
 * Turns reported interactions into trigger firings through a pending mark. Trigger sets the mark
 * on matching entries of the static list, and IsTriggered hands it over once and clears it.
 * ClientTrigger only sends a message to the server and marks nothing itself.
 */
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_InteractionTrigger> Dosk_ServerEntity_InteractionTrigger::s_xList(4);

Dosk_ServerEntity_InteractionTrigger::Dosk_ServerEntity_InteractionTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_InteractionTrigger::~Dosk_ServerEntity_InteractionTrigger() { s_xList.Remove(this); }

Dosk_ServerEntity_InteractionTrigger* Dosk_ServerEntity_InteractionTrigger::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_InteractionTrigger>(uGUID, rxRecord);
}

// The order of these calls is the record's layout, so a new field has to go at the end, under a
// higher version.
void Dosk_ServerEntity_InteractionTrigger::DescribeRecord(Orvan_RecordCodec& c)
{
    c.Version(CHUNK_VERSION);
    Orvan_ServerEntity_Trigger::DescribeRecord(c);
    c.U32(m_uInteraction);
}

// The mark is a flag, not a count: three reports before one call here still give a single true.
bool Dosk_ServerEntity_InteractionTrigger::IsTriggered()
{
    const bool bPending = m_bPending;
    m_bPending = false;
    return bPending;
}

void Dosk_ServerEntity_InteractionTrigger::Trigger(u32 uInteraction)
{
    s_xList.ForEach([uInteraction](Dosk_ServerEntity_InteractionTrigger* pxTrigger) {
        // A trigger that is inactive at this moment misses the interaction, since activating it
        // later does not bring the report back.
        if (pxTrigger->IsActive() && pxTrigger->m_uInteraction == uInteraction)
            pxTrigger->m_bPending = true;
    });
}

void Dosk_ServerEntity_InteractionTrigger::ClientTrigger(u32 uInteraction)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_INTERACTION, INTERACTION_BYTES, 0, nullptr);
    if (!pxMessage)
        return;
    if (!pxMessage->HasData(INTERACTION_BYTES))
    {
        // A message that is not sent has to be destroyed here, as nothing else takes it over.
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Orvan_BE_WriteU32(pxMessage->GetData(), uInteraction);
    pxMessage->uDestination = Orvan_Message::TO_SERVER;
    pxMessage->uSender = 999;
    Orvan_Network::Send(pxMessage, true, true);
}
