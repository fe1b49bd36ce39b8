/*
 * Extends the client trigger with a volume block in its record and an optional deactivation when
 * the trigger is released.
 */
#include "engine/entity/Orvan_ClientEntity_AdvancedVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_AdvancedVolumeTrigger::Orvan_ClientEntity_AdvancedVolumeTrigger(unsigned int uGUID)
    : Orvan_ClientEntity_Trigger(uGUID)
{
}

void Orvan_ClientEntity_AdvancedVolumeTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ClientEntity_Trigger::DescribeRecord(rxRecord);
    m_xVolume.DescribeBlock(rxRecord, false);
}

void Orvan_ClientEntity_AdvancedVolumeTrigger::OnUnTrigger()
{
    Orvan_ClientEntity_Trigger::OnUnTrigger();
    // Tested after the base untrigger has run; OnDeactivation still sees m_bActive as true, and an
    // inactive entity does not get it twice.
    if ((m_xVolume.m_uSettings & Orvan_VolumeTriggerData::SETTING_DEACTIVATE_ON_UNTRIGGER) && m_bActive)
    {
        OnDeactivation();
        m_bActive = false;
    }
}
