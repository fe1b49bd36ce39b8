/*
 * Relays activation and deactivation to the client half and extends the base trigger's record by
 * one skipped word.
 */
#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_ClientVolumeTrigger::Orvan_ServerEntity_ClientVolumeTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_AdvancedVolumeTrigger(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_ClientVolumeTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_AdvancedVolumeTrigger::DescribeRecord(rxRecord);
    DescribeUnreadWord(rxRecord);
}

// The length test lets a record that ends right after the base part still read without failing.
void Orvan_ServerEntity_ClientVolumeTrigger::DescribeUnreadWord(Orvan_RecordCodec& rxRecord)
{
    if (rxRecord.HasMore(4))
        rxRecord.Pad(4);
}

// Only sends the message; the base class's own activation code isn't called.
void Orvan_ServerEntity_ClientVolumeTrigger::OnActivation() { SendToClient(MSG_ACTIVATE, false); }

void Orvan_ServerEntity_ClientVolumeTrigger::OnDeactivation() { SendToClient(MSG_DEACTIVATE, false); }
