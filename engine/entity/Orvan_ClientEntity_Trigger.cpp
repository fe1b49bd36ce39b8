/*
 * Runs a trigger on the client: the shared trigger routine drives each update, and the event
 * handlers pass the block read from the record to SendBlock. Nothing is sent unless a subclass
 * turns SendMessagesOnClient on.
 */
#include "engine/entity/Orvan_ClientEntity_Trigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_Trigger::Orvan_ClientEntity_Trigger(unsigned int uGUID) : Orvan_ClientEntity_Activatable(uGUID)
{
    AddToUpdateableList();
}

Orvan_ClientEntity_Trigger::~Orvan_ClientEntity_Trigger() { RemoveFromUpdateableList(true); }

void Orvan_ClientEntity_Trigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ClientEntity_Activatable::DescribeRecord(rxRecord);
    // The codec works through the record in sequence, so the base part, version, blocks and
    // padding must keep this order.
    rxRecord.Version(Orvan_ServerEntity_Trigger::CHUNK_VERSION);
    Orvan_ServerEntity_Trigger::DescribeBlocks(rxRecord, m_xBlocks, true);
    rxRecord.Pad(2);
}

void Orvan_ClientEntity_Trigger::Update() { Orvan_Trigger_Update(*this); }

void Orvan_ClientEntity_Trigger::SendBlock(u16 uBlock) const
{
    if (uBlock != Orvan_StaticMessage_Handler::NO_BLOCK && SendMessagesOnClient())
        Orvan_StaticMessage_System::s_xHandler.SendMessages(uBlock, m_uGUID, 0.0f);
}

void Orvan_ClientEntity_Trigger::OnActivation()
{
    // Reset comes after the send and runs even when no block went out.
    SendBlock(m_xBlocks.uActivation);
    Reset();
}

void Orvan_ClientEntity_Trigger::OnDeactivation() { SendBlock(m_xBlocks.uDeactivation); }

void Orvan_ClientEntity_Trigger::OnTrigger() { SendBlock(m_xBlocks.uTrigger); }

void Orvan_ClientEntity_Trigger::OnUnTrigger() { SendBlock(m_xBlocks.uUnTrigger); }

void Orvan_ClientEntity_Trigger::OnDestruction()
{
    // The destruction block goes first, while this call has not yet queued the entity for
    // deletion.
    SendBlock(m_xBlocks.uDestruction);
    SetAsDestroyed();
}
