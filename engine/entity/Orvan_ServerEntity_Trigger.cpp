/*
 * Sends static-message blocks for a trigger's events and lays out the record that holds their
 * numbers. Update runs the shared per-frame template, which calls OnTrigger or OnUnTrigger, and
 * every handler ends up in SendBlock, where NO_BLOCK means nothing is sent. The record follows the
 * activatable part, and its version decides which fields are there.
 */
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_Trigger::Orvan_ServerEntity_Trigger(unsigned int uGUID) : Orvan_ServerEntity_Activatable(uGUID) {}

void Orvan_ServerEntity_Trigger::DescribeBlocks(Orvan_RecordCodec& rxRecord, Blocks& rxBlocks, bool bUnTrigger)
{
    rxRecord.U16(rxBlocks.uActivation).U16(rxBlocks.uDeactivation).U16(rxBlocks.uTrigger).U16(rxBlocks.uDestruction);
    if (bUnTrigger)
        rxRecord.U16(rxBlocks.uUnTrigger);
    else if (rxRecord.IsReading())
        rxBlocks.uUnTrigger = NO_BLOCK;
}

void Orvan_ServerEntity_Trigger::DescribePart(Orvan_RecordCodec& rxRecord, Blocks& rxBlocks, bool* pbActive)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    DescribeBlocks(rxRecord, rxBlocks, iVersion >= 3);
    if (iVersion != 3)
        rxRecord.Pad(2);
    // Version 1 still moves the flag through the record when pbActive is null, as false when
    // writing, so that the fields after it stay in step.
    if (iVersion == 1)
    {
        bool bActive = pbActive && *pbActive;
        rxRecord.Bool32(bActive);
        if (pbActive)
            *pbActive = bActive;
    }
}

void Orvan_ServerEntity_Trigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    // Taken after the activatable part, so for versions without the flag SetActive gets the value
    // already held.
    bool bActive = m_bActive;
    DescribePart(rxRecord, m_xBlocks, &bActive);
    if (rxRecord.IsReading() && rxRecord.Ok())
        SetActive(bActive);
}

void Orvan_ServerEntity_Trigger::Update() { Orvan_Trigger_Update(*this); }

void Orvan_ServerEntity_Trigger::SendBlock(u16 uBlock) const
{
    if (uBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(uBlock, m_uGUID, 0.0f);
}

void Orvan_ServerEntity_Trigger::OnActivation()
{
    Orvan_ServerEntity_Activatable::OnActivation();
    SendBlock(m_xBlocks.uActivation);
    Reset();
}

void Orvan_ServerEntity_Trigger::OnDeactivation()
{
    Orvan_ServerEntity_Activatable::OnDeactivation();
    SendBlock(m_xBlocks.uDeactivation);
}

void Orvan_ServerEntity_Trigger::OnTrigger() { SendBlock(m_xBlocks.uTrigger); }

void Orvan_ServerEntity_Trigger::OnUnTrigger() { SendBlock(m_xBlocks.uUnTrigger); }

void Orvan_ServerEntity_Trigger::OnDestruction()
{
    // Sent before the base class handles the destruction.
    SendBlock(m_xBlocks.uDestruction);
    Orvan_ServerEntity_Activatable::OnDestruction();
}
